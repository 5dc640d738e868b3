// The contact of a feedback: a mobile number, an e-mail address or a number of
// 5 to 10 digits, the whole text as typed.
#pragma once

#include <string>

bool IsValidContact(const std::wstring& contact);
