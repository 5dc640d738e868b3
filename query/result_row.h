#pragma once
// A row of the box's list as running a query reads it. The box's rows implement
// it; the query run never sees the window toolkit.

#include <cstdint>
#include <string>

#include "query/result_entry.h"

class IResultRow {
public:
    virtual ~IResultRow() = default;
    // The text that running the row uses (empty when the row has none).
    virtual std::wstring GetText() const = 0;
    // The shown text without its markup spans.
    virtual std::wstring GetPlainText() const = 0;
    // The row's second text.
    virtual std::wstring GetNote() const = 0;
    // The row's icon; rows found on this machine (files, programs) carry one,
    // rows from web services do not.
    virtual std::uint32_t GetIcon() const = 0;
};

// A row made straight from a ResultEntry (what the box shows for it).
class EntryRow : public IResultRow {
public:
    explicit EntryRow(const ResultEntry& entry) : entry_(entry) {}
    std::wstring GetText() const override { return entry_.value; }
    std::wstring GetPlainText() const override { return RemoveRowMarkup(entry_.text); }
    std::wstring GetNote() const override { return entry_.note; }
    std::uint32_t GetIcon() const override { return entry_.icon; }

private:
    ResultEntry entry_;
};
