/*
 * Answers the language support questions for Chinese: sentence starts come from the shared CJK
 * splitter and then pass through the segment rules, while the word spacing and wrapping answers
 * are fixed.
 */
#include "text/chinese_support.h"

#include <array>

#include "text/cjk_sentence_splitter.h"

namespace qelt {

size_t CChineseSupport::split_sentences(std::vector<size_t>& starts, std::string_view text,
                                        bool break_at_line_breaks) const {
    if (split_cjk_sentences(starts, text, break_at_line_breaks, CJK_LANGUAGE::chinese) == 0)
        return 0;
    // The splitter leaves these rules out, so the count is read after them.
    apply_segment_rules(starts, text);
    return starts.size();
}

bool CChineseSupport::matches_language_code(std::string_view code) const {
    static constexpr std::array<std::string_view, 4> codes = {"ZH-CN", "zh-cn", "zh-chs", "ZH-CHS"};
    return is_language_code_in(codes, code);
}

int CChineseSupport::wraps_at_word_boundaries() const { return 0; }

bool CChineseSupport::uses_spaces_between_words() const { return false; }

}  // namespace qelt
