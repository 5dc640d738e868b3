#pragma once
// JSON text in and out: the styled layout that stored settings and server request
// bodies use, and type-checked reading of JSON that comes from outside.
//
// Strings are handled as bytes: the writer copies every byte of 0x80 and above
// unchanged, so UTF-8 (the settings store) and code page 936 text (request
// bodies) both come out unescaped. Parsing never throws.
#include <cstddef>
#include <string>

#include <json/value.h>

// The styled text of a value, byte for byte the classic styled layout:
// - an object is "{", one member per line as the quoted name, " : " and the
//   value, members in ascending byte order of their names, separated by a comma
//   at the end of the line, then "}" on a line of its own; an empty object is "{}";
// - an array of scalars whose one-line form "[ a, b ]" stays under 74 characters
//   (and has fewer than 25 elements) is written on one line; any other non-empty
//   array has one element per line between "[" and "]"; an empty array is "[]";
// - each nesting level is indented by three blanks;
// - integers are decimal, reals keep a fraction or exponent ("1.0"), booleans and
//   null are words;
// - the text ends with a newline.
std::string WriteStyledJson(const Json::Value& root);

// A JSON string literal of the bytes: quote, backslash and control characters
// escaped ("\n", "\t", ..., others as \u00XX), every other byte unchanged.
std::string QuoteJsonString(const std::string& bytes);

// The wide form of a JSON text with every character that code page 936 cannot
// hold written as \u escapes of its UTF-16 units, so the text can be stored in a
// settings file and reads back the same. Such characters only occur inside
// strings, where an escape means the same character.
std::wstring EscapeForCodePage(const std::wstring& json);

// The text a settings file stores for a value: its styled text, widened, with
// EscapeForCodePage applied. Bytes of strings that are not valid UTF-8 (what a
// lone surrogate escape decodes to) become U+FFFD and *lossy is set, so the text
// is never empty for a value that has one.
std::wstring StoredJsonText(const Json::Value& value, bool* lossy = nullptr);

// Parses a JSON text (comments allowed, as the stored files may carry them). On
// failure returns false, leaves root null and puts the reader's first error
// message into *error when given. Nesting deeper than maxDepth fails the parse.
bool ParseJson(const std::string& text, Json::Value& root, std::string* error = nullptr,
               int maxDepth = 256);

// True when the value nests at most maxDepth levels (a scalar is level 0, the
// members of the root object level 1) and holds at most maxNodes values in all.
bool JsonWithinBounds(const Json::Value& value, int maxDepth, std::size_t maxNodes);

// True for null, an empty array and an empty object.
bool JsonIsEmpty(const Json::Value& value);

// The text of a scalar value: a string its bytes, a number its decimal text,
// true/false their names, null the empty text. Arrays and objects are not text:
// the result is false and out is left alone.
bool JsonScalarText(const Json::Value& value, std::string& out);

// The text of member name of an object, as JsonScalarText; an absent member
// reads as the empty text. False when obj is not an object (null counts as an
// object without members) or the member is not a scalar.
bool JsonMemberText(const Json::Value& obj, const char* name, std::string& out);

// The same as wide text: bytes that are not valid UTF-8 become U+FFFD and set
// *lossy (an absent member or an empty text is no loss).
bool JsonMemberWide(const Json::Value& obj, const char* name, std::wstring& out, bool* lossy);

// The integer of member name: an integral number within the range of int (a real
// is cut to its integer part); an absent or null member reads as 0. False for
// any other type or a number out of range.
bool JsonMemberInt(const Json::Value& obj, const char* name, int& out);

// The member value when obj is an object that has it; null otherwise.
const Json::Value* JsonFindMember(const Json::Value& obj, const char* name);
