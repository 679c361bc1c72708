#include "search/side_search.h"

#include <cstdint>
#include <cstring>

#include "search/search_parameter.h"
#include "textcore/case_mapping.h"
#include "textcore/character_tables.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// Only these classes make a neighbour part of the same word: letters of spaced scripts, digits.
constexpr std::uint32_t WORD_EDGE_BITS = CHAR_SPACED_LETTER | CHAR_DIGIT;

// Record texts are converted without stopping at a malformed byte, so the text after it can be
// searched and survives a rewrite of the record. ASCII text, most of what is searched, is widened
// into the buffer of the record before, which saves an allocation per record, in one pass, eight
// bytes at a time, that also tells whether it was ASCII.
void record_text_to_wide(std::string_view text, std::u16string& out) {
    out.resize(text.size());
    char16_t* const units = out.data();
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::uint64_t high_bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        // Copied first, so that the stores into the text cannot be taken to change the bytes.
        unsigned char chunk[8];
        std::memcpy(chunk, bytes + i, sizeof chunk);
        std::uint64_t word;
        std::memcpy(&word, chunk, sizeof word);
        high_bits |= word;
        for (std::size_t k = 0; k < 8; ++k) units[i + k] = chunk[k];
    }
    for (; i < text.size(); ++i) {
        high_bits |= bytes[i];
        units[i] = bytes[i];
    }
    if ((high_bits & 0x8080808080808080ULL) != 0) out = utf8_to_wide_replacing(text);
}

std::uint32_t unit_flags(char16_t unit) { return char_flags[unit]; }

}  // namespace

CSideSearch::CSideSearch(std::uint16_t flags, const std::u16string& pattern, const std::optional<TEXT_REGEX>& expression,
                         bool matches_everything)
    : regex_mode_((flags & SEARCH_REGEX) != 0),
      ignore_case_((flags & SEARCH_IGNORE_CASE) != 0),
      whole_word_((flags & SEARCH_WHOLE_WORD) != 0),
      matches_everything_(matches_everything),
      expression_(expression),
      pattern_(pattern) {
    takes_part_ = regex_mode_ ? expression_.has_value() : !pattern_.empty();
    if (regex_mode_ || pattern_.empty()) return;
    if (ignore_case_) to_upper_wide(pattern_);
    first_mask_ = unit_flags(pattern_.front()) & WORD_EDGE_BITS;
    last_mask_ = unit_flags(pattern_.back()) & WORD_EDGE_BITS;
}

std::string CSideSearch::find(std::string_view text, std::vector<SEARCH_SPAN>& spans) {
    spans.clear();
    if (!takes_part_) return {};
    if (regex_mode_) return find_expression(text, spans);
    find_plain(text, spans);
    return {};
}

std::string CSideSearch::find_expression(std::string_view text, std::vector<SEARCH_SPAN>& spans) {
    if (text.empty()) {
        if (matches_everything_) spans.emplace_back(0, 0);
        return {};
    }
    record_text_to_wide(text, wide_);
    const char16_t* begin = wide_.data();
    std::string error = for_each_text_match(
        *expression_, wide_, [&](const TEXT_MATCH& match) { spans.emplace_back(match[0].first - begin, match[0].length()); },
        walk_results_);
    if (!error.empty()) spans.clear();
    return error;
}

void CSideSearch::find_plain(std::string_view text, std::vector<SEARCH_SPAN>& spans) {
    if (text.empty()) return;
    record_text_to_wide(text, wide_);
    // The case table maps one unit to one unit, so offsets stay those of the record's text.
    if (ignore_case_) to_upper_wide(wide_);
    const std::u16string_view haystack = wide_;
    const std::size_t length = pattern_.size();
    for (std::size_t k = 0; haystack.size() - k >= length;) {
        k = haystack.find(pattern_, k);
        if (k == std::u16string_view::npos) break;
        // A rejected occurrence is not searched again: occurrences never overlap.
        if (!whole_word_ || is_whole_word(haystack, k, length)) spans.emplace_back(k, length);
        k += length;
    }
}

bool CSideSearch::is_whole_word(std::u16string_view text, std::size_t start, std::size_t length) const {
    if (start > 0 && (unit_flags(text[start - 1]) & first_mask_) != 0) return false;
    const std::size_t end = start + length;
    return end >= text.size() || (unit_flags(text[end]) & last_mask_) == 0;
}

}  // namespace qelt
