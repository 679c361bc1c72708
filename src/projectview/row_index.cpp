#include "projectview/row_index.h"

#include <algorithm>

namespace qelt {

std::vector<std::size_t> remove_index_rows(std::vector<std::size_t>& index, std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::lower_bound(rows.begin(), rows.end(), index.size()), rows.end());
    std::vector<std::size_t> deleted;
    deleted.reserve(rows.size());
    for (const std::size_t row : rows) deleted.push_back(index[row]);
    std::sort(deleted.begin(), deleted.end());
    std::size_t kept = 0;
    auto next_row = rows.begin();
    for (std::size_t row = 0; row < index.size(); ++row) {
        if (next_row != rows.end() && *next_row == row) {
            ++next_row;
            continue;
        }
        const std::size_t value = index[row];
        const auto below = static_cast<std::size_t>(std::lower_bound(deleted.begin(), deleted.end(), value) - deleted.begin());
        index[kept++] = value - below;
    }
    index.resize(kept);
    return deleted;
}

std::optional<ROW_MATCH> find_index_row(const std::vector<std::size_t>& index, FIND_COLUMNS columns,
                                        std::uint32_t flags, std::u16string_view pattern,
                                        const std::optional<TEXT_REGEX>& expression, int from,
                                        const ENTRY_TEXT& entry_text, std::string& error) {
    const ROW_TEXT row_text = [&](std::string& text, std::uint32_t field, int row) {
        if (row < 0 || static_cast<std::size_t>(row) >= index.size()) return false;
        std::uint32_t column = 0;
        if ((field & FIND_IN_SOURCE) != 0) column = columns.source;
        else if ((field & FIND_IN_TARGET) != 0) column = columns.target;
        else if ((field & FIND_IN_NOTE) != 0) column = columns.note;
        if (column == 0) return false;
        text = entry_text(index[static_cast<std::size_t>(row)], column);
        return true;
    };
    return search_rows(flags, pattern, expression, from, static_cast<int>(index.size()), row_text, &error);
}

}  // namespace qelt
