#pragma once
// Channel objects: made by class name, they turn a query into a web address and
// open it in the user's browser (web channels), or name the channel of a started
// program in its usage report (AppChannel).

#include <string>
#include <vector>

#include "core/factory.h"

class CApp;

// A keyword filter changes the encoded keyword in place.
using KeywordFilter = void (*)(std::wstring&);

class CChannel : public CNamedObject {
public:
    virtual std::wstring GetClass() const = 0;
};

class AppChannel : public CChannel {
public:
    std::wstring GetClass() const override { return L"AppChannel"; }

    std::vector<KeywordFilter> filters;  // nothing fills it
};
