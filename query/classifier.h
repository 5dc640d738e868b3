#pragma once
// The input classifier: tells a web address, a local path, a keyword with or
// without a query, the "@" command and an arithmetic expression from plain text.
// A pure function of the text and of the query handler's top-level-domain set.

#include <set>
#include <string>

#include "core/info.h"
#include "query/input_kinds.h"

class CQueryHandler;

// The texts of capture groups 1, 2 and 9 of the last successful match.
struct MatchGroups {
    std::wstring group1;
    std::wstring group2;
    std::wstring group9;
};

// The patterns, exactly as the classifier stores them.
extern const wchar_t* const kUrlPattern;          // web address
extern const wchar_t* const kLocalHostPattern;    // localhost or IPv4 address
extern const wchar_t* const kWwwPattern;          // "www" start
extern const wchar_t* const kKeywordQueryPattern; // keyword, blank, query
extern const wchar_t* const kLocalPathPattern;    // local path with a drive letter
extern const wchar_t* const kKeywordPattern;      // keyword and a trailing blank
extern const wchar_t* const kAtPattern;           // the "@" command
extern const wchar_t* const kCalcPattern;         // arithmetic

// Tests the pattern against the whole text (a match, not a search). On success
// stores groups 1, 2 and 9 (empty when absent or not taking part) and returns true;
// on failure leaves groups as they were. Patterns are compiled once and kept.
bool MatchWhole(const wchar_t* pattern, MatchGroups& groups, const std::wstring& text);
// The same test for the "www" pattern; its groups are not wanted.
bool MatchWwwPrefix(const std::wstring& text);

// The 32 top-level domains an address may end in.
std::set<std::wstring> BuildTldSet();
// Whether the part of host after its last "." (the whole host without one) is in
// the handler's set, compared exactly.
bool HasKnownTld(const CQueryHandler& handler, const std::wstring& host);

// Classifies text (already lower-cased by the caller) into record, which starts
// empty. Never fails. Returns record.
user_in& ClassifyInput(const wchar_t* text, user_in& record, const CQueryHandler& handler);
