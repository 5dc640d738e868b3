// Scalar settings by key: the values are texts of the store's file; these give
// them a type. The setters change only keys the file already has.
#include <climits>
#include <cwchar>

#include "core/log.h"
#include "core/settings.h"
#include "core/string_utils.h"
#include "platform/win32/text.h"

namespace {

// Leading blanks, an optional sign and decimal digits; anything else ends the
// number, no digits give 0. Values beyond int are held at its limits.
int TextToInt(const std::wstring& text) {
    if (text.empty()) return 0;
    wchar_t* end = nullptr;
    const long long value = std::wcstoll(text.c_str(), &end, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Why value cannot be a setting's value, or null when it can.
const wchar_t* WhyNotStorable(const std::wstring& value) {
    // A line break would split the entry, and the second half would become a
    // setting of its own.
    if (HasControlCharacters(value)) return L"its value holds control characters";
    // The settings file could not be written at all with such a value in it.
    std::string narrow;
    if (!value.empty() && !win::WideToCrt(value, narrow)) return L"its value cannot be stored in code page 936";
    return nullptr;
}

}  // namespace

bool CSettings::CanStore(const std::wstring& value) { return WhyNotStorable(value) == nullptr; }

bool CSettings::GetBool(const std::wstring& key) const { return IsTrueText(GetString(key)); }

int CSettings::GetInt(const std::wstring& key) const { return TextToInt(GetString(key)); }

std::wstring CSettings::GetString(const std::wstring& key) const {
    std::shared_lock<std::shared_mutex> lock(fileLock_);
    return file.Get(key);
}

void CSettings::SetBool(const std::wstring& key, bool value) { SetString(key, value ? L"true" : L"false"); }

void CSettings::SetInt(const std::wstring& key, int value) { SetString(key, std::to_wstring(value)); }

void CSettings::SetString(const std::wstring& key, const std::wstring& value) {
    dirty |= DIRTY_SCALARS;
    if (!file.Has(key)) return;
    if (const wchar_t* why = WhyNotStorable(value)) {
        LogError((L"Setting " + key + L" not changed: " + why).c_str());
        return;
    }
    std::unique_lock<std::shared_mutex> lock(fileLock_);
    file.Set(key, value);
}
