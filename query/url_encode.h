#pragma once
// The form encoding with which query templates are filled.

#include <string>

// Letters, digits, "-", "." and "_" stay; a space becomes "+"; every other byte
// (those of 0x80 and above included) becomes "%" and two upper-case hex digits.
std::string UrlEncode(const std::string& text);
