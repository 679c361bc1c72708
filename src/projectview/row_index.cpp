#include "projectview/row_index.h"

#include <algorithm>
#include <bit>

namespace qelt {

namespace {

// How many deleted entries lie below an entry, in constant time: a bit per entry up to the last
// deleted one, and the count of set bits before each 64-bit word. A search of the deleted list
// for each of a million rows cost a third of a delete.
class CDeletedBelow {
public:
    explicit CDeletedBelow(const std::vector<std::size_t>& deleted)
        : bits_(deleted.empty() ? 0 : deleted.back() / 64 + 1) {
        for (const std::size_t entry : deleted) bits_[entry / 64] |= std::uint64_t{1} << (entry % 64);
        before_.resize(bits_.size());
        std::size_t count = 0;
        for (std::size_t word = 0; word < bits_.size(); ++word) {
            before_[word] = count;
            count += static_cast<std::size_t>(std::popcount(bits_[word]));
        }
        total_ = count;
    }
    std::size_t operator()(std::size_t entry) const {
        const std::size_t word = entry / 64;
        if (word >= bits_.size()) return total_;
        const std::uint64_t lower = bits_[word] & ((std::uint64_t{1} << (entry % 64)) - 1);
        return before_[word] + static_cast<std::size_t>(std::popcount(lower));
    }

private:
    std::vector<std::uint64_t> bits_;
    std::size_t total_ = 0;
    std::vector<std::size_t> before_;
};

}  // namespace

std::size_t indexed_entry_count(std::size_t count) { return std::min(count, MAX_INDEXED_ENTRIES); }

ROW_INDEX rows_in_entry_order(std::size_t count) {
    ROW_INDEX rows;
    fill_entry_order(rows, count);
    return rows;
}

void fill_entry_order(ROW_INDEX& rows, std::size_t count) {
    rows.resize(indexed_entry_count(count));
    // A page refills the index of a million rows each time it opens: eight entries a step through
    // the bare storage, which the compiler makes vector stores of, where std::iota through the
    // checked iterators stored one entry at a time.
    constexpr std::size_t LANES = 8;
    ROW_ENTRY* entries = rows.data();
    const std::size_t size = rows.size();
    std::size_t first = 0;
    for (; first + LANES <= size; first += LANES)
        for (std::size_t lane = 0; lane < LANES; ++lane) entries[first + lane] = static_cast<ROW_ENTRY>(first + lane);
    for (; first < size; ++first) entries[first] = static_cast<ROW_ENTRY>(first);
}

std::vector<std::size_t> remove_index_rows(ROW_INDEX& index, std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::lower_bound(rows.begin(), rows.end(), index.size()), rows.end());
    std::vector<std::size_t> deleted;
    deleted.reserve(rows.size());
    for (const std::size_t row : rows) deleted.push_back(index[row]);
    std::sort(deleted.begin(), deleted.end());
    const CDeletedBelow below(deleted);
    std::size_t kept = 0;
    auto next_row = rows.begin();
    for (std::size_t row = 0; row < index.size(); ++row) {
        if (next_row != rows.end() && *next_row == row) {
            ++next_row;
            continue;
        }
        const ROW_ENTRY entry = index[row];
        index[kept++] = static_cast<ROW_ENTRY>(entry - below(entry));
    }
    index.resize(kept);
    return deleted;
}

std::optional<ROW_MATCH> find_index_row(const ROW_INDEX& index, FIND_COLUMNS columns, std::uint32_t flags,
                                        std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression,
                                        int from, const ENTRY_TEXT& entry_text, std::string& error,
                                        const READ_STEP& step) {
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
    return search_rows(flags, pattern, expression, from, static_cast<int>(index.size()), row_text, &error, step);
}

}  // namespace qelt
