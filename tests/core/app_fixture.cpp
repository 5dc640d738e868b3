/*
 * Gives a test the surroundings the application object expects and records what it asks of the
 * outside. Building the environment fills a program folder, redirects the module path, installs
 * links that turn outgoing requests into SentRequest entries and points the log at a file; its end
 * resets those process-wide settings. It must be made before a CApp and outlive it, because the
 * links hold a pointer to it. The box adds a real window whose procedure runs posted tasks when
 * the test pumps messages. Requests and events are each guarded by a mutex, so other threads may
 * add to them.
 */
#include "tests/core/app_fixture.h"

#include <chrono>

#include "core/app.h"
#include "core/app_links.h"
#include "core/factory.h"
#include "core/key_value_file.h"
#include "core/log.h"
#include "core/thread_registry.h"
#include "core/window_messages.h"
#include "core/user_history.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/clock.h"
#include "platform/win32/module.h"
#include "platform/win32/messages.h"
#include "platform/win32/paths.h"
#include "platform/win32/windows.h"

namespace kelo_test {

namespace {

class RequestProbe : public CNamedObject {};
CNamedObject* MakeProbe() { return new RequestProbe; }

const wchar_t* const kRequestClasses[] = {L"SettingComm", L"RecordsComm", L"LoginComm",     L"LogoutComm",
                                          L"UpdateComm",  L"FeedbackComm", L"SetupComm",    L"StatsComm",
                                          L"QuitComm",    L"IPRequestComm"};

void RegisterProbes() {
    for (const wchar_t* name : kRequestClasses) RegisterCreator(name, &MakeProbe);
}

// The parameter slots are untyped, so the class name decides how they are read; a class with a new
// layout needs its own branch, or its slots are taken for wide texts. The values are copied, so
// the record stays valid once the parameters are freed.
SentRequest Describe(const std::wstring& className, dui::CStdPtrArray* params, bool wait) {
    SentRequest sent;
    sent.className = className;
    sent.wait = wait;
    if (params == nullptr) return sent;
    if (className == L"SettingComm") {
        // The number is the pointer value itself and is not dereferenced: a slot holding the
        // address 1 gives 1.
        sent.number = static_cast<long long>(reinterpret_cast<std::intptr_t>(params->GetAt(0)));
    } else if (className == L"StatsComm") {
        auto* counters = static_cast<std::map<std::wstring, int>*>(params->GetAt(0));
        // Follows the map's key order, so a counter "a" of 2 becomes "a=2" ahead of any "b".
        if (counters != nullptr)
            for (const auto& [name, count] : *counters) sent.texts.push_back(name + L"=" + std::to_wstring(count));
    } else {
        for (int i = 0; i < params->GetSize(); ++i) {
            auto* text = static_cast<std::wstring*>(params->GetAt(i));
            // A null slot still adds an empty text, which keeps the later texts at their
            // parameter's index.
            sent.texts.push_back(text != nullptr ? *text : std::wstring());
        }
    }
    return sent;
}

const std::map<std::wstring, std::wstring>& BasicDefaults() {
    static const std::map<std::wstring, std::wstring> defaults = {
        {L"AUTO_START", L"false"},        {L"SHORT_KEY", L"65569"},          {L"FIRST_PROMPT", L"1"},
        {L"BOX_BORDERWIDTH", L"1"},       {L"BOX_BORDER_COLOR", L"0"},        {L"BOX_TRANSPARENT", L"100"},
        {L"ISDEFAULT_MAIN_PAGE", L"0"},   {L"BOX_MAIN_PAGE", L"https://main.example/"},
        {L"BOX_STATIC_MAIN_PAGE", L"https://static.example/"},
        {L"WEB_SHORT_CURRENT", L"WS_S_3"}, {L"TEST_SOURCE", L"program"},
        {L"PUBLIC_ADDRESS_PAGE", L"https://ip.example/ic.asp"},
    };
    return defaults;
}

}  // namespace

AppEnvironment::AppEnvironment() {
    programFolder_ = home_.DriveC() + "/Program Files/Kelo";
    MakeDirs(programFolder_ + "/data");
    // The Windows spelling of programFolder_; both must name one folder, or what is written here
    // is not what the application finds beside its module.
    win::SetModuleFileNameOverride(L"C:\\Program Files\\Kelo\\kelo.exe");
    // Each environment gets its own copy of the seed, so a test can remove or change it without
    // touching the built one.
    const std::string seed = ReadFileBytes(KELO_BINARY_DIR "/bin/data/kelolocal.sqlite");
    WriteFileBytes(programFolder_ + "/data/kelolocal.sqlite", seed);
    WriteProgramDefaults(BasicDefaults());

    RegisterClasses({&RegisterProbes});
    AppLinks links;
    links.sendComm = [this](CApp* app, const std::wstring& className, dui::CStdPtrArray* params, bool wait) {
        SentRequest sent = Describe(className, params, wait);
        std::function<void(CApp*, const SentRequest&)> handler;
        {
            std::lock_guard<std::mutex> guard(lock_);
            sent_.push_back(sent);
            // The handler is copied under the lock and called after its release: it may call Sent
            // or OnSend itself, which would deadlock on this non-recursive mutex otherwise.
            handler = onSend_;
        }
        if (handler) handler(app, sent);
    };
    links.sendCommTo = [this](CApp* app, const std::wstring& className, const std::wstring& host,
                              dui::CStdPtrArray* params, bool wait) {
        SentRequest sent = Describe(className, params, wait);
        // The host goes in front, so texts[0] is the host and the parameters start at texts[1].
        sent.texts.insert(sent.texts.begin(), host);
        std::function<void(CApp*, const SentRequest&)> handler;
        {
            std::lock_guard<std::mutex> guard(lock_);
            sent_.push_back(sent);
            handler = onSend_;
        }
        if (handler) handler(app, sent);
    };
    // Recorded under the name UpdateComm like a sent request, but the OnSend handler is not called
    // for it.
    links.requestUpdateCheck = [this](CApp*) {
        std::lock_guard<std::mutex> guard(lock_);
        sent_.push_back({L"UpdateComm", {}, 0, false});
    };
    // A fixed id makes values derived from it predictable, such as the digest the comm code test
    // works out.
    links.computeMachineId = [] { return std::wstring(L"machine-1"); };
    GetAppLinks() = links;

    SetLogThreshold(0);
    SetLogPath(win::ToWindowsPath(home_.root() + "/test.log"));
}

// The default links go back first, so no later request reaches this object. The body runs before
// home_ is destroyed, so the log is closed while the home still exists.
AppEnvironment::~AppEnvironment() {
    GetAppLinks() = AppLinks();
    DeleteCreatedObjects();
    SetLogPath(L"");
    CloseLogFile();
    SetLogThreshold(1);
    win::SetModuleFileNameOverride(L"");
}

void AppEnvironment::WriteZq(const std::string& linuxPath, const std::map<std::wstring, std::wstring>& entries) {
    CKeyValueFile file;
    for (const auto& [key, value] : entries) file.Set(key, value);
    file.Save(win::ToWindowsPath(linuxPath));
}

std::map<std::wstring, std::wstring> AppEnvironment::ReadZq(const std::string& linuxPath) {
    CKeyValueFile file(win::ToWindowsPath(linuxPath), true);
    return std::map<std::wstring, std::wstring>(file.Entries().begin(), file.Entries().end());
}

void AppEnvironment::WriteProgramDefaults(const std::map<std::wstring, std::wstring>& entries) {
    WriteZq(programFolder_ + "/default.zq", entries);
}

void AppEnvironment::WriteUserDefaults(const std::map<std::wstring, std::wstring>& entries) {
    MakeDirs(TarnelFolder() + "/user");
    WriteZq(TarnelFolder() + "/user/default.zq", entries);
}

void AppEnvironment::RemoveProgramDefaults() { RemoveTree(programFolder_ + "/default.zq"); }

void AppEnvironment::RemoveProgramDatabase() { RemoveTree(programFolder_ + "/data/kelolocal.sqlite"); }

void AppEnvironment::RememberUser(const std::wstring& user, long long secondsAgo) {
    MakeDirs(TarnelFolder());
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The clock starts secondsAgo * 1000 milliseconds before the present, so 60 stands for a login
    // one minute ago.
    win::ManualClock past(1000000, std::chrono::duration_cast<std::chrono::milliseconds>(now).count() -
                                       secondsAgo * 1000);
    win::InstallClock(&past);
    {
        // The history ends with this block, while the past clock is still installed. The clock is
        // a local object and has to be uninstalled before the function returns.
        CUserHistory history(win::ToWindowsPath(TarnelFolder() + "/zestUser.zq"));
        history.RecordLogin(user);
    }
    win::InstallClock(nullptr);
}

std::string AppEnvironment::UserSettingsFile(const std::string& user) const {
    return TarnelFolder() + "/user/" + user + "/" + user + ".zq";
}

std::vector<SentRequest> AppEnvironment::Sent() {
    std::lock_guard<std::mutex> guard(lock_);
    return sent_;
}

std::vector<std::wstring> AppEnvironment::SentNames() {
    std::vector<std::wstring> names;
    for (const SentRequest& sent : Sent()) names.push_back(sent.className);
    return names;
}

// Applies to requests recorded from now on; a send that has already copied the old handler still
// calls it. An empty function turns the calls off.
void AppEnvironment::OnSend(std::function<void(CApp*, const SentRequest&)> handler) {
    std::lock_guard<std::mutex> guard(lock_);
    onSend_ = std::move(handler);
}

std::string AppEnvironment::LogText() const {
    // Closing first brings lines still buffered to the disk, so the read sees them.
    CloseLogFile();
    return ReadFileBytes(home_.root() + "/test.log");
}

}  // namespace kelo_test

namespace kelo_test {

namespace {

// Posted tasks are run here and go no further; other messages are noted if they matter to a test
// and then get the default handling. The box pointer is null while the window is being created and
// once the box's destructor has begun, so nothing is recorded then.
win::LRESULT TestBoxProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == UM_APP_TASK) {
        CApp::RunPostedTask(lParam);
        return 0;
    }
    auto* box = reinterpret_cast<TestBox*>(win::GetWindowLongPtrW(hwnd, win::GWLP_USERDATA));
    if (box != nullptr && message == win::WM_CHAR) box->Record("char " + std::to_string(wParam));
    if (box != nullptr && message == win::WM_TIMER) box->Record("timer " + std::to_string(wParam));
    if (box != nullptr && message == UM_SET_MODE_ICON) {
        std::shared_ptr<std::wstring> id;
        // lParam is an id in the registry's table, not a pointer. With wParam 3 and the text
        // "WS_S_7" the event is "mode icon 3 WS_S_7"; when the id is not found it is just "mode
        // icon 3".
        if (CApp* app = GetApp()) id = app->GetThreadRegistry().GetIdTable().Find<std::wstring>(static_cast<int>(lParam));
        box->Record("mode icon " + std::to_string(wParam) + (id ? " " + std::string(id->begin(), id->end()) : ""));
    }
    return win::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

TestBox::TestBox() {
    win::WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TestBoxProc;
    wc.lpszClassName = L"TestBoxWnd";
    // The class stays registered after a box is gone, so a later box's registration fails and its
    // window uses the existing class; the result is therefore not checked.
    win::RegisterClassExW(&wc);
    hwnd_ = win::CreateWindowExW(0, L"TestBoxWnd", L"test box", win::WS_POPUP, 10, 20, 600, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    win::SetWindowLongPtrW(hwnd_, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
}

TestBox::~TestBox() {
    if (win::IsWindow(hwnd_)) {
        // Destroying a window sends it messages at once; clearing the pointer first keeps them
        // from reaching a box that is being torn down.
        win::SetWindowLongPtrW(hwnd_, win::GWLP_USERDATA, 0);
        win::DestroyWindow(hwnd_);
    }
    win::MSG msg{};
    // Drops what is left in this thread's queue without dispatching it, so a leftover WM_QUIT
    // cannot end the next box's Pump.
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
    }
}

void TestBox::Record(const std::string& event) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
}

std::vector<std::string> TestBox::Events() {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

void TestBox::ShowConfirm(int id, const std::wstring&, unsigned, const std::wstring&) {
    confirmId = id;
    Record("ShowConfirm " + std::to_string(id));
}
// The look setters keep just the last value, for tests to read from the fields; -1 there means the
// application has not set it.
void TestBox::SetBorderSkin(int index) { skin = index; }
void TestBox::ApplyBorder(int width) { border = width; }
void TestBox::ApplyTransparency(int value) { alpha = value; }
void TestBox::InitWindow() { Record("InitWindow"); }
void TestBox::ShowUserPanel(int, bool, bool) { Record("ShowUserPanel"); }
void TestBox::RemoveTrayIcon() { Record("RemoveTrayIcon"); }
void TestBox::Close() {
    Record("Close");
    // The window is not destroyed here: that happens when Pump dispatches the WM_CLOSE and the
    // default handling destroys it.
    win::PostMessageW(hwnd_, win::WM_CLOSE, 1, 0);
}
void TestBox::SaveRect() { Record("SaveRect"); }

// Does not wait for messages, but tasks posted by a task it runs are handled in the same call. On
// WM_QUIT it returns at once and leaves the rest queued.
bool TestBox::Pump() {
    win::MSG msg{};
    while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) return true;
        win::DispatchMessageW(&msg);
    }
    return false;
}

}  // namespace kelo_test
