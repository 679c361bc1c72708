// Feeds arbitrary bytes to the text conversions, the tokenizer and the word-list readers, and
// checks what must hold for any input: tokens cover the text without gaps, the two tokenizers give
// the same tokens at once as alone, the replacing conversions keep every character, the strict
// UTF-8 check agrees with a decoding one sequence at a time, and the readers never step outside
// the image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textcore/case_mapping.h"
#include "textcore/spacing.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"
#include "textcore/vocabulary_table.h"
#include "textcore/word_ids.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

void check_tokens_cover(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::vector<qelt::TOKEN_KIND> kinds;
  if (qelt::tokenize(text, tokens, kinds, false) == 0) return;
  require(tokens.size() == kinds.size());
  require(tokens.front().data() == text.data());
  for (std::size_t i = 1; i < tokens.size(); ++i) require(tokens[i - 1].data() + tokens[i - 1].size() == tokens[i].data());
  require(tokens.back().data() + tokens.back().size() == text.data() + text.size());
}

// Tokenizing for both uses at once gives what each tokenizer gives alone.
void check_both_tokenizers(std::string_view text) {
  for (const bool drop : {false, true}) {
    std::vector<std::string_view> tokens;
    std::vector<qelt::TOKEN_KIND> kinds;
    qelt::TOKEN_LISTS simple;
    const std::size_t count = qelt::tokenize_both(text, tokens, kinds, simple, drop);
    qelt::TOKEN_LISTS alone;
    require(count == qelt::tokenize(text, alone.tokens, alone.kinds, drop));
    require(tokens == alone.tokens && kinds == alone.kinds);
    qelt::tokenize_simple(text, alone.tokens, alone.kinds, drop);
    require(simple.tokens == alone.tokens && simple.kinds == alone.kinds);
  }
}

void check_conversions(std::string_view text) {
  // What the plain conversion converts, the replacing one gives alike.
  const std::u16string wide = qelt::utf8_view_to_wide(text);
  const std::u16string replaced = qelt::utf8_to_wide_replacing(text);
  require(replaced.size() >= wide.size());
  // The replacing conversion leaves nothing that stops the way back.
  require(qelt::wide_to_utf8(replaced) == qelt::wide_to_utf8_replacing(replaced));
  std::string upper(text);
  qelt::to_upper_utf8(upper);
  (void)qelt::trim_unicode_spaces(text);
  std::size_t position = 0;
  qelt::skip_spaces_utf8(text.data(), text.size(), position);
  require(position <= text.size());
}

// Strict UTF-8 told by decoding: each sequence of at most four bytes, its value written in no more
// bytes than it needs, no surrogate, nothing above U+10FFFF.
bool decodes_strictly(std::string_view text) {
  static constexpr std::uint32_t least_values[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t i = 0; i < text.size();) {
    const qelt::UTF8_SEQUENCE sequence = qelt::decode_utf8_sequence(text.data() + i, text.size() - i);
    if (sequence.length == 0 || sequence.length > 4 || sequence.code < least_values[sequence.length]) return false;
    if (sequence.code > 0x10FFFF || (sequence.code >= 0xD800 && sequence.code <= 0xDFFF)) return false;
    i += sequence.length;
  }
  return true;
}

// The input itself is seldom valid for long, so the check also sees the input made valid by the
// replacing conversions, whole and with one byte changed at a place the input chooses.
void check_strict_utf8(std::string_view text) {
  require(qelt::is_valid_utf8(text) == decodes_strictly(text));
  std::string valid = qelt::wide_to_utf8_replacing(qelt::utf8_to_wide_replacing(text));
  require(qelt::is_valid_utf8(valid));
  if (text.size() < 2 || valid.empty()) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  valid[(bytes[0] | bytes[1] << 8) % valid.size()] = static_cast<char>(bytes[text.size() - 1]);
  require(qelt::is_valid_utf8(valid) == decodes_strictly(valid));
}

void check_word_lists(const std::uint8_t* data, std::size_t size) {
  std::size_t position = 0;
  qelt::CDynamicVocabulyTable dynamic;
  if (dynamic.read(data, size, position)) require(position <= size);
  position = 0;
  qelt::CStaticVocabulyTable sorted;
  if (sorted.read(data, size, position)) sorted.get_word_id("a");
  position = 0;
  qelt::CUnorderedStaticVocabulyTable by_id;
  if (by_id.read(data, size, position)) by_id.get_word_id("a");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check_tokens_cover(text);
  check_both_tokenizers(text);
  check_conversions(text);
  check_strict_utf8(text);
  check_word_lists(data, size);
  qelt::CDynamicVocabulyTable table;
  std::u32string ids;
  qelt::text_to_word_ids(text, ids, table, true);
  return 0;
}
