/*
 * Reads a query or body into a list of fields and writes it back as a gate template in which
 * chosen values have become {name} placeholders. The form, JSON and XML readers fill m_fields
 * while they parse, with a parallel vector that tells, under the same index, where the value
 * stands. place() only notes or swaps in the name, and templateText() then assembles the result.
 * The example's own text goes through TemplateBuilder, which raises ExampleError where that text
 * already spells a placeholder. An index must come from fields() of the same object, since nothing
 * here checks its range.
 */
#include "fromcurl/ExampleFields.h"

#include "fromcurl/ExampleError.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace telvoro::fromcurl {
namespace {

using Json = nlohmann::ordered_json;

// Turns "+" into a space before the %XX are decoded, so that an escaped plus survives: "a+b%2Bc"
// gives "a b+c". In the other order both would end as spaces.
std::string percentDecoded(std::string_view text) {
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    bytes.replace('+', ' ');
    return QByteArray::fromPercentEncoding(bytes).toStdString();
}

// A byte from 0x80 up as a form writes it, which a server reads back as the same byte.
std::string highBytesEscaped(std::string_view text) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // char may be signed, where 0xC3 would be negative, fail the comparison below and make a
        // wrong index. As unsigned, the two bytes of "é", C3 A9, become "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            out.append(1, '%').append(1, hex[byte >> 4]).append(1, hex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Keeps the form's text as written and cuts placeholders into it by byte range, so that "+", %XX
// and the order of the fields stay as the example has them.
class FormText final : public FieldText {
public:
    FormText(std::string_view text, std::string_view whose) : m_text(text) {
        // The "<=" lets a part that is empty at the end be read, and substr() accepts a start
        // equal to the size. For "a=1&b" the parts are bytes 0 to 3 and 4 to 5, then start is 6
        // and the loop ends; empty text makes one pass and no field.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('&', start), text.size());
            const std::string_view part = text.substr(start, end - start);
            const std::size_t equals = part.find('=');
            if (equals != std::string_view::npos) {
                const std::string name = percentDecoded(part.substr(0, equals));
                m_fields.push_back({name, percentDecoded(part.substr(equals + 1)),
                                    std::string(whose) + "'s " + name});
                // Pushed together with the field, so that both vectors share one index. A part
                // without "=" adds to neither. The range is half open: "a=1" gives 2 and 3.
                m_values.push_back({start + equals + 1, end});
            }
            start = end + 1;
        }
    }

    void place(std::size_t index, std::string_view name) override {
        m_placed[index] = std::string(name);
    }

    std::string templateText(TemplatePlace place) const override {
        TemplateBuilder out(place);
        std::size_t from = 0;
        // The map runs by index and the ranges ascend with it, so `from` never passes the next
        // value, in whatever order place() was called. With field 1 of "to=+49&text=Hi" placed as
        // msg, bytes 0 to 12 are copied, then {msg}, then the empty rest: "to=+49&text={msg}".
        for (const auto& [index, name] : m_placed) {
            out.literal(highBytesEscaped(
                std::string_view(m_text).substr(from, m_values[index].first - from)));
            out.placeholder(name);
            from = m_values[index].second;
        }
        out.literal(highBytesEscaped(std::string_view(m_text).substr(from)));
        return out.finish();
    }

private:
    std::string m_text;
    std::vector<std::pair<std::size_t, std::size_t>> m_values; // each field's value's bytes
    std::map<std::size_t, std::string> m_placed;
};

// Holds the parsed value instead of the text, as ordered_json so that members go out in the order
// they came in. Fields are found again by JSON pointer, which stays valid because place() puts a
// string where a string was.
class JsonText final : public FieldText {
public:
    explicit JsonText(Json value) : m_value(std::move(value)) {
        collect(m_value, Json::json_pointer(), nullptr);
    }

    // Overwrites the value at once, unlike the form and XML readers, which wait for
    // templateText(). The index is kept as well, so that the check there can tell a placed string
    // from the example's own.
    void place(std::size_t index, std::string_view name) override {
        m_value[m_pointers[index]] = "{" + std::string(name) + "}";
        m_placed.insert(index);
    }

    std::string templateText(TemplatePlace place) const override {
        // the example's own strings first, unplaced, for a placeholder of their own
        Json own = m_value;
        // Without this blanking the check would find the placeholders just placed and refuse them.
        // Member names stay in the copy, so a member that is itself called like a placeholder is
        // refused too.
        for (const std::size_t index : m_placed) {
            own[m_pointers[index]] = "";
        }
        (void)TemplateBuilder::checked(own.dump(-1, ' ', true), place);
        return m_value.dump(-1, ' ', true);
    }

private:
    // The strings that a member holds, itself or in an array, each named by the member.
    void collect(const Json& value, const Json::json_pointer& at, const std::string* member) {
        if (value.is_object()) {
            // `key` is lent by pointer for the call only; the field copies the name.
            for (const auto& [key, item] : value.items()) {
                collect(item, at / key, &key);
            }
        } else if (value.is_array()) {
            for (std::size_t i = 0; i < value.size(); ++i) {
                // A string in an array takes the array's member name, an array inside an array
                // passes none on, and an object brings its own keys. {"to":["1","2"]} gives two
                // fields named to, at /to/0 and /to/1, while "a" in {"x":[["a"]]} is no field.
                // Neither is a string at the top level, which has no member.
                collect(value[i], at / i, value[i].is_string() ? member : nullptr);
            }
        } else if (value.is_string() && member != nullptr) {
            m_fields.push_back(
                {*member, value.get<std::string>(), "the JSON body's " + at.to_string()});
            m_pointers.push_back(at);
        }
    }

    Json m_value;
    std::vector<Json::json_pointer> m_pointers;
    std::set<std::size_t> m_placed;
};

// Edits the bytes as given, with the fields and ranges that xmlText() found. Both vectors must
// have the same length and the ranges must ascend without overlap, or the subtraction in
// templateText() wraps around.
class XmlText final : public FieldText {
public:
    XmlText(std::string bytes, std::vector<Field> fields,
            std::vector<std::pair<std::size_t, std::size_t>> ranges)
        : m_bytes(std::move(bytes)), m_ranges(std::move(ranges)) {
        m_fields = std::move(fields);
    }

    void place(std::size_t index, std::string_view name) override {
        m_placed[index] = std::string(name);
    }

    std::string templateText(TemplatePlace place) const override {
        TemplateBuilder out(place);
        std::size_t from = 0;
        for (const auto& [index, name] : m_placed) {
            out.literal(std::string_view(m_bytes).substr(from, m_ranges[index].first - from));
            out.placeholder(name);
            from = m_ranges[index].second;
        }
        out.literal(std::string_view(m_bytes).substr(from));
        return out.finish();
    }

private:
    std::string m_bytes;
    std::vector<std::pair<std::size_t, std::size_t>> m_ranges; // each field's text's bytes
    std::map<std::size_t, std::string> m_placed;
};

class PlainText final : public FieldText {
public:
    explicit PlainText(std::string_view text) : m_text(text) {}

    // There are no fields to place, as m_fields stays empty; the text still goes through the check
    // for placeholders.
    void place(std::size_t, std::string_view) override {}
    std::string templateText(TemplatePlace place) const override {
        return TemplateBuilder::checked(m_text, place);
    }

private:
    std::string m_text;
};

// An element of XML being read: where its content starts, and what it holds so far.
struct OpenElement {
    QString name;
    qint64 contentStart = 0;
    QString text;
    bool textAlone = true; // no element, comment or instruction inside
    // Set by a text token, blanks included: <to> </to> is a field, <to></to> is not.
    bool hasText = false;
};

} // namespace

std::unique_ptr<FieldText> formText(std::string_view text, std::string_view whose) {
    return std::make_unique<FormText>(text, whose);
}

std::unique_ptr<FieldText> jsonText(std::string_view text) {
    // a name given twice in one object, which servers read as either
    std::vector<std::set<std::string>> names;
    // One set of names for each object that is open, the innermost last, so that a name counts as
    // repeated only within its own object: {"a":{"id":1},"b":{"id":2}} passes, {"id":1,"id":2}
    // does not.
    bool twice = false;
    const Json::parser_callback_t noName = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            names.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            names.pop_back();
        } else if (event == Json::parse_event_t::key) {
            twice = !names.back().insert(parsed.get<std::string>()).second || twice;
        }
        return true;
    };
    // With false as its last argument parse() raises no exception; a syntax error comes back as a
    // discarded value.
    Json value = Json::parse(text, noName, false);
    if (value.is_discarded() || twice) {
        return nullptr;
    }
    return std::make_unique<JsonText>(std::move(value));
}

std::unique_ptr<FieldText> xmlText(std::string_view text) {
    const QString xml = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // the reader counts in UTF-16 units; the template in bytes
    const auto byteOffset = [&](qint64 units) {
        // Measures the text before the offset in UTF-8. In "<a>é</a><b>x</b>" the x is at unit 11
        // but at byte 12, since é is one unit and two bytes.
        return static_cast<std::size_t>(xml.left(units).toUtf8().size());
    };
    QXmlStreamReader reader(xml);
    std::vector<OpenElement> open;
    std::vector<Field> fields;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        const qint64 after = reader.characterOffset();
        if (token == QXmlStreamReader::StartElement) {
            // A child element ends its parent's chance to be a field, even when the parent holds
            // text as well.
            if (!open.empty()) {
                open.back().textAlone = false;
            }
            OpenElement element;
            element.name = reader.name().toString();
            element.contentStart = after;
            open.push_back(std::move(element));
        } else if (token == QXmlStreamReader::Characters && !open.empty()) {
            // Appended, not assigned, because one element's content can arrive as several text
            // tokens, as with a CDATA section.
            open.back().text += reader.text();
            open.back().hasText = true;
        } else if (token == QXmlStreamReader::EndElement && !open.empty()) {
            const OpenElement element = open.back();
            open.pop_back();
            // Such elements cannot nest, so they close in the order they stand, which gives
            // XmlText its ascending ranges. In "<m><to>+49</to></m>" the range of to is 7 to 10,
            // and m is no field because it holds an element.
            if (element.textAlone && element.hasText) {
                const std::string name = element.name.toStdString();
                fields.push_back(
                    {name, element.text.toStdString(), "the XML body's <" + name + ">"});
                // the reader has read a part of the end tag by the text's end: the tag starts
                // at its "<"
                const qint64 endTag = xml.lastIndexOf(QLatin1Char('<'), after - 1);
                ranges.emplace_back(byteOffset(element.contentStart), byteOffset(endTag));
            }
        } else if (token != QXmlStreamReader::Characters && !open.empty()) {
            open.back().textAlone = false;
        }
    }
    // An error also ends the loop above, so it is asked for here, and fields gathered before it
    // are dropped with the rest.
    if (reader.hasError()) {
        return nullptr;
    }
    return std::make_unique<XmlText>(std::string(text), std::move(fields), std::move(ranges));
}

std::unique_ptr<FieldText> plainText(std::string_view text) {
    return std::make_unique<PlainText>(text);
}

// Closes the run first, so that the text before the placeholder is checked and stands ahead of it.
// The placeholder goes straight to m_text and so is not itself taken for the example's own.
void TemplateBuilder::placeholder(std::string_view name) {
    endRun();
    m_text.append("{").append(name).append("}");
}

std::string TemplateBuilder::finish() {
    endRun();
    // Gives the text away, so a builder serves for one template.
    return std::move(m_text);
}

std::string TemplateBuilder::checked(std::string_view text, TemplatePlace place) {
    TemplateBuilder builder(place);
    builder.literal(text);
    return builder.finish();
}

void TemplateBuilder::endRun() {
    // Checks the run as a whole, so a placeholder split over two literal() calls is found too. The
    // search resumes one byte after each "{": in "{{to}" the first brace is followed by another
    // and is passed over, the second yields the word to.
    for (std::size_t open = m_run.find('{'); open != std::string::npos;
         open = m_run.find('{', open + 1)) {
        const std::size_t close = m_run.find_first_not_of(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", open + 1);
        if (close == std::string::npos || m_run[close] != '}') {
            continue;
        }
        const std::string word = m_run.substr(open + 1, close - open - 1);
        if (isPlaceholder(word, m_place)) {
            throw ExampleError("the example's own text holds {" + word +
                               "}, which the gate would fill in instead of sending it");
        }
    }
    // Reached only when no placeholder was found; clearing the run lets the next one start after
    // the placeholder.
    m_text.append(m_run);
    m_run.clear();
}

} // namespace telvoro::fromcurl
