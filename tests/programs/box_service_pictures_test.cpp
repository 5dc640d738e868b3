// Pictures of the search box showing what the web services answered: suggestion
// rows, a translation, a three-day weather and a stock quote. The box is the real
// one, typed into like a user does; its requests go through the network classes
// to the loopback peer, whose answers become the rows.
#include <gtest/gtest.h>

#include <memory>

#include "core/factory.h"
#include "net/comm.h"
#include "platform/toolkit/list.h"
#include "query/comm_sender.h"
#include "tests/peers/maker_peer.h"
#include "tests/programs/box_test_env.h"
#include "tests/support/reference_picture.h"

namespace {

// The shipped channels with every service host at the peer.
class ServiceBox {
public:
    ServiceBox() {
        const std::wstring origin = peer.WideOrigin();
        std::map<std::wstring, std::wstring> settings;
        for (const wchar_t* key : {L"SUGGEST_TAOBAO_HOST", L"SUGGEST_BAIDU_HOST", L"SUGGEST_ZHIHU_HOST",
                                   L"SUGGEST_MUSIC_HOST", L"TRANSLATE_HOST", L"API_STORE_HOST"})
            settings[key] = origin;
        settings[L"PUBLIC_ADDRESS_PAGE"] = origin + L"/ic.asp";
        t = std::make_unique<BoxTestEnv>(settings);
        RegisterClasses({&RegisterNetClasses});
        SetCommSender(&SendCommByName);
        t->Summon();
    }
    ~ServiceBox() {
        // Requests still on their way are ended by the box's end, as at a quit,
        // before the peer goes.
        t.reset();
        SetCommSender(CommSender());
        DeleteCreatedObjects();
    }

    // Types text and waits until the list shows rows from an answer of the peer.
    std::vector<std::wstring> TypeAndWait(const std::wstring& text, size_t rows) {
        const int before = peer.RequestCount();
        t->Type(text);
        EXPECT_TRUE(peer.WaitForRequests(before + 1));
        EXPECT_TRUE(t->PumpUntil([&] { return t->ShownRows().size() >= rows; }));
        return t->ShownRows();
    }

    peers::MakerPeer peer;
    std::unique_ptr<BoxTestEnv> t;
};

struct PictureCase {
    const wchar_t* typed;
    size_t rows;             // rows the answer gives
    const wchar_t* shown;    // a piece of the first row's text as the box holds it
    const char* picture;
};

TEST(BoxServicePictures, EachServiceAnswerAsTheBoxShowsIt) {
    const PictureCase cases[] = {
        {L"foo", 2, L"foo 教程", "box_service_suggestions.png"},
        // Markup sent by a service is shown as the text it is.
        {L"{b}x{/b}", 2, L"{{b}x{{/b} 教程", "box_service_suggestion_markup.png"},
        {L"fy hello", 1, L"美 {f 微软雅黑 14}[həˈloʊ]{/f}", "box_service_translation.png"},
        {L"tq beijing", 1, L"03-10", "box_service_weather.png"},
        {L"gp 600000", 1, L"{c #00B700}9.90", "box_service_stock.png"},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.picture);
        ServiceBox s;
        const auto rows = s.TypeAndWait(c.typed, c.rows);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_NE(rows[0].find(c.shown), std::wstring::npos);
        s.t->SteadyCaret();
        EXPECT_TRUE(kelo_test::LooksLikeReference(s.t->Capture(c.picture)));
    }
}

}  // namespace
