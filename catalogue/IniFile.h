#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// A profile (INI) file read the way the Windows profile functions read one, but read once:
// opening indexes every section and key, so each lookup costs one hash probe instead of a
// scan of the file.
//
// The format, as these functions see it:
// - Lines end at CR, LF or CR LF. Blanks (space, tab, vertical tab, form feed) around a
//   line do not count; blank lines are skipped.
// - A line that starts with "[" and holds a later "]" opens a section; its name is the text
//   between the "[" and the last "]", trimmed. A section with an empty name is never listed.
// - Any other line inside a section is a key: the name is the text before the first "=",
//   trimmed, the value all the text after it, trimmed. A line without "=" is a key without
//   a value, which reads as missing. Lines before the first section belong to no section.
// - Section and key names match without regard to letter case (ASCII and the Cyrillic
//   letters of Windows-1251).
// - The first of two equal keys in a section wins. A name that heads two sections is listed
//   once per section, but every lookup goes to the first section of that name.
// - Names and values end at their first zero byte, as the C strings of those functions do.
// - A file that starts with the UTF-8 byte-order mark is read as UTF-8 and converted to
//   Windows-1251, every character that Windows-1251 lacks (and every malformed sequence)
//   becoming "?". Every other file is taken as the Windows-1251 bytes it holds.
// - Files beyond 4 GiB - 1 bytes are read up to that size.
class IniFile {
public:
    class Section;

    // The file at `path`. Never fails: a missing, unreadable or non-regular file (a
    // directory, say) reads as a file without sections.
    [[nodiscard]] static IniFile open(const std::filesystem::path& path);
    // The file whose whole content is `bytes`.
    [[nodiscard]] static IniFile fromBytes(std::string bytes);

    // Empties `names`, then fills it with the section names in file order. The names pass
    // through a buffer of 16,384 bytes that holds each name and a zero byte, with one zero
    // byte more at the end; a list that does not fit ends with the part of the name that
    // fitted (when any of it did) and lists nothing further.
    void readSections(std::vector<std::string>& names) const;

    // The first section named `name`, where every lookup of that name goes; a handle on no
    // section when the file has none of that name. Valid as long as this file.
    [[nodiscard]] Section section(std::string_view name) const;

    // Shorthands for section(section).lookup(key) and so on.
    [[nodiscard]] std::optional<std::string_view> lookup(std::string_view section,
                                                         std::string_view key) const;
    [[nodiscard]] std::string_view readString(std::string_view section, std::string_view key,
                                              std::string_view fallback) const;
    [[nodiscard]] std::int32_t readInteger(std::string_view section, std::string_view key,
                                           std::int32_t fallback) const;
    [[nodiscard]] std::vector<std::string_view> keyNames(std::string_view section) const;

    // Whether the file started with the UTF-8 byte-order mark (and was read as UTF-8).
    [[nodiscard]] bool hadUtf8ByteOrderMark() const noexcept { return m_hadUtf8Bom; }

private:
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Key {
        Span name;
        Span value; // length kNoValue for a key without "="
    };
    struct SectionEntry {
        Span name;
        bool first = false;     // the first section of its name: the one lookups go to
        std::uint32_t keys = 0; // its keys are m_keys[keys] to m_keys[keys + keyCount - 1]
        std::uint32_t keyCount = 0;
        std::uint32_t slotCount = 0; // its own key table: m_keySlots[firstSlot] onwards
        std::size_t firstSlot = 0;
    };
    // A slot of the open-addressing hash tables, which stay at most half full. The hash is
    // kept beside the entry, so probes rarely touch the entries and growing needs no rehash.
    struct Slot {
        std::uint32_t entry = 0; // index + 1; 0 when free
        std::uint32_t hash = 0;
    };

    IniFile() = default;
    void index();
    [[nodiscard]] std::string_view text(Span span) const noexcept {
        return {m_bytes.data() + span.offset, span.length};
    }
    [[nodiscard]] const Key* findKey(std::uint32_t section, std::string_view name) const;
    class KeyTable;

    std::string m_bytes;
    std::vector<SectionEntry> m_sections;
    std::vector<Key> m_keys;          // the first occurrence of each key of each first section
    std::vector<Slot> m_sectionSlots; // first sections, by name
    // One small table per first section, one after another: a section's keys stay close
    // together in memory, where indexing and its lookups find them in the cache.
    std::vector<Slot> m_keySlots;
    bool m_hadUtf8Bom = false;
};

// A handle on one section. Lookups in the order the keys stand in the file (the way
// catalogues are written and read) cost one comparison each; any other order, one hash
// probe.
class IniFile::Section {
public:
    [[nodiscard]] bool exists() const noexcept { return m_file != nullptr; }
    // Its place among all section headers with a name, in file order from 0: the place of
    // its name in readSections() while that list does not run out of room.
    [[nodiscard]] std::size_t position() const noexcept { return m_index; }

    // The value of `key` as the profile functions return it: a value enclosed in a pair of
    // equal quotation marks (" or ') loses them, and at most 2,047 characters are given.
    // Empty when the key is present with nothing after its "=". nullopt when the section
    // or the key is missing, or the key has no "=". The view lives as long as the file.
    [[nodiscard]] std::optional<std::string_view> lookup(std::string_view key);

    // lookup(), or `fallback` (cut to 2,047 characters) when the key is missing.
    [[nodiscard]] std::string_view readString(std::string_view key, std::string_view fallback);

    // The text value (default empty) converted by parseProfileInteger(); `fallback` when
    // that gives nothing.
    [[nodiscard]] std::int32_t readInteger(std::string_view key, std::int32_t fallback);

    // The key names, each once, in the order of their first occurrence.
    [[nodiscard]] std::vector<std::string_view> keyNames() const;

private:
    friend class IniFile;
    Section() = default;
    Section(const IniFile* file, std::uint32_t index) noexcept;

    const IniFile* m_file = nullptr;
    std::uint32_t m_index = 0;
    std::uint32_t m_next = 0; // the key after the last one found: the likely next lookup
};

// Whether the profile functions take `a` and `b` for the same section or key name: equal but
// for the letter case of ASCII and the Cyrillic letters of Windows-1251.
[[nodiscard]] bool sameProfileName(std::string_view a, std::string_view b) noexcept;

// The integer rules of the profile readers: blanks at the start are skipped; then either an
// optional "+" or "-" and decimal digits in the range -2147483648 to 2147483647, or "$",
// "x", "X", "0x" or "0X" and hexadecimal digits (no sign) with at most eight significant
// digits, whose 32 bits are taken as a signed value ("$FFFFFFFF" gives -1). nullopt for an
// empty text, any other character anywhere (trailing blanks included), a prefix without
// digits, or a decimal number out of range.
[[nodiscard]] std::optional<std::int32_t> parseProfileInteger(std::string_view text) noexcept;

} // namespace telvoro
