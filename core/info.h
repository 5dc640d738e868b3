#pragma once
// The item records of the settings store and the typed-input record: small
// records of named text fields. Each record knows its field names, which are the
// JSON keys under which the settings arrays and the plug-in files store it, so
// loaders and savers walk the fields by index without knowing the record class.
#include <string>
#include <vector>

class Iinfo {
public:
    Iinfo() = default;
    Iinfo(const Iinfo&) = default;
    Iinfo& operator=(const Iinfo&) = default;
    virtual ~Iinfo() = default;

    // The index-th JSON key of the record; the record's empty narrow text for an
    // index outside the key list.
    virtual const std::string& GetFieldName(int index) const = 0;
    // The record's empty wide text.
    virtual const std::wstring& GetEmptyField() const = 0;
    // The number of keys.
    virtual int GetFieldCount() const = 0;

    // The field stored under a key; the empty wide text for a key the record has not.
    const std::wstring& GetField(const std::string& name) const;
    // The same field for writing; null for a key the record has not.
    std::wstring* MutableField(const std::string& name);

    std::wstring prompt;  // keyword that selects the item in the box
    std::wstring id;      // the item's identifier
    int kind = 0;         // item kind of a settings item; 0 when nothing gave one

protected:
    // The field of key index i, or null when the record does not hold it.
    virtual const std::wstring* FieldAt(int index) const = 0;
    // Sets the keyed fields from texts in key order (missing texts leave fields as they are).
    void AssignFields(const std::vector<std::wstring>& texts);
};

// A key list shared by every record of one class.
using InfoKeyList = std::vector<std::string>;

class flag_info : public Iinfo {
public:
    flag_info();

    const std::string& GetFieldName(int index) const override;
    const std::wstring& GetEmptyField() const override;
    int GetFieldCount() const override;

    std::wstring img, name, color, flag, abstract, tags;

protected:
    const std::wstring* FieldAt(int index) const override;
    // Keys of the record's class (empty for a plain flag_info; a copy carries its
    // source's list).
    const InfoKeyList* keys;
};

class channel_info : public flag_info {
public:
    static constexpr int kFieldCount = 12;

    channel_info();
    // Fields from texts in key order (missing texts stay empty).
    explicit channel_info(const std::vector<std::wstring>& texts);

    // "class" is a keyword in C++; the field is named after the key otherwise.
    std::wstring class_, api, stype, args;

    static const InfoKeyList& Keys();

protected:
    const std::wstring* FieldAt(int index) const override;
};

class app_info : public flag_info {
public:
    static constexpr int kFieldCount = 10;

    app_info();
    explicit app_info(const std::vector<std::wstring>& texts);

    std::wstring locate, version, args;

    static const InfoKeyList& Keys();

protected:
    const std::wstring* FieldAt(int index) const override;
};

class cata_info : public Iinfo {
public:
    static constexpr int kFieldCount = 5;

    cata_info();
    explicit cata_info(const std::vector<std::wstring>& texts);

    const std::string& GetFieldName(int index) const override;
    const std::wstring& GetEmptyField() const override;
    int GetFieldCount() const override;

    std::wstring path, flag, extype;

    static const InfoKeyList& Keys();

protected:
    const std::wstring* FieldAt(int index) const override;
};

class download_info : public Iinfo {
public:
    static constexpr int kFieldCount = 6;

    download_info();
    explicit download_info(const std::vector<std::wstring>& texts);

    const std::string& GetFieldName(int index) const override;
    const std::wstring& GetEmptyField() const override;
    int GetFieldCount() const override;

    std::wstring name, url, version, args;

    static const InfoKeyList& Keys();

protected:
    const std::wstring* FieldAt(int index) const override;
};

// The typed input as the classifier describes it. Its kind (the record's one
// kind, also as an Iinfo) is the input kind (INPUT_KIND_*), not an item kind; a
// leading keyword goes into prompt.
class user_in : public Iinfo {
public:
    user_in() = default;

    const std::string& GetFieldName(int index) const override;
    const std::wstring& GetEmptyField() const override;
    int GetFieldCount() const override;

    std::wstring text;

protected:
    const std::wstring* FieldAt(int index) const override;
};
