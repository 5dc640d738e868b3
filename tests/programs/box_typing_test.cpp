// Typing in the search box with real key presses: the calculator road end to end,
// the request stamp, the arrow keys over rows below and above, Enter and
// Shift+Enter with the row they run, clicked rows, and row texts from outside.
#include <gtest/gtest.h>

#include "core/app_links.h"
#include "platform/toolkit/clipboard_text.h"
#include "platform/toolkit/edit.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/markup_text.h"
#include "platform/toolkit/list.h"
#include "platform/win32/backend/headless/desktop.h"
#include "platform/win32/input.h"
#include "platform/win32/shell.h"
#include "query/query_handler.h"
#include "tests/programs/box_test_env.h"

namespace {

// One call of the runQuery link, copied so that it can be checked after the rows themselves are
// gone.
struct Run {
    std::wstring text;
    int mode = 0;
    int rowIndex = 0;
    bool inOrder = true;
    std::vector<std::wstring> rowTexts;  // what the run could read of the rows
};

// Records each run the box starts and hands it on to the query road.
class RunRecorder {
public:
    // Replaces the process-wide runQuery link and keeps the one it found. Make it after the
    // BoxTestEnv, whose constructor installs the query links; being declared later it is also
    // destroyed first, and so puts the link back while the environment still stands. The stored
    // lambda holds this, so the recorder must stay where it is.
    RunRecorder() : previous_(GetAppLinks().runQuery) {
        GetAppLinks().runQuery = [this](CApp* app, const wchar_t* text, const std::vector<IResultRow*>& rows,
                                        int mode, int rowIndex, bool inOrder) {
            Run run{text, mode, rowIndex, inOrder, {}};
            // Each row is kept as its plain text, a bar and its GetText value; a row sent as
            // "kelo" by SendRows gives "kelo|", as its second part is empty.
            for (IResultRow* row : rows) run.rowTexts.push_back(row->GetPlainText() + L"|" + row->GetText());
            runs.push_back(run);
            // The run still takes place, so its effects on the box can be tested too; without an
            // earlier link the result is 0.
            return previous_ ? previous_(app, text, rows, mode, rowIndex, inOrder) : 0;
        };
    }
    ~RunRecorder() { GetAppLinks().runQuery = previous_; }
    std::vector<Run> runs;

private:
    decltype(AppLinks::runQuery) previous_;
};

TEST(BoxTyping, OnePlusTwoThenEnterCopiesTheCalculatorsAnswer) {
    BoxTestEnv t;
    t.Summon();
    ASSERT_EQ(t.box().GetState(), BOX_STATE_ACTIVE);
    t.Type(L"1+2");
    EXPECT_EQ(t.Text(), L"1+2");
    // No rows are sent here: the calculator's answer came through the message queue while Type
    // pumped it.
    EXPECT_EQ(t.ShownRows(), std::vector<std::wstring>{L"3.0"});
    EXPECT_EQ(t.box().GetPlaceholderLabel()->GetText(), L"回车复制结果");
    EXPECT_EQ(t.box().GetModeIconLabel()->GetBkImage(), L"file='skin\\img\\calc.png' dest='0,3,30,33'");
    t.Press(win::VK_RETURN);
    // Enter copies the answer as the row shows it, "3.0", and not the typed sum. The run also
    // empties the edit, closes the list and brings the window back to its collapsed height.
    EXPECT_EQ(win::headless::ClipboardText(), L"3.0");
    EXPECT_EQ(t.Text(), L"");
    EXPECT_EQ(t.box().GetState(), BOX_STATE_HIDDEN);  // HIDE_PER_TIME
    EXPECT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
    EXPECT_EQ(t.Rect().bottom - t.Rect().top, 38);
}

TEST(BoxTyping, ResultsOlderThanTheStampOrForAnInactiveBoxAreDropped) {
    BoxTestEnv t;
    t.Summon();
    t.Type(L"ab");
    const int ab = t.box().GetStamp();
    t.Type(L"c");
    // One more typed character raises the stamp by exactly one, which is what makes rows for the
    // shorter text recognisable as late.
    EXPECT_EQ(t.box().GetStamp(), ab + 1);
    t.SendRows({L"late for ab"}, ab);
    EXPECT_TRUE(t.ShownRows().empty());
    t.SendRows({L"a negative stamp"}, -5);
    EXPECT_TRUE(t.ShownRows().empty());
    // The calculator's stamp is accepted whatever the current stamp is, unlike the other negative
    // or older values tried before it.
    t.SendRows({L"the calculator's stamp"}, CALC_RESULT_STAMP);
    EXPECT_EQ(t.ShownRows(), std::vector<std::wstring>{L"the calculator's stamp"});
    // Rows with the current stamp replace the calculator's row; they are not added to it.
    t.SendRows({L"abc one", L"abc two"}, ab + 1);
    EXPECT_EQ(t.ShownRows(), (std::vector<std::wstring>{L"abc one", L"abc two"}));
    // Eight rows: five are shown.
    t.SendRows({L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8"}, ab + 1);
    EXPECT_EQ(t.ShownRows().size(), 5u);
    // Not active: dropped, the list stays as it was.
    t.box().HideBox();
    // Uses the calculator's stamp, which an active box accepts, so that the hidden state alone can
    // be the reason for dropping the row. The five rows from before show that the extra three were
    // not kept either.
    t.SendRows({L"while hidden"}, CALC_RESULT_STAMP);
    EXPECT_EQ(t.box().GetRows().size(), 5u);
}

// Selection counts the list as seen, from the top. When the list opens above, the records are
// shown in reverse, so that the first one lies next to the edit: one, two, three appear as three,
// two, one. Up without a selection takes index 2 in both layouts, which is "three" below but "one"
// above.
TEST(BoxTyping, ArrowKeysOverRowsBelowAndAbove) {
    struct Case {
        const char* name;
        std::map<std::wstring, std::wstring> place;
        bool below;
        std::vector<unsigned> keys;
        int selection;        // in the list, top to bottom
        std::wstring text;    // put into the edit
    };
    // A top of 950 puts the bottom of a 38 pixel box at 988, just 52 above the end of a work area
    // of 1040, so the list opens upwards.
    const std::map<std::wstring, std::wstring> low = {{L"BOX_SIZE_LEFT", L"700"}, {L"BOX_SIZE_TOP", L"950"}};
    const Case cases[] = {
        {"down selects the first row", {}, true, {win::VK_DOWN}, 0, L"one"},
        {"down to the last row", {}, true, {win::VK_DOWN, win::VK_DOWN, win::VK_DOWN}, 2, L"three"},
        {"down on the last row stays", {}, true, {win::VK_DOWN, win::VK_DOWN, win::VK_DOWN, win::VK_DOWN}, 2,
         L"three"},
        {"up without selection takes the last", {}, true, {win::VK_UP}, 2, L"three"},
        {"up on the first row stays", {}, true, {win::VK_DOWN, win::VK_UP}, 0, L"one"},
        {"above: up takes the bottom row, the first record", low, false, {win::VK_UP}, 2, L"one"},
        {"above: down takes the top row, the last record", low, false, {win::VK_DOWN}, 0, L"three"},
        {"above: up twice goes up the list", low, false, {win::VK_UP, win::VK_UP}, 1, L"two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxTestEnv t(c.place);
        t.Summon();
        t.Type(L"o");
        t.SendRows({L"one", L"two", L"three"}, t.box().GetStamp());
        ASSERT_EQ(t.box().IsListBelow(), c.below);
        // Taken after the rows arrive, because choosing a row changes the edit's text and that
        // change must not count as typing: a raised stamp would mean a new request and would make
        // the shown rows outdated.
        const int stamp = t.box().GetStamp();
        for (unsigned key : c.keys) t.Press(key);
        EXPECT_EQ(t.box().GetList()->GetCurSel(), c.selection);
        EXPECT_EQ(t.Text(), c.text);
        EXPECT_EQ(t.box().GetStamp(), stamp);  // a chosen row looks nothing up
    }
}

TEST(BoxTyping, ARowChosenAfterAKeywordKeepsTheKeyword) {
    BoxTestEnv t;
    t.Summon();
    t.Type(L"gg fo");
    t.SendRows({L"foo bar"}, t.box().GetStamp());
    t.Press(win::VK_DOWN);
    // The row's text replaces what follows the keyword and its space, so "gg fo" becomes "gg "
    // plus "foo bar".
    EXPECT_EQ(t.Text(), L"gg foo bar");
}

TEST(BoxTyping, ArrowDownOnAHiddenListLooksUpAgain) {
    BoxTestEnv t;
    t.Summon();
    t.Type(L"2*3");
    ASSERT_EQ(t.ShownRows(), std::vector<std::wstring>{L"6.0"});
    // Hides the list but leaves "2*3" in the edit. Down then has no visible row to move to and
    // starts a lookup for that text, seen as a stamp one higher and the same answer again.
    t.box().CollapseList(true);
    const int stamp = t.box().GetStamp();
    t.Press(win::VK_DOWN);
    EXPECT_EQ(t.box().GetStamp(), stamp + 1);
    EXPECT_EQ(t.ShownRows(), std::vector<std::wstring>{L"6.0"});
}

// A run gets either the zero-based index of the selected row or one of two special values, which
// tell a hidden list from a shown one with no selection. Two presses of Down therefore give index
// 1.
TEST(BoxTyping, EnterRunsWithTheRowIndexOfTheList) {
    struct Case {
        const char* name;
        bool rows;
        std::vector<unsigned> keys;
        std::vector<unsigned> modifiers;
        int mode;
        int rowIndex;
    };
    const Case cases[] = {
        {"list hidden", false, {}, {}, RUN_MODE_RUN, ROW_INDEX_LIST_HIDDEN},
        {"list shown, nothing selected", true, {}, {}, RUN_MODE_RUN, ROW_INDEX_NONE_SELECTED},
        {"a row selected", true, {win::VK_DOWN, win::VK_DOWN}, {}, RUN_MODE_RUN, 1},
        {"Shift+Enter", false, {}, {win::VK_SHIFT}, RUN_MODE_SHIFT_ENTER, ROW_INDEX_LIST_HIDDEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxTestEnv t;
        RunRecorder recorder;
        t.Summon();
        t.Type(L"zz");
        if (c.rows) t.SendRows({L"zz one", L"zz two"}, t.box().GetStamp());
        for (unsigned key : c.keys) t.Press(key);
        // With no modifiers this is a plain Enter.
        t.PressWith(c.modifiers, win::VK_RETURN);
        // Asserted before the first run is read, since an index into an empty vector would be
        // undefined.
        ASSERT_EQ(recorder.runs.size(), 1u);
        EXPECT_EQ(recorder.runs[0].mode, c.mode);
        EXPECT_EQ(recorder.runs[0].rowIndex, c.rowIndex);
        // The box stands at its default place with the list below, so the rows are given in the
        // order they are shown.
        EXPECT_TRUE(recorder.runs[0].inOrder);
    }
}

TEST(BoxTyping, ShiftEnterBelongsToOtherProgramsWhileTheBoxIsNotActive) {
    BoxTestEnv t;
    win::HWND other = MakeOtherWindow(0, 600);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(t.box().GetState(), BOX_STATE_ACTIVE);
    // RegisterHotKey serves as a probe: it fails while someone else holds the combination. The
    // probe must be given back at once, or it would itself keep the box from taking Shift+Enter
    // when summoned.
    EXPECT_TRUE(win::RegisterHotKey(other, 1, win::MOD_SHIFT, win::VK_RETURN));
    win::UnregisterHotKey(other, 1);
    t.Summon();
    ASSERT_EQ(t.box().GetState(), BOX_STATE_ACTIVE);
    // Failure is the expected result here, as the active box holds the combination; hiding the box
    // releases it again.
    EXPECT_FALSE(win::RegisterHotKey(other, 1, win::MOD_SHIFT, win::VK_RETURN));
    t.box().HideBox();
    EXPECT_TRUE(win::RegisterHotKey(other, 1, win::MOD_SHIFT, win::VK_RETURN));
    win::UnregisterHotKey(other, 1);
    win::DestroyWindow(other);
}

TEST(BoxTyping, AClickedRowRunsWithItsTextAfterTheListIsGone) {
    BoxTestEnv t;
    RunRecorder recorder;
    t.Summon();
    t.Type(L"k");
    t.SendRows({L"kelo", L"{b}ke{/b}ttle"}, t.box().GetStamp());
    t.clock().Advance(600);
    dui::CControlUI* second = t.box().GetList()->GetItemAt(1);
    ASSERT_NE(second, nullptr);
    // The point is worked out before the click, because the run closes the list and the row can no
    // longer be asked afterwards.
    const win::POINT at = t.CentreOf(second);
    t.ClickAt(at.x, at.y);
    ASSERT_EQ(recorder.runs.size(), 1u);
    // The run gets the text the user typed; the clicked row is told by its index and the rows
    // passed along. The markup around "ke" is gone from the plain text, so the second row reads
    // "kettle".
    EXPECT_EQ(recorder.runs[0].text, L"k");
    EXPECT_EQ(recorder.runs[0].rowIndex, 1);
    EXPECT_EQ(recorder.runs[0].rowTexts, (std::vector<std::wstring>{L"kelo|", L"kettle|"}));
    EXPECT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
}

// The record a run reads: its index counts the rows as shown, top to bottom, in
// the order given with it.
std::wstring RecordRun(const Run& run) {
    const int n = static_cast<int>(run.rowTexts.size());
    // With the list above, the rows come in record order while the index counts from the top of
    // the screen. Of three rows the top one has index 0 and is record 3 - 1 - 0 = 2, the last.
    const int index = run.inOrder ? run.rowIndex : n - 1 - run.rowIndex;
    // Also covers an index that stands for no row, provided it lies outside the records.
    if (index < 0 || index >= n) return L"(none)";
    const std::wstring& both = run.rowTexts[static_cast<size_t>(index)];
    return both.substr(0, both.find(L'|'));
}

TEST(BoxTyping, AClickedRowAndEnterOnItRunTheRowShownBelowOrAbove) {
    struct Case {
        const char* name;
        bool low;    // the box near the bottom of the screen: the list opens above
        int shown;   // the row clicked, counted from the top of the list
    };
    const Case cases[] = {
        {"below, top row", false, 0},
        {"below, bottom row", false, 2},
        {"above, top row", true, 0},
        {"above, middle row", true, 1},
        {"above, bottom row", true, 2},
    };
    const std::map<std::wstring, std::wstring> low = {{L"BOX_SIZE_LEFT", L"700"}, {L"BOX_SIZE_TOP", L"950"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mouse and keyboard must lead to the same record, so each way is tried in a fresh
        // environment, with nothing left over from the other.
        for (const bool click : {true, false}) {
            SCOPED_TRACE(click ? "click" : "arrows and Enter");
            BoxTestEnv t(c.low ? low : std::map<std::wstring, std::wstring>{});
            RunRecorder recorder;
            t.Summon();
            t.Type(L"o");
            t.SendRows({L"one", L"two", L"three"}, t.box().GetStamp());
            ASSERT_EQ(t.box().IsListBelow(), !c.low);
            // Read before the run, which closes the list; ShownRows would be empty after it.
            const std::vector<std::wstring> shown = t.ShownRows();
            ASSERT_EQ(shown.size(), 3u);
            t.clock().Advance(600);
            if (click) {
                const win::POINT at = t.CentreOf(t.box().GetList()->GetItemAt(c.shown));
                t.ClickAt(at.x, at.y);
            } else {
                // Down starts at the top row in either order.
                for (int k = 0; k <= c.shown; ++k) t.Press(win::VK_DOWN);
                t.Press(win::VK_RETURN);
            }
            ASSERT_EQ(recorder.runs.size(), 1u);
            // Compares what was on the screen with the record the run would use. For the top row
            // above, the screen shows "three", and index 0 out of order leads to record 2, also
            // "three".
            EXPECT_EQ(RecordRun(recorder.runs[0]), shown[static_cast<size_t>(c.shown)]);
            // Holds for the cases that opened above as well: once the list is closed the box is
            // back in its below layout.
            EXPECT_TRUE(t.box().IsListBelow());
            EXPECT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
        }
    }
}

TEST(BoxTyping, APasteIsTakenWholeUpToTheBoxsLimitAndEnterRunsIt) {
    struct Case {
        const char* name;
        size_t length;
        // Characters that remain in the edit; beyond the limit the end is cut and the beginning
        // kept.
        size_t taken;
    };
    const Case cases[] = {
        {"longer than a toolkit field takes", 300, 300},
        {"at the limit", kBoxTextLimit, kBoxTextLimit},
        {"beyond the limit", kBoxTextLimit + 40, kBoxTextLimit},
    };
    // The address is not handed to the machine's own opener.
    win::SetShellExecuteRecorder([](const win::ShellExecuteCall&) { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxTestEnv t;
        RunRecorder recorder;
        t.Summon();
        std::wstring text = L"https://example.org/search?q=";
        // The filler letter depends on its position, so the comparison at the end finds a lost or
        // shifted part and not just a wrong length.
        for (size_t i = text.size(); i < c.length; ++i) text.push_back(static_cast<wchar_t>(L'a' + i % 26));
        ASSERT_TRUE(dui::PutClipboardText(t.hwnd(), text));
        // The text goes in through the clipboard and Ctrl+V, the edit's own paste path, and not as
        // single key presses.
        t.PressWith({win::VK_CONTROL}, 'V');
        EXPECT_EQ(t.Text().size(), c.taken);
        t.Press(win::VK_RETURN);
        ASSERT_EQ(recorder.runs.size(), 1u);
        EXPECT_EQ(recorder.runs[0].text, text.substr(0, c.taken));
    }
    win::SetShellExecuteRecorder(nullptr);
}

// Known tags such as {b} are taken out of the text, while a lone brace or anything in angle
// brackets stays as it is. What the row shows and what lands in the edit must agree for each kind.
TEST(BoxTyping, AChosenRowPutsWhatItShowsIntoTheEdit) {
    struct Case {
        std::wstring row;
        std::wstring shown;  // what the row draws, and what choosing it puts into the edit
    };
    const Case cases[] = {
        {L"a{b and more", L"a{b and more"},
        {L"x}y", L"x}y"},
        {L"{b}bold{/b} <i>", L"bold <i>"},
        {L"C++ <vector> reference", L"C++ <vector> reference"},
        {L"a < b and c > d", L"a < b and c > d"},
    };
    BoxTestEnv t;
    t.Summon();
    t.Type(L"x");
    std::vector<std::wstring> rows;
    for (const Case& c : cases) rows.push_back(c.row);
    t.SendRows(rows, t.box().GetStamp());
    // Five cases are as many rows as the box keeps; a sixth would be dropped and this check would
    // fail.
    ASSERT_EQ(t.box().GetRows().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(t.box().GetRows()[i]->GetPlainText(), cases[i].shown);
        // The selection goes on from the previous round, so round i ends on row i with a single
        // press.
        t.Press(win::VK_DOWN);
        EXPECT_EQ(t.Text(), cases[i].shown);
    }
    // The row as drawn: the label's text without its spans.
    dui::CControlUI* label = t.box().GetRows()[3]->GetItemLabel();
    ASSERT_NE(label, nullptr);
    // The label holds markup, not the bare text, so it is parsed first; the angle brackets must
    // come out of that unchanged.
    EXPECT_EQ(dui::ParseMarkup(label->GetText()).plain, cases[3].shown);
}

TEST(BoxTyping, DeletingTheTextCollapsesTheListAndShowsTheChannelAgain) {
    BoxTestEnv t;
    t.Summon();
    t.Type(L"1+1");
    ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
    // One Backspace for each character of "1+1". The last one leaves the edit empty, which closes
    // the list without hiding the box.
    for (int i = 0; i < 3; ++i) t.Press(win::VK_BACK);
    EXPECT_EQ(t.Text(), L"");
    EXPECT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
    EXPECT_FALSE(t.box().GetList()->IsVisible());
    // The placeholder stays hidden in the emptied box, unlike in the idle box before it is
    // summoned.
    EXPECT_FALSE(t.box().GetPlaceholderLabel()->IsVisible());
    EXPECT_EQ(t.box().GetModeIconKind(), 2);
    EXPECT_EQ(t.box().GetModeIconLabel()->GetBkImage(), L"file='skin\\img\\baidu_s.png' dest='0,3,30,33'");
    EXPECT_EQ(t.Rect().bottom - t.Rect().top, 38);
}

// A refill that keeps the list's height sends no size change; the list is open all
// the same: the box cannot be resized at any edge, and a hint strip then widens the
// edit row with the box.
TEST(BoxTyping, AListRefilledAtTheSameHeightHoldsTheBoxAtItsSize) {
    BoxTestEnv t;
    t.Summon();
    t.Type(L"1+2");
    ASSERT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
    const win::RECT opened = t.Rect();
    t.Type(L"3");
    // The text is now 1+23, so the answer is 24. It is again a single row, which is what keeps the
    // height equal to the one before.
    ASSERT_EQ(t.ShownRows(), std::vector<std::wstring>{L"24.0"});
    ASSERT_EQ(t.Rect().bottom - t.Rect().top, opened.bottom - opened.top);
    EXPECT_EQ(t.box().GetListState(), LIST_STATE_OPEN);
    // Changes in width and height asked of the window, one for each way of pulling at its edges,
    // both growing and shrinking.
    const struct {
        const char* edge;
        int dw, dh;
    } drags[] = {{"top or bottom", 0, 200}, {"right", 60, 0}, {"a corner", -100, 150}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.edge);
        const win::RECT r = t.Rect();
        // Position and z-order are left alone by the flags, so the zeros for the place have no
        // effect and just the size is asked for.
        win::SetWindowPos(t.hwnd(), nullptr, 0, 0, r.right - r.left + d.dw, r.bottom - r.top + d.dh,
                          win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        t.Pump();
        const win::RECT now = t.Rect();
        EXPECT_EQ(now.right - now.left, r.right - r.left);
        EXPECT_EQ(now.bottom - now.top, r.bottom - r.top);
        // The box size is that of the edit row alone. It must stay at 38 while the window is
        // taller by the open list.
        EXPECT_EQ(t.box().GetBoxSize().cy, 38);
    }
    // The hint strip grows the box by its width; the edit row keeps all of the rest.
    const win::SIZE row = t.box().GetBoxSize();
    t.box().ShowHint(L"请输入URL");
    t.Pump();
    const win::RECT hinted = t.Rect();
    EXPECT_EQ(hinted.right - hinted.left, opened.right - opened.left + 50);
    EXPECT_EQ(t.box().GetBoxSize().cx, row.cx + 50);
    // Emptied, the box is the collapsed edit row again, where it was.
    t.PressWith({win::VK_CONTROL}, 'A');
    t.Press(win::VK_BACK);
    EXPECT_EQ(t.box().GetListState(), LIST_STATE_CLOSED);
    EXPECT_EQ(t.Rect().bottom - t.Rect().top, 38);
    // The list had opened below, so taking it away moves the bottom edge and leaves the top where
    // it was.
    EXPECT_EQ(t.Rect().top, opened.top);
    EXPECT_EQ(t.box().GetBoxSize().cy, 38);
}

}  // namespace
