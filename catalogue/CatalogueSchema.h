#pragma once

#include "base/TextBytes.h"
#include "catalogue/BoundedText.h"
#include "catalogue/CatalogueRecords.h"
#include "catalogue/IniFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string_view>
#include <tuple>

// The keys of an operator and of a gate, each written once: its name in the file, the field
// it fills, its default and kind, and what its value must be to work. The loader, the INI
// text writer and `telvoro-cli check` all walk these tables; a new key is one more row.
namespace telvoro::schema {

// What a value must hold to work where the program uses it. Loading stores what the file
// says whatever it holds; `telvoro-cli check` reports a value that breaks its rules
// (cli/GateValueRules.h), those that a value keeps by itself judged beside the schema
// (ValueRules.h), the others by the code that decides them.
enum class ValueRule : unsigned {
    anything = 0,
    something = 1u << 0,       // not empty
    noSpace = 1u << 1,         // no space: a word of the request line
    noControl = 1u << 2,       // no control byte (00 to 1F, 7F): a piece of a header line
    noFormSeparator = 1u << 3, // neither "&" nor "=": the name of a form field
    codePage = 1u << 4,        // a code page that composition knows
    readableFile = 1u << 5,    // empty, or a regular file of PEM certificates of at most 1
                               // MiB that can be read; relative to the catalogue
    placeholders = 1u << 6,    // every "{word}" in it is a placeholder of its place
    headerLine = 1u << 7,      // "Name: value", a token name, no control byte
    bodyFormat = 1u << 8,      // one of the body formats
    secretPlace = 1u << 9,     // empty, or where a secret is kept (keyring, env:, file:)
    statusList = 1u << 10,     // empty, or HTTP status codes and ranges
    replyJson = 1u << 11,      // empty, or a JSON pointer, "=" and a value
    jsonPointer = 1u << 12,    // empty, or a JSON pointer
    smsCoding = 1u << 13,      // a coding that the count of a message knows
    capitals = 1u << 14,       // no small ASCII letter: a method, which servers take as written
    price = 1u << 15,          // empty, or a price of one SMS part (catalogue/Price.h)
    region = 1u << 16,         // empty, or a region that numbers are read in
    numberFormat = 1u << 17,   // one of the forms a number goes out in

    // the keys of delivery reports: every "{word}" in it is a placeholder of a status path,
    // or of a report suffix; empty, a form field's name, or "/" and a JSON pointer
    statusPlaceholders = 1u << 18,
    suffixPlaceholders = 1u << 19,
    reportField = 1u << 20,
};

[[nodiscard]] constexpr ValueRule operator|(ValueRule a, ValueRule b) noexcept {
    return static_cast<ValueRule>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
[[nodiscard]] constexpr bool hasRule(ValueRule rules, ValueRule rule) noexcept {
    return (static_cast<unsigned>(rules) & static_cast<unsigned>(rule)) != 0;
}

// A word of the request line, the method or the path.
inline constexpr ValueRule kRequestWord =
    ValueRule::something | ValueRule::noSpace | ValueRule::noControl;

// A text key: its value, or `fallback` when the section lacks it, cut to the field's width.
template <typename Record, std::size_t Width>
struct Text {
    constexpr Text(IniFile::Name name, BoundedText<Width> Record::*target,
                   std::string_view defaultValue,
                   ValueRule valueRules = ValueRule::anything) noexcept
        : key(name), field(target), fallback(defaultValue), rules(valueRules) {}

    IniFile::Name key;
    BoundedText<Width> Record::*field;
    std::string_view fallback;
    ValueRule rules;
};

// A text key whose default depends on other keys: when the section lacks it, once every key
// is read, `fallbackOf(record)` replaces `fallback`. The loader tells the two cases apart;
// everything else treats it as the Text it is.
template <typename Record, std::size_t Width>
struct DerivedText : Text<Record, Width> {
    constexpr DerivedText(IniFile::Name name, BoundedText<Width> Record::*target,
                          std::string_view defaultValue,
                          std::string_view (*derivedDefault)(const Record&),
                          ValueRule valueRules = ValueRule::anything) noexcept
        : Text<Record, Width>(name, target, defaultValue, valueRules), fallbackOf(derivedDefault) {}

    std::string_view (*fallbackOf)(const Record&);
};

// A text key whose default is another field as already stored: a gate's referer is its host.
template <typename Record, std::size_t Width, std::size_t SourceWidth>
struct TextOrField {
    constexpr TextOrField(IniFile::Name name, BoundedText<Width> Record::*target,
                          BoundedText<SourceWidth> Record::*source,
                          ValueRule valueRules = ValueRule::anything) noexcept
        : key(name), field(target), fallbackField(source), rules(valueRules) {}

    IniFile::Name key;
    BoundedText<Width> Record::*field;
    BoundedText<SourceWidth> Record::*fallbackField;
    ValueRule rules;
};

// An integer key, stored as parseProfileInteger() reads it; `fallback` when the key is
// missing, its value does not convert, or the number is below `least`.
template <typename Record>
struct Integer {
    constexpr Integer(IniFile::Name name, std::int32_t Record::*target, std::int32_t defaultValue,
                      ValueRule valueRules = ValueRule::anything,
                      std::int32_t lowest = std::numeric_limits<std::int32_t>::min()) noexcept
        : key(name), field(target), fallback(defaultValue), rules(valueRules), least(lowest) {}

    IniFile::Name key;
    std::int32_t Record::*field;
    std::int32_t fallback;
    ValueRule rules;
    std::int32_t least;
};

// An on-or-off key, stored as readSwitch() reads its value; off when the section lacks it.
template <typename Record>
struct OnOff {
    constexpr OnOff(IniFile::Name name, Switch Record::*target) noexcept
        : key(name), field(target) {}

    IniFile::Name key;
    Switch Record::*field;
};

// The switch that `value` says, as Switch tells; invalid, keeping `value`, for anything that
// is neither on nor off.
[[nodiscard]] inline Switch readSwitch(std::string_view value) {
    Switch result;
    const auto number = parseProfileInteger(value);
    const auto either = [&](std::string_view off, std::string_view on) {
        if (equalsIgnoringAsciiCase(value, off)) {
            result.state = Switch::State::off;
            return true;
        }
        if (equalsIgnoringAsciiCase(value, on)) {
            result.state = Switch::State::on;
            return true;
        }
        return false;
    };
    if (value.empty() || (number && *number == 0)) {
        result.state = Switch::State::off;
    } else if (number && *number == 1) {
        result.state = Switch::State::on;
    } else if (!either("false", "true") && !either("no", "yes") && !either("off", "on")) {
        result.state = Switch::State::invalid;
        result.text = value;
    }
    return result;
}

// A port: the low 16 bits of an integer read as Integer reads one, so 65616 gives 80 and -1
// gives 65535. When the section lacks the key and `switchField` is on once every key is
// read, `switchedFallback` replaces `fallback`.
template <typename Record>
struct Port {
    constexpr Port(IniFile::Name name, std::uint16_t Record::*target, std::int32_t defaultValue,
                   Switch Record::*switchedBy, std::uint16_t switchedDefault) noexcept
        : key(name), field(target), fallback(defaultValue), switchField(switchedBy),
          switchedFallback(switchedDefault) {}

    IniFile::Name key;
    std::uint16_t Record::*field;
    std::int32_t fallback;
    Switch Record::*switchField;
    std::uint16_t switchedFallback;
};

// The names of numbered keys: `word` followed by N in decimal without leading zeros, for N
// from 1 to Count. Built at compile time; lives in static storage and is never copied, since
// its names point into its own spelling.
template <std::size_t Count>
class NumberedKeys {
public:
    static constexpr std::size_t kLongest = 24;

    constexpr explicit NumberedKeys(std::string_view word) noexcept : m_word(word) {
        for (std::size_t n = 1; n <= Count; ++n) {
            auto& spelling = m_spelling[n - 1];
            std::size_t length = 0;
            for (const char c : word) {
                spelling[length++] = c;
            }
            std::array<char, 8> digits{};
            std::size_t count = 0;
            for (std::size_t rest = n; rest > 0; rest /= 10) {
                digits[count++] = static_cast<char>('0' + rest % 10);
            }
            while (count > 0) {
                spelling[length++] = digits[--count];
            }
            m_keys[n - 1] = IniFile::Name(std::string_view(spelling.data(), length));
        }
    }
    NumberedKeys(const NumberedKeys&) = delete;
    NumberedKeys& operator=(const NumberedKeys&) = delete;

    [[nodiscard]] constexpr std::string_view word() const noexcept { return m_word; }
    // The key of entry `n`, counted from 1.
    [[nodiscard]] constexpr const IniFile::Name& operator[](std::size_t n) const noexcept {
        return m_keys[n - 1];
    }

private:
    std::string_view m_word;
    std::array<std::array<char, kLongest>, Count> m_spelling{};
    std::array<IniFile::Name, Count> m_keys{};
};

// A count and the numbered list it counts: `countKey` read as an Integer (default
// `countFallback`) and stored as read but at most Capacity; then entries 1 to that count from
// the keys of `keys`, each a text defaulting to empty and cut to Width, whose value must keep
// `entryRules`. A count of 0 or below reads no entry.
template <typename Record, std::size_t Width, std::size_t Capacity>
struct NumberedList {
    constexpr NumberedList(IniFile::Name name, std::int32_t Record::*counter,
                           std::int32_t defaultCount, const NumberedKeys<Capacity>& entryKeys,
                           std::array<BoundedText<Width>, Capacity> Record::*target,
                           ValueRule valueRules = ValueRule::anything) noexcept
        : countKey(name), count(counter), countFallback(defaultCount), keys(&entryKeys),
          entries(target), entryRules(valueRules) {}

    IniFile::Name countKey;
    std::int32_t Record::*count;
    std::int32_t countFallback;
    const NumberedKeys<Capacity>* keys;
    std::array<BoundedText<Width>, Capacity> Record::*entries;
    ValueRule entryRules;
};

inline constexpr NumberedKeys<kMaxPrefixes> kPrefixKeys("prefix_");
inline constexpr NumberedKeys<kMaxOperatorGates> kGateKeys("gate_");
inline constexpr NumberedKeys<kMaxHeaderLines> kHeaderKeys("header_");

// The Content-type of a gate whose section has no contenttype key: with a body of its own,
// the type that its bodyformat names (json, xml, in any letter case); else a stream of bytes,
// whatever the form holds.
[[nodiscard]] inline std::string_view defaultContentType(const Gateway& gate) noexcept {
    if (!gate.body.empty() && equalsIgnoringAsciiCase(gate.bodyformat.view(), "json")) {
        return "application/json";
    }
    if (!gate.body.empty() && equalsIgnoringAsciiCase(gate.bodyformat.view(), "xml")) {
        return "application/xml";
    }
    return "application/octet-stream";
}

// One record's table: `name` is the field that the section name fills, `keys` its keys in
// the order they are read and written.
template <typename Record>
struct RecordSchema;

template <>
struct RecordSchema<Operator> {
    static constexpr auto name = &Operator::name;
    static constexpr NumberedList prefixes{"prefixescount", &Operator::prefixescount, 1,
                                           kPrefixKeys, &Operator::prefixes};
    static constexpr NumberedList gates{"supportedgatescount", &Operator::supportedgatescount, 1,
                                        kGateKeys, &Operator::gates};
    static constexpr auto keys = std::tuple{prefixes, gates};
};

template <>
struct RecordSchema<Gateway> {
    static constexpr auto name = &Gateway::name;
    static constexpr auto keys = std::tuple{
        Text{"host", &Gateway::host, "", ValueRule::something | ValueRule::noControl},
        // HTTPS has its own well-known port
        Port{"port", &Gateway::port, 80, &Gateway::tls, 443},
        TextOrField{"referer", &Gateway::referer, &Gateway::host, ValueRule::noControl},
        Text{"path", &Gateway::path, "", kRequestWord | ValueRule::placeholders},
        Text{"method", &Gateway::method, "POST", kRequestWord | ValueRule::capitals},
        Text{"russian", &Gateway::russian, ""},
        Text{"flash", &Gateway::flash, ""},
        Text{"numberfield", &Gateway::numberfield, "phone", ValueRule::noFormSeparator},
        Text{"textfield", &Gateway::textfield, "", ValueRule::noFormSeparator},
        Text{"submitname", &Gateway::submitname, "SEND"},
        Text{"submitvalue", &Gateway::submitvalue, "SEND"},
        Text{"encoding", &Gateway::encoding, "Win1251", ValueRule::codePage},
        Text{"replystring", &Gateway::replystring, ""},
        Text{"aditionalfields", &Gateway::aditionalfields, ""},
        Integer{"deletefirst", &Gateway::deletefirst, 0},
        DerivedText{"contenttype", &Gateway::contenttype, "application/octet-stream",
                    &defaultContentType, ValueRule::noControl},
        OnOff{"hostheader", &Gateway::hostheader},
        OnOff{"tls", &Gateway::tls},
        Text{"cafile", &Gateway::cafile, "", ValueRule::readableFile},
        // a gate must never wait for nothing or for ever: a value below 1 reads as 30
        Integer{"timeout", &Gateway::timeout, 30, ValueRule::anything, 1},
        Text{"body", &Gateway::body, "", ValueRule::placeholders},
        Text{"bodyformat", &Gateway::bodyformat, "form", ValueRule::bodyFormat},
        NumberedList{"headerscount", &Gateway::headerscount, 0, kHeaderKeys, &Gateway::headers,
                     ValueRule::headerLine | ValueRule::placeholders},
        Text{"user", &Gateway::user, ""},
        Text{"secret", &Gateway::secret, "", ValueRule::secretPlace},
        Text{"okstatus", &Gateway::okstatus, "", ValueRule::statusList},
        Text{"replyjson", &Gateway::replyjson, "", ValueRule::replyJson},
        Text{"messageid", &Gateway::messageid, "", ValueRule::jsonPointer},
        Text{"coding", &Gateway::coding, "auto", ValueRule::smsCoding},
        // no limit below 0 either: a value below 0 reads as 0
        Integer{"maxparts", &Gateway::maxparts, 0, ValueRule::anything, 0},
        // what one SMS part costs, for the plan of a run
        Text{"price", &Gateway::price, "", ValueRule::price},
        // how a number is read and how it goes out
        Text{"region", &Gateway::region, "", ValueRule::region},
        Text{"numberformat", &Gateway::numberformat, "asis", ValueRule::numberFormat},
        OnOff{"numbercheck", &Gateway::numbercheck},
        // delivery reports; the words of the status request line, which check judges with
        // the statuspath set
        Text{"statuspath", &Gateway::statuspath, "",
             ValueRule::noControl | ValueRule::statusPlaceholders},
        Text{"statusmethod", &Gateway::statusmethod, "GET",
             ValueRule::noControl | ValueRule::capitals},
        Text{"statusjson", &Gateway::statusjson, "", ValueRule::jsonPointer},
        Text{"statusdelivered", &Gateway::statusdelivered, ""},
        Text{"statusfailed", &Gateway::statusfailed, ""},
        // a report is sought for a day unless told; a value below 1 reads as that day
        Integer{"statusfor", &Gateway::statusfor, 86400, ValueRule::anything, 1},
        Text{"reportsuffix", &Gateway::reportsuffix, "",
             ValueRule::noControl | ValueRule::suffixPlaceholders},
        Text{"reportfield", &Gateway::reportfield, "", ValueRule::reportField},
    };
};

// Calls `visit(key)` for every key of Record's table, in order.
template <typename Record, typename Visit>
constexpr void forEachKey(Visit&& visit) {
    std::apply([&](const auto&... key) { (visit(key), ...); }, RecordSchema<Record>::keys);
}

// Whether `key` (in any letter case) is a key of `entry`: its own, or for a numbered list its
// count or its word followed by decimal digits, leading zeros and numbers beyond the capacity
// included.
template <typename Entry>
[[nodiscard]] bool isKeyOf(const Entry& entry, std::string_view key) noexcept {
    return sameProfileName(entry.key.text(), key);
}

template <typename Record, std::size_t Width, std::size_t Capacity>
[[nodiscard]] bool isKeyOf(const NumberedList<Record, Width, Capacity>& list,
                           std::string_view key) noexcept {
    const std::string_view word = list.keys->word();
    if (sameProfileName(list.countKey.text(), key)) {
        return true;
    }
    return key.size() > word.size() && sameProfileName(key.substr(0, word.size()), word) &&
           std::all_of(key.begin() + static_cast<std::ptrdiff_t>(word.size()), key.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Whether some key of Record's table is `key`, as isKeyOf() tells.
template <typename Record>
[[nodiscard]] bool isKeyOfRecord(std::string_view key) noexcept {
    bool known = false;
    forEachKey<Record>([&](const auto& entry) { known = known || isKeyOf(entry, key); });
    return known;
}

} // namespace telvoro::schema
