// The query text of a web-service request: the template filled with the
// arguments, and what the request keeps of its parameters.
#include <gtest/gtest.h>

#include <cstdint>

#include "net/search_api_comm.h"
#include "platform/toolkit/ptr_array.h"

namespace {

// One request: its template, the arguments that fill %1, %2 and %3 in that order, and the exact
// query text expected for them.
struct BuildCase {
    const wchar_t* templateText;
    std::vector<std::wstring> args;
    const wchar_t* header;  // null: the array ends after the arguments
    const char* query;
};

TEST(SearchApiBuildData, FillsTheTemplateAndKeepsStampTagAndHeader) {
    const wchar_t* translate = L"client_id=ID&q=%1&from=%2&to=%3";
    // Encoding depends on the number of arguments: "a,b" alone becomes a%2Cb but stays a,b as the
    // first of three, while + and = are still encoded there. A percent sign inside an argument is
    // encoded too, so the argument "%3" arrives as %253 and is not filled in as a placeholder.
    const BuildCase cases[] = {
        {L"wd=%1&p=3", {L"a,b"}, nullptr, "wd=a%2Cb&p=3"},            // one argument: the comma stays encoded
        {translate, {L"a,b", L"en", L"zh"}, nullptr, "client_id=ID&q=a,b&from=en&to=zh"},
        {translate, {L"a:b?c", L"en", L"zh"}, nullptr, "client_id=ID&q=a:b?c&from=en&to=zh"},
        {translate, {L"a+b=c", L"en", L"zh"}, nullptr, "client_id=ID&q=a%2Bb%3Dc&from=en&to=zh"},
        {translate, {L"%2B", L"en", L"zh"}, nullptr, "client_id=ID&q=%252B&from=en&to=zh"},
        {translate, {L"%2", L"%3", L"zh"}, nullptr, "client_id=ID&q=%252&from=%253&to=zh"},
        {L"token=%1&max=10", {L"你好 x"}, nullptr, "token=%E4%BD%A0%E5%A5%BD+x&max=10"},
        {L"city=%1", {L"beijing"}, L"apikey:0123", "city=beijing"},
        {L"stockid=%1&list=1", {L"sh600000"}, L"apikey:k", "stockid=sh600000&list=1"},
        {L"a=%1&b=%10", {L"x"}, nullptr, "a=x&b=%10"},                 // %10 is not %1 followed by 0
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "argument \"" << std::string(c.args[0].begin(), c.args[0].end()) << "\"");
        std::wstring templateText = c.templateText, tag = L"tag";
        std::vector<std::wstring> args = c.args;
        std::wstring header = c.header ? c.header : L"";
        int stamp = 42;
        // The order is fixed: template, stamp, tag, argument count, arguments, then the optional
        // header. Apart from the count, the entries are addresses of these locals, which must
        // outlive the BuildData call.
        dui::CStdPtrArray params;
        params.Add(&templateText);
        params.Add(&stamp);
        params.Add(&tag);
        // The count is the pointer value itself, not the address of a number.
        params.Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(args.size())));
        for (std::wstring& a : args) params.Add(&a);
        if (c.header) params.Add(&header);
        SearchAPIComm comm;
        EXPECT_EQ(comm.BuildData(&params), c.query);
        EXPECT_EQ(comm.stamp, 42);
        EXPECT_EQ(comm.serviceTag, L"tag");
        // The first argument is kept as it was given, not in its encoded form.
        EXPECT_EQ(comm.queryText, c.args[0]);
        EXPECT_EQ(comm.GetExtraHeaders(), header);
    }
}

TEST(SearchApiBuildData, AnEmptyArrayGivesTheEmptyText) {
    dui::CStdPtrArray params;
    SearchAPIComm comm;
    EXPECT_EQ(comm.BuildData(&params), "");
    EXPECT_EQ(comm.BuildData(nullptr), "");
}

}  // namespace
