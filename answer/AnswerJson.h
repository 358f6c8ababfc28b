#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The body of a gate's answer read as JSON (RFC 8259) by the JSON library, and what it holds
// at an RFC 6901 pointer, for the keys by which a gate's answer is judged (replyjson) and its
// id for the message found (messageid).
namespace telvoro {

// A value that an answer's JSON holds.
struct JsonValue {
    enum class Kind { string, number, boolean, null, object, array };
    Kind kind = Kind::null;
    // Its JSON text in printable ASCII, as the library writes it with every character outside
    // ASCII and every control character as \uXXXX: "4" with its quotes, 17, 4.5, true, null;
    // an object or an array is "an object" or "an array", never written out.
    std::string text;
    // A string's characters (UTF-8, as the JSON held them, unescaped); nullopt for any other
    // value.
    std::optional<std::string> string;
};

// The JSON of one body. Its nesting costs no stack, however deep: the library parses with a
// stack of its own on the heap and frees a document likewise, and no object or array is
// ever written out or compared member by member here. A body is at most the 64 KiB of an
// answer, which bounds the document.
class AnswerJson {
public:
    // Reads `body` whole as one JSON text; never raises. Anything else is no JSON: an empty
    // body, malformed or cut JSON (an answer cut by the 64 KiB limit among them), a text with
    // bytes after its value, a string that is not UTF-8, a number too large for a double.
    explicit AnswerJson(std::string_view body);
    ~AnswerJson();
    AnswerJson(const AnswerJson&) = delete;
    AnswerJson& operator=(const AnswerJson&) = delete;

    [[nodiscard]] bool isJson() const noexcept;

    // The value at `pointer` (RFC 6901, UTF-8; the empty pointer is the whole document);
    // nullopt when the body is no JSON, the pointer does not parse, or nothing is there.
    [[nodiscard]] std::optional<JsonValue> at(const std::string& pointer) const;

    // Whether the value at `pointer` is `expected` as a gate's replyjson means it: a string
    // whose characters are `expected` byte for byte, or a number, true, false or null equal
    // to `expected` read as JSON (4 and 4.0 alike, as JSON numbers are). False wherever at()
    // gives nullopt, and for an object or an array.
    [[nodiscard]] bool holds(const std::string& pointer, std::string_view expected) const;

private:
    struct Document;
    std::unique_ptr<Document> m_document; // null: no JSON
};

} // namespace telvoro
