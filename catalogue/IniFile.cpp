#include "catalogue/IniFile.h"

#include "catalogue/Windows1251.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>
#include <system_error>

namespace telvoro {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kMaxValueLength = 2047;    // the 2,048-byte buffer of the readers
constexpr std::size_t kSectionListBuffer = 16384; // names, each with its zero, and one more
constexpr std::size_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();

constexpr bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Letter case folding as the profile functions compare names: ASCII and the letters of
// Windows-1251, every capital taken to its small letter.
constexpr std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> fold{};
    for (int b = 0; b < 256; ++b) {
        fold[b] = static_cast<unsigned char>(b);
    }
    for (int b = 'A'; b <= 'Z'; ++b) {
        fold[b] = static_cast<unsigned char>(b + 32);
    }
    for (int b = 0xC0; b <= 0xDF; ++b) {
        fold[b] = static_cast<unsigned char>(b + 32);
    }
    constexpr std::array<std::array<unsigned char, 2>, 15> pairs{{
        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D}, {0x8E, 0x9E},
        {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4}, {0xA8, 0xB8}, {0xAA, 0xBA},
        {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
    }};
    for (const auto& [capital, small] : pairs) {
        fold[capital] = small;
    }
    return fold;
}();

constexpr unsigned char folded(char c) noexcept { return kFold[static_cast<unsigned char>(c)]; }

bool equalFolded(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    if (a == b) {
        return true; // the usual case, and memcmp is fast
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (folded(a[i]) != folded(b[i])) {
            return false;
        }
    }
    return true;
}

// Eight bytes made equal wherever folding makes them equal, coarser than folding but all a
// hash needs: every byte gets bit 5 set (which joins the ASCII and Windows-1251 capitals
// from C0 on to their small letters), and every byte from 80 to BF, where the remaining
// Windows-1251 letter pairs lie, becomes 80.
constexpr std::uint64_t foldForHash(std::uint64_t word) noexcept {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t inRange = (word & kHigh) & ~((word << 1) & kHigh); // 10xxxxxx
    const std::uint64_t mask = (inRange >> 7) * 0xFF;
    return ((word & ~mask) | (kHigh & mask)) | 0x2020202020202020u;
}

// A hash of a name that ignores letter case, eight bytes at a time; `seed` spreads equal
// key names of different sections apart.
std::uint32_t hashFolded(std::string_view text, std::uint32_t seed) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = (std::uint64_t{seed} << 32 | text.size()) * kMultiplier;
    const auto mix = [&](std::uint64_t word) {
        hash = (hash ^ foldForHash(word)) * kMultiplier;
        hash ^= hash >> 32;
    };
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        mix(word);
    }
    if (i < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, text.size() - i);
        mix(word);
    }
    return static_cast<std::uint32_t>((hash * 0xBF58476D1CE4E5B9u) >> 32);
}

std::string_view untilZero(std::string_view text) noexcept {
    return text.substr(0, text.find('\0'));
}

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string bytes;
    const auto size = std::filesystem::file_size(path, error);
    if (!error) {
        bytes.resize(std::min<std::uintmax_t>(size, kMaxFileSize));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

// The slot of an open-addressing table that holds the entry `matches` accepts, or the free
// slot where such an entry belongs. A slot holds an entry's index + 1, 0 when free.
template <typename Matches>
std::size_t probe(const std::vector<std::uint32_t>& slots, std::uint32_t hash,
                  Matches matches) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        if (slots[at] == 0 || matches(slots[at] - 1)) {
            return at;
        }
    }
}

// Makes room for one entry more than `entries`, keeping the table at most half full, so
// probes stay short and always end at a free slot.
template <typename HashOf>
void reserveSlot(std::vector<std::uint32_t>& slots, std::size_t entries, HashOf hashOf) {
    const std::size_t needed = (entries + 1) * 2;
    if (needed <= slots.size()) {
        return;
    }
    std::size_t size = std::max<std::size_t>(64, slots.size());
    while (size < needed) {
        size *= 2;
    }
    std::vector<std::uint32_t> grown(size, 0);
    for (const std::uint32_t slot : slots) {
        if (slot != 0) {
            grown[probe(grown, hashOf(slot - 1), [](std::uint32_t) { return false; })] = slot;
        }
    }
    slots.swap(grown);
}

// Finds line ends (CR or LF) with two memchr scans that each pass over the text once.
class LineEnds {
public:
    explicit LineEnds(std::string_view text)
        : m_text(text), m_cr(find('\r', 0)), m_lf(find('\n', 0)) {}

    // The position of the first CR or LF at or after `from`, or the text's size.
    std::size_t next(std::size_t from) noexcept {
        if (m_cr < from) {
            m_cr = find('\r', from);
        }
        if (m_lf < from) {
            m_lf = find('\n', from);
        }
        return std::min(m_cr, m_lf);
    }

private:
    std::size_t find(char c, std::size_t from) const noexcept {
        const void* hit = std::memchr(m_text.data() + from, c, m_text.size() - from);
        return hit == nullptr ? m_text.size()
                              : static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data());
    }

    std::string_view m_text;
    std::size_t m_cr;
    std::size_t m_lf;
};

} // namespace

IniFile IniFile::open(const std::filesystem::path& path) { return fromBytes(readWholeFile(path)); }

IniFile IniFile::fromBytes(std::string bytes) {
    IniFile file;
    if (bytes.starts_with(kUtf8Bom)) {
        file.m_hadUtf8Bom = true;
        file.m_bytes = utf8ToWindows1251(std::string_view(bytes).substr(kUtf8Bom.size()));
    } else {
        file.m_bytes = std::move(bytes);
    }
    if (file.m_bytes.size() > kMaxFileSize) {
        file.m_bytes.resize(kMaxFileSize);
    }
    file.index();
    return file;
}

void IniFile::index() {
    const std::string_view all(m_bytes);
    const auto spanOf = [&](std::string_view part) {
        return Span{static_cast<std::uint32_t>(part.data() - all.data()),
                    static_cast<std::uint32_t>(part.size())};
    };
    // Keys are kept only while inside the first section of a name: later sections of the
    // same name are never looked up, and lines before any section belong to none.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t current = kNone;
    std::uint32_t firstSections = 0;
    const auto keyHash = [&](std::uint32_t i) {
        return hashFolded(text(m_keys[i].name), m_keys[i].section);
    };

    // A guess at the number of keys, to grow the tables once instead of step by step; a
    // catalogue line is rarely shorter than 16 bytes.
    const std::size_t expectedKeys = all.size() / 16;
    m_keys.reserve(expectedKeys);
    reserveSlot(m_keySlots, expectedKeys, keyHash);
    const bool fileHasZero = all.find('\0') != std::string_view::npos;

    LineEnds lineEnds(all);
    std::size_t position = 0;
    while (position < all.size()) {
        const std::size_t end = lineEnds.next(position);
        std::string_view line = trimmed(all.substr(position, end - position));
        position = end;
        while (position < all.size() && (all[position] == '\r' || all[position] == '\n')) {
            ++position;
        }
        if (line.empty()) {
            continue;
        }
        const bool hasZero = fileHasZero && line.find('\0') != std::string_view::npos;
        const auto cString = [hasZero](std::string_view part) {
            return hasZero ? untilZero(part) : part;
        };

        // a "[section]" line: the name runs to the last "]"; without one it is a key line
        const std::size_t close = line.front() == '[' ? line.rfind(']') : 0;
        if (close != 0 && close != std::string_view::npos) {
            const std::string_view name = cString(trimmed(line.substr(1, close - 1)));
            current = kNone;
            if (name.empty()) {
                continue; // never listed, and no lookup can reach its keys
            }
            const auto index = static_cast<std::uint32_t>(m_sections.size());
            const auto keys = static_cast<std::uint32_t>(m_keys.size());
            m_sections.push_back(SectionEntry{spanOf(name), false, keys, 0});
            reserveSlot(m_sectionSlots, firstSections, [&](std::uint32_t i) {
                return hashFolded(text(m_sections[i].name), kNone);
            });
            std::uint32_t& slot =
                m_sectionSlots[probe(m_sectionSlots, hashFolded(name, kNone), [&](std::uint32_t i) {
                    return equalFolded(text(m_sections[i].name), name);
                })];
            if (slot == 0) {
                slot = index + 1;
                m_sections.back().first = true;
                ++firstSections;
                current = index;
            }
            continue;
        }
        if (current == kNone) {
            continue;
        }

        // a "key=value" line, or a key without a value
        const std::size_t equals = line.find('=');
        const bool hasValue = equals != std::string_view::npos;
        const std::string_view name = cString(trimmed(line.substr(0, equals)));
        if (name.empty()) {
            continue;
        }
        SectionEntry& section = m_sections[current];
        reserveSlot(m_keySlots, m_keys.size(), keyHash);
        std::uint32_t& slot =
            m_keySlots[probe(m_keySlots, hashFolded(name, current), [&](std::uint32_t i) {
                return m_keys[i].section == current && equalFolded(text(m_keys[i].name), name);
            })];
        if (slot == 0) { // the first of two equal keys wins
            const std::string_view value =
                hasValue ? cString(trimmed(line.substr(equals + 1))) : std::string_view();
            m_keys.push_back(Key{current, spanOf(name), spanOf(value), hasValue});
            slot = static_cast<std::uint32_t>(m_keys.size());
            ++section.keyCount;
        }
    }
}

const IniFile::Key* IniFile::findKey(std::uint32_t section, std::string_view name) const {
    if (m_keySlots.empty()) {
        return nullptr;
    }
    const std::uint32_t slot =
        m_keySlots[probe(m_keySlots, hashFolded(name, section), [&](std::uint32_t i) {
            return m_keys[i].section == section && equalFolded(text(m_keys[i].name), name);
        })];
    return slot == 0 ? nullptr : &m_keys[slot - 1];
}

IniFile::Section IniFile::section(std::string_view name) const {
    if (m_sectionSlots.empty()) {
        return {};
    }
    constexpr std::uint32_t kSeed = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t slot =
        m_sectionSlots[probe(m_sectionSlots, hashFolded(name, kSeed), [&](std::uint32_t i) {
            return equalFolded(text(m_sections[i].name), name);
        })];
    if (slot == 0) {
        return {};
    }
    return {this, slot - 1};
}

void IniFile::readSections(std::vector<std::string>& names) const {
    names.clear();
    std::size_t room = kSectionListBuffer - 1; // the list's final zero byte
    for (const SectionEntry& section : m_sections) {
        const std::string_view name = text(section.name);
        if (name.size() + 1 >= room) {
            // the list ends where the buffer is full, with what fitted of this name
            if (room > 1) {
                names.emplace_back(name.substr(0, room - 1));
            }
            return;
        }
        names.emplace_back(name);
        room -= name.size() + 1;
    }
}

std::optional<std::string_view> IniFile::lookup(std::string_view section,
                                                std::string_view key) const {
    return this->section(section).lookup(key);
}

std::string_view IniFile::readString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
    return this->section(section).readString(key, fallback);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t fallback) const {
    return this->section(section).readInteger(key, fallback);
}

std::vector<std::string_view> IniFile::keyNames(std::string_view section) const {
    return this->section(section).keyNames();
}

IniFile::Section::Section(const IniFile* file, std::uint32_t index) noexcept
    : m_file(file), m_index(index), m_next(file->m_sections[index].keys) {}

std::optional<std::string_view> IniFile::Section::lookup(std::string_view key) {
    if (m_file == nullptr) {
        return std::nullopt;
    }
    const SectionEntry& entry = m_file->m_sections[m_index];
    const Key* found = nullptr;
    if (m_next < entry.keys + entry.keyCount &&
        equalFolded(m_file->text(m_file->m_keys[m_next].name), key)) {
        found = &m_file->m_keys[m_next];
    } else {
        found = m_file->findKey(m_index, key);
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    m_next = static_cast<std::uint32_t>(found - m_file->m_keys.data()) + 1;
    if (!found->hasValue) {
        return std::nullopt; // a key without "=" reads as missing
    }
    std::string_view value = m_file->text(found->value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value.substr(0, kMaxValueLength);
}

std::string_view IniFile::Section::readString(std::string_view key, std::string_view fallback) {
    // a key present with nothing after its "=" is empty, not the default
    return lookup(key).value_or(fallback.substr(0, kMaxValueLength));
}

std::int32_t IniFile::Section::readInteger(std::string_view key, std::int32_t fallback) {
    return parseProfileInteger(lookup(key).value_or("")).value_or(fallback);
}

std::vector<std::string_view> IniFile::Section::keyNames() const {
    std::vector<std::string_view> names;
    if (m_file != nullptr) {
        const SectionEntry& entry = m_file->m_sections[m_index];
        for (std::uint32_t i = entry.keys; i < entry.keys + entry.keyCount; ++i) {
            names.push_back(m_file->text(m_file->m_keys[i].name));
        }
    }
    return names;
}

std::optional<std::int32_t> parseProfileInteger(std::string_view text) noexcept {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    const auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };

    // a hexadecimal number: "$", "x", "X", "0x" or "0X", no sign, eight significant digits
    std::size_t introducer = 0;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        introducer = 1;
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        introducer = 2;
    }
    if (introducer > 0) {
        const std::string_view digits = text.substr(introducer);
        if (digits.empty()) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        int significant = 0;
        for (const char c : digits) {
            const int digit = hexValue(c);
            if (digit < 0) {
                return std::nullopt;
            }
            if (significant > 0 || digit != 0) {
                if (++significant > 8) {
                    return std::nullopt;
                }
            }
            value = (value << 4) | static_cast<std::uint32_t>(digit);
        }
        return static_cast<std::int32_t>(value);
    }

    // a decimal number with an optional sign, within the signed 32-bit range
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    constexpr std::int64_t kLimit = std::int64_t{1} << 31;
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = std::min(magnitude * 10 + (c - '0'), kLimit + 1);
    }
    if (magnitude > (negative ? kLimit : kLimit - 1)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace telvoro
