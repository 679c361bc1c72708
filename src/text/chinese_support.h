#pragma once
// The support of Simplified Chinese: no spaces between words, lines wrap at any character,
// sentences end at Chinese and full-width marks.

#include "text/language_support.h"

namespace qelt {

class CChineseSupport final : public CLanguageSupport {
public:
    size_t split_sentences(std::vector<size_t>& starts, std::string_view text,
                           bool break_at_line_breaks) const override;
    bool matches_language_code(std::string_view code) const override;
    int wraps_at_word_boundaries() const override;
    bool uses_spaces_between_words() const override;
};

}  // namespace qelt
