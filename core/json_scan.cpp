#include "core/json_scan.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <sstream>

#include <json/value.h>
#include <json/writer.h>

#include "core/json_text.h"

namespace {

// From this size on a text is left to the document reader: its limits on the
// length of names and strings lie beyond it.
constexpr std::size_t kLargestStreamedText = std::size_t(1) << 30;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A code point as the document reader writes it: up to four UTF-8 bytes, the
// halves of a surrogate pair included as they come.
void AppendCodePoint(unsigned cp, std::string& out) {
    if (cp <= 0x7F) {
        out += static_cast<char>(cp);
    } else if (cp <= 0x7FF) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Bytes that end the plain run of a string.
struct StringStops {
    bool stop[256] = {};
    StringStops() {
        stop[static_cast<unsigned char>('"')] = true;
        stop[static_cast<unsigned char>('\\')] = true;
    }
};
const StringStops kStops;

JsonKind KindOf(const Json::Value& value) {
    switch (value.type()) {
    case Json::nullValue: return JsonKind::Null;
    case Json::booleanValue: return JsonKind::Boolean;
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue: return JsonKind::Number;
    case Json::stringValue: return JsonKind::String;
    case Json::arrayValue: return JsonKind::Array;
    case Json::objectValue: return JsonKind::Object;
    }
    return JsonKind::Null;
}

class Stream {
public:
    Stream(const std::string& text, const std::vector<std::string>& path, const std::vector<std::string>& wanted,
           JsonArrayVisitor& visitor, int maxDepth)
        : p_(text.data()),
          end_(text.data() + text.size()),
          path_(path),
          wanted_(wanted),
          visitor_(visitor),
          stackLimit_((maxDepth < 1 ? 1 : maxDepth) + 1),
          members_(wanted.size()),
          firstOfName_(wanted.size()) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            firstOfName_[i] = i;
            for (std::size_t j = 0; j < i; ++j) {
                if (wanted[j] == wanted[i]) {
                    firstOfName_[i] = j;
                    break;
                }
            }
        }
    }

    JsonScanResult Run() {
        if (static_cast<std::size_t>(end_ - p_) >= kLargestStreamedText) return JsonScanResult::Unsure;
        if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
        // Whatever follows the root value is never read, as by the document reader.
        const bool ok = Value(0, Role::Step, 0, nullptr);
        if (unsure_) return JsonScanResult::Unsure;
        if (!ok) return JsonScanResult::Refused;
        return found_;
    }

private:
    // What a value is to the scan: on the path (Step, its level the number of
    // names matched so far), an element of the array, a wanted member of an
    // element, or anything else.
    enum class Role { Plain, Step, Element, Member };

    void SkipSpaces() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
    }

    // A comment from its "/" on; false when it is none (what it took stays taken).
    bool ReadComment() {
        ++p_;
        if (p_ == end_) return false;
        const char kind = *p_++;
        if (kind == '*') {
            // The last byte of the text closes a comment when it is a "/".
            while (end_ - p_ > 1) {
                if (*p_++ == '*' && *p_ == '/') break;
            }
            return p_ != end_ && *p_++ == '/';
        }
        if (kind != '/') return false;
        while (p_ != end_) {
            const char c = *p_++;
            if (c == '\n') break;
            if (c == '\r') {
                if (p_ != end_ && *p_ == '\n') ++p_;
                break;
            }
        }
        return true;
    }

    // Blanks and comments before a token; false for a broken comment.
    bool SkipBlanks() {
        for (;;) {
            SkipSpaces();
            if (p_ == end_ || *p_ != '/') return true;
            if (!ReadComment()) return false;
        }
    }

    enum class Token { Comment, ObjectEnd, Other };

    // Passes over one token of any kind, right or wrong, taking just the bytes
    // the document reader takes for it.
    Token SkipToken() {
        SkipSpaces();
        if (p_ == end_) return Token::Other;
        switch (*p_) {
        case '/': return ReadComment() ? Token::Comment : Token::Other;
        case '}': ++p_; return Token::ObjectEnd;
        case '"':
            ++p_;
            while (p_ != end_) {
                const char c = *p_++;
                if (c == '\\') {
                    if (p_ != end_) ++p_;
                } else if (c == '"') {
                    break;
                }
            }
            return Token::Other;
        case '-':
        case '+':
            if (end_ - p_ > 1 && p_[1] == 'I') {
                p_ += 2;
                return Token::Other;
            }
            SkipNumber();
            return Token::Other;
        case 't': ++p_; Match("rue", 3); return Token::Other;
        case 'f': ++p_; Match("alse", 4); return Token::Other;
        case 'n': ++p_; Match("ull", 3); return Token::Other;
        default:
            if (IsDigit(*p_)) SkipNumber();
            else ++p_;
            return Token::Other;
        }
    }

    // The bytes of a number token from its first on.
    void SkipNumber() {
        ++p_;
        while (p_ != end_ && IsDigit(*p_)) ++p_;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            while (p_ != end_ && IsDigit(*p_)) ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            while (p_ != end_ && IsDigit(*p_)) ++p_;
        }
    }

    // Four hex digits at p_.
    bool ReadHex4(unsigned& unit) {
        if (end_ - p_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexDigit(p_[i]);
            if (digit < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(digit);
        }
        p_ += 4;
        return true;
    }

    // The rest of a string after its opening quote, up to and past the closing
    // one; its bytes go to out when given.
    bool ReadString(std::string* out) {
        for (;;) {
            const char* run = p_;
            while (p_ != end_ && !kStops.stop[static_cast<unsigned char>(*p_)]) ++p_;
            if (out) out->append(run, p_);
            if (p_ == end_) return false;
            if (*p_++ == '"') return true;
            if (p_ == end_) return false;
            const char escape = *p_++;
            char plain = 0;
            switch (escape) {
            case '"': plain = '"'; break;
            case '/': plain = '/'; break;
            case '\\': plain = '\\'; break;
            case 'b': plain = '\b'; break;
            case 'f': plain = '\f'; break;
            case 'n': plain = '\n'; break;
            case 'r': plain = '\r'; break;
            case 't': plain = '\t'; break;
            case 'u': {
                unsigned unit = 0;
                if (!ReadHex4(unit)) return false;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // The next unit is taken as the low half whatever its value;
                    // a lone low half passes as it is.
                    unsigned low = 0;
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                    p_ += 2;
                    if (!ReadHex4(low)) return false;
                    unit = 0x10000 + ((unit & 0x3FF) << 10) + (low & 0x3FF);
                }
                if (out) AppendCodePoint(unit, *out);
                continue;
            }
            default: return false;
            }
            if (out) *out += plain;
        }
    }

    bool Match(const char* rest, std::size_t length) {
        if (static_cast<std::size_t>(end_ - p_) < length || std::memcmp(p_, rest, length) != 0) return false;
        p_ += length;
        return true;
    }

    // A number token from p_ on, with the document reader's loose grammar
    // (a sign alone, "+1", "1." and "01" are numbers to it).
    bool ReadNumber(JsonScanValue* out) {
        const char* const start = p_;
        const char first = *p_;
        if ((first == '-' || first == '+') && end_ - p_ > 1 && p_[1] == 'I') return false;
        SkipNumber();
        // An integer while it fits 64 bits (unsigned when positive), else a real.
        const bool negative = first == '-';
        const Json::LargestUInt threshold =
            negative ? Json::LargestUInt(-(Json::Value::minLargestInt / 10)) : Json::Value::maxLargestUInt / 10;
        const unsigned lastDigit =
            negative ? unsigned(-(Json::Value::minLargestInt % 10)) : unsigned(Json::Value::maxLargestUInt % 10);
        Json::LargestUInt value = 0;
        bool integral = true;
        for (const char* c = negative ? start + 1 : start; c != p_; ++c) {
            if (!IsDigit(*c)) {
                integral = false;
                break;
            }
            const unsigned digit = static_cast<unsigned>(*c - '0');
            if (value >= threshold && (value > threshold || c + 1 != p_ || digit > lastDigit)) {
                integral = false;
                break;
            }
            value = value * 10 + digit;
        }
        if (integral) {
            if (!out) return true;
            if (negative)
                out->text = Json::valueToString(-Json::LargestInt(value / 10) * 10 - Json::LargestInt(value % 10));
            else if (value <= Json::LargestUInt(Json::Value::maxLargestInt))
                out->text = Json::valueToString(Json::LargestInt(value));
            else
                out->text = Json::valueToString(value);
            return true;
        }
        double real = 0;
        std::istringstream in(std::string(start, p_));
        if (!(in >> real)) {
            // An overflow: whether the reader takes it as infinite is its own business.
            if (real == std::numeric_limits<double>::max() || real == std::numeric_limits<double>::lowest() ||
                real == std::numeric_limits<double>::infinity() || real == -std::numeric_limits<double>::infinity())
                unsure_ = true;
            return false;
        }
        if (out) out->text = Json::valueToString(real);
        return true;
    }

    bool Value(int depth, Role role, std::size_t level, JsonScanValue* out) {
        if (depth + 1 > stackLimit_) return false;
        if (!SkipBlanks() || p_ == end_) return false;
        const char c = *p_;
        if (role == Role::Step && level == 0 && c != '{') found_ = JsonScanResult::NotObject;
        else if (role == Role::Step && level == path_.size() && c != '[') found_ = JsonScanResult::NotArray;
        else if (role == Role::Step && level < path_.size() && c != '{') found_ = JsonScanResult::StepNotObject;
        JsonKind kind;
        bool ok = false;
        switch (c) {
        case '{':
            ++p_;
            kind = JsonKind::Object;
            if (role == Role::Element) ResetMembers();
            ok = Object(depth, role, level);
            break;
        case '[':
            ++p_;
            kind = JsonKind::Array;
            if (role == Role::Step && level == path_.size() && level > 0) {
                visitor_.Restart();
                found_ = JsonScanResult::Array;
                ok = Array(depth, Role::Element);
            } else {
                ok = Array(depth, Role::Plain);
            }
            break;
        case '"':
            ++p_;
            kind = JsonKind::String;
            if (out) out->text.clear();
            ok = ReadString(out ? &out->text : nullptr);
            break;
        case 't':
            ++p_;
            kind = JsonKind::Boolean;
            ok = Match("rue", 3);
            if (out) out->text = "true";
            break;
        case 'f':
            ++p_;
            kind = JsonKind::Boolean;
            ok = Match("alse", 4);
            if (out) out->text = "false";
            break;
        case 'n':
            ++p_;
            kind = JsonKind::Null;
            ok = Match("ull", 3);
            if (out) out->text.clear();
            break;
        case '-':
        case '+':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            kind = JsonKind::Number;
            ok = ReadNumber(out);
            break;
        default: return false;
        }
        if (!ok) return false;
        if (out) {
            out->kind = kind;
            if (kind == JsonKind::Array || kind == JsonKind::Object) out->text.clear();
        }
        if (role == Role::Element) {
            if (kind != JsonKind::Object) {
                ResetMembers();
            } else {
                for (std::size_t i = 0; i < members_.size(); ++i) {
                    if (firstOfName_[i] != i) members_[i] = members_[firstOfName_[i]];
                }
            }
            visitor_.Element(kind, members_);
        }
        return true;
    }

    void ResetMembers() {
        for (JsonScanValue& member : members_) {
            member.kind = JsonKind::Absent;
            member.text.clear();
        }
    }

    // What the value of the member called [begin, end) is to the scan, inside an
    // object whose own role is role; for a wanted member of an element, *slot is
    // where its value goes.
    Role MemberRole(Role role, std::size_t level, const char* begin, const char* end, JsonScanValue** slot) {
        if (role == Role::Step && level < path_.size()) {
            return SameName(path_[level], begin, end) ? Role::Step : Role::Plain;
        }
        if (role == Role::Element) {
            for (std::size_t i = 0; i < wanted_.size(); ++i) {
                if (firstOfName_[i] == i && SameName(wanted_[i], begin, end)) {
                    *slot = &members_[i];
                    return Role::Member;
                }
            }
        }
        return Role::Plain;
    }

    // Whether the name as written between its quotes means the same bytes as
    // name: a name with escapes is compared as decoded.
    bool SameName(const std::string& name, const char* begin, const char* end) {
        if (std::memchr(begin, '\\', static_cast<std::size_t>(end - begin)) == nullptr) {
            return name.size() == static_cast<std::size_t>(end - begin) &&
                   std::memcmp(name.data(), begin, name.size()) == 0;
        }
        const char* const resume = p_;
        p_ = begin;
        decoded_.clear();
        ReadString(&decoded_);
        p_ = resume;
        return decoded_ == name;
    }

    // The members of an object after its "{".
    bool Object(int depth, Role role, std::size_t level) {
        const bool scanned = role == Role::Element || (role == Role::Step && level < path_.size());
        for (;;) {
            if (!SkipBlanks() || p_ == end_) return false;
            if (*p_ == '}') {  // an empty object, or a comma before the end
                ++p_;
                return true;
            }
            if (*p_ != '"') return false;
            ++p_;
            const char* const nameBegin = p_;
            if (!ReadString(nullptr)) return false;
            const char* const nameEnd = p_ - 1;
            // No comment between a name and its colon.
            SkipSpaces();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            JsonScanValue* slot = nullptr;
            const Role memberRole = scanned ? MemberRole(role, level, nameBegin, nameEnd, &slot) : Role::Plain;
            if (memberRole == Role::Step) found_ = JsonScanResult::Missing;  // a later member replaces an earlier
            if (!Value(depth + 1, memberRole, level + 1, slot)) return false;
            SkipSpaces();
            if (p_ == end_) return false;
            if (*p_ == '/') {
                // The document reader lets a comment after a member's value,
                // and any one token after that comment, stand for the comma.
                if (!ReadComment()) return false;
                Token separator = Token::Comment;
                while (separator == Token::Comment) separator = SkipToken();
                if (separator == Token::ObjectEnd) return true;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_++ != ',') return false;
        }
    }

    // The elements of an array after its "[".
    bool Array(int depth, Role elementRole) {
        for (;;) {
            // Only blanks, no comment, may stand before the "]" of an empty
            // array or after a last comma.
            SkipSpaces();
            if (p_ != end_ && *p_ == ']') {
                ++p_;
                return true;
            }
            if (!Value(depth + 1, elementRole, 0, nullptr)) return false;
            if (!SkipBlanks() || p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_++ != ',') return false;
        }
    }

    const char* p_;
    const char* const end_;
    const std::vector<std::string>& path_;
    const std::vector<std::string>& wanted_;
    JsonArrayVisitor& visitor_;
    const int stackLimit_;
    std::vector<JsonScanValue> members_;
    // For each wanted name the index of its first occurrence in the list.
    std::vector<std::size_t> firstOfName_;
    std::string decoded_;
    JsonScanResult found_ = JsonScanResult::Missing;
    bool unsure_ = false;
};

}  // namespace

JsonScanResult StreamJsonArray(const std::string& text, const std::vector<std::string>& path,
                               const std::vector<std::string>& wanted, JsonArrayVisitor& visitor, int maxDepth) {
    Stream stream(text, path, wanted, visitor, maxDepth);
    return stream.Run();
}

JsonScanResult ScanJsonArray(const std::string& text, const std::vector<std::string>& path,
                             const std::vector<std::string>& wanted, JsonArrayVisitor& visitor, int maxDepth) {
    const JsonScanResult streamed = StreamJsonArray(text, path, wanted, visitor, maxDepth);
    if (streamed != JsonScanResult::Unsure) return streamed;
    Json::Value root;
    if (!ParseJson(text, root, nullptr, maxDepth)) return JsonScanResult::Refused;
    if (!root.isObject()) return JsonScanResult::NotObject;
    const Json::Value* node = &root;
    for (const std::string& name : path) {
        if (!node->isObject()) return JsonScanResult::StepNotObject;
        node = node->find(name.data(), name.data() + name.size());
        if (!node) return JsonScanResult::Missing;
    }
    if (!node->isArray()) return JsonScanResult::NotArray;
    visitor.Restart();
    std::vector<JsonScanValue> members(wanted.size());
    for (const Json::Value& element : *node) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            members[i] = JsonScanValue();
            const Json::Value* member =
                element.isObject() ? element.find(wanted[i].data(), wanted[i].data() + wanted[i].size()) : nullptr;
            if (!member) continue;
            members[i].kind = KindOf(*member);
            JsonScalarText(*member, members[i].text);
        }
        visitor.Element(KindOf(element), members);
    }
    return JsonScanResult::Array;
}
