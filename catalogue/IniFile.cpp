#include "catalogue/IniFile.h"

#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <limits>
#include <span>
#include <system_error>

namespace telvoro {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kMaxValueLength = 2047;     // the 2,048-byte buffer of the readers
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

constexpr unsigned char folded(char c) noexcept {
    return kFold[static_cast<unsigned char>(c)];
}

std::uint64_t load8(const char* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// Byte-for-byte equality of two texts of one size. Names are short, and two overlapping
// eight-byte loads compare one of up to 16 bytes faster than a call to memcmp.
bool sameBytes(const char* a, const char* b, std::size_t size) noexcept {
    if (size >= 8 && size <= 16) {
        return load8(a) == load8(b) && load8(a + size - 8) == load8(b + size - 8);
    }
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    return std::memcmp(a, b, size) == 0;
}

bool equalFolded(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    if (sameBytes(a.data(), b.data(), a.size())) {
        return true; // the usual case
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
// Windows-1251 letter pairs lie, becomes A0.
constexpr std::uint64_t foldForHash(std::uint64_t word) noexcept {
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    const std::uint64_t inRange = (word & kHigh) & ~((word << 1) & kHigh); // 10xxxxxx
    const std::uint64_t mask = (inRange >> 7) * 0xFF;
    return ((word & ~mask) | (kHigh & mask)) | 0x2020202020202020u;
}

// A hash of a name that ignores letter case, eight bytes at a time. Reads only the bytes of
// `text`.
std::uint32_t hashFolded(std::string_view text) noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::uint64_t hash = std::uint64_t{size} * kMultiplier;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ foldForHash(word)) * kMultiplier;
        hash ^= hash >> 29;
    };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        mix(load8(bytes + i));
    }
    if (const std::size_t rest = size - i; rest > 0) {
        std::uint64_t word = 0;
        if (size >= 8) {
            // the last eight bytes, shifted so that only the rest remains
            word = load8(bytes + size - 8) >> (8 * (8 - rest));
        } else {
            for (std::size_t k = 0; k < rest; ++k) {
                word |= std::uint64_t{static_cast<unsigned char>(bytes[k])} << (8 * k);
            }
        }
        mix(word);
    }
    return static_cast<std::uint32_t>((hash * 0xBF58476D1CE4E5B9u) >> 32);
}

// Puts `value` into the first free slot from its hash on; returns where. The tables stay
// at most half full, so there always is one.
template <typename Slot>
std::size_t place(std::span<Slot> slots, Slot value) noexcept {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = value.hash & mask;
    while (slots[at].entry != 0) {
        at = (at + 1) & mask;
    }
    slots[at] = value;
    return at;
}

// Grows `slots` so that one entry more than `entries` keeps it at most half full.
template <typename Slot>
void reserveSlots(std::vector<Slot>& slots, std::size_t entries) {
    const std::size_t needed = (entries + 1) * 2;
    if (needed <= slots.size()) {
        return;
    }
    std::size_t size = std::max<std::size_t>(8, slots.size());
    while (size < needed) {
        size *= 2;
    }
    std::vector<Slot> grown(size);
    for (const Slot& slot : slots) {
        if (slot.entry != 0) {
            place(std::span<Slot>(grown), slot);
        }
    }
    slots.swap(grown);
}

// The slot that holds the entry `matches(index)` accepts, or the free slot where it belongs.
template <typename Slots, typename Matches>
auto& probe(Slots& slots, std::uint32_t hash, Matches matches) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        auto& slot = slots[at];
        if (slot.entry == 0 || (slot.hash == hash && matches(slot.entry - 1))) {
            return slot;
        }
    }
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
        return hit == nullptr
                   ? m_text.size()
                   : static_cast<std::size_t>(static_cast<const char*>(hit) - m_text.data());
    }

    std::string_view m_text;
    std::size_t m_cr;
    std::size_t m_lf;
};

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

constexpr std::size_t kSmallestTable = 8;
constexpr std::uint32_t kNoValue = std::numeric_limits<std::uint32_t>::max();

} // namespace

// The keys of the section being read, for finding the first of equal keys. It keeps the
// size it grew to and forgets only the slots it used, so a file of many tiny sections stays
// linear while a file of large ones rarely regrows.
class IniFile::KeyTable {
public:
    // Makes room for one key more, keeping the table at most half full.
    void reserveOneMore() {
        if ((m_used.size() + 1) * 2 > m_slots.size()) {
            rebuild(m_slots.size() * 2);
        }
    }
    template <typename Matches>
    [[nodiscard]] Slot& find(std::uint32_t hash, Matches matches) {
        return probe(m_slots, hash, matches);
    }
    void occupy(Slot& slot, Slot value) {
        slot = value;
        m_used.push_back(static_cast<std::uint32_t>(&slot - m_slots.data()));
    }
    // Appends a copy of the smallest fitting size to `out`, then empties itself. Returns
    // the copy's size, 0 when there was no key.
    std::uint32_t moveTo(std::vector<Slot>& out) {
        if (m_used.empty()) {
            return 0;
        }
        std::size_t size = kSmallestTable;
        while (size < m_used.size() * 2) {
            size *= 2;
        }
        const std::size_t start = out.size();
        out.resize(start + size);
        const std::span<Slot> copy(out.data() + start, size);
        for (const std::uint32_t at : m_used) {
            place(copy, m_slots[at]);
            m_slots[at] = Slot{};
        }
        m_used.clear();
        return static_cast<std::uint32_t>(size);
    }

private:
    void rebuild(std::size_t size) {
        std::vector<Slot> grown(size);
        for (std::uint32_t& at : m_used) {
            at = static_cast<std::uint32_t>(place(std::span<Slot>(grown), m_slots[at]));
        }
        m_slots.swap(grown);
    }

    std::vector<Slot> m_slots = std::vector<Slot>(kSmallestTable);
    std::vector<std::uint32_t> m_used;
};

IniFile IniFile::open(const std::filesystem::path& path) {
    return fromBytes(readWholeFile(path));
}

IniFile IniFile::fromBytes(std::string bytes) {
    IniFile file;
    if (bytes.starts_with(kUtf8Bom)) {
        file.m_hadUtf8Bom = true;
        file.m_bytes = toWindows1251(std::string_view(bytes).substr(kUtf8Bom.size()));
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
    const char* const base = m_bytes.data();
    const std::size_t size = m_bytes.size();
    const auto spanOf = [base](const char* begin, const char* end) {
        return Span{static_cast<std::uint32_t>(begin - base),
                    static_cast<std::uint32_t>(end - begin)};
    };
    const auto trimStart = [](const char* begin, const char* end) {
        while (begin < end && isBlank(*begin)) {
            ++begin;
        }
        return begin;
    };
    const auto trimEnd = [](const char* begin, const char* end) {
        while (end > begin && isBlank(end[-1])) {
            --end;
        }
        return end;
    };
    // names and values end at a zero byte, which only a file that holds one needs to seek
    const bool mayHoldZero = std::memchr(base, '\0', size) != nullptr;
    const auto untilZero = [mayHoldZero](const char* begin, const char* end) {
        if (mayHoldZero) {
            if (const void* zero =
                    std::memchr(begin, '\0', static_cast<std::size_t>(end - begin))) {
                return static_cast<const char*>(zero);
            }
        }
        return end;
    };

    // A guess at the number of keys, to size the tables once instead of step by step: a
    // catalogue line is rarely shorter than 16 bytes.
    m_keys.reserve(size / 16);
    m_keySlots.reserve(size / 8);
    KeyTable keyTable;
    const auto closeSection = [&](std::uint32_t section) {
        SectionEntry& entry = m_sections[section];
        entry.firstSlot = m_keySlots.size();
        entry.slotCount = keyTable.moveTo(m_keySlots);
    };

    // Keys are kept only while inside the first section of a name: later sections of the
    // same name are never looked up, and lines before any section belong to none.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t current = kNone;
    std::size_t firstSections = 0;
    LineEnds lineEnds(m_bytes);
    std::size_t position = 0;
    while (position < size) {
        const std::size_t lineEnd = lineEnds.next(position);
        const char* begin = base + position;
        const char* end = base + lineEnd;
        position = lineEnd;
        while (position < size && (base[position] == '\r' || base[position] == '\n')) {
            ++position;
        }
        begin = trimStart(begin, end);
        end = trimEnd(begin, end);
        if (begin == end) {
            continue;
        }

        // a "[section]" line: the name runs to the last "]"; without one it is a key line
        if (*begin == '[') {
            const char* close = end - 1;
            while (close > begin && *close != ']') {
                --close;
            }
            if (close > begin) {
                const char* nameBegin = trimStart(begin + 1, close);
                const char* nameEnd = untilZero(nameBegin, trimEnd(nameBegin, close));
                if (current != kNone) {
                    closeSection(current);
                }
                current = kNone;
                if (nameBegin == nameEnd) {
                    continue; // never listed, and no lookup can reach its keys
                }
                const std::string_view name(nameBegin,
                                            static_cast<std::size_t>(nameEnd - nameBegin));
                const auto index = static_cast<std::uint32_t>(m_sections.size());
                m_sections.push_back(SectionEntry{spanOf(nameBegin, nameEnd), false,
                                                  static_cast<std::uint32_t>(m_keys.size()), 0});
                reserveSlots(m_sectionSlots, firstSections);
                const std::uint32_t hash = hashFolded(name);
                Slot& slot = probe(m_sectionSlots, hash, [&](std::uint32_t i) {
                    return equalFolded(text(m_sections[i].name), name);
                });
                if (slot.entry == 0) {
                    slot = Slot{index + 1, hash};
                    m_sections.back().first = true;
                    ++firstSections;
                    current = index;
                }
                continue;
            }
        }
        if (current == kNone) {
            continue;
        }

        // a "key=value" line, or a key without a value
        const auto* equals = static_cast<const char*>(
            std::memchr(begin, '=', static_cast<std::size_t>(end - begin)));
        const char* nameEnd = untilZero(begin, equals ? trimEnd(begin, equals) : end);
        if (nameEnd == begin) {
            continue;
        }
        const std::string_view name(begin, static_cast<std::size_t>(nameEnd - begin));
        SectionEntry& section = m_sections[current];
        keyTable.reserveOneMore();
        const std::uint32_t hash = hashFolded(name);
        Slot& slot = keyTable.find(
            hash, [&](std::uint32_t i) { return equalFolded(text(m_keys[i].name), name); });
        if (slot.entry != 0) {
            continue; // the first of two equal keys wins
        }
        Span value{0, kNoValue};
        if (equals != nullptr) {
            const char* valueBegin = trimStart(equals + 1, end);
            value = spanOf(valueBegin, untilZero(valueBegin, end));
        }
        m_keys.push_back(Key{spanOf(begin, nameEnd), value});
        keyTable.occupy(slot, Slot{static_cast<std::uint32_t>(m_keys.size()), hash});
        ++section.keyCount;
    }
    if (current != kNone) {
        closeSection(current);
    }
}

const IniFile::Key* IniFile::findKey(std::uint32_t section, std::string_view name) const {
    const SectionEntry& entry = m_sections[section];
    if (entry.slotCount == 0) {
        return nullptr;
    }
    const std::span<const Slot> table(m_keySlots.data() + entry.firstSlot, entry.slotCount);
    const Slot& slot = probe(table, hashFolded(name), [&](std::uint32_t i) {
        return equalFolded(text(m_keys[i].name), name);
    });
    return slot.entry == 0 ? nullptr : &m_keys[slot.entry - 1];
}

IniFile::Section IniFile::section(std::string_view name) const {
    if (m_sectionSlots.empty()) {
        return {};
    }
    const Slot& slot = probe(m_sectionSlots, hashFolded(name), [&](std::uint32_t i) {
        return equalFolded(text(m_sections[i].name), name);
    });
    if (slot.entry == 0) {
        return {};
    }
    return {this, slot.entry - 1};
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
        if (found == nullptr) {
            return std::nullopt;
        }
    }
    m_next = static_cast<std::uint32_t>(found - m_file->m_keys.data()) + 1;
    if (found->value.length == kNoValue) {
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
    if (const auto value = lookup(key)) {
        return *value;
    }
    return fallback.substr(0, kMaxValueLength);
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

bool sameProfileName(std::string_view a, std::string_view b) noexcept {
    return equalFolded(a, b);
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
