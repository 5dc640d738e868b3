#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/info.h"

namespace {

std::vector<std::wstring> Numbered(int count) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < count; ++i) texts.push_back(L"v" + std::to_wstring(i));
    return texts;
}

// Every record class: its keys in order, and each keyed field reads back the text
// given at the same index.
template <class Record>
void ExpectKeys(const std::vector<std::string>& keys) {
    const Record record(Numbered(static_cast<int>(keys.size())));
    ASSERT_EQ(static_cast<int>(keys.size()), record.GetFieldCount());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i], record.GetFieldName(static_cast<int>(i)));
        EXPECT_EQ(L"v" + std::to_wstring(i), record.GetField(keys[i])) << keys[i];
    }
    EXPECT_EQ("", record.GetFieldName(static_cast<int>(keys.size())));
    EXPECT_EQ("", record.GetFieldName(-1));
    EXPECT_EQ(L"", record.GetField("no such key"));
    EXPECT_EQ(L"", record.GetEmptyField());
}

TEST(InfoRecords, KeysAndFieldsOfEveryClass) {
    ExpectKeys<channel_info>(
        {"id", "prompt", "img", "name", "class", "color", "api", "args", "flag", "stype", "abstract", "tags"});
    ExpectKeys<app_info>({"id", "prompt", "img", "name", "locate", "version", "flag", "args", "abstract", "tags"});
    ExpectKeys<cata_info>({"id", "prompt", "flag", "path", "extype"});
    ExpectKeys<download_info>({"id", "prompt", "name", "url", "version", "args"});
}

TEST(InfoRecords, NamedMembersMatchTheirKeys) {
    channel_info c(Numbered(12));
    EXPECT_EQ(L"v0", c.id);
    EXPECT_EQ(L"v1", c.prompt);
    EXPECT_EQ(L"v4", c.class_);
    EXPECT_EQ(L"v6", c.api);
    EXPECT_EQ(L"v8", c.flag);
    app_info a(Numbered(10));
    EXPECT_EQ(L"v4", a.locate);
    EXPECT_EQ(L"v6", a.flag);
    // The colour of an application is no key: never loaded or saved.
    a.color = L"#FF000000";
    EXPECT_EQ(L"", a.GetField("color"));
    cata_info d(Numbered(5));
    EXPECT_EQ(L"v3", d.path);
    download_info u(Numbered(6));
    EXPECT_EQ(L"v3", u.url);

    std::wstring* field = c.MutableField("api");
    ASSERT_NE(nullptr, field);
    *field = L"changed";
    EXPECT_EQ(L"changed", c.api);
    EXPECT_EQ(nullptr, c.MutableField("nothing"));
}

TEST(InfoRecords, CopiesKeepEveryFieldAndTheKind) {
    channel_info source(Numbered(12));
    source.kind = 0x102;
    const channel_info copy(source);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(source.GetField(source.GetFieldName(i)), copy.GetField(copy.GetFieldName(i)));
    EXPECT_EQ(0x102, copy.kind);

    app_info target;
    const app_info app(Numbered(10));
    target = app;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(app.GetField(app.GetFieldName(i)), target.GetField(target.GetFieldName(i)));

    // A plain flag_info copied from a channel carries the channel's key list and
    // the fields it shares with it.
    const flag_info plain(source);
    EXPECT_EQ(12, plain.GetFieldCount());
    EXPECT_EQ("class", plain.GetFieldName(4));
    EXPECT_EQ(L"v3", plain.GetField("name"));
    EXPECT_EQ(L"", plain.GetField("class"));
    EXPECT_EQ(0, flag_info().GetFieldCount());
}

TEST(InfoRecords, TypedInputHasThreeUnnamedFieldsAndOneKindSeenAlsoThroughItsBase) {
    user_in in;
    in.kind = 0x102;
    in.text = L"foo";
    EXPECT_EQ(3, in.GetFieldCount());
    for (int i = 0; i < 3; ++i) EXPECT_EQ("", in.GetFieldName(i));
    EXPECT_EQ(L"", in.GetField(""));
    EXPECT_EQ(0x102, in.kind);
    // Code that holds the record as an Iinfo reads the same kind.
    const Iinfo& base = in;
    EXPECT_EQ(0x102, base.kind);
}

}  // namespace
