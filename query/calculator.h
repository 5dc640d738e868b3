#pragma once
// The box's calculator: numbers of digits with at most one ".", joined by "+", "-",
// "*" and "/", an optional "=" at the end; products and quotients before sums,
// left to right within a level.

#include <string>

// The calculator's answer to an expression: the result with one to five decimals
// (as few as show it exactly, "%f" otherwise), or "计算式错误" when the
// calculation divides by zero or its result is not a finite number.
std::wstring CalculateText(const std::wstring& expression);

// The value of an expression; *failed is set when a division by zero occurred.
double EvaluateExpression(const std::wstring& expression, bool* failed);

// The calculator's formatting of a result.
std::wstring FormatCalcResult(double value, bool failed);

// The failure text.
extern const wchar_t* const kCalcErrorText;
