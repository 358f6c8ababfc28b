#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

namespace detail {
// Letter case folding as the profile functions compare names: ASCII and the letters of
// Windows-1251, every capital taken to its small letter.
inline constexpr std::array<unsigned char, 256> kProfileFold = [] {
    std::array<unsigned char, 256> fold{};
    for (std::size_t b = 0; b < 256; ++b) {
        fold[b] = static_cast<unsigned char>(b);
    }
    for (std::size_t b = 'A'; b <= 'Z'; ++b) {
        fold[b] = static_cast<unsigned char>(b + 32);
    }
    for (std::size_t b = 0xC0; b <= 0xDF; ++b) {
        fold[b] = static_cast<unsigned char>(b + 32);
    }
    constexpr std::array<std::array<unsigned char, 2>, 15> pairs{{
        {0x80, 0x90},
        {0x81, 0x83},
        {0x8A, 0x9A},
        {0x8C, 0x9C},
        {0x8D, 0x9D},
        {0x8E, 0x9E},
        {0x8F, 0x9F},
        {0xA1, 0xA2},
        {0xA3, 0xBC},
        {0xA5, 0xB4},
        {0xA8, 0xB8},
        {0xAA, 0xBA},
        {0xAF, 0xBF},
        {0xB2, 0xB3},
        {0xBD, 0xBE},
    }};
    for (const auto& [capital, small] : pairs) {
        fold[capital] = small;
    }
    return fold;
}();

[[nodiscard]] constexpr unsigned char folded(char c) noexcept {
    return kProfileFold[static_cast<unsigned char>(c)];
}

// FNV-1a over the folded bytes, so that names equal but for letter case hash alike.
[[nodiscard]] constexpr std::uint32_t hashFolded(std::string_view text) noexcept {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : text) {
        hash = (hash ^ folded(c)) * 1099511628211u;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}
} // namespace detail

// A profile (INI) file read the way the Windows profile functions read one, but read once:
// opening splits the file into sections and keys and indexes the sections by name; a
// section's keys go into a table of their own when they are asked for (Section::keys()),
// so that each lookup costs one hash probe instead of a scan of the file.
//
// Names match as sameProfileName() says; of two equal keys in a section the first wins, and
// every lookup of a name goes to the first section of that name. A file that starts with the
// UTF-8 byte-order mark, or the UTF-16LE mark FF FE (Notepad's "Unicode"), is converted to
// Windows-1251, "?" standing for what Windows-1251 lacks and for a malformed sequence; any
// other is taken as the Windows-1251 bytes it holds. How lines, blanks, brackets, quotes and
// zero bytes read is told in telvoro-catalogues(5), case by case in IniFileTest's table.
class IniFile {
public:
    class Section;
    class Keys;
    class Name;

    enum class Encoding { windows1251, utf8, utf16le };

    // A value as the profile functions return it, with what they cut on the way.
    struct Value {
        std::string_view text;      // without a pair of enclosing quotes, at most 2,047 characters
        std::size_t length = 0;     // its length before the cut to 2,047
        bool cutAtZero = false;     // a zero byte ended it before its line did
        bool nameCutAtZero = false; // a zero byte ended the key's name before its "="
    };

    // A section header as the file holds it.
    struct Header {
        std::string_view name;  // trimmed, up to a zero byte
        bool cutAtZero = false; // a zero byte ended the name before its "]"
    };

    // The file at `path`. A missing file, and anything but a regular file (a directory, say),
    // reads as a file without sections. Raises std::system_error with the system's error
    // (permission denied, an I/O error) when the file is there but cannot be read.
    [[nodiscard]] static IniFile open(const std::filesystem::path& path);
    // The file whose whole content is `bytes`.
    [[nodiscard]] static IniFile fromBytes(std::string bytes);

    // The size of the buffer that section names pass through.
    static constexpr std::size_t kSectionListBytes = 16384;

    // Empties `names`, then fills it with the section names in file order, as many as fit a
    // buffer of kSectionListBytes that holds each name and a zero byte, and one zero byte
    // more: a list that does not fit ends with the part of a name that fitted.
    void readSections(std::vector<std::string>& names) const;

    // Every section header with a name, in file order, however many of them readSections()
    // has room for: header(i) is the one readSections() lists as name i while there is room.
    [[nodiscard]] std::size_t sectionCount() const noexcept { return m_sections.size(); }
    [[nodiscard]] Header header(std::size_t position) const;

    // The first section named `name`, where every lookup of that name goes; a handle on no
    // section when the file has none of that name. Valid as long as this file.
    [[nodiscard]] Section section(std::string_view name) const;

    // How the file's bytes were read: its byte-order mark, if any.
    [[nodiscard]] Encoding encoding() const noexcept { return m_encoding; }
    // The path it was opened from; empty for a file made from bytes.
    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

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
        std::uint32_t keys = 0; // its keys are m_keys[keys] to m_keys[keys + keyCount - 1]
        std::uint32_t keyCount = 0;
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
    [[nodiscard]] bool endsAtZero(Span span) const noexcept;

    std::string m_bytes;
    std::string m_path;
    Encoding m_encoding = Encoding::windows1251;
    std::vector<SectionEntry> m_sections;
    std::vector<Key> m_keys;          // the key lines of each first section, in file order
    std::vector<Slot> m_sectionSlots; // first sections, by name
};

// A key name to look up, hashed once: at compile time for a constant, so that the names a
// loader asks for in every section cost no hashing. It views its text, and lives no longer.
class IniFile::Name {
public:
    constexpr Name() noexcept = default;
    constexpr Name(std::string_view text) noexcept
        : m_text(text), m_hash(detail::hashFolded(text)) {}
    constexpr Name(const char* text) noexcept : Name(std::string_view(text)) {}
    Name(const std::string& text) noexcept : Name(std::string_view(text)) {}

    [[nodiscard]] constexpr std::string_view text() const noexcept { return m_text; }

private:
    friend class IniFile;
    friend class IniFile::Keys;
    std::string_view m_text;
    std::uint32_t m_hash = detail::hashFolded({});
};

// A handle on one section; a copy is as good as the original.
class IniFile::Section {
public:
    [[nodiscard]] bool exists() const noexcept { return m_file != nullptr; }
    // Its place among all section headers with a name, in file order from 0: the place of
    // its name in readSections() while that list does not run out of room.
    [[nodiscard]] std::size_t position() const noexcept { return m_index; }

    // Its keys, ready for lookup; none when the section does not exist. Making them is a pass
    // over the section's keys, so keep them for all the lookups of a section: the table is
    // small and made just before them, where its lookups find it in the cache.
    [[nodiscard]] Keys keys() const;

private:
    friend class IniFile;
    Section() = default;
    Section(const IniFile* file, std::uint32_t index) noexcept : m_file(file), m_index(index) {}

    const IniFile* m_file = nullptr;
    std::uint32_t m_index = 0;
};

// The keys of one section in a hash table of their own, which stays at most half full.
// Valid as long as the file.
class IniFile::Keys {
public:
    Keys() = default;

    // The value of `key` as the profile functions return it, without enclosing quotes and
    // cut to 2,047 characters: empty when the key is present with nothing after its "=",
    // nullopt when the section or the key is missing or the key has no "=". The views live
    // as long as the file.
    [[nodiscard]] std::optional<Value> find(const Name& key) const;
    // find()'s text alone.
    [[nodiscard]] std::optional<std::string_view> lookup(const Name& key) const;

    // The key names, each once, in the order of their first occurrence.
    [[nodiscard]] std::vector<std::string_view> keyNames() const;

private:
    friend class Section;
    Keys(const IniFile& file, const SectionEntry& section);
    [[nodiscard]] const Key* findKey(const Name& name) const;
    [[nodiscard]] const Key* keyWithValue(const Name& key) const;
    [[nodiscard]] std::string_view unquoted(const Key& key) const noexcept;

    const IniFile* m_file = nullptr;
    std::span<const Key> m_keys;           // the section's key lines, in file order
    std::vector<Slot> m_slots;             // the first of each name among them, by name
    std::vector<std::uint32_t> m_repeated; // those that an earlier one bears, in file order
};

// Whether the profile functions take `a` and `b` for the same section or key name: equal but
// for the letter case of ASCII and the Cyrillic letters of Windows-1251.
[[nodiscard]] bool sameProfileName(std::string_view a, std::string_view b) noexcept;

// The integer that the profile readers read from `text`: a decimal number with an optional
// sign, or hexadecimal digits after "$", "x" or "0x", their 32 bits taken as a signed value;
// nullopt for a text that they would not read whole, or a number out of range.
[[nodiscard]] std::optional<std::int32_t> parseProfileInteger(std::string_view text) noexcept;

} // namespace telvoro
