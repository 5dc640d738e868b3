#pragma once
// Reading one array of a large JSON text, member by member, without building
// the document. A browser's bookmarks file reaches tens of megabytes, and all
// that is wanted of it is a few members of each element of one list.
//
// The text is judged exactly as ParseJson judges it (comments, the depth bound,
// content after the root value), the array is the one JsonFindMember would reach
// along the path (for a name given twice the later member counts), and each
// wanted member's text is what JsonScalarText gives for the value.
#include <string>
#include <vector>

enum class JsonKind { Absent, Null, Boolean, Number, String, Array, Object };

struct JsonScanValue {
    JsonKind kind = JsonKind::Absent;
    // The JsonScalarText of a scalar; empty for an absent member, an array or an object.
    std::string text;
};

// Takes the elements of the array as they are read. A text may give the array
// more than once (a later member of the same name replaces it): Restart comes
// before the elements of each. The elements only count when the scan ends with
// JsonScanResult::Array; a text found broken after them ends otherwise.
class JsonArrayVisitor {
public:
    virtual ~JsonArrayVisitor() = default;
    virtual void Restart() = 0;
    // members[i] is the member named wanted[i] when kind is Object, all Absent otherwise.
    virtual void Element(JsonKind kind, const std::vector<JsonScanValue>& members) = 0;
};

enum class JsonScanResult {
    Refused,    // not a text ParseJson accepts
    NotObject,  // the root value is not an object
    Missing,    // a step of the path is absent from its object
    StepNotObject,  // a value on the way along the path (not the root) is no object
    NotArray,   // the value at the path is not an array
    Array,      // the elements went to the visitor
    Unsure,     // (StreamJsonArray only) a corner where the stream reader does not
                // judge the text itself; the parsed document must decide
};

// Reads the array at path (member names from the root object on; an empty path
// is the root itself) and hands each element's wanted members to the visitor.
// Where the stream reader is unsure it parses the whole document instead, so
// the result is always the parsed document's.
JsonScanResult ScanJsonArray(const std::string& text, const std::vector<std::string>& path,
                             const std::vector<std::string>& wanted, JsonArrayVisitor& visitor, int maxDepth = 256);

// The stream reader alone: may end with Unsure (a number out of the range of a
// double, a text of a gigabyte and more).
JsonScanResult StreamJsonArray(const std::string& text, const std::vector<std::string>& path,
                               const std::vector<std::string>& wanted, JsonArrayVisitor& visitor, int maxDepth = 256);
