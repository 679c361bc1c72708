/*
 * Finds the next row whose text matches a pattern. compile_find_pattern prepares the optional
 * expression beforehand; search_rows then lists the rows to visit in order, asks the caller's
 * callback for each row's text and runs one CSideSearch over it until a row matches. An empty
 * result can also mean that the step ended the search or that the engine gave up.
 */
#include "search/row_search.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "search/search_parameter.h"
#include "search/side_search.h"

namespace qelt {

namespace {

std::uint16_t search_flags(std::uint32_t flags) {
    std::uint16_t search = 0;
    if ((flags & FIND_REGEX) != 0)
        search |= SEARCH_REGEX;
    if ((flags & FIND_WHOLE_WORD) != 0)
        search |= SEARCH_WHOLE_WORD;
    // The sense is reversed here: a missing FIND_MATCH_CASE sets SEARCH_IGNORE_CASE.
    if ((flags & FIND_MATCH_CASE) == 0)
        search |= SEARCH_IGNORE_CASE;
    return search;
}

// The rows in search order.
std::vector<int> row_order(std::uint32_t flags, int from, int count) {
    std::vector<int> rows;
    const bool wrap = (flags & FIND_WRAP_AROUND) != 0;
    // Without FIND_DOWN the walk goes up; FIND_UP is not read. From row 2 of 5 with wrapping, down
    // gives 3, 4, 0, 1, 2 and up gives 1, 0, 4, 3, 2.
    if ((flags & FIND_DOWN) != 0) {
        for (int row = from + 1; row < count; ++row)
            rows.push_back(row);
        for (int row = 0; wrap && row <= from && row < count; ++row)
            rows.push_back(row);
    } else {
        for (int row = std::min(from, count) - 1; row >= 0; --row)
            rows.push_back(row);
        for (int row = count - 1; wrap && row >= from && row >= 0; --row)
            rows.push_back(row);
    }
    return rows;
}

}  // namespace

std::optional<ROW_MATCH> search_rows(std::uint32_t flags, std::u16string_view pattern,
                                     const std::optional<TEXT_REGEX>& expression, int from, int count,
                                     const ROW_TEXT& text, std::string* engine_error, const READ_STEP& step) {
    CSideSearch search(search_flags(flags), std::u16string(pattern), expression, false);
    if (!search.takes_part())
        return std::nullopt;
    std::string row_text;
    std::vector<SEARCH_SPAN> spans;
    const std::vector<int> rows = row_order(flags, from, count);
    for (std::size_t walked = 0; walked < rows.size(); ++walked) {
        // Also asked before the first row: 10000 rows give calls at 0, 4096 and 8192.
        if (step && walked % FIND_STEP_ROWS == 0 && !step(walked, rows.size()))
            return std::nullopt;
        const int row = rows[walked];
        row_text.clear();
        if (!text(row_text, flags, row))
            continue;
        if (std::string error = search.find(row_text, spans); !error.empty()) {
            // Written only here, so a caller that passes an empty string can tell a failed search
            // from an unfound one.
            if (engine_error != nullptr)
                *engine_error = std::move(error);
            return std::nullopt;
        }
        if (spans.empty())
            continue;
        return ROW_MATCH{row, static_cast<std::size_t>(spans.front().first), static_cast<std::size_t>(spans.front().second)};
    }
    return std::nullopt;
}

bool compile_find_pattern(std::uint32_t flags, std::u16string_view pattern, std::optional<TEXT_REGEX>& expression) {
    // Cleared first, so neither plain text mode nor a failed compile leaves an earlier expression
    // behind.
    expression.reset();
    if ((flags & FIND_REGEX) == 0)
        return true;
    TEXT_REGEX compiled;
    if (!compile_text_regex(pattern, compiled, (flags & FIND_MATCH_CASE) == 0).empty())
        return false;
    expression = std::move(compiled);
    return true;
}

}  // namespace qelt
