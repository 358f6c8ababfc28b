#include "catalogue/IniWriter.h"

#include "base/TextBytes.h"
#include "catalogue/CatalogueSchema.h"
#include "catalogue/SecretPlace.h"

#include <algorithm>

namespace telvoro {
namespace {

using namespace schema;

class IniWriter {
public:
    IniWriter(std::string_view name, IniTextBytes bytes) : m_bytes(bytes) {
        m_text.append("[");
        append(name);
        m_text.append("]\n");
    }

    // Only the value goes through append(): the key's name comes from the schema and is written as
    // it is in either byte form.
    void line(std::string_view key, std::string_view value) {
        m_text.append(key).append("=");
        append(value);
        m_text.append("\n");
    }
    void line(std::string_view key, long long value) {
        m_text.append(key).append("=").append(std::to_string(value)).append("\n");
    }
    // Moves the buffer out instead of copying it, so the writer is spent after this call.
    std::string finish() { return std::move(m_text.append("\n")); }

    template <typename Record, std::size_t Width>
    void write(const Text<Record, Width>& key, const Record& record) {
        const std::string_view value = (record.*key.field).view();
        // a value of none of the forms of a secret's place may be the secret itself
        if (hasRule(key.rules, ValueRule::secretPlace) &&
            secretPlace(value).kind == SecretPlace::Kind::invalid) {
            line(key.key.text(), std::string(value.size(), '*'));
            return;
        }
        line(key.key.text(), value);
    }
    template <typename Record, std::size_t Width, std::size_t SourceWidth>
    void write(const TextOrField<Record, Width, SourceWidth>& key, const Record& record) {
        line(key.key.text(), (record.*key.field).view());
    }
    template <typename Record>
    void write(const Integer<Record>& key, const Record& record) {
        line(key.key.text(), record.*key.field);
    }
    template <typename Record>
    void write(const Port<Record>& key, const Record& record) {
        line(key.key.text(), record.*key.field);
    }
    // as the loader made it: 0 or 1, or the value as written when it is neither
    template <typename Record>
    void write(const OnOff<Record>& key, const Record& record) {
        const Switch& value = record.*key.field;
        if (value.invalid()) {
            line(key.key.text(), value.text.view());
        } else {
            line(key.key.text(), value.on() ? 1 : 0);
        }
    }
    template <typename Record, std::size_t Width, std::size_t Capacity>
    void write(const NumberedList<Record, Width, Capacity>& list, const Record& record) {
        const std::int32_t count = record.*list.count;
        line(list.countKey.text(), count);
        const auto& entries = record.*list.entries;
        for (std::int32_t n = 1; n <= count; ++n) {
            line((*list.keys)[static_cast<std::size_t>(n)].text(),
                 entries[static_cast<std::size_t>(n - 1)].view());
        }
    }

private:
    void append(std::string_view text) {
        if (m_bytes == IniTextBytes::controlsEscaped) {
            m_text.append(escapedBytes(text, HighBytes::kept));
        } else {
            m_text.append(text);
        }
    }

    IniTextBytes m_bytes;
    std::string m_text;
};

template <typename Record>
std::string writeRecord(const Record& record, IniTextBytes bytes) {
    IniWriter writer((record.*RecordSchema<Record>::name).view(), bytes);
    forEachKey<Record>([&](const auto& key) { writer.write(key, record); });
    return writer.finish();
}

} // namespace

std::string toIniText(const Operator& record, IniTextBytes bytes) {
    return writeRecord(record, bytes);
}

std::string toIniText(const Gateway& record, IniTextBytes bytes) {
    return writeRecord(record, bytes);
}

} // namespace telvoro
