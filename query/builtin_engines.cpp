/*
 * Gives each built-in engine its search URL. A channel's GetUrl returns the template from its
 * settings item when there is one and otherwise the constant defined here. Each template has a
 * single %1 where the keyword belongs, and the rest of the address is fixed.
 */
#include "query/builtin_engines.h"

// The search page of each site. The partner and campaign codes in the Baidu and
// JD templates are constants of those templates and are sent as they stand.
const wchar_t* const Baidu::kBuiltInUrl =
    L"https://www.baidu.com/s?word=%1&tn=94730252_mq&lm=-1&ssl_s=1&ssl_c=ssl7_b03e5a26c47&prec=1";
const wchar_t* const Google::kBuiltInUrl =
    L"http://www.google.com.hk/search/?ie=utf-8&hl=zh-cn&source=hp&newwindow=1&q=%1&btnG=Google+Search&gbv=2";
const wchar_t* const Sougou::kBuiltInUrl = L"http://www.sogou.com/web?ie=utf8&query=%1";
const wchar_t* const Bing::kBuiltInUrl = L"http://cn.bing.com/search?q=%1";
const wchar_t* const Taobao::kBuiltInUrl =
    L"http://s.taobao.com/search?sourceId=tb.index&search_type=item&commend=all&q=%1";
// Adjacent literals are joined into one string, so the second piece has to start with its own "&".
const wchar_t* const Jingdong::kBuiltInUrl =
    L"http://search.jd.com/Search?keyword=%1&enc=utf-8&cu=true&utm_source=kong&utm_medium=tuiguang"
    L"&utm_campaign=t_842095716_&utm_term=e6d2a0f48c1b97e3a5d06c2f81b4e97a";
const wchar_t* const Yamaxun::kBuiltInUrl =
    L"http://www.amazon.cn/s/ref=nb_sb_noss_1?&url=search-alias&field-keywords=%1";
const wchar_t* const Dangdang::kBuiltInUrl = L"http://search.dangdang.com/?key=%1";
const wchar_t* const Yixun::kBuiltInUrl = L"http://searchex.yixun.com/html?area=4001&charset=utf-8&as=1&key=%1";
// Here the keyword is part of the path, straight after the "k": "tea" gives /c0-0/ktea.
const wchar_t* const Yihao::kBuiltInUrl = L"http://search.yhd.com/c0-0/k%1";
const wchar_t* const Zhihu::kBuiltInUrl = L"http://www.zhihu.com/search?type=question&q=%1";
const wchar_t* const Xinlang::kBuiltInUrl = L"http://s.weibo.com/weibo/%1";

// A stored template replaces the built-in one as a whole; nothing is merged. Both branches become
// a std::wstring, so the caller gets its own copy.
#define KELO_DEFINE_ENGINE_URL(Name) \
    std::wstring Name::GetUrl() const { return StoredTemplate().empty() ? kBuiltInUrl : StoredTemplate(); }

// An engine declared in the header needs its line here, or its GetUrl has no definition.
KELO_DEFINE_ENGINE_URL(Baidu)
KELO_DEFINE_ENGINE_URL(Google)
KELO_DEFINE_ENGINE_URL(Sougou)
KELO_DEFINE_ENGINE_URL(Bing)
KELO_DEFINE_ENGINE_URL(Taobao)
KELO_DEFINE_ENGINE_URL(Jingdong)
KELO_DEFINE_ENGINE_URL(Yamaxun)
KELO_DEFINE_ENGINE_URL(Dangdang)
KELO_DEFINE_ENGINE_URL(Yixun)
KELO_DEFINE_ENGINE_URL(Yihao)
KELO_DEFINE_ENGINE_URL(Zhihu)
KELO_DEFINE_ENGINE_URL(Xinlang)

#undef KELO_DEFINE_ENGINE_URL
