#include "batch/ListReader.h"

namespace telvoro {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

void ListReader::feed(std::string_view bytes, std::vector<Recipient>& out) {
    if (m_form == Form::undecided) {
        const std::size_t end = bytes.find('\n');
        m_first.append(bytes.substr(0, end == std::string_view::npos ? end : end + 1));
        // a first line too long for a header is a list's line, which fails as one
        if (end == std::string_view::npos && m_first.size() <= kMaxRecipientLine) {
            return;
        }
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        decide(out);
    }
    if (m_form == Form::columns) {
        m_columns->feed(bytes, out);
    } else {
        m_lines.feed(bytes, out);
    }
}

void ListReader::finish(std::vector<Recipient>& out) {
    if (m_form == Form::undecided) {
        decide(out);
    }
    if (m_form == Form::columns) {
        m_columns->finish(out);
    } else {
        m_lines.finish(out);
    }
}

void ListReader::decide(std::vector<Recipient>& out) {
    std::string_view line = m_first;
    if (line.starts_with(kByteOrderMark)) {
        line.remove_prefix(kByteOrderMark.size());
    }
    while (line.ends_with('\n') || line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    if (auto header = readListHeader(line); header && m_first.size() <= kMaxRecipientLine) {
        m_form = Form::columns;
        m_header = std::make_shared<const ListHeader>(std::move(*header));
        m_columns = std::make_unique<CsvListReader>(m_header, 2);
    } else {
        m_form = Form::lines;
        m_lines.feed(m_first, out);
    }
    m_first.clear();
    m_first.shrink_to_fit();
}

} // namespace telvoro
