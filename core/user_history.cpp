#include "core/user_history.h"

#include <cwchar>
#include <ctime>
#include <vector>

#include "core/date_time.h"
#include "core/log.h"
#include "platform/win32/clock.h"

namespace {

// "%Y-%m-%d %H:%M:%S" in local time; 0 when the text is not six numbers.
int64_t ParseLoginTime(const std::wstring& text)
{
    int numbers[6];
    if (std::swscanf(text.c_str(), L"%d-%d-%d %d:%d:%d", &numbers[0], &numbers[1], &numbers[2], &numbers[3],
                     &numbers[4], &numbers[5]) != 6) {
        return 0;
    }
    std::tm tm{};
    ParseDateTime(text.c_str(), &tm);
    // The text was written from local time with daylight saving applied; let
    // the conversion decide whether it was in effect, so that a summer login
    // does not come back an hour late.
    tm.tm_isdst = -1;
    const win::__time64_t t = win::_mktime64(&tm);
    return t == -1 ? 0 : static_cast<int64_t>(t);
}

std::wstring FormatLoginTime(int64_t time)
{
    std::tm tm{};
    const win::__time64_t t = time;
    if (win::_localtime64_s(&tm, &t) != 0) {
        return std::wstring();
    }
    wchar_t buffer[20] = {};
    if (std::wcsftime(buffer, 20, L"%Y-%m-%d %H:%M:%S", &tm) == 0) {
        return std::wstring();
    }
    return buffer;
}

}  // namespace

CUserHistory::CUserHistory(const std::wstring& path)
{
    file_.Load(path);
    for (const auto& [name, value] : file_.Entries()) {
        users_.emplace(name, ParseLoginTime(value));
    }
}

void CUserHistory::RecordLogin(const std::wstring& user)
{
    users_[user] = static_cast<int64_t>(win::_time64(nullptr));
    Save();
}

bool CUserHistory::IsRecent(const std::wstring& user) const
{
    const auto it = users_.find(user);
    if (it == users_.end() || it->second == 0) {
        return false;
    }
    return static_cast<int64_t>(win::_time64(nullptr)) - it->second < kRememberSeconds;
}

std::wstring CUserHistory::GetLastUser() const
{
    const std::wstring* last = nullptr;
    int64_t lastTime = 0;
    for (const auto& [name, time] : users_) {
        if (time != 0 && (last == nullptr || time > lastTime)) {
            last = &name;
            lastTime = time;
        }
    }
    return last != nullptr ? *last : std::wstring();
}

void CUserHistory::Logout()
{
    for (auto& entry : users_) {
        entry.second = 0;
    }
    Save();
}

void CUserHistory::Save()
{
    // Empty the same file object (an empty value removes a key), so that a
    // file that could not be read is still protected from being overwritten.
    std::vector<std::wstring> keys;
    for (const auto& entry : file_.Entries()) {
        keys.push_back(entry.first);
    }
    for (const std::wstring& key : keys) {
        file_.Set(key, std::wstring());
    }
    for (const auto& [name, time] : users_) {
        const std::wstring value = FormatLoginTime(time);
        // A name the file would read back as another key (one with "=" or a
        // quote) is not stored, so the other users still are.
        if (!CKeyValueFile::ReadsBack(name, value)) {
            LogError((L"Remembered user not stored, the name cannot be a key of the file: " + name).c_str());
            continue;
        }
        file_.Insert(name, value);
    }
    if (!file_.GetPath().empty()) {
        file_.Save(file_.GetPath());
    }
}
