#pragma once
// The form envelope of requests to the maker's server: "req_source=<source>&
// data=<JSON text>", the JSON text escaped so that a form decoder on the server
// gives back exactly the text (percent signs first, then ampersands and plus
// signs), optionally signed with the MD5 of the data as sent.
#include <string>

// Every occurrence of needle replaced, searching on after each replacement.
std::string ReplaceAll(const std::string& text, const std::string& needle, const std::string& replacement);

// "%" -> "%25", then "&" -> "%26" and "+" -> "%2B", in place.
void EscapeFormData(std::string& data);

// data + "&md5=" + the lower-case MD5 hex of data, in place.
void AppendMd5Signature(std::string& data);

// "req_source=" + source + "&data=" + data.
std::string BuildFormBody(const char* source, const std::string& data);
