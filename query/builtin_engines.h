#pragma once
// The twelve built-in search and shopping channels: WebCustom with a URL
// template of their own, used when the settings item stores none.

#include "query/web_channel.h"

// Declares an engine class with its class name and built-in template.
#define KELO_DECLARE_ENGINE(Name)                                   \
    class Name : public WebCustom {                                 \
    public:                                                         \
        std::wstring GetClass() const override { return L## #Name; } \
        std::wstring GetUrl() const override;                       \
        static const wchar_t* const kBuiltInUrl;                    \
    }

KELO_DECLARE_ENGINE(Baidu);
KELO_DECLARE_ENGINE(Google);
KELO_DECLARE_ENGINE(Sougou);
KELO_DECLARE_ENGINE(Bing);
KELO_DECLARE_ENGINE(Taobao);
KELO_DECLARE_ENGINE(Jingdong);
KELO_DECLARE_ENGINE(Yamaxun);
KELO_DECLARE_ENGINE(Dangdang);
KELO_DECLARE_ENGINE(Yixun);
KELO_DECLARE_ENGINE(Zhihu);
KELO_DECLARE_ENGINE(Xinlang);

// Yihaodian's search always speaks "utf-8".
class Yihao : public WebCustom {
public:
    std::wstring GetClass() const override { return L"Yihao"; }
    std::wstring GetUrl() const override;
    std::wstring GetCharset() const override { return L"utf-8"; }
    static const wchar_t* const kBuiltInUrl;
};

#undef KELO_DECLARE_ENGINE
