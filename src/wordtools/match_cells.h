#pragma once
// The rich-text cells of the match grids: a sentence with the matched word or phrase in bold and
// the rest in the regular face, in the font the builder holds.

#include <cstdint>
#include <string>
#include <string_view>

#include "textcore/rtf_builder.h"

namespace qelt {

// A source sentence with the span of a word match in bold; offset and length in UTF-16 units, a
// span reaching past the text cut at its end. Returns the document, kept in `out`.
const std::string& build_word_match_cell(CRtfBuilder& builder, std::u16string_view text, std::uint64_t offset,
                                         std::uint64_t length, std::string& out);

// A sentence of a phrase match with the phrase in bold; start and length in bytes. A span of no
// length or starting outside the text leaves the whole text regular.
const std::string& build_phrase_match_cell(CRtfBuilder& builder, std::string_view text, std::uint64_t start,
                                           std::uint64_t length, std::string& out);

// A sentence shown whole in the builder's font.
const std::string& build_plain_cell(CRtfBuilder& builder, std::u16string_view text, std::string& out);

}  // namespace qelt
