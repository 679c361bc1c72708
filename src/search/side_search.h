#pragma once
// The matches of one search pattern in record texts: a regular expression, or plain text with
// the case and whole-word options. Offsets and lengths count UTF-16 units of the text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textcore/regex_text.h"

namespace qelt {

using SEARCH_SPAN = std::pair<std::uint64_t, std::uint64_t>;  // offset, length

class CSideSearch {
public:
    // `flags` are the SEARCH_* option bits; the expression (regular-expression mode) outlives this.
    CSideSearch(std::uint16_t flags, const std::u16string& pattern, const std::optional<TEXT_REGEX>& expression,
                bool matches_everything);

    // Whether the pattern takes part in a search (not empty; in regular-expression mode compiled).
    bool takes_part() const { return takes_part_; }

    // Replaces spans with the matches in the text; the engine's message when a regular expression
    // gave up on it, spans then empty.
    std::string find(std::string_view text, std::vector<SEARCH_SPAN>& spans);

private:
    std::string find_expression(std::string_view text, std::vector<SEARCH_SPAN>& spans);
    void find_plain(std::string_view text, std::vector<SEARCH_SPAN>& spans);
    bool is_whole_word(std::u16string_view text, std::size_t start, std::size_t length) const;

    bool regex_mode_;
    bool ignore_case_;
    bool whole_word_;
    bool matches_everything_;
    bool takes_part_ = false;
    const std::optional<TEXT_REGEX>& expression_;
    std::u16string pattern_;
    std::uint32_t first_mask_ = 0;
    std::uint32_t last_mask_ = 0;
    std::u16string wide_;
    TEXT_WALK_RESULTS walk_results_;
};

}  // namespace qelt
