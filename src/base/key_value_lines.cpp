/*
 * Writes a table of named strings as name=value lines, reads such lines back into a table, and
 * splits text at a separator byte. Writing checks the fields that have a value and hands over its
 * result only when they all pass. Reading gathers the lines into a map before it visits the table,
 * so the table alone decides which names count.
 */
#include "base/key_value_lines.h"

#include "textcore/line_splitting.h"
#include "textcore/spacing.h"

#include <map>

namespace qelt {

namespace {

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

std::string check_field(const KEY_VALUE_FIELD& field) {
    if (field.name.empty() || field.name.find('=') != std::string_view::npos || has_line_break(field.name)) {
        return "字段名“" + std::string(field.name) + "”无效，无法保存。";
    }
    if (has_line_break(*field.value)) {
        return "字段“" + std::string(field.name) + "”的值含有换行符，无法保存。";
    }
    return {};
}

}  // namespace

std::string join_key_value_lines(std::string& text, std::span<const KEY_VALUE_FIELD> fields) {
    std::string joined;
    for (const KEY_VALUE_FIELD& field : fields) {
        // An empty field gets no line and no check; reading back clears a field without a line, so
        // the empty value survives the round trip.
        if (field.value->empty()) continue;
        if (std::string error = check_field(field); !error.empty()) return error;
        // The line feed goes before every line but the first, so none trails: a=1, an empty b and
        // c=3 give "a=1\nc=3".
        if (!joined.empty()) joined += '\n';
        joined.append(field.name).append("=").append(*field.value);
    }
    text = std::move(joined);
    return {};
}

void parse_key_value_lines(std::string_view text, std::span<const KEY_VALUE_FIELD> fields) {
    std::vector<std::string_view> lines;
    split_trimmed_lines(lines, text, true);
    std::map<std::string_view, std::string_view, std::less<>> pairs;
    for (const std::string_view line : lines) {
        // Only the first "=" separates, so "key=a=b" gives key the value "a=b".
        const std::size_t sign = line.find('=');
        if (sign == std::string_view::npos) continue;
        const std::string_view name = trim_spaces(line.substr(0, sign));
        const std::string_view value = trim_spaces(line.substr(sign + 1));
        // Dropped before the map sees it, so an empty "a=" does not block a later "a=2".
        if (name.empty() || value.empty()) continue;
        pairs.emplace(name, value);  // the first line of a name wins
    }
    for (const KEY_VALUE_FIELD& field : fields) {
        const auto found = pairs.find(field.name);
        if (found == pairs.end()) {
            field.value->clear();
        } else {
            field.value->assign(found->second);
        }
    }
}

std::size_t split_by_char(std::vector<std::string_view>& pieces, std::string_view text, char separator) {
    pieces.clear();
    if (text.empty()) return 0;
    std::size_t start = 0;
    // A separator at the very end leaves start equal to the text's size, where substr still yields
    // the last, empty piece: "a," gives "a" and "".
    for (;;) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces.size();
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

}  // namespace qelt
