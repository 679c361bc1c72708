/*
 * Each entry point pairs a tokenizer with a word table and hands the work to one of two helpers.
 * One helper builds a pair per token, the other an id string in which separators shrink to single
 * zeros. Tokens and kinds that the caller does not receive go into lists kept per thread, whose
 * contents last only until the next call on that thread. A lookup result of 0 stops either helper,
 * because 0 is also the separator's id.
 */
#include "textcore/word_ids.h"

namespace qelt {
namespace {

using TOKENIZER = std::size_t (*)(std::string_view, std::vector<std::string_view>&, std::vector<TOKEN_KIND>&, bool);

// Token lists of the entry points that do not hand their tokens back, reused per thread.
TOKEN_LISTS& thread_token_lists() {
  thread_local TOKEN_LISTS lists;
  return lists;
}

// `tokens` may be the caller's list or the thread's own, but the kinds always go to the thread's
// list. When the tokenizer yields nothing, `pairs` is cleared so that results of an earlier call
// do not linger.
std::size_t make_word_codes(TOKENIZER tokenizer, std::string_view text, std::vector<WORD_CODE_PAIR>& pairs,
                            std::vector<std::string_view>& tokens, CDynamicVocabulyTable& table, bool add) {
  auto& kinds = thread_token_lists().kinds;
  if (tokenizer(text, tokens, kinds, true) == 0) {
    pairs.clear();
    return 0;
  }
  return tokens_to_word_codes(tokens, kinds, pairs, table, add);
}

template <typename LookUp>
std::size_t make_word_id_string(std::string_view text, std::u32string& ids, LookUp look_up) {
  ids.clear();
  auto& [tokens, kinds] = thread_token_lists();
  if (tokenize_simple(text, tokens, kinds, true) == 0) return 0;
  ids.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_separator_token(kinds[i])) {
      // With word ids 5 and 7, separators before, and several between, give 5, 0, 7: an empty
      // string or a trailing 0 takes no further 0.
      if (!ids.empty() && ids.back() != 0) ids.push_back(0);
      continue;
    }
    const std::uint32_t id = look_up(tokens[i]);
    if (id == 0) {
      // Drops the ids gathered so far, but words that earlier lookups added to a table remain in
      // it.
      ids.clear();
      return 0;
    }
    ids.push_back(id);
  }
  return ids.size();
}

}  // namespace

std::size_t tokens_to_word_codes(const std::vector<std::string_view>& tokens, const std::vector<TOKEN_KIND>& kinds,
                                 std::vector<WORD_CODE_PAIR>& pairs, CDynamicVocabulyTable& table, bool add) {
  // Taken before the first lookup, since adding words changes it. The size includes entry 0, so a
  // table of three words has size 4 and its next new word gets id 4.
  const std::size_t size_before = table.size();
  const std::size_t count = tokens.size();
  // Written through raw pointers: a checked access per token costs on the term matcher's path.
  pairs.resize(count);
  WORD_CODE_PAIR* const out = pairs.data();
  const std::string_view* const token = tokens.data();
  // Read without a bounds check, so `kinds` needs at least as many entries as `tokens`.
  const TOKEN_KIND* const token_kind = kinds.data();
  for (std::size_t i = 0; i < count; ++i) {
    TOKEN_KIND kind = token_kind[i];
    std::uint32_t id = 0;
    if (!is_separator_token(kind)) {
      id = table.get_word_id(token[i], add);
      if (id == 0) {
        // Trims the unfilled tail, leaving exactly the pairs made before the failed word.
        pairs.resize(i);
        return 0;
      }
      // Compares with the size at the start of the call, so a new word that occurs twice in the
      // tokens is marked both times.
      if (id >= size_before) kind |= TOKEN_NEW_WORD;
    }
    out[i] = {id, kind};
  }
  return count;
}

std::size_t tokenize_to_word_codes(std::string_view text, std::vector<WORD_CODE_PAIR>& pairs,
                                   CDynamicVocabulyTable& table, bool add) {
  return make_word_codes(tokenize, text, pairs, thread_token_lists().tokens, table, add);
}

std::size_t tokenize_to_word_codes_ex(std::string_view text, std::vector<WORD_CODE_PAIR>& pairs,
                                      std::vector<std::string_view>& tokens, CDynamicVocabulyTable& table, bool add) {
  return make_word_codes(tokenize, text, pairs, tokens, table, add);
}

std::size_t tokenize_simple_to_word_codes(std::string_view text, std::vector<WORD_CODE_PAIR>& pairs,
                                          std::vector<std::string_view>& tokens, CDynamicVocabulyTable& table,
                                          bool add) {
  return make_word_codes(tokenize_simple, text, pairs, tokens, table, add);
}

std::size_t text_to_word_ids(std::string_view text, std::u32string& ids, CDynamicVocabulyTable& table, bool add) {
  return make_word_id_string(text, ids, [&](std::string_view word) { return table.get_word_id(word, add); });
}

// A call without `add` lands here even when the table is not const, so leaving that argument out
// means no word is added.
std::size_t text_to_word_ids(std::string_view text, std::u32string& ids, const CDynamicVocabulyTable& table) {
  return make_word_id_string(text, ids, [&](std::string_view word) { return table.find_word_id(word); });
}

std::size_t tokenize_to_u32_string(std::string_view text, std::u32string& ids, const CStaticVocabulyTable& table) {
  return make_word_id_string(text, ids, [&](std::string_view word) { return table.get_word_id(word); });
}

std::size_t tokenize_to_u32_string_ex(std::string_view text, std::u32string& ids,
                                      const CUnorderedStaticVocabulyTable& table) {
  return make_word_id_string(text, ids, [&](std::string_view word) { return table.get_word_id(word); });
}

}  // namespace qelt
