// The translation, weather and stock answer readers on any answer body. The
// first byte picks the reader (and the translation's direction); the rest is the
// body. The box they send rows to is the test world's recording window, and the
// dictionary's fallback request goes to the loopback peer.
#include <cstdlib>
#include <iterator>

#include "core/app.h"
#include "core/factory.h"
#include "net/search_api_comm.h"
#include "query/service_endpoints.h"
#include "tests/fuzz/fuzz_text.h"
#include "tests/net/net_env.h"

namespace {

struct Reader {
    const wchar_t* className;
    const wchar_t* path;
    int direction;  // the translation's; 0 for the others
};

const Reader kReaders[] = {
    {L"TranslateComm", kTranslateFullPath, TRANSLATE_EN_ZH_FULL},
    {L"TranslateComm", kTranslateFullPath, TRANSLATE_ZH_EN_FULL},
    {L"TranslateComm", kTranslateFullPath, TRANSLATE_JP_ZH_FULL},
    {L"TranslateComm", kTranslateFullPath, TRANSLATE_ZH_JP_FULL},
    {L"TranslateComm", kTranslateDictPath, TRANSLATE_EN_ZH_DICT},
    {L"TranslateComm", kTranslateDictPath, TRANSLATE_ZH_EN_DICT},
    {L"WeatherComm", kWeatherPath, 0},
    {L"StockComm", kStockMainlandPath, 0},
};

net_test::NetWorld& TheWorld() {
    static net_test::NetWorld* world = new net_test::NetWorld;  // one application for the whole run
    return *world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    net_test::NetWorld& w = TheWorld();
    const Reader& reader = kReaders[data[0] % std::size(kReaders)];
    CommHold made = CreateBoundComm(reader.className, &w.app(), w.peer().WideOrigin() + reader.path);
    auto* comm = dynamic_cast<SearchAPIComm*>(made.get());
    if (!comm) std::abort();
    comm->templateText = L"q=%1&from=zh&to=en";
    comm->queryText = L"词";
    comm->arguments = {L"词", L"zh", L"en"};
    if (auto* translate = dynamic_cast<TranslateComm*>(comm)) translate->direction = reader.direction;
    comm->OnResponse(kelo_fuzz::Bytes(data + 1, size - 1), false);
    made.reset();
    // The fallback request's answer is handled before what is left goes.
    if (!w.WaitForAnswersHandled(30000)) std::abort();
    DeleteCreatedObjects();
    return 0;
}
