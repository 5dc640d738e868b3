#pragma once
// The requests that concern the user's account on the maker's server.
#include "net/comm.h"

// params[0]: fetch flag stored in the pointer slot (non-zero: download the
// user's settings file, zero: upload it).
class SettingComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
    std::string BuildData(dui::CStdPtrArray* params) override;

private:
    // The user the request was made for, taken when it is sent: the answer comes on
    // the request thread, while the UI thread may log the user out meanwhile.
    std::wstring user_;
};

// params[0]: account name, params[1]: password digest (std::wstring*).
class LoginComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
    std::string BuildData(dui::CStdPtrArray* params) override;
};

// params[0]: the user name (std::wstring*). Never waits.
class LogoutComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    std::string BuildData(dui::CStdPtrArray* params) override;
};

// params[0]: account name, params[1]: password (std::wstring*); an empty
// password asks only whether the name is free.
class SignUpComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
    std::string BuildData(dui::CStdPtrArray* params) override;
};
