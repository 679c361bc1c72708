#pragma once
// Sentence splitting of Chinese, Japanese and Korean: one walk over the simple tokens, with
// per-language marks that end sentences, count as opened quotes and close sentences.

#include <string_view>
#include <vector>

namespace qelt {

enum class CJK_LANGUAGE { chinese, japanese, korean };

// Fills starts (byte offsets, first 0) without the segmentation rules; returns their number,
// 0 for an empty or unreadable text.
size_t split_cjk_sentences(std::vector<size_t>& starts, std::string_view text, bool break_at_line_breaks,
                           CJK_LANGUAGE language);

}  // namespace qelt
