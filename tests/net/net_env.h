// The world the request classes run in during a test: a home and a program
// folder, the application object built in them, the loopback peer as the maker's
// server, the real request classes registered, and a recording box window.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui_hooks.h"
#include "query/result_entry.h"
#include "tests/peers/maker_peer.h"
#include "tests/support/quiet_box_window.h"
#include "tests/support/test_home.h"

class CApp;

namespace net_test {

// A message a window received, with the text its id stood for at that moment.
struct Received {
    unsigned message = 0;
    unsigned long long wParam = 0;
    long long lParam = 0;
    std::string text;  // UM_SERVER_ERROR, UM_LOGIN_OK: the stored text; UM_UPDATE_READY: the version
    bool hadRows = false;     // UM_SEARCH_RESULTS, UM_RESULT_TEXT: the id held a row list
    ResultList rows;          // ... and these were its rows
};

// What a world is built with besides the basic settings.
struct NetWorldOptions {
    // Extra keys of the program's default settings; "{peer}" in a value stands for
    // the loopback peer's origin.
    std::map<std::wstring, std::wstring> defaults;
    // The query road too: the query handler and search service, whose requests
    // go through the request sender to the real classes.
    bool queryRoad = false;
};

// The box: a window of the test thread that records what reaches it (broadcasts
// and sends) and carries out the tasks posted to the UI thread.
class RecordingBox : public QuietBoxWindow {
public:
    explicit RecordingBox(CApp* app);
    ~RecordingBox() override;
    win::HWND GetHWND() const override { return hwnd_; }

    void Add(const Received& r);
    std::vector<Received> All();
    std::vector<Received> Of(unsigned message);
    CApp* app;

private:
    win::HWND hwnd_ = nullptr;
    std::mutex lock_;
    std::vector<Received> received_;
};

class NetWorld {
public:
    NetWorld();
    explicit NetWorld(const NetWorldOptions& options);
    ~NetWorld();
    NetWorld(const NetWorld&) = delete;
    NetWorld& operator=(const NetWorld&) = delete;

    CApp& app() { return *app_; }
    peers::MakerPeer& peer() { return peer_; }
    RecordingBox& box() { return *box_; }
    kelo_test::TestHome& home() { return home_; }
    std::string TarnelFolder() const { return home_.ConfigHome() + "/Tarnel"; }

    // Sends the request of className through the factory, as the program does.
    void Send(const std::wstring& className, std::vector<void*> params, bool wait = false);
    // Pumps the test thread's messages until pred holds (real time, at most ms).
    bool PumpUntil(const std::function<bool()>& pred, int ms = 10000);
    // Pumps until the peer has received at least n requests.
    bool WaitForRequests(int n, int ms = 10000);
    // Pumps until the box has received at least n of the message.
    bool WaitForMessages(unsigned message, size_t n, int ms = 10000);
    // Pumps until the log holds the text at least n times.
    bool WaitForLog(const std::string& text, int n = 1, int ms = 10000);
    // The program's own stop of its workers, as at a quit, then the posts they
    // made before they ended are delivered: for the end of a test whose requests
    // may still run. A test's manual clock goes on by itself from then on.
    void StopWorkers();
    // Pumps until every request object made since the world was built has gone,
    // which each does once its answer was handled (or it was dropped unsent),
    // then delivers what they posted: for a test that checks what an answer did
    // not do.
    bool WaitForAnswersHandled(int ms = 10000);
    // The n-th recorded request's data field as the server decodes it.
    std::string SentData(int n);
    std::string LogText();

private:
    kelo_test::TestHome home_;
    peers::MakerPeer peer_;
    std::unique_ptr<CApp> app_;
    std::unique_ptr<RecordingBox> box_;
    size_t objectsAtStart_ = 0;
};

// The form fields of a body, decoded as a form decoder does ("+" a blank).
std::map<std::string, std::string> FormFields(const std::string& body);

}  // namespace net_test
