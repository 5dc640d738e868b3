// CUserHistory: the remembered users (zestUser.zq), so that the next start logs
// the last user in again for 30 days after that user's last login.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/key_value_file.h"

class CUserHistory {
public:
    // A login older than this many seconds is no longer remembered.
    static constexpr int64_t kRememberSeconds = 2592000;  // 30 days

    using UserMap = std::map<std::wstring, int64_t, Utf16KeyLess>;

    // Loads the scrambled file at path (a missing file is created empty).
    explicit CUserHistory(const std::wstring& path);

    // Sets the user's last login to now and rewrites the file.
    void RecordLogin(const std::wstring& user);
    // Whether the user logged in less than 30 days ago (a time in the future
    // counts); false for an unknown or logged-out user.
    bool IsRecent(const std::wstring& user) const;
    // The user who logged in most recently; empty when nobody is logged in.
    std::wstring GetLastUser() const;
    // Marks every remembered user as logged out (time 0; only one user is ever
    // logged in) and rewrites the file.
    void Logout();
    // Rewrites the file from the user map.
    void Save();

    const UserMap& Users() const { return users_; }

private:
    CKeyValueFile file_;
    UserMap users_;
};
