/*
 * Turns one operator or gateway record into INI text by appending to a single growing string. Each
 * toIniText overload builds a temporary writer whose constructor puts down the header, chains
 * calls that add lines in call order, and ends with finish(), which hands the string over.
 */
#include "catalogue/CatalogueText.h"

#include <string_view>

namespace telvoro {
namespace {

class IniWriter {
public:
    explicit IniWriter(std::string_view name) { m_text.append("[").append(name).append("]\n"); }

    IniWriter& line(std::string_view key, std::string_view value) {
        m_text.append(key).append("=").append(value).append("\n");
        return *this;
    }
    IniWriter& line(std::string_view key, long long value) {
        // The temporary string lives until this full expression ends, and the other overload has
        // copied its characters by then.
        return line(key, std::string_view(std::to_string(value)));
    }
    template <typename Entries>
    IniWriter& numbered(std::string_view word, const Entries& entries) {
        int n = 0;
        for (const auto& entry : entries) {
            // The counter rises before use, so entries "7" and "8" under "prefix_" give
            // "prefix_1=7" and "prefix_2=8"; no entries, no lines.
            line(std::string(word).append(std::to_string(++n)), entry.view());
        }
        return *this;
    }
    // Moves the text out instead of copying it, so this must be the last call on a writer.
    std::string finish() { return std::move(m_text.append("\n")); }

private:
    std::string m_text;
};

} // namespace

std::string toIniText(const Operator& record) {
    // Both counts come from the record's own fields, not from the number of entries written.
    return IniWriter(record.name.view())
        .line("prefixescount", record.prefixescount)
        .numbered("prefix_", record.prefixesInUse())
        .line("supportedgatescount", record.supportedgatescount)
        .numbered("gate_", record.gatesInUse())
        .finish();
}

std::string toIniText(const Gateway& record) {
    return IniWriter(record.name.view())
        .line("host", record.host.view())
        .line("port", record.port)
        .line("referer", record.referer.view())
        .line("path", record.path.view())
        .line("method", record.method.view())
        .line("russian", record.russian.view())
        .line("flash", record.flash.view())
        .line("numberfield", record.numberfield.view())
        .line("textfield", record.textfield.view())
        .line("submitname", record.submitname.view())
        .line("submitvalue", record.submitvalue.view())
        .line("encoding", record.encoding.view())
        .line("replystring", record.replystring.view())
        .line("aditionalfields", record.aditionalfields.view())
        .line("deletefirst", record.deletefirst)
        .line("contenttype", record.contenttype.view())
        .line("hostheader", record.hostheader)
        .line("tls", record.tls)
        .line("cafile", record.cafile.view())
        .line("timeout", record.timeout)
        .finish();
}

} // namespace telvoro
