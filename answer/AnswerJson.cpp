#include "answer/AnswerJson.h"

#include <nlohmann/json.hpp>

namespace telvoro {

struct AnswerJson::Document {
    nlohmann::json value;
};

namespace {

// The value at `pointer` in `document`; null where AnswerJson::at() gives nullopt.
[[nodiscard]] const nlohmann::json* valueAt(const nlohmann::json& document,
                                            const std::string& pointer) {
    try {
        return &document.at(nlohmann::json::json_pointer(pointer));
    } catch (const nlohmann::json::exception&) {
        // a pointer that does not parse, or leads nowhere in this document
        return nullptr;
    }
}

} // namespace

AnswerJson::AnswerJson(std::string_view body) {
    nlohmann::json parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (!parsed.is_discarded()) {
        m_document = std::make_unique<Document>(Document{std::move(parsed)});
    }
}

AnswerJson::~AnswerJson() = default;

bool AnswerJson::isJson() const noexcept {
    return m_document != nullptr;
}

std::optional<JsonValue> AnswerJson::at(const std::string& pointer) const {
    const nlohmann::json* found = m_document ? valueAt(m_document->value, pointer) : nullptr;
    if (found == nullptr) {
        return std::nullopt;
    }
    using Kind = JsonValue::Kind;
    // writing out an object or an array would recurse as deep as it nests
    if (found->is_object()) {
        return JsonValue{Kind::object, "an object", std::nullopt};
    }
    if (found->is_array()) {
        return JsonValue{Kind::array, "an array", std::nullopt};
    }
    const Kind kind = found->is_string()    ? Kind::string
                      : found->is_number()  ? Kind::number
                      : found->is_boolean() ? Kind::boolean
                                            : Kind::null;
    JsonValue value{kind, found->dump(-1, ' ', true, nlohmann::json::error_handler_t::replace),
                    std::nullopt};
    if (kind == Kind::string) {
        value.string = found->get_ref<const std::string&>();
    }
    return value;
}

bool AnswerJson::holds(const std::string& pointer, std::string_view expected) const {
    const nlohmann::json* found = m_document ? valueAt(m_document->value, pointer) : nullptr;
    if (found == nullptr || found->is_structured()) {
        return false;
    }
    if (found->is_string()) {
        return found->get_ref<const std::string&>() == expected;
    }
    const nlohmann::json wanted = nlohmann::json::parse(expected, nullptr, false);
    if (wanted.is_discarded() || wanted.is_structured() || wanted.is_string()) {
        return false;
    }
    // the library compares numbers by value across integers and doubles
    return *found == wanted;
}

} // namespace telvoro
