#include "catalogue/LoaderReport.h"

#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

namespace telvoro::loader {
namespace {

using finding::CutAtZero;

// The number of a key spelt `word` and decimal digits, when `key` is one; a number too large
// for any count reads as the largest.
struct NumberedKey {
    std::uint64_t number;
    bool leadingZero;
};

std::optional<NumberedKey> numberedKey(std::string_view key, std::string_view word) {
    // A key equal to the bare word is turned away here, so `digits` is never empty below: all_of()
    // would accept an empty text, and front() needs a character.
    if (key.size() <= word.size() || !sameProfileName(key.substr(0, word.size()), word)) {
        return std::nullopt;
    }
    const std::string_view digits = key.substr(word.size());
    if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    // With nothing but digits left, from_chars() can fail only by overflow, and UINT64_MAX then
    // lies above every 32-bit count.
    const bool fits =
        std::from_chars(digits.data(), digits.data() + digits.size(), number).ec == std::errc{};
    return NumberedKey{fits ? number : UINT64_MAX, digits.front() == '0'};
}

} // namespace

void FileReport::found(std::size_t position, std::string_view section, std::string_view key,
                       const FindingKind& kind) const {
    m_observer.found(Finding{m_file, m_ini.path(), position, section, key, kind});
}

void FileReport::fileFindings(std::string_view askedName) const {
    if (!askedName.empty()) {
        found(0, {}, {}, finding::NameInOtherCase{askedName});
    }
    if (m_ini.encoding() == IniFile::Encoding::utf8) {
        found(0, {}, {}, finding::Utf8ByteOrderMark{});
    } else if (m_ini.encoding() == IniFile::Encoding::utf16le) {
        found(0, {}, {}, finding::Utf16ByteOrderMark{});
    }
}

KeyReport FileReport::recordFindings(std::size_t record, std::string_view listed,
                                     std::string_view stored, const IniFile::Section& section,
                                     bool readBefore) const {
    const IniFile::Header header = m_ini.header(record);
    const auto onSection = [&](const FindingKind& kind) { found(record, header.name, {}, kind); };
    if (header.cutAtZero) {
        onSection(CutAtZero{CutAtZero::Part::sectionName, header.name.size()});
    }
    // The listed name is compared with the header's, and the stored name with the listed one, so a
    // name shortened twice gives both findings. The first then leaves open whether the section
    // exists, and NameCut answers it.
    const bool cutByList = listed.size() < header.name.size();
    const bool cutToField = stored.size() < listed.size();
    if (cutByList) {
        onSection(finding::CutByList{IniFile::kSectionListBytes, listed,
                                     cutToField ? std::nullopt : std::optional(section.exists())});
    }
    // Tests the name as listed: if the list's buffer ended inside a multi-byte character, the rest
    // is no longer well-formed and this finding stays away.
    if (m_ini.encoding() == IniFile::Encoding::windows1251 && looksLikeUtf8(listed)) {
        onSection(finding::Utf8Text{});
    }
    if (cutToField) {
        // The stored size is the field's width here, since the name was cut to fill it.
        onSection(finding::NameCut{stored.size(), stored, section.exists()});
    } else if (!cutByList && section.exists() && section.position() != record) {
        onSection(finding::NameTaken{section.position()});
    }
    if (!section.exists() || readBefore) {
        return {};
    }
    // Key findings carry the position of the section the keys are read from, which differs from
    // `record` when the lookup led to another section.
    return {*this, section.position()};
}

void FileReport::recordRead(std::size_t record, const IniFile::Section& keys,
                            bool firstRead) const {
    RecordSource read{.file = m_file,
                      .path = m_ini.path(),
                      .record = record,
                      .section = m_ini.header(record).name,
                      .firstRead = firstRead};
    if (keys.exists()) {
        read.keysPosition = keys.position();
        read.keysSection = m_ini.header(keys.position()).name;
    }
    m_observer.read(read);
}

void FileReport::leftOut(std::size_t listed, std::size_t capacity) const {
    // With 3 names listed, a capacity of 10 and 5 sections, sections 3 and 4 were lost from the
    // list. With 12 listed, the same capacity and 14 sections, 10 to 13 are all beyond the
    // capacity.
    for (std::size_t i = std::min(listed, capacity); i < m_ini.sectionCount(); ++i) {
        const std::string_view name = m_ini.header(i).name;
        if (i < listed || i >= capacity) {
            found(i, name, {}, finding::BeyondCapacity{capacity});
        } else {
            found(i, name, {}, finding::LostFromList{IniFile::kSectionListBytes});
        }
    }
}

KeyReport::KeyReport(const FileReport& file, std::size_t position)
    : m_file(&file), m_position(position), m_section(file.ini().header(position).name) {}

void KeyReport::found(std::string_view key, const FindingKind& kind) const {
    m_file->found(m_position, m_section, key, kind);
}

void KeyReport::zeroCutFindings(std::string_view key, const IniFile::Value& value) const {
    if (value.nameCutAtZero) {
        found(key, CutAtZero{CutAtZero::Part::keyName, key.size()});
    }
    if (value.cutAtZero) {
        found(key, CutAtZero{CutAtZero::Part::value, value.length});
    }
}

void KeyReport::textFindings(std::string_view key, const IniFile::Value& value, std::size_t width,
                             std::string_view stored) const {
    zeroCuts(key, value);
    // Compares the full length, not that of the text kept: 12 characters for a field of 10 are
    // reported as 12 and 10, along with what was stored.
    if (value.length > width) {
        found(key, finding::ValueCut{value.length, width, stored});
    }
    if (m_file->ini().encoding() == IniFile::Encoding::windows1251 && looksLikeUtf8(value.text)) {
        found(key, finding::Utf8Text{});
    }
}

void KeyReport::unasked(const IniFile::Keys& section, std::string_view word,
                        std::string_view countKey, std::int32_t count, bool countGiven) const {
    if (!listening()) {
        return;
    }
    for (const std::string_view key : section.keyNames()) {
        const auto numbered = numberedKey(key, word);
        if (!numbered || !section.find(key)) {
            continue;
        }
        // The leading zero is tested first, so a key gets one finding at most. With a count of 3,
        // "gate_07" is a LeadingZero, "gate_4" a BeyondCount, and "gate_2" is passed over.
        if (numbered->leadingZero) {
            found(key, finding::LeadingZero{});
        } else if (count < 0 || numbered->number > static_cast<std::uint64_t>(count)) {
            found(key, finding::BeyondCount{countKey, count, countGiven});
        }
    }
}

} // namespace telvoro::loader
