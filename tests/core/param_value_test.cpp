#include "core/param_value.h"

#include <gtest/gtest.h>

namespace {

struct ParamCase {
    const wchar_t* text;
    const wchar_t* name;
    const wchar_t* value;
};

TEST(ParamValueTest, ReadsNamedParameterOfArgumentText) {
    const std::wstring longValue(300, L'x');
    const ParamCase cases[] = {
        {L"-charset=gbk", L"-charset", L"gbk"},
        {L"-charset=gbk -% -x=1", L"-charset", L"gbk"},
        {L"-% -charset=big5", L"-charset", L"big5"},     // an earlier "-" parameter does not hide it
        {L"-x -charset=gbk", L"-charset", L"gbk"},
        {L"-charsetx=gbk", L"-charset", L""},            // further letters before "="
        {L"charset=gbk", L"-charset", L""},              // the name's first character is missing
        {L"-charset=", L"-charset", L""},                // nothing after "="
        {L"-charset= gbk", L"-charset", L""},
        {L"-my-charset=gbk", L"-charset", L""},          // only a whole parameter counts
        {L"", L"-charset", L""},
        {L"-charset=gbk", L"", L""},
    };
    for (const ParamCase& c : cases) {
        EXPECT_EQ(GetParamValue(c.text, c.name), c.value) << "text \"" << c.text << "\"";
    }
    EXPECT_EQ(GetParamValue(L"-charset=" + longValue, L"-charset"), longValue.substr(0, 259));
}

}  // namespace
