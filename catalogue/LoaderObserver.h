#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace telvoro {

enum class CatalogueFile { operators, gateways };

// What the loader does without a word, one kind of fact each, with its figures. Texts are
// Windows-1251 views into the file read or into the record filled; they live until
// loading returns.
namespace finding {

// -- the whole file

// It started with the UTF-8 byte-order mark and was read as UTF-8, every character that
// Windows-1251 lacks becoming "?".
struct Utf8ByteOrderMark {};
// It started with the UTF-16LE byte-order mark FF FE and was read as UTF-16LE, likewise.
struct Utf16ByteOrderMark {};
// No file bears the name `asked` exactly; this one matches it without regard to letter case.
struct NameInOtherCase {
    std::string_view asked;
};

// -- a section

// Not loaded: the table holds `capacity` records, and the section came after them.
struct BeyondCapacity {
    std::size_t capacity;
};
// Not loaded: the section list's buffer of `bufferSize` bytes was full before its name.
struct LostFromList {
    std::size_t bufferSize;
};
// The section list's buffer of `bufferSize` bytes ended within its name, which is listed as
// `listed`. The record reads its keys from the section of that name, which the file has when
// `keysSectionExists`; nullopt when `listed` is cut to the record's field too, which a NameCut
// then tells.
struct CutByList {
    std::size_t bufferSize;
    std::string_view listed;
    std::optional<bool> keysSectionExists;
};
// The name is longer than the record's field: the record keeps `stored`, its first `width`
// characters, and reads its keys from the section of that name, which the file has when
// `exists`.
struct NameCut {
    std::size_t width;
    std::string_view stored;
    bool exists;
};
// The section at `first` bears the name already: every lookup of it goes there, so this
// section's keys are never read, and its record takes the values of the first.
struct NameTaken {
    std::size_t first;
};
// The section name, or the key's value, is well-formed UTF-8 beyond ASCII in a file read as
// Windows-1251: what text saved as UTF-8 without a byte-order mark looks like.
struct Utf8Text {};

// -- a key, or a section header

// A zero byte ended the section's name, the key's name or the key's value after `kept`
// characters, before its line did; the rest of the line is never read.
struct CutAtZero {
    enum class Part { sectionName, keyName, value };
    Part part;
    std::size_t kept;
};
// The value had `length` characters (before any cut of the reader's) and is cut to the
// field's `width`; the record keeps `kept`.
struct ValueCut {
    std::size_t length;
    std::size_t width;
    std::string_view kept;
};
// The value `text` is no number: the record takes `fallback`, the key's default.
struct NotANumber {
    std::string_view text;
    std::int32_t fallback;
};
// The number `read` is outside 0 to 65535: the record keeps its low 16 bits, `stored`.
struct HighBitsLost {
    std::int32_t read;
    std::uint16_t stored;
};
// The number `read` is below `least`: the record takes `fallback`, the key's default.
struct BelowLeast {
    std::int32_t read;
    std::int32_t least;
    std::int32_t fallback;
};
// The count `count` is above the list's `capacity`: only the keys up to `lastKey` are read.
struct CountAboveCapacity {
    std::int32_t count;
    std::size_t capacity;
    std::string_view lastKey;
};
// The count `count` is negative, which reads no entry (as 0 does).
struct NegativeCount {
    std::int32_t count;
};
// The count key `countKey` asks for `entry`, whose key the section lacks: the entry is empty.
// `count` is the count as read, `countGiven` whether the section has the count key (a missing
// one reads as its default).
struct NumberedMissing {
    std::size_t entry;
    std::string_view countKey;
    std::int32_t count;
    bool countGiven;
};
// A numbered key beyond the count (`count`, from `countKey` when `countGiven`): never read.
struct BeyondCount {
    std::string_view countKey;
    std::int32_t count;
    bool countGiven;
};
// A numbered key with a leading zero ("prefix_01", "gate_0"): never read, since the loader
// asks for numbers from 1 without leading zeros.
struct LeadingZero {};
// A key with a value that no key of the record's table bears ("authorization"): never read.
// A line whose name starts with ";" is a comment, as profile files are commented.
struct UnknownKey {};

} // namespace finding

using FindingKind =
    std::variant<finding::Utf8ByteOrderMark, finding::Utf16ByteOrderMark, finding::NameInOtherCase,
                 finding::BeyondCapacity, finding::LostFromList, finding::CutByList,
                 finding::NameCut, finding::NameTaken, finding::Utf8Text, finding::CutAtZero,
                 finding::ValueCut, finding::NotANumber, finding::HighBitsLost, finding::BelowLeast,
                 finding::CountAboveCapacity, finding::NegativeCount, finding::NumberedMissing,
                 finding::BeyondCount, finding::LeadingZero, finding::UnknownKey>;

// One thing the loader did without a word, and where.
struct Finding {
    CatalogueFile file;
    std::string_view path;    // the file as opened
    std::size_t position = 0; // the section's place among the file's named headers, from 0
    std::string_view section; // the section's name as the file has it; empty: the whole file
    std::string_view key;     // as the loader asks for it, or as the file spells a key the
                              // loader never asks for; empty: the whole section
    FindingKind kind;
};

// Record `record` of a table, named after the listed section at that place (`section`, its
// name as the file has it), took its keys from the section at `keysPosition`, named
// `keysSection` (nullopt: a section the file lacks, so every key took its default).
// `firstRead` when no earlier record read that section: the key findings of that section
// came with this record, and come with no later one.
struct RecordSource {
    CatalogueFile file = CatalogueFile::operators;
    std::string_view path = {};
    std::size_t record = 0;
    std::string_view section = {};
    std::optional<std::size_t> keysPosition = {};
    std::string_view keysSection = {};
    bool firstRead = false;
};

// Hears what the loader does without a word. Loading calls it as it goes, in file order,
// opsoses.ini first; a section's findings come before its key findings, in the order the
// keys are read, then the keys it holds that no one asks for.
class LoaderObserver {
public:
    virtual ~LoaderObserver() = default;
    virtual void found(const Finding& finding) = 0;
    // Called for each record filled, after its findings.
    virtual void read(const RecordSource&) {}
};

} // namespace telvoro
