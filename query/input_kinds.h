#pragma once
// Kinds of a typed input (the kind field of user_in). They share their bit layout
// with the item kinds of the settings store: the query run tests them bit by bit.

constexpr int INPUT_KIND_TEXT = 0x1;              // anything else
constexpr int INPUT_KIND_URL = 0x101;             // web address, IP address, localhost, "www" start
constexpr int INPUT_KIND_KEYWORD_QUERY = 0x102;   // keyword, one blank, query
constexpr int INPUT_KIND_PATH = 0x402;            // local path with a drive letter
constexpr int INPUT_KIND_KEYWORD = 0x801;         // keyword followed by a blank at the end
constexpr int INPUT_KIND_AT = 0x802;              // "@" followed by a blank at the end
constexpr int INPUT_KIND_CALC = 0x1001;           // arithmetic expression
