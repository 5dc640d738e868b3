#pragma once
// The endpoint paths of the web services, behind the hosts that the
// installation's settings give: the suggestion dispatch points its requests at
// them and the answer handlers tell the translation kind and the stock market
// by them.

// Suggestions.
inline constexpr wchar_t kTaobaoSuggestPath[] = L"/sug";
inline constexpr wchar_t kBaiduSuggestPath[] = L"/su";
inline constexpr wchar_t kZhihuSuggestPath[] = L"/autocomplete";
inline constexpr wchar_t kMusicSuggestPath[] = L"/info/suggestion";
// Translation: a full translation, or the dictionary entry of a word.
inline constexpr wchar_t kTranslateFullPath[] = L"/public/2.0/bmt/translate";
inline constexpr wchar_t kTranslateDictPath[] = L"/public/2.0/translate/dict/simple";
// Weather and stock quotes.
inline constexpr wchar_t kWeatherPath[] = L"/heweather/weather/free";
inline constexpr wchar_t kStockHongKongPath[] = L"/apistore/stockservice/hkstock";
inline constexpr wchar_t kStockMainlandPath[] = L"/apistore/stockservice/stock";
inline constexpr wchar_t kStockUsPath[] = L"/apistore/stockservice/usastock";
