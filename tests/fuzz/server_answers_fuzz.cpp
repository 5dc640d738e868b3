// Each answer handler of the requests to the maker's server and the public
// address service, on any answer body. The first byte picks the handler; the
// rest is the body. Requests that an answer starts go to the loopback peer,
// and downloads it asks for go through a proxy that refuses them, so nothing
// leaves the machine.
#include <cstdlib>
#include <iterator>

#include "core/app.h"
#include "core/factory.h"
#include "net/comm.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/net/net_env.h"
#include "tests/support/scoped_env.h"

namespace {

const wchar_t* const kClasses[] = {L"LoginComm",  L"SettingComm",  L"SignUpComm", L"LogoutComm",
                                   L"UpdateComm", L"SetupComm",    L"RecordsComm", L"FeedbackComm",
                                   L"StatsComm",  L"QuitComm",     L"IPRequestComm"};

struct World {
    net_test::NetWorld net;
    // After the peer cleared the proxy variables.
    kelo_test::ScopedEnv https{"https_proxy", "http://127.0.0.1:9"};
    kelo_test::ScopedEnv http{"http_proxy", "http://127.0.0.1:9"};
    kelo_test::ScopedEnv all{"all_proxy", "http://127.0.0.1:9"};
};

World& TheWorld() {
    static World* world = new World;  // one application for the whole run
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    World& w = TheWorld();
    CApp& app = w.net.app();
    app.userName = (data[0] & 0x80) ? L"u1" : L"";
    app.loggedIn = !app.userName.empty();
    const wchar_t* name = kClasses[(data[0] & 0x7F) % std::size(kClasses)];
    CommHold comm = CreateBoundComm(name, &app, w.net.peer().WideOrigin() + L"/zq/user/");
    if (!comm) std::abort();
    comm->OnResponse(kelo_fuzz::Bytes(data + 1, size - 1), false);
    comm.reset();
    // Requests the answer started are answered before what is left goes.
    if (!w.net.WaitForAnswersHandled(30000)) std::abort();
    DeleteCreatedObjects();
    return 0;
}
