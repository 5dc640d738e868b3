#include "query/calculator.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

const wchar_t* const kCalcErrorText = L"计算式错误";

namespace {

bool IsNumberChar(wchar_t c) {
    return (c >= L'0' && c <= L'9') || c == L'.';
}

bool IsOperator(wchar_t c) {
    return c == L'+' || c == L'-' || c == L'*' || c == L'/';
}

// Reads the longest run of digits and "." at pos, converted like _wtof: the
// leading number of the run counts ("2." is 2, "." is 0).
double ReadNumber(const std::wstring& text, std::size_t& pos) {
    std::size_t start = pos;
    while (pos < text.size() && IsNumberChar(text[pos])) ++pos;
    std::wstring run = text.substr(start, pos - start);
    return std::wcstod(run.c_str(), nullptr);
}

double Apply(double left, wchar_t op, double right, bool* failed) {
    switch (op) {
        case L'+': return left + right;
        case L'-': return left - right;
        case L'*': return left * right;
        default:
            // The quotient is still formed and carried on; the calculation is failed.
            if (right == 0.0) *failed = true;
            return left / right;
    }
}

bool HasNoFraction(double value) {
    double whole = 0.0;
    return std::modf(value, &whole) == 0.0;
}

}  // namespace

double EvaluateExpression(const std::wstring& expression, bool* failed) {
    bool dummy = false;
    if (!failed) failed = &dummy;
    *failed = false;
    std::size_t pos = 0;
    // A pending sum or difference waits while its right side, a product or a
    // quotient, is worked out.
    double pendingLeft = 0.0;
    wchar_t pendingOp = 0;
    double term = ReadNumber(expression, pos);
    while (pos < expression.size() && IsOperator(expression[pos])) {
        wchar_t op = expression[pos++];
        double number = ReadNumber(expression, pos);
        if (op == L'*' || op == L'/') {
            term = Apply(term, op, number, failed);
            continue;
        }
        // A sum or difference: the term before it is complete.
        term = pendingOp ? Apply(pendingLeft, pendingOp, term, failed) : term;
        pendingLeft = term;
        pendingOp = op;
        term = number;
    }
    return pendingOp ? Apply(pendingLeft, pendingOp, term, failed) : term;
}

std::wstring FormatCalcResult(double value, bool failed) {
    if (failed || !std::isfinite(value)) return kCalcErrorText;
    const char* format = "%f";
    if (HasNoFraction(value * 10)) format = "%.1f";
    else if (HasNoFraction(value * 100)) format = "%.2f";
    else if (HasNoFraction(value * 1000)) format = "%.3f";
    else if (HasNoFraction(value * 10000)) format = "%.4f";
    else if (HasNoFraction(value * 100000)) format = "%.5f";
    char buffer[400];
    int length = std::snprintf(buffer, sizeof buffer, format, value);
    // The result row holds at most 99 characters: a longer number is shown in
    // exponent form rather than cut off.
    if (length < 0 || length > 99) length = std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return std::wstring(buffer, buffer + length);
}

std::wstring CalculateText(const std::wstring& expression) {
    bool failed = false;
    double value = EvaluateExpression(expression, &failed);
    return FormatCalcResult(value, failed);
}
