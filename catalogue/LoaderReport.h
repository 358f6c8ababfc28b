#pragma once

#include "catalogue/IniFile.h"
#include "catalogue/LoaderObserver.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// How the loader tells its observer what it does without a word: the findings of a file, of
// a record's section and of its keys, each worked out where the loader decides. For the
// loader alone; the observer's side is LoaderObserver.h.
namespace telvoro::loader {

class KeyReport;

// One file's findings, on their way to `observer`; lives no longer than either.
class FileReport {
public:
    FileReport(LoaderObserver& observer, CatalogueFile file, const IniFile& ini) noexcept
        : m_observer(observer), m_file(file), m_ini(ini) {}

    [[nodiscard]] const IniFile& ini() const noexcept { return m_ini; }

    void found(std::size_t position, std::string_view section, std::string_view key,
               const FindingKind& kind) const;

    // The findings of the whole file: that it was found under another letter case than
    // `askedName` asks for (when that is not empty), and that it was read through a
    // byte-order mark.
    void fileFindings(std::string_view askedName) const;

    // The findings of record `record`, named `listed` by the section list and `stored` in
    // its field, whose keys come from `section`; `readBefore` when an earlier record read
    // that section. Returns where the findings of its keys go: to the section, the first time
    // a record reads it; nowhere otherwise, so that they come once.
    [[nodiscard]] KeyReport recordFindings(std::size_t record, std::string_view listed,
                                           std::string_view stored, const IniFile::Section& section,
                                           bool readBefore) const;

    // Record `record` is filled, from `keys`; `firstRead` when its key findings came with it.
    void recordRead(std::size_t record, const IniFile::Section& keys, bool firstRead) const;

    // Every section that no record comes from: past the `listed` names, or past the
    // `capacity` of the table.
    void leftOut(std::size_t listed, std::size_t capacity) const;

private:
    LoaderObserver& m_observer;
    CatalogueFile m_file;
    const IniFile& m_ini;
};

// Where the findings of one record's keys go. Made nowhere (the default), every call returns
// at once, so that a key is read the same way whether anyone listens or not.
class KeyReport {
public:
    KeyReport() = default;
    KeyReport(const FileReport& file, std::size_t position);

    [[nodiscard]] bool listening() const noexcept { return m_file != nullptr; }

    void operator()(std::string_view key, const FindingKind& kind) const {
        if (listening()) {
            found(key, kind);
        }
    }

    // What a value of the file lost on its way: a name or value cut at a zero byte.
    void zeroCuts(std::string_view key, const IniFile::Value& value) const {
        if (listening() && (value.nameCutAtZero || value.cutAtZero)) {
            zeroCutFindings(key, value);
        }
    }

    // A text value as stored in a field of `width` (`stored`): cut at a zero byte or to the
    // field, or UTF-8 in a file read as Windows-1251.
    void text(std::string_view key, const IniFile::Value& value, std::size_t width,
              std::string_view stored) const {
        if (listening()) {
            textFindings(key, value, width, stored);
        }
    }

    // The numbered keys of `section`, spelt `word` and a number, that the loader never asks
    // for: a leading zero, or a number beyond `count` (as read from `countKey`, which the
    // section has when `countGiven`). Keys beyond the capacity but within the count are told
    // by the count's own finding.
    void unasked(const IniFile::Keys& section, std::string_view word, std::string_view countKey,
                 std::int32_t count, bool countGiven) const;

private:
    void found(std::string_view key, const FindingKind& kind) const;
    void zeroCutFindings(std::string_view key, const IniFile::Value& value) const;
    void textFindings(std::string_view key, const IniFile::Value& value, std::size_t width,
                      std::string_view stored) const;

    const FileReport* m_file = nullptr;
    std::size_t m_position = 0;
    std::string_view m_section;
};

} // namespace telvoro::loader
