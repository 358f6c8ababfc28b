#include "catalogue/IniFile.h"

#include "base/FileDescriptor.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace telvoro {
namespace {

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::size_t kMaxValueLength = 2047; // the 2,048-byte buffer of the readers
constexpr std::size_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();

constexpr bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

using detail::folded;
using detail::hashFolded;

bool equalFolded(std::string_view a, std::string_view b) noexcept {
    // names are mostly spelt alike, letter case and all
    return a == b || std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                [](char x, char y) { return folded(x) == folded(y); });
}

// Puts `value` into the first free slot from its hash on. The tables stay at most half
// full, so there always is one.
template <typename Slot>
void place(std::vector<Slot>& slots, Slot value) noexcept {
    const std::size_t mask = slots.size() - 1;
    std::size_t at = value.hash & mask;
    while (slots[at].entry != 0) {
        at = (at + 1) & mask;
    }
    slots[at] = value;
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

// The first `c` in [begin, end), or `end` when there is none.
const char* firstOf(char c, const char* begin, const char* end) noexcept {
    const void* hit = std::memchr(begin, c, static_cast<std::size_t>(end - begin));
    return hit == nullptr ? end : static_cast<const char*>(hit);
}

std::system_error systemError() {
    return std::system_error(errno, std::generic_category());
}

// The size comes from the open descriptor, so it is the size of the file that is read; a
// FIFO or a device put in the catalogue's place reads as an empty file, as a missing one
// does, and is never waited on.
std::string readWholeFile(const std::filesystem::path& path) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return {};
        }
        throw systemError();
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw systemError();
    }
    if (!S_ISREG(status.st_mode)) {
        return {};
    }
    std::string bytes(
        std::min<std::uintmax_t>(static_cast<std::uintmax_t>(status.st_size), kMaxFileSize), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t read = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw systemError();
        }
        if (read == 0) {
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

constexpr std::size_t kSmallestTable = 8;
constexpr std::uint32_t kNoValue = std::numeric_limits<std::uint32_t>::max();

} // namespace

IniFile IniFile::open(const std::filesystem::path& path) {
    IniFile file = fromBytes(readWholeFile(path));
    file.m_path = path.string();
    return file;
}

IniFile IniFile::fromBytes(std::string bytes) {
    IniFile file;
    if (bytes.starts_with(kUtf8ByteOrderMark)) {
        file.m_encoding = Encoding::utf8;
        file.m_bytes = toWindows1251(std::string_view(bytes).substr(kUtf8ByteOrderMark.size()));
    } else if (bytes.starts_with(kUtf16LeBom)) {
        file.m_encoding = Encoding::utf16le;
        file.m_bytes = utf16LeToWindows1251(std::string_view(bytes).substr(kUtf16LeBom.size()));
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
    // Names and values end at a zero byte, which only a file that holds one needs to seek:
    // seeking it in every name and value of a catalogue takes a load past twice the time of
    // reading and splitting the files (catalogue_bench).
    const bool mayHoldZero = std::memchr(base, '\0', size) != nullptr;
    const auto untilZero = [mayHoldZero](const char* begin, const char* end) {
        return mayHoldZero ? firstOf('\0', begin, end) : end;
    };

    // A guess at the number of keys, to size their list once instead of step by step: a
    // catalogue line is rarely shorter than 16 bytes.
    m_keys.reserve(size / 16);
    std::size_t firstSections = 0;
    // Grows the table of first sections so that one more keeps it at most half full.
    const auto reserveSection = [&] {
        if ((firstSections + 1) * 2 <= m_sectionSlots.size()) {
            return;
        }
        std::vector<Slot> grown(std::max<std::size_t>(kSmallestTable, m_sectionSlots.size() * 2));
        for (const Slot& slot : m_sectionSlots) {
            if (slot.entry != 0) {
                place(grown, slot);
            }
        }
        m_sectionSlots.swap(grown);
    };

    // Keys are kept only while inside the first section of a name: later sections of the
    // same name are never looked up, and lines before any section belong to none.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t current = kNone;
    const char* const last = base + size;
    for (const char* next = base; next < last;) {
        const char* begin = next;
        const char* end = firstOf('\r', begin, firstOf('\n', begin, last)); // the first CR or LF
        next = end + 1; // the LF of a CR LF ends an empty line, skipped like any other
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
                current = kNone;
                if (nameBegin == nameEnd) {
                    continue; // never listed, and no lookup can reach its keys
                }
                const std::string_view name(nameBegin,
                                            static_cast<std::size_t>(nameEnd - nameBegin));
                const auto index = static_cast<std::uint32_t>(m_sections.size());
                m_sections.push_back(SectionEntry{spanOf(nameBegin, nameEnd),
                                                  static_cast<std::uint32_t>(m_keys.size())});
                reserveSection();
                const std::uint32_t hash = hashFolded(name);
                Slot& slot = probe(m_sectionSlots, hash, [&](std::uint32_t i) {
                    return equalFolded(text(m_sections[i].name), name);
                });
                if (slot.entry == 0) {
                    slot = Slot{index + 1, hash};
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
        const char* equals = firstOf('=', begin, end);
        const char* nameEnd = untilZero(begin, trimEnd(begin, equals));
        if (nameEnd == begin) {
            continue;
        }
        const std::string_view name(begin, static_cast<std::size_t>(nameEnd - begin));
        Span value{0, kNoValue};
        if (equals != end) {
            const char* valueBegin = trimStart(equals + 1, end);
            value = spanOf(valueBegin, untilZero(valueBegin, end));
        }
        m_keys.push_back(Key{spanOf(begin, nameEnd), value});
        ++m_sections[current].keyCount;
    }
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

bool IniFile::endsAtZero(Span span) const noexcept {
    const std::size_t end = std::size_t{span.offset} + span.length;
    return end < m_bytes.size() && m_bytes[end] == '\0';
}

IniFile::Header IniFile::header(std::size_t position) const {
    const Span name = m_sections.at(position).name;
    return Header{text(name), endsAtZero(name)};
}

void IniFile::readSections(std::vector<std::string>& names) const {
    names.clear();
    std::size_t room = kSectionListBytes - 1; // the list's final zero byte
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

IniFile::Keys IniFile::Section::keys() const {
    return m_file == nullptr ? Keys() : Keys(*m_file, m_file->m_sections[m_index]);
}

IniFile::Keys::Keys(const IniFile& file, const SectionEntry& section)
    : m_file(&file), m_keys(file.m_keys.data() + section.keys, section.keyCount) {
    if (m_keys.empty()) {
        return;
    }
    std::size_t size = kSmallestTable;
    while (size < m_keys.size() * 2) {
        size *= 2;
    }
    m_slots.resize(size);
    // the first of two equal keys wins: a later one is left out of the table
    for (std::uint32_t i = 0; i < m_keys.size(); ++i) {
        const std::string_view name = file.text(m_keys[i].name);
        const std::uint32_t hash = hashFolded(name);
        Slot& slot = probe(m_slots, hash, [&](std::uint32_t other) {
            return equalFolded(file.text(m_keys[other].name), name);
        });
        if (slot.entry == 0) {
            slot = Slot{i + 1, hash};
        } else {
            m_repeated.push_back(i);
        }
    }
}

const IniFile::Key* IniFile::Keys::findKey(const Name& name) const {
    if (m_slots.empty()) {
        return nullptr;
    }
    const Slot& slot = probe(m_slots, name.m_hash, [&](std::uint32_t i) {
        return equalFolded(m_file->text(m_keys[i].name), name.m_text);
    });
    return slot.entry == 0 ? nullptr : &m_keys[slot.entry - 1];
}

const IniFile::Key* IniFile::Keys::keyWithValue(const Name& key) const {
    const Key* found = findKey(key);
    // a key without "=" reads as missing
    return found == nullptr || found->value.length == kNoValue ? nullptr : found;
}

std::string_view IniFile::Keys::unquoted(const Key& key) const noexcept {
    const std::string_view value = m_file->text(key.value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<IniFile::Value> IniFile::Keys::find(const Name& key) const {
    const Key* found = keyWithValue(key);
    if (found == nullptr) {
        return std::nullopt;
    }
    const std::string_view value = unquoted(*found);
    return Value{value.substr(0, kMaxValueLength), value.size(), m_file->endsAtZero(found->value),
                 m_file->endsAtZero(found->name)};
}

std::optional<std::string_view> IniFile::Keys::lookup(const Name& key) const {
    const auto value = find(key);
    return value ? std::optional(value->text) : std::nullopt;
}

std::vector<std::string_view> IniFile::Keys::keyNames() const {
    std::vector<std::string_view> names;
    auto repeated = m_repeated.begin();
    for (std::uint32_t i = 0; i < m_keys.size(); ++i) {
        if (repeated != m_repeated.end() && *repeated == i) {
            ++repeated;
        } else {
            names.push_back(m_file->text(m_keys[i].name));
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
    const auto whole = [](std::string_view digits, auto& value, int base) {
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
        return error == std::errc{} && stop == end;
    };

    // a hexadecimal number: "$", "x", "X", "0x" or "0X", no sign, eight significant digits,
    // which the 32 bits of an unsigned number hold exactly
    std::size_t introducer = 0;
    if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
        introducer = 1;
    } else if (text.starts_with("0x") || text.starts_with("0X")) {
        introducer = 2;
    }
    if (introducer > 0) {
        std::uint32_t value = 0;
        if (!whole(text.substr(introducer), value, 16)) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    }

    // a decimal number with an optional sign, within the signed 32-bit range
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    if (!whole(text, value, 10)) {
        return std::nullopt;
    }
    return value;
}

} // namespace telvoro
