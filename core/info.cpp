/*
 * Gives the item records access to their wide text fields by key or by index. GetField,
 * MutableField and AssignFields sit in the base class and run on virtual calls: GetFieldCount
 * bounds the loop, GetFieldName gives the key at an index, and FieldAt gives the member there. A
 * class's key list and its FieldAt switch must therefore keep the same order, as nothing here
 * checks one against the other. Lookups that find nothing return references to shared empty
 * strings.
 */
#include "core/info.h"

namespace {

const std::string kEmptyNarrow;
const std::wstring kEmptyWide;
const InfoKeyList kNoKeys;

// The index is tested while still signed, so -1 is caught before the cast to size_t could turn it
// into a huge position.
const std::string& KeyAt(const InfoKeyList& keys, int index) {
    if (index < 0 || index >= static_cast<int>(keys.size())) return kEmptyNarrow;
    return keys[static_cast<size_t>(index)];
}

}  // namespace

const std::wstring& Iinfo::GetField(const std::string& name) const {
    const int count = GetFieldCount();
    for (int i = 0; i < count; ++i) {
        if (GetFieldName(i) == name) {
            // A key can be listed and still have no field: in a plain flag_info copied from a
            // channel_info, "class" matches at index 4, FieldAt gives null, and the caller gets
            // the empty text.
            const std::wstring* field = FieldAt(i);
            return field ? *field : GetEmptyField();
        }
    }
    return GetEmptyField();
}

std::wstring* Iinfo::MutableField(const std::string& name) {
    const int count = GetFieldCount();
    for (int i = 0; i < count; ++i) {
        if (GetFieldName(i) == name) return const_cast<std::wstring*>(FieldAt(i));
    }
    return nullptr;
}

void Iinfo::AssignFields(const std::vector<std::wstring>& texts) {
    const int count = GetFieldCount();
    // The shorter list ends the loop: three texts given to an app_info set id, prompt and img and
    // leave the rest, while texts beyond the key count are ignored.
    for (int i = 0; i < count && i < static_cast<int>(texts.size()); ++i) {
        if (std::wstring* field = const_cast<std::wstring*>(FieldAt(i)))
            *field = texts[static_cast<size_t>(i)];
    }
}

// ---- flag_info ----

flag_info::flag_info() : keys(&kNoKeys) {}

const std::string& flag_info::GetFieldName(int index) const { return KeyAt(*keys, index); }
const std::wstring& flag_info::GetEmptyField() const { return kEmptyWide; }
int flag_info::GetFieldCount() const { return static_cast<int>(keys->size()); }

const std::wstring* flag_info::FieldAt(int index) const {
    // A plain flag_info may carry the key list of the record it was copied from;
    // it holds only the fields it shares with that record.
    const std::string& key = KeyAt(*keys, index);
    // Chosen by key and not by index, because the position depends on the list carried: "flag" is
    // index 8 in a channel_info's list but 6 in an app_info's.
    if (key == "id") return &id;
    if (key == "prompt") return &prompt;
    if (key == "img") return &img;
    if (key == "name") return &name;
    if (key == "color") return &color;
    if (key == "flag") return &flag;
    if (key == "abstract") return &abstract;
    if (key == "tags") return &tags;
    return nullptr;
}

// ---- channel_info ----

const InfoKeyList& channel_info::Keys() {
    static const InfoKeyList keys = {"id",   "prompt", "img",   "name",     "class", "color",
                                     "api",  "args",   "flag",  "stype",    "abstract", "tags"};
    return keys;
}

// Replaces the empty list set by flag_info's constructor. A flag_info copied from this record may
// outlive it and keep the pointer, since Keys() returns a static.
channel_info::channel_info() { keys = &Keys(); }

// Delegating comes first because AssignFields takes its count from keys; with the empty list still
// in place it would set nothing. Virtual calls from this body already reach channel_info's own
// FieldAt.
channel_info::channel_info(const std::vector<std::wstring>& texts) : channel_info() {
    AssignFields(texts);
}

const std::wstring* channel_info::FieldAt(int index) const {
    switch (index) {
    case 0: return &id;
    case 1: return &prompt;
    case 2: return &img;
    case 3: return &name;
    case 4: return &class_;
    case 5: return &color;
    case 6: return &api;
    case 7: return &args;
    case 8: return &flag;
    case 9: return &stype;
    case 10: return &abstract;
    case 11: return &tags;
    default: return nullptr;
    }
}

// ---- app_info ----

const InfoKeyList& app_info::Keys() {
    static const InfoKeyList keys = {"id",   "prompt", "img",      "name", "locate",
                                     "version", "flag", "args", "abstract", "tags"};
    return keys;
}

app_info::app_info() { keys = &Keys(); }

app_info::app_info(const std::vector<std::wstring>& texts) : app_info() {
    AssignFields(texts);
}

const std::wstring* app_info::FieldAt(int index) const {
    switch (index) {
    case 0: return &id;
    case 1: return &prompt;
    case 2: return &img;
    case 3: return &name;
    case 4: return &locate;
    case 5: return &version;
    case 6: return &flag;
    case 7: return &args;
    case 8: return &abstract;
    case 9: return &tags;
    default: return nullptr;
    }
}

// ---- cata_info ----

const InfoKeyList& cata_info::Keys() {
    static const InfoKeyList keys = {"id", "prompt", "flag", "path", "extype"};
    return keys;
}

cata_info::cata_info() = default;

cata_info::cata_info(const std::vector<std::wstring>& texts) {
    AssignFields(texts);
}

const std::string& cata_info::GetFieldName(int index) const { return KeyAt(Keys(), index); }
const std::wstring& cata_info::GetEmptyField() const { return kEmptyWide; }
// The count is a constant and not the list's size, so both must change together: the base loops
// would never reach a key added past it.
int cata_info::GetFieldCount() const { return kFieldCount; }

const std::wstring* cata_info::FieldAt(int index) const {
    switch (index) {
    case 0: return &id;
    case 1: return &prompt;
    case 2: return &flag;
    case 3: return &path;
    case 4: return &extype;
    default: return nullptr;
    }
}

// ---- download_info ----

const InfoKeyList& download_info::Keys() {
    static const InfoKeyList keys = {"id", "prompt", "name", "url", "version", "args"};
    return keys;
}

download_info::download_info() = default;

download_info::download_info(const std::vector<std::wstring>& texts) {
    AssignFields(texts);
}

const std::string& download_info::GetFieldName(int index) const { return KeyAt(Keys(), index); }
const std::wstring& download_info::GetEmptyField() const { return kEmptyWide; }
int download_info::GetFieldCount() const { return kFieldCount; }

const std::wstring* download_info::FieldAt(int index) const {
    switch (index) {
    case 0: return &id;
    case 1: return &prompt;
    case 2: return &name;
    case 3: return &url;
    case 4: return &version;
    case 5: return &args;
    default: return nullptr;
    }
}

// ---- user_in ----

const std::string& user_in::GetFieldName(int) const { return kEmptyNarrow; }
const std::wstring& user_in::GetEmptyField() const { return kEmptyWide; }
int user_in::GetFieldCount() const { return 3; }
// With no names and no fields behind the three indexes, GetField gives the empty text for whatever
// key is asked and AssignFields changes nothing.
const std::wstring* user_in::FieldAt(int) const { return nullptr; }
