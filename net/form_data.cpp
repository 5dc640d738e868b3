/*
 * Builds form bodies: the data is escaped first, then optionally signed, then wrapped, since the
 * signature must cover the escaped text.
 */
#include "net/form_data.h"

#include "core/md5.h"

std::string ReplaceAll(const std::string& text, const std::string& needle, const std::string& replacement) {
    if (needle.empty()) return text;
    std::string out = text;
    size_t pos = 0;
    while ((pos = out.find(needle, pos)) != std::string::npos) {
        out.replace(pos, needle.size(), replacement);
        // Steps past the inserted text, so the "%" in "%25" is not matched again.
        pos += replacement.size();
    }
    return out;
}

void EscapeFormData(std::string& data) {
    // Done after the next step, this would turn "&" into "%2526".
    data = ReplaceAll(data, "%", "%25");
    data = ReplaceAll(data, "&", "%26");
    // A form decoder reads "+" as a blank.
    data = ReplaceAll(data, "+", "%2B");
}

void AppendMd5Signature(std::string& data) { data += "&md5=" + Md5Hex(data); }

std::string BuildFormBody(const char* source, const std::string& data) {
    return std::string("req_source=") + (source ? source : "") + "&data=" + data;
}
