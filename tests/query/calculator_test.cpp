#include "query/calculator.h"

#include <gtest/gtest.h>

namespace {

struct CalcCase {
    const wchar_t* expression;
    const wchar_t* shown;
};

const CalcCase kCases[] = {
    // precedence, left to right within a level
    {L"1+2", L"3.0"},
    {L"1+2*3", L"7.0"},
    {L"1*2+3", L"5.0"},
    {L"1-2-3", L"-4.0"},
    {L"1+2*3-4", L"3.0"},
    {L"1-2*3-4", L"-9.0"},
    {L"8/2/2", L"2.0"},
    {L"2*3*4+1-6/3", L"23.0"},
    {L"1+2=", L"3.0"},
    {L"2.+1", L"3.0"},
    // as few decimals as show the result, up to five
    {L"1.5+1.5", L"3.0"},
    {L"0.25*1", L"0.25"},
    {L"0.125*1", L"0.125"},
    {L"0.1234*1", L"0.1234"},
    {L"0.12345*1", L"0.12345"},
    {L"1/3", L"0.333333"},
    // 0.1 + 0.2 is not exactly 0.3 in binary: the general format shows it
    {L"0.1+0.2", L"0.300000"},
    // division by zero fails the whole calculation, even when carried on
    {L"1/0", L"计算式错误"},
    {L"1/0*0+5", L"计算式错误"},
    {L"5-0/0", L"计算式错误"},
    {L"0/5", L"0.0"},
    // long numbers are read whole; a result too long for the row is shown with an exponent
    {L"000000000000000000000000000000000000000000000000000000000001+1", L"2.0"},
    {L"1.000000000000000000000000000000000000000000000000000000000001*4", L"4.0"},
    {L"10000000000000000000000000000000000000000000000000"
     L"00000000000000000000000000000000000000000000000000*1", L"1e+99"},
    // a result beyond the largest number is no result
    {L"1" L"00000000000000000000000000000000000000000000000000"
     L"00000000000000000000000000000000000000000000000000"
     L"00000000000000000000000000000000000000000000000000"
     L"00000000000000000000000000000000000000000000000000"
     L"00000000000000000000000000000000000000000000000000"
     L"00000000000000000000000000000000000000000000000000"
     L"0000000*100", L"计算式错误"},
};

TEST(CalculatorTest, AnswersTableOfExpressions) {
    for (const CalcCase& c : kCases) {
        EXPECT_EQ(CalculateText(c.expression), c.shown) << "expression " << c.expression;
    }
}

TEST(CalculatorTest, ResultsFitTheRowAndFailuresAreFlagged) {
    bool failed = false;
    EXPECT_DOUBLE_EQ(EvaluateExpression(L"1+2*3", &failed), 7.0);
    EXPECT_FALSE(failed);
    EvaluateExpression(L"4/0+1", &failed);
    EXPECT_TRUE(failed);
    // The largest finite results still fit into 99 characters.
    EXPECT_LE(FormatCalcResult(1.7e308, false).size(), 99u);
    EXPECT_EQ(FormatCalcResult(6, true), kCalcErrorText);
}

}  // namespace
