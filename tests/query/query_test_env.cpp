/*
 * Builds a throwaway application for query tests and records the requests it sends. The
 * constructor fills a temporary home with a seed database and stub programs, points process-wide
 * hooks (sender, log path, module name) at it, then creates the application and its box. Requests
 * reach the hooked sender, which appends them to the live environment's list through a file-level
 * pointer, so only one environment can record at a time. The destructor waits for workers before
 * it undoes the hooks.
 */
#include "query_test_env.h"

#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "core/app_links.h"
#include "core/factory.h"
#include "core/log.h"
#include "core/settings.h"
#include "platform/toolkit/ptr_array.h"
#include "platform/win32/messages.h"
#include "platform/win32/module.h"
#include "platform/win32/paths.h"
#include "query/comm_sender.h"
#include "query/query_parts.h"
#include "query/web_channel.h"
#include "query/worker.h"
#include "query_fixture.h"
#include "tests/support/temp_dir.h"

const wchar_t* const QueryTestEnv::kBrowser = L"c:\\browsers\\browser.exe";

namespace {

// Guards both the pointer and the vector it points to; the pointer is null while no environment
// exists, and requests are then dropped.
std::mutex requestsLock;
std::vector<SentRequest>* requests = nullptr;

void MakeProgram(const std::string& path) {
    // The path needs a slash: "/c/windows/notepad.exe" creates "/c/windows" first, so the write
    // has a folder to land in.
    kelo_test::MakeDirs(path.substr(0, path.rfind('/')));
    kelo_test::WriteFileBytes(path, "#!/bin/sh\n");
    chmod(path.c_str(), 0755);
}

void RecordRequest(CApp*, const std::wstring& className, const std::wstring&, dui::CStdPtrArray* params, bool) {
    SentRequest sent;
    sent.className = className;
    // With fewer than three parameters the request is still recorded, but with its class name only
    // and kind left at 0.
    if (params && params->GetSize() >= 3) {
        if (const auto* input = static_cast<const user_in*>(params->GetAt(0))) sent.text = input->text;
        // The second slot holds the number itself in the pointer's bits, so a slot value of 0x5
        // gives kind 5; it must not be dereferenced.
        sent.kind = static_cast<int>(reinterpret_cast<std::intptr_t>(params->GetAt(1)));
        if (const auto* channel = static_cast<const CChannel*>(params->GetAt(2))) {
            sent.channelClass = channel->GetClass();
            if (const auto* web = dynamic_cast<const WebChannel*>(channel)) sent.channelUrl = web->GetUrl();
        }
    }
    std::lock_guard<std::mutex> guard(requestsLock);
    if (requests) requests->push_back(sent);
}

CNamedObject* NoRequestObject() {
    return nullptr;
}

}  // namespace

QueryTestEnv::QueryTestEnv() {
    static std::once_flag once;
    // Registration is process-wide, while each test may build its own environment, so it runs
    // once.
    std::call_once(once, [] {
        RegisterQueryClasses();
        // The usage report's class, as the network layer registers it.
        RegisterCreator(L"RecordsComm", NoRequestObject);
        InstallQueryLinks(GetAppLinks());
    });
    clock_->SetAutoAdvance(true);
    {
        std::lock_guard<std::mutex> guard(requestsLock);
        requests = &requests_;
    }
    SetCommSender(RecordRequest);
    SetLogThreshold(LOG_LEVEL_INFO);
    SetLogPath(win::ToWindowsPath(home_.root() + "/query.log"));
    // The program folder holds the seed database, which the first start copies.
    const std::string programFolder = home_.DriveC() + "/Program Files/Kelo";
    kelo_test::MakeDirs(programFolder + "/data");
    kelo_test::WriteFileBytes(programFolder + "/data/kelolocal.sqlite",
                              kelo_test::ReadFileBytes(KELO_BINARY_DIR "/bin/data/kelolocal.sqlite"));
    win::SetModuleFileNameOverride(L"C:\\Program Files\\Kelo\\kelo.exe");
    MakeProgram(home_.DriveC() + "/browsers/browser.exe");
    MakeProgram(home_.DriveC() + "/windows/notepad.exe");
    app_ = std::make_unique<CApp>();
    FillQuerySettings(*app_->settings);
    app_->currentWebChannelId = L"WS_D_1";
    app_->defaultBrowser = kBrowser;
    app_->mainPage = L"http://home.example/";
    box_ = std::make_unique<RecordingBox>(app_.get());
    app_->mainWindow = box_.get();
}

QueryTestEnv::~QueryTestEnv() {
    WaitForWorkers();
    // The application holds a raw pointer to the box, so it is cleared before the box is freed.
    app_->mainWindow = nullptr;
    box_.reset();
    // The application keeps its guide slots to the end of the process; a test
    // makes many applications, so it gives them back itself.
    for (GuidePromptSlot*& slot : app_->guidePrompts) {
        delete slot;
        slot = nullptr;
    }
    app_.reset();
    SetCommSender(nullptr);
    SetLogPath(L"");
    CloseLogFile();
    win::SetModuleFileNameOverride(L"");
    std::lock_guard<std::mutex> guard(requestsLock);
    requests = nullptr;
}

std::vector<SentRequest> QueryTestEnv::Requests() const {
    std::lock_guard<std::mutex> guard(requestsLock);
    return requests_;
}

std::string QueryTestEnv::LogText() const {
    return kelo_test::ReadFileBytes(home_.root() + "/query.log");
}

bool QueryTestEnv::WaitForWorkers(int realTimeoutMs) {
    // Real time bounds the wait, because the manual clock says nothing about how long worker
    // threads take.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(realTimeoutMs);
    while (CountWorkers(app_.get()) > 0) {
        win::MSG msg;
        while (win::PeekMessageW(&msg, nullptr, 0, 0, win::PM_REMOVE)) win::DispatchMessageW(&msg);
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
