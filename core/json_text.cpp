/*
 * Turns JSON values into styled text, and JSON text into values whose types are checked before
 * use. Writing goes through WriteStyledJson, which walks the value with a writer made for that one
 * call; StoredJsonText widens the result and passes it on to EscapeForCodePage. Reading starts at
 * ParseJson, which turns a reader exception into a plain false, and the member functions then look
 * a name up through JsonFindMember and test its type before they change the caller's output. No
 * state outlives a call, so what the functions share is the value passed between them.
 */
#include "core/json_text.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <memory>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "core/string_utils.h"
#include "platform/win32/text.h"

namespace {

// The widest one-line array, in characters.
constexpr unsigned kRightMargin = 74;
constexpr unsigned kIndentSize = 3;

// Walks a value recursively and appends to document_. Scalars and empty containers go through
// Push, which can divert them to children_ while an array is being measured; brackets, member
// names and line breaks go straight to document_.
class StyledTextWriter {
public:
    std::string Write(const Json::Value& root) {
        document_.clear();
        indent_.clear();
        collectChildren_ = false;
        WriteValue(root);
        document_ += '\n';
        return document_;
    }

private:
    void WriteValue(const Json::Value& value) {
        switch (value.type()) {
        case Json::nullValue: Push("null"); break;
        case Json::intValue: Push(Json::valueToString(value.asLargestInt())); break;
        case Json::uintValue: Push(Json::valueToString(value.asLargestUInt())); break;
        case Json::realValue: Push(Json::valueToString(value.asDouble())); break;
        case Json::booleanValue: Push(value.asBool() ? "true" : "false"); break;
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            // Both branches push, because IsMultiLineArray reads children_[i] right after writing
            // element i and needs exactly one text for each element.
            if (value.getString(&begin, &end))
                Push(QuoteJsonString(std::string(begin, end)));
            else
                Push("");
            break;
        }
        case Json::arrayValue: WriteArray(value); break;
        case Json::objectValue: WriteObject(value); break;
        }
    }

    void WriteObject(const Json::Value& value) {
        const Json::Value::Members members = value.getMemberNames();
        if (members.empty()) {
            Push("{}");
            return;
        }
        // After a member's " : " the brace stays on that line, since WriteIndent does nothing
        // behind a blank.
        WriteWithIndent("{");
        Indent();
        for (size_t i = 0; i < members.size(); ++i) {
            const std::string& name = members[i];
            WriteWithIndent(QuoteJsonString(name));
            document_ += " : ";
            WriteValue(value[name]);
            if (i + 1 < members.size()) document_ += ',';
        }
        Unindent();
        WriteWithIndent("}");
    }

    void WriteArray(const Json::Value& value) {
        const unsigned size = value.size();
        if (size == 0) {
            Push("[]");
            return;
        }
        // This call must come before any use of children_: it clears the texts of an earlier array
        // and fills in those of this one.
        if (IsMultiLineArray(value)) {
            WriteWithIndent("[");
            Indent();
            // Taken before the loop because nested arrays reuse children_. It is false when the
            // element count or a non-empty child settled the form before any text was collected;
            // the elements are then written recursively.
            const bool haveTexts = !children_.empty();
            for (unsigned i = 0; i < size; ++i) {
                if (haveTexts) {
                    WriteWithIndent(children_[i]);
                } else {
                    // The indent leaves a blank at the end of document_, so a nested "[" or "{"
                    // lands on this line and not on a new one.
                    WriteIndent();
                    WriteValue(value[i]);
                }
                if (i + 1 < size) document_ += ',';
            }
            Unindent();
            WriteWithIndent("]");
        } else {
            document_ += "[ ";
            for (unsigned i = 0; i < size; ++i) {
                if (i > 0) document_ += ", ";
                document_ += children_[i];
            }
            document_ += " ]";
        }
    }

    // Decides the array form; for arrays of scalars it leaves the elements' texts
    // in children_, which both forms then use.
    bool IsMultiLineArray(const Json::Value& value) {
        const unsigned size = value.size();
        // Each element needs at least a character and its ", ", so a long array is settled without
        // building texts: 24 elements give 72 and go on to be measured, 25 give 75 and are
        // multi-line.
        bool multiLine = size * 3 >= kRightMargin;
        children_.clear();
        for (unsigned i = 0; i < size && !multiLine; ++i) {
            const Json::Value& child = value[i];
            // Empty containers count as scalars here, because they are written with a single Push.
            // A non-empty one would write its brackets into document_ even while texts are being
            // collected.
            multiLine = (child.isArray() || child.isObject()) && !child.empty();
        }
        if (!multiLine) {
            children_.reserve(size);
            collectChildren_ = true;
            // Four characters for "[ " and " ]", two for each ", ". For 1, 2, 3 that is 4 + 4,
            // plus 3 for the digits, making the 11 characters of "[ 1, 2, 3 ]". WriteArray has
            // already dealt with size 0, for which size - 1 would wrap around.
            unsigned lineLength = 4 + (size - 1) * 2;
            for (unsigned i = 0; i < size; ++i) {
                WriteValue(value[i]);
                lineLength += static_cast<unsigned>(children_[i].length());
            }
            collectChildren_ = false;
            // A line of 73 characters is kept whole; one of 74 is split. The collected texts stay
            // in children_ either way.
            multiLine = lineLength >= kRightMargin;
        }
        return multiLine;
    }

    void Push(const std::string& text) {
        if (collectChildren_)
            children_.push_back(text);
        else
            document_ += text;
    }

    // Starts a new line at the current depth unless the text already ends in a blank, which is the
    // case after an indent or after " : ". A string value ending in a blank does not confuse the
    // test, as its closing quote comes last.
    void WriteIndent() {
        if (!document_.empty()) {
            const char last = document_.back();
            if (last == ' ') return;  // already indented
            if (last != '\n') document_ += '\n';
        }
        document_ += indent_;
    }

    void WriteWithIndent(const std::string& text) {
        WriteIndent();
        document_ += text;
    }

    void Indent() { indent_.append(kIndentSize, ' '); }
    // Must pair with an earlier Indent: on an empty indent_ the subtraction would wrap around.
    void Unindent() { indent_.resize(indent_.size() - kIndentSize); }

    std::string document_;
    std::string indent_;
    std::vector<std::string> children_;
    bool collectChildren_ = false;
};

// The first message of the reader's formatted error list ("* Line 1, Column 2\n
// <message>\n..."), without the location line.
std::string FirstErrorMessage(const std::string& formatted) {
    const size_t lineEnd = formatted.find('\n');
    if (lineEnd == std::string::npos) return formatted;
    size_t start = lineEnd + 1;
    while (start < formatted.size() && formatted[start] == ' ') ++start;
    // A message with no line end after it runs to the end of the text, as the one ParseJson builds
    // from an exception may.
    const size_t end = formatted.find('\n', start);
    return formatted.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Counts a value before looking inside it. The budget is passed by reference, so the whole tree
// draws on one allowance and the walk stops as soon as it is used up.
bool WithinBounds(const Json::Value& value, int depth, int maxDepth, std::size_t& budget) {
    if (budget == 0) return false;
    --budget;
    if (!value.isArray() && !value.isObject()) return true;
    // An empty container passes at the deepest level like a scalar. With maxDepth 1, {"a":[]} is
    // accepted and {"a":[1]} is not, as its array sits at depth 1 and has a member.
    if (value.empty()) return true;
    if (depth >= maxDepth) return false;
    for (const Json::Value& child : value) {
        if (!WithinBounds(child, depth + 1, maxDepth, budget)) return false;
    }
    return true;
}

}  // namespace

std::string WriteStyledJson(const Json::Value& root) {
    StyledTextWriter writer;
    return writer.Write(root);
}

std::string QuoteJsonString(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    out += '"';
    for (const char c : bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Without the cast, a byte of 0x80 and above is negative where char is signed and
            // would be taken for a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::wstring EscapeForCodePage(const std::wstring& json) {
    std::string narrow;
    // Text that converts as a whole is returned unchanged; the slower pass over single characters
    // runs only when something in it does not fit.
    if (win::WideToCrt(json, narrow)) return json;
    std::wstring out;
    out.reserve(json.size());
    for (const wchar_t c : json) {
        const std::wstring one(1, c);
        if (static_cast<unsigned long>(c) < 0x80 || win::WideToCrt(one, narrow)) {
            out += c;
            continue;
        }
        // A lone surrogate (or no character at all) is written as U+FFFD: the
        // reader refuses a lone surrogate escape.
        const unsigned long code = static_cast<unsigned long>(c);
        const bool character = code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        for (const char16_t unit : win::WideToUtf16(character ? one : std::wstring(1, wchar_t(0xFFFD)))) {
            // Six characters and the terminator fit, since a UTF-16 unit never needs more than
            // four hex digits.
            wchar_t escape[8];
            std::swprintf(escape, 8, L"\\u%04X", static_cast<unsigned>(unit));
            out += escape;
        }
    }
    return out;
}

std::wstring StoredJsonText(const Json::Value& value, bool* lossy) {
    const std::string styled = WriteStyledJson(value);
    std::wstring wide;
    const bool valid = win::MultiByteToWide(win::CP_UTF8, styled, wide);
    if (!valid) wide = Utf8ToWideLenient(styled);
    if (lossy) *lossy = !valid;
    return EscapeForCodePage(wide);
}

bool ParseJson(const std::string& text, Json::Value& root, std::string* error, int maxDepth) {
    root = Json::Value();
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = true;
    // The reader counts the value being read as well as the open containers.
    builder["stackLimit"] = (maxDepth < 1 ? 1 : maxDepth) + 1;
    std::string errors;
    bool ok = false;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        ok = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception& e) {
        // The reader throws when the nesting exceeds its stack limit.
        errors = std::string("* \n  ") + e.what();
        ok = false;
    }
    if (!ok) {
        // The reader may have filled part of root before it failed, so that part is dropped.
        root = Json::Value();
        if (error) *error = FirstErrorMessage(errors);
    }
    return ok;
}

// The root counts as a node too, so maxNodes 0 refuses even a lone null.
bool JsonWithinBounds(const Json::Value& value, int maxDepth, std::size_t maxNodes) {
    std::size_t budget = maxNodes;
    return WithinBounds(value, 0, maxDepth, budget);
}

// Other scalars are not empty, not even "", 0 or false.
bool JsonIsEmpty(const Json::Value& value) {
    return value.isNull() || ((value.isArray() || value.isObject()) && value.empty());
}

bool JsonScalarText(const Json::Value& value, std::string& out) {
    switch (value.type()) {
    case Json::nullValue: out.clear(); return true;
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // Taking both ends of the string keeps zero bytes inside it, which a C string would cut
        // off.
        if (value.getString(&begin, &end))
            out.assign(begin, end);
        else
            out.clear();
        return true;
    }
    case Json::intValue: out = Json::valueToString(value.asLargestInt()); return true;
    case Json::uintValue: out = Json::valueToString(value.asLargestUInt()); return true;
    case Json::realValue: out = Json::valueToString(value.asDouble()); return true;
    case Json::booleanValue: out = value.asBool() ? "true" : "false"; return true;
    case Json::arrayValue:
    case Json::objectValue: return false;
    }
    return false;
}

// The result points into obj, so it is valid only while obj lives and is not changed. Unlike a
// lookup with [], it tells an absent member (null pointer) from one whose value is JSON null.
const Json::Value* JsonFindMember(const Json::Value& obj, const char* name) {
    if (!obj.isObject()) return nullptr;
    return obj.find(name, name + std::char_traits<char>::length(name));
}

bool JsonMemberText(const Json::Value& obj, const char* name, std::string& out) {
    if (!obj.isObject() && !obj.isNull()) return false;
    const Json::Value* member = JsonFindMember(obj, name);
    if (!member) {
        out.clear();
        return true;
    }
    return JsonScalarText(*member, out);
}

bool JsonMemberWide(const Json::Value& obj, const char* name, std::wstring& out, bool* lossy) {
    std::string text;
    // On failure neither out nor *lossy has been touched.
    if (!JsonMemberText(obj, name, text)) return false;
    std::wstring wide;
    const bool valid = win::MultiByteToWide(win::CP_UTF8, text, wide);
    if (!valid) wide = Utf8ToWideLenient(text);
    if (lossy) *lossy = !valid;
    out.swap(wide);
    return true;
}

bool JsonMemberInt(const Json::Value& obj, const char* name, int& out) {
    if (!obj.isObject() && !obj.isNull()) return false;
    const Json::Value* member = JsonFindMember(obj, name);
    if (!member || member->isNull()) {
        out = 0;
        return true;
    }
    // isInt also holds for a real with an integral value in range, such as 5.0.
    if (member->isInt()) {
        out = member->asInt();
        return true;
    }
    if (member->isDouble()) {
        const double d = member->asDouble();
        // The limits lie one beyond int and are excluded, because the cast cuts towards zero:
        // 2147483647.5 still gives 2147483647, while 2147483648 is refused. Integers too large for
        // int also arrive here, as isDouble holds for them, and fail this test. Casting a value
        // outside the range would be undefined.
        if (std::isfinite(d) && d > static_cast<double>(INT_MIN) - 1.0 && d < static_cast<double>(INT_MAX) + 1.0) {
            out = static_cast<int>(d);
            return true;
        }
    }
    return false;
}
