#pragma once
// One-way reports to the maker's server, and the public-address lookup.
#include <cstdint>

#include "net/comm.h"

// Record types of RecordsComm.
constexpr int RECORD_TYPE_SITE = 257;
constexpr int RECORD_TYPE_SEARCH = 258;
constexpr int RECORD_TYPE_APP = 514;

// params[0]: the user_in record of the input, params[1]: the record type in the
// pointer slot, params[2]: the channel (CChannel) of a search.
class RecordsComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    std::string BuildData(dui::CStdPtrArray* params) override;
};

// params[0]: contact, params[1]: feedback text (std::wstring*). At most one
// feedback per ten minutes for the whole process, counted from one that reached
// the server. The windows hear UM_FEEDBACK_RESULT once the answer is in: 1 sent,
// 0 refused by the interval, 2 failed (nothing or an error came back).
class FeedbackComm : public BasicComm {
public:
    static constexpr uint32_t kIntervalMs = 600000;
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
    std::string BuildData(dui::CStdPtrArray* params) override;

private:
    // A failed send gives the interval back: the tick it set and the one before.
    void Failed();
    uint32_t sentTick_ = 0;
    uint32_t previousTick_ = 0;
};

// params[0]: machine identity, params[1]: proxy code, params[2]: comm code.
// Sent in the ANSI code page; an "OK" answer marks the setup as reported.
class SetupComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
    std::string BuildSetupData(dui::CStdPtrArray* params);
};

// params[0]: the usage counters (std::map<std::wstring, int>*), emptied.
class StatsComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    std::string BuildStatsData(dui::CStdPtrArray* params);
};

// params[0]: proxy code, params[1]: machine identity. Sent in the ANSI code page.
class QuitComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    std::string BuildQuitData(dui::CStdPtrArray* params);
};

// No parameters; the host is the public-address page. The answer's text
// between the first "[" and the first "]" becomes the public address.
class IPRequestComm : public BasicComm {
public:
    void Send(dui::CStdPtrArray* params, int wait) override;
    void OnResponse(std::string body, bool localError) override;
};
