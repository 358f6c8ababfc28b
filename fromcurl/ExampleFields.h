#pragma once

#include "dispatch/GateTemplate.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro::fromcurl {

// A value of the example that a placeholder may take the place of: a form's or the query's
// name=value, a JSON string that a member holds (itself or in an array), an XML element's
// text.
struct Field {
    std::string name;  // decoded: the field's, the member's or the element's local name
    std::string value; // decoded: "+" and %XX of a form, JSON's escapes, XML's entities
    std::string where; // for the messages: "the query's to", "the JSON body's /to"
};

// The query or the body of the example, read as what its type says it is, whose fields'
// values placeholders can replace.
class FieldText {
public:
    virtual ~FieldText() = default;

    // In the order they stand.
    [[nodiscard]] const std::vector<Field>& fields() const noexcept { return m_fields; }
    // Puts {name} where field `index`'s value stands.
    virtual void place(std::size_t index, std::string_view name) = 0;
    // The text as a template of `place`: the fields placed, the rest as the example has it,
    // but that a form writes its bytes from 0x80 up as %XX and JSON as \uXXXX, which read
    // back as the same fields. Raises ExampleError when the example's own text holds a
    // placeholder of `place`, which the gate would fill in.
    [[nodiscard]] virtual std::string templateText(TemplatePlace place) const = 0;

protected:
    std::vector<Field> m_fields;
};

// A form (application/x-www-form-urlencoded, and the query): fields parted by "&", each its
// name up to the first "=" and its value after it, "+" a space and %XX a byte; a part
// without "=" has no value, and is no field. `whose` names it in the fields' `where` ("the
// query", "the body").
[[nodiscard]] std::unique_ptr<FieldText> formText(std::string_view text, std::string_view whose);

// JSON as the JSON library reads it, nullptr for a text that is none or whose object gives a
// member's name twice; it goes out as the library writes it, the same JSON value.
[[nodiscard]] std::unique_ptr<FieldText> jsonText(std::string_view text);

// XML as QXmlStreamReader reads it, nullptr for a text that is not well-formed: the fields
// are the elements that hold text alone (no element, comment or instruction inside), their
// text replaced where it stands; everything else goes out byte for byte.
[[nodiscard]] std::unique_ptr<FieldText> xmlText(std::string_view text);

// Bytes of no form that from-curl reads: no field; they go out as they stand.
[[nodiscard]] std::unique_ptr<FieldText> plainText(std::string_view text);

// Builds a template from the example's own text and the placeholders put into it; raises
// ExampleError when a piece of the example's own holds a placeholder of `place`, which the
// gate would fill in instead of sending it as the example does.
class TemplateBuilder {
public:
    explicit TemplateBuilder(TemplatePlace place) : m_place(place) {}

    void literal(std::string_view text) { m_run.append(text); }
    void placeholder(std::string_view name);
    [[nodiscard]] std::string finish();
    // `text`, all of it the example's own, as a template.
    [[nodiscard]] static std::string checked(std::string_view text, TemplatePlace place);

private:
    void endRun();

    TemplatePlace m_place;
    std::string m_text;
    std::string m_run; // the example's own text since the last placeholder
};

} // namespace telvoro::fromcurl
