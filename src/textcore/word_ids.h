#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textcore/tokenizer.h"
#include "textcore/vocabulary_table.h"

namespace qelt {

// Turning text into word ids: the text is tokenized (trailing spaces dropped) and every token is
// looked up in a word table. Every entry point returns 0 for an empty text, malformed UTF-8 or a
// word the table lacks and may not add.

// One token as a word id and its kind. Spaces and line breaks have id 0; a word that received its
// id during the same call has TOKEN_NEW_WORD set in its kind.
struct WORD_CODE_PAIR {
  std::uint32_t word_id = 0;
  TOKEN_KIND kind = 0;
  friend bool operator==(const WORD_CODE_PAIR&, const WORD_CODE_PAIR&) = default;
};

// Word-code pairs of tokens made by one of the tokenizers (trailing spaces dropped); returns their
// number. When a lookup fails the pairs made before it stay in `pairs` and the result is 0.
std::size_t tokens_to_word_codes(const std::vector<std::string_view>& tokens, const std::vector<TOKEN_KIND>& kinds,
                                 std::vector<WORD_CODE_PAIR>& pairs, CDynamicVocabulyTable& table, bool add);
// Word-code pairs of `tokenize`; returns their number. When a lookup fails the pairs made before
// it stay in `pairs` and the result is 0.
std::size_t tokenize_to_word_codes(std::string_view text, std::vector<WORD_CODE_PAIR>& pairs,
                                   CDynamicVocabulyTable& table, bool add);
// The same, also giving the tokens, one per pair.
std::size_t tokenize_to_word_codes_ex(std::string_view text, std::vector<WORD_CODE_PAIR>& pairs,
                                      std::vector<std::string_view>& tokens, CDynamicVocabulyTable& table, bool add);
// The same over `tokenize_simple`.
std::size_t tokenize_simple_to_word_codes(std::string_view text, std::vector<WORD_CODE_PAIR>& pairs,
                                          std::vector<std::string_view>& tokens, CDynamicVocabulyTable& table,
                                          bool add);

// Word-id strings of `tokenize_simple`: the ids of the words, with one 0 where spaces or line
// breaks stood between them (none at the start, never two in a row). Returns the string's
// length; a failed lookup empties the string.
std::size_t text_to_word_ids(std::string_view text, std::u32string& ids, CDynamicVocabulyTable& table, bool add);
// The same over a table that is only read, so it may be shared between threads.
std::size_t text_to_word_ids(std::string_view text, std::u32string& ids, const CDynamicVocabulyTable& table);
std::size_t tokenize_to_u32_string(std::string_view text, std::u32string& ids, const CStaticVocabulyTable& table);
std::size_t tokenize_to_u32_string_ex(std::string_view text, std::u32string& ids,
                                      const CUnorderedStaticVocabulyTable& table);

}  // namespace qelt
