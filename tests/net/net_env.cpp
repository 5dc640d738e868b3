/*
 * Builds a complete application around a loopback peer for one test and takes it down again. The
 * constructor lays out the files and sets the process-wide hooks before it creates CApp, and the
 * destructor undoes them, so only one NetWorld may exist at a time. Worker threads post their
 * results to the box window, whose procedure records them. Posted messages arrive only while the
 * test thread pumps, which is why the waiting methods all go through PumpUntil.
 */
#include "tests/net/net_env.h"

#include <chrono>
#include <thread>

#include "core/app.h"
#include "core/app_links.h"
#include "core/factory.h"
#include "core/id_table.h"
#include "core/key_value_file.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "net/comm.h"
#include "query/comm_sender.h"
#include "query/handover.h"
#include "query/query_parts.h"
#include "platform/http/winhttp.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
#include "platform/win32/windows.h"

namespace net_test {

namespace {

// The window procedure is a plain function and finds the box through this pointer. It is returned
// by reference so that the box can set and clear it; there is room for one box only.
RecordingBox*& CurrentBox() {
    static RecordingBox* box = nullptr;
    return box;
}

win::LRESULT BoxProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    // Tasks are run rather than recorded, and before the box is looked up, so a test never sees
    // them among its messages.
    if (message == UM_APP_TASK) {
        CApp::RunPostedTask(lParam);
        return 0;
    }
    RecordingBox* box = CurrentBox();
    // Messages below WM_USER belong to the window system and take the default path, as does
    // everything while no box is set.
    if (box && message >= win::WM_USER) {
        Received r;
        r.message = message;
        r.wParam = wParam;
        r.lParam = lParam;
        // The message carries only an id. The text is copied now because the test reads the record
        // later, when the id may no longer lead to it.
        if ((message == UM_SERVER_ERROR || message == UM_LOGIN_OK) && box->app && box->app->threadRegistry) {
            if (auto text = box->app->threadRegistry->GetIdTable().Find<std::string>(static_cast<int>(wParam)))
                r.text = *text;
        }
        if ((message == UM_SEARCH_RESULTS || message == UM_RESULT_TEXT) && box->app) {
            // hadRows tells a list that was found but is empty from an id that led to no list.
            if (auto rows = FindHandedRows(box->app, static_cast<win::LPARAM>(wParam))) {
                r.hadRows = true;
                r.rows = *rows;
            }
        }
        // Here wParam is a pointer to a wide string, so it is copied before the procedure returns.
        // Each character is narrowed on its own, which suits the ASCII text of a version.
        if (message == UM_UPDATE_READY && wParam) r.text = std::string(
            reinterpret_cast<const wchar_t*>(wParam), reinterpret_cast<const wchar_t*>(wParam) +
                                                          std::wcslen(reinterpret_cast<const wchar_t*>(wParam)));
        box->Add(r);
        return 0;
    }
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Undoes form encoding: "50%25+a" becomes "50% a". A percent sign with fewer than two characters
// behind it is kept as it stands.
std::string Decode(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '+') {
            out += ' ';
        } else if (value[i] == '%' && i + 2 < value.size()) {
            out += static_cast<char>(std::stoi(value.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out;
}

}  // namespace

RecordingBox::RecordingBox(CApp* owner) : app(owner) {
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &BoxProc;
    wc.lpszClassName = L"NetTestBoxWnd";
    win::RegisterClassExW(&wc);
    hwnd_ = win::CreateWindowExW(0, L"NetTestBoxWnd", L"box", win::WS_POPUP, 0, 0, 100, 30, nullptr, nullptr,
                                 nullptr, nullptr);
    // Set only after the window exists, so messages sent during its creation are not recorded.
    CurrentBox() = this;
}

RecordingBox::~RecordingBox() {
    // Cleared first, so that nothing is recorded into a box that is being destroyed. The loop
    // below then removes leftover messages without dispatching them, or the next test's window
    // loop would meet them.
    CurrentBox() = nullptr;
    if (win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
    win::MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
    }
}

void RecordingBox::Add(const Received& r) {
    std::lock_guard<std::mutex> guard(lock_);
    received_.push_back(r);
}

std::vector<Received> RecordingBox::All() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

// Works on the copy from All, so the lock is not held during the filtering. The order of arrival
// is kept.
std::vector<Received> RecordingBox::Of(unsigned message) {
    std::vector<Received> out;
    for (const Received& r : All())
        if (r.message == message) out.push_back(r);
    return out;
}

NetWorld::NetWorld() : NetWorld(NetWorldOptions()) {}

NetWorld::NetWorld(const NetWorldOptions& options) {
    std::string program = home_.DriveC() + "/Program Files/Kelo";
    kelo_test::MakeDirs(program + "/data");
    win::SetModuleFileNameOverride(L"C:\\Program Files\\Kelo\\kelo.exe");
    // The database is copied only if the build has produced one; an empty read leaves the program
    // folder without it.
    std::string seed = kelo_test::ReadFileBytes(KELO_BINARY_DIR "/bin/data/kelolocal.sqlite");
    if (!seed.empty()) kelo_test::WriteFileBytes(program + "/data/kelolocal.sqlite", seed);
    CKeyValueFile defaults;
    defaults.Set(L"AUTO_START", L"false");
    defaults.Set(L"AUTO_UPDATE", L"true");
    defaults.Set(L"CURSETTINGVER", L"3");
    defaults.Set(L"WEB_SHORT_DEFAULT", L"{\n   \"items\" : [],\n   \"seq\" : 0\n}\n");
    const std::string peerOrigin = peer_.Origin();
    for (const auto& [key, value] : options.defaults) {
        std::wstring text = value;
        const size_t at = text.find(L"{peer}");
        // Only the first "{peer}" in a value is replaced; 6 is the length of that marker.
        if (at != std::wstring::npos) text.replace(at, 6, std::wstring(peerOrigin.begin(), peerOrigin.end()));
        defaults.Set(key, text);
    }
    defaults.Save(win::ToWindowsPath(program + "/default.zq"));

    std::string origin = peer_.Origin();
    SetServerAddress(std::wstring(origin.begin(), origin.end()));
    RegisterClasses({&RegisterNetClasses});
    AppLinks links;
    if (options.queryRoad) {
        RegisterClasses({&RegisterQueryClasses});
        InstallQueryLinks(links);
        SetCommSender(&SendCommByName);
    }
    // These links are set after InstallQueryLinks, so they hold with or without the query road.
    // The fixed machine id keeps requests independent of the hardware the test runs on.
    links.computeMachineId = [] { return std::wstring(L"machine-1"); };
    links.sendComm = [](CApp* app, const std::wstring& className, dui::CStdPtrArray* params, bool wait) {
        SendCommByName(app, className, std::wstring(), params, wait);
    };
    links.sendCommTo = &SendCommByName;
    GetAppLinks() = links;
    SetLogThreshold(0);
    SetLogPath(win::ToWindowsPath(home_.root() + "/test.log"));
    // Bounds a loaded machine cannot reach by chance; a test of a silent peer sets
    // its own short ones.
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{5000, 30000, 30000});

    app_ = std::make_unique<CApp>();
    box_ = std::make_unique<RecordingBox>(app_.get());
    app_->mainWindow = box_.get();
    app_->RegisterWindow(box_->GetHWND(), nullptr);
    // Taken once the application and box stand, so that WaitForAnswersHandled waits only for
    // objects made by the test itself.
    objectsAtStart_ = CountCreatedObjects();
}

NetWorld::~NetWorld() {
    // Requests still on their way end as at a quit, before the box and the peer go.
    StopWorkers();
    // The application lets go of the window before the box is destroyed, and the box goes before
    // the application because it holds a plain pointer to it.
    app_->UnregisterWindow(box_->GetHWND());
    app_->mainWindow = nullptr;
    box_.reset();
    // The application keeps its guide slots to the end of the process; a test
    // makes many applications, so it gives them back itself.
    for (GuidePromptSlot*& slot : app_->guidePrompts) {
        delete slot;
        slot = nullptr;
    }
    app_.reset();
    winhttp::SetDefaultTimeouts(winhttp::Timeouts{});
    GetAppLinks() = AppLinks();
    SetCommSender(CommSender());
    DeleteCreatedObjects();
    SetLogPath(L"");
    CloseLogFile();
    SetLogThreshold(1);
    win::SetModuleFileNameOverride(L"");
}

// The array lives only for this call and holds bare pointers, so the request has to take its
// parameters from it before SendCommByName returns, even when wait is false.
void NetWorld::Send(const std::wstring& className, std::vector<void*> params, bool wait) {
    dui::CStdPtrArray array;
    for (void* p : params) array.Add(p);
    SendCommByName(app_.get(), className, std::wstring(), &array, wait);
}

// Delivers what is queued, then asks pred, then looks at the deadline, so pred is tried at least
// once even with ms at 0. The deadline uses the steady clock, because a test's manual clock may
// stand still.
bool NetWorld::PumpUntil(const std::function<bool()>& pred, int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        win::MSG msg{};
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool NetWorld::WaitForRequests(int n, int ms) {
    return PumpUntil([&] { return peer_.RequestCount() >= n; }, ms);
}

bool NetWorld::WaitForMessages(unsigned message, size_t n, int ms) {
    return PumpUntil([&] { return box_->Of(message).size() >= n; }, ms);
}

// Reads the whole log again on each round. The text must not be empty, since the search moves on
// by its length.
bool NetWorld::WaitForLog(const std::string& text, int n, int ms) {
    return PumpUntil(
        [&] {
            const std::string log = LogText();
            int found = 0;
            for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size())) ++found;
            return found >= n;
        },
        ms);
}

void NetWorld::StopWorkers() {
    // The exit's own pauses pass at once on a test's clock, as they would in real
    // time; the clock then goes on by itself to the test's end.
    win::Clock& clock = win::CurrentClock();
    // The check makes the cast valid: only a manual clock has this switch.
    if (clock.IsManual()) static_cast<win::ManualClock&>(clock).SetAutoAdvance(true);
    app_->StopWorkers();
    win::MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
}

bool NetWorld::WaitForAnswersHandled(int ms) {
    if (!PumpUntil([this] { return CountCreatedObjects() == objectsAtStart_; }, ms)) return false;
    // An answer is posted before its object goes: the pump before the count was
    // read may have come before that post.
    win::MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
    return true;
}

// Requests count from 1. A body without a data field gives an empty string.
std::string NetWorld::SentData(int n) { return FormFields(peer_.Request(n).body)["data"]; }

std::string NetWorld::LogText() {
    // Closed first so that the file holds everything written so far.
    CloseLogFile();
    return kelo_test::ReadFileBytes(home_.root() + "/test.log");
}

// Splits before decoding, so an encoded "&" inside a value does not end it. "a=1&&b" gives a with
// "1" and b with an empty value; the empty part is skipped. For a repeated name the first value
// stays, as emplace does not overwrite.
std::map<std::string, std::string> FormFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        std::string part = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = part.find('=');
        if (!part.empty()) fields.emplace(Decode(part.substr(0, eq)), eq == std::string::npos ? "" : Decode(part.substr(eq + 1)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fields;
}

}  // namespace net_test
