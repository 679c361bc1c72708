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

namespace {

// Consecutive rows [first, end) of a find's walk, walked upwards (from end - 1) unless `down`.
struct FIND_SPAN {
    int first;
    int end;
    bool down;
};

// The rows search_rows walks for these flags, as at most two spans: from `from` to the end in
// the find's direction and, wrapping around, the rest up to and including `from`.
std::vector<FIND_SPAN> find_spans(std::uint32_t flags, int from, int count) {
    const bool wrap = (flags & FIND_WRAP_AROUND) != 0;
    std::vector<FIND_SPAN> spans;
    if ((flags & FIND_DOWN) != 0) {
        spans.push_back({from + 1, count, true});
        if (wrap) spans.push_back({0, std::min(from + 1, count), true});
    } else {
        spans.push_back({0, std::min(from, count), false});
        if (wrap) spans.push_back({std::max(from, 0), count, false});
    }
    std::erase_if(spans, [](const FIND_SPAN& span) { return span.first >= span.end; });
    return spans;
}

}  // namespace

std::optional<ROW_MATCH> find_index_row(const ROW_INDEX& index, FIND_COLUMNS columns, std::uint32_t flags,
                                        std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression,
                                        int from, const ENTRY_TEXT& entry_text, std::string& error,
                                        const READ_STEP& step) {
    const std::vector<FIND_SPAN> spans = find_spans(flags, from, static_cast<int>(index.size()));
    std::uint64_t total = 0;
    for (const FIND_SPAN& span : spans) total += static_cast<std::uint64_t>(span.end - span.first);
    // Each block is searched as rows 0..n-1 of its own, so search_rows keeps the order within it
    // and the walk can end between two blocks.
    const std::uint32_t block_flags = flags & ~(FIND_WRAP_AROUND | FIND_DOWN | FIND_UP);
    std::uint64_t walked = 0;
    for (const FIND_SPAN& span : spans) {
        int done = 0;
        while (done < span.end - span.first) {
            if (step && !step(walked, total)) return std::nullopt;
            const int rows = std::min<int>(span.end - span.first - done, static_cast<int>(FIND_STEP_ROWS));
            const int first = span.down ? span.first + done : span.end - done - rows;
            const ROW_TEXT row_text = [&](std::string& text, std::uint32_t field, int row) {
                std::uint32_t column = 0;
                if ((field & FIND_IN_SOURCE) != 0) column = columns.source;
                else if ((field & FIND_IN_TARGET) != 0) column = columns.target;
                else if ((field & FIND_IN_NOTE) != 0) column = columns.note;
                if (column == 0) return false;
                text = entry_text(index[static_cast<std::size_t>(first + row)], column);
                return true;
            };
            std::string block_error;
            std::optional<ROW_MATCH> match =
                span.down ? search_rows(block_flags | FIND_DOWN, pattern, expression, -1, rows, row_text, &block_error)
                          : search_rows(block_flags | FIND_UP, pattern, expression, rows, rows, row_text, &block_error);
            if (match) {
                match->row += first;
                return match;
            }
            if (!block_error.empty()) {
                error = std::move(block_error);
                return std::nullopt;
            }
            done += rows;
            walked += static_cast<std::uint64_t>(rows);
        }
    }
    return std::nullopt;
}

}  // namespace qelt
