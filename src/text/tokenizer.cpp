#include "text/tokenizer.h"

#include <memory>
#include <string>

#include "text/case_mapping.h"
#include "text/token_patterns.h"
#include "text/utf8.h"

namespace qelt {
namespace {

// Marks the second unit of a surrogate pair in the unit-to-character map.
constexpr std::size_t NO_CHARACTER = static_cast<std::size_t>(-1);
// Code points from here on have no script and are tokens of their own.
constexpr std::uint32_t FIRST_UNCLASSIFIED_CODE = SCRIPT_TABLE_SIZE;
// Characters above this one have no units in the matching text.
constexpr std::uint32_t MAX_MATCHED_CODE = 0xEFFFF;
// Texts up to this size reuse the buffers of their thread; larger ones get buffers of their own
// so that one huge text does not pin its memory for the life of the thread.
constexpr std::size_t REUSED_BUFFER_LIMIT = 1 << 20;

struct TOKEN {
  std::size_t offset = 0;
  std::size_t length = 0;
  TOKEN_KIND kind = 0;
};

struct ACCEPTED_MATCH {
  PATTERN_MATCH match;
  TOKEN_KIND kind = 0;
};

// Per BMP unit: the kind of token its character makes and its unit in the matching text.
struct UNIT_CLASSES {
  TOKEN_KIND kinds[UNIT_TABLE_SIZE];
  char16_t matching[UNIT_TABLE_SIZE];
};

// Buffers of one call.
struct WORKSPACE {
  std::vector<TOKEN> tokens;
  // The matching text and, per unit, the byte offset of its character (or NO_CHARACTER). Left
  // uninitialised: every unit in use is written before it is read.
  std::unique_ptr<char16_t[]> units;
  std::unique_ptr<std::size_t[]> unit_offsets;
  std::size_t unit_capacity = 0;
  std::size_t unit_count = 0;
  MATCHING_TEXT matching;
  std::vector<PATTERN_MATCH> found;
  std::vector<ACCEPTED_MATCH> accepted;
  std::vector<ACCEPTED_MATCH> merged;
  std::vector<TOKEN> joined;
};

TOKEN_KIND kind_of_character(SCRIPT_ID script, std::uint32_t flags, std::uint32_t folded) {
  switch (script) {
    case SCRIPT_ARABIC:
    case SCRIPT_CYRILLIC:
    case SCRIPT_DEVANAGARI:
    case SCRIPT_GREEK:
    case SCRIPT_HANGUL:
    case SCRIPT_HEBREW:
    case SCRIPT_LATIN:
    case SCRIPT_TIBETAN:
      return make_token_kind(TOKEN_LETTERS, script);
    case SCRIPT_HAN:
    case SCRIPT_HIRAGANA:
    case SCRIPT_KATAKANA:
      return make_token_kind(TOKEN_CJK, script);
    case SCRIPT_COMMON:
      if (flags & CHAR_SPACE) {
        return make_token_kind(folded == '\n' || folded == '\r' ? TOKEN_LINE_BREAKS : TOKEN_SPACES, script);
      }
      if (flags & CHAR_DIGIT) return make_token_kind(TOKEN_DIGITS, script);
      if (flags & CHAR_PUNCT) return make_token_kind(TOKEN_PUNCT, script);
      return make_token_kind(TOKEN_OTHER, script);
    default:
      return make_token_kind(TOKEN_OTHER, script);
  }
}

const UNIT_CLASSES& unit_classes() {
  static const std::unique_ptr<const UNIT_CLASSES> classes = [] {
    auto built = std::make_unique<UNIT_CLASSES>();
    for (std::uint32_t unit = 0; unit < UNIT_TABLE_SIZE; ++unit) {
      built->kinds[unit] = kind_of_character(script_table[unit], char_flags[unit], folding_table[unit]);
      built->matching[unit] = static_cast<char16_t>(to_lower_char(folding_table[unit]));
    }
    return built;
  }();
  return *classes;
}

TOKEN_KIND character_kind(std::uint32_t code, const UNIT_CLASSES& classes) {
  if (code < UNIT_TABLE_SIZE) return classes.kinds[code];
  if (code < FIRST_UNCLASSIFIED_CODE) return kind_of_character(script_table[code], 0, code);
  return make_token_kind(TOKEN_OTHER, SCRIPT_UNKNOWN);
}

bool opens_run(TOKEN_KIND kind) {
  switch (token_kind_number(kind)) {
    case TOKEN_SPACES:
    case TOKEN_LINE_BREAKS:
    case TOKEN_LETTERS:
    case TOKEN_DIGITS:
      return true;
    default:
      return false;
  }
}

// Appends the matching-text units of one character and where each comes from.
void append_matching_units(std::uint32_t code, std::size_t offset, const UNIT_CLASSES& classes, char16_t*& units,
                           std::size_t*& offsets) {
  if (code < UNIT_TABLE_SIZE) {
    *units++ = classes.matching[code];
    *offsets++ = offset;
  } else if (code <= MAX_MATCHED_CODE) {
    *units++ = static_cast<char16_t>(0xD7C0 + (code >> 10));
    *offsets++ = offset;
    *units++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    *offsets++ = NO_CHARACTER;
  }
}

// Splits the text into class tokens and, when asked, builds the matching text beside them.
// False for malformed UTF-8.
bool split_into_class_tokens(std::string_view text, bool build_matching_text, WORKSPACE& work) {
  const UNIT_CLASSES& classes = unit_classes();
  if (build_matching_text && work.unit_capacity < text.size()) {
    work.units = std::make_unique_for_overwrite<char16_t[]>(text.size());  // never more units than bytes
    work.unit_offsets = std::make_unique_for_overwrite<std::size_t[]>(text.size());
    work.unit_capacity = text.size();
  }
  // Reserving one token per byte up front costs only address space, and spares the copies and
  // page faults of a growing list on long texts.
  work.tokens.reserve(text.size());
  char16_t* units = work.units.get();
  std::size_t* offsets = work.unit_offsets.get();
  auto& tokens = work.tokens;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  bool run_open = false;
  TOKEN_KIND run_kind = 0;
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = bytes[i];
    std::size_t length = 1;
    if (code >= 0x80) {
      const auto sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
      if (sequence.length == 0) return false;
      code = sequence.code;
      length = sequence.length;
    }
    const TOKEN_KIND kind = character_kind(code, classes);
    if (!run_open || kind != run_kind) {
      if (run_open) tokens.push_back({run_start, i - run_start, run_kind});
      run_open = opens_run(kind);
      run_kind = kind;
      run_start = i;
      if (!run_open) tokens.push_back({i, length, kind});
    }
    if (build_matching_text) append_matching_units(code, i, classes, units, offsets);
    i += length;
  }
  if (run_open) tokens.push_back({run_start, text.size() - run_start, run_kind});
  work.unit_count = build_matching_text ? static_cast<std::size_t>(units - work.units.get()) : 0;
  return true;
}

void drop_trailing_separators(std::vector<TOKEN>& tokens) {
  while (!tokens.empty() && is_separator_token(tokens.back().kind)) tokens.pop_back();
}

// Adds the matches of a later pattern that overlap none of the accepted ones, keeping start order.
void accept_matches(const std::vector<PATTERN_MATCH>& found, TOKEN_KIND kind, std::vector<ACCEPTED_MATCH>& accepted,
                    std::vector<ACCEPTED_MATCH>& merged) {
  merged.clear();
  std::size_t i = 0;
  for (const auto& match : found) {
    while (i < accepted.size() && accepted[i].match.start + accepted[i].match.length <= match.start) {
      merged.push_back(accepted[i++]);
    }
    if (i < accepted.size() && accepted[i].match.start < match.start + match.length) continue;
    merged.push_back({match, kind});
  }
  merged.insert(merged.end(), accepted.begin() + static_cast<std::ptrdiff_t>(i), accepted.end());
  accepted.swap(merged);
}

// Replaces the tokens each accepted match covers exactly by one token of the pattern's kind.
void join_matched_tokens(WORKSPACE& work) {
  const auto& tokens = work.tokens;
  const std::size_t last_end = tokens.back().offset + tokens.back().length;
  auto& joined = work.joined;
  joined.clear();
  joined.reserve(tokens.size());
  std::size_t i = 0;
  for (const auto& [match, kind] : work.accepted) {
    const std::size_t start = work.unit_offsets[match.start];
    const std::size_t end_unit = match.start + match.length;
    const std::size_t end = end_unit < work.unit_count ? work.unit_offsets[end_unit] : last_end;
    if (start == NO_CHARACTER || end == NO_CHARACTER) continue;
    while (i < tokens.size() && tokens[i].offset < start) joined.push_back(tokens[i++]);
    if (i == tokens.size() || tokens[i].offset != start) continue;
    std::size_t next = i;
    while (next < tokens.size() && tokens[next].offset < end) ++next;
    if (end != last_end && (next == tokens.size() || tokens[next].offset != end)) continue;
    joined.push_back({start, end - start, kind});
    i = next;
  }
  joined.insert(joined.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
  work.tokens.swap(joined);
}

void apply_token_patterns(WORKSPACE& work) {
  work.matching.units = std::u16string_view(work.units.get(), work.unit_count);
  find_unit_runs(work.matching);
  if (work.matching.word_runs.empty()) return;  // every pattern needs an ASCII letter or digit
  work.accepted.clear();
  for (const auto& pattern : token_pattern_table) {
    if (pattern.required_unit != 0 && !work.matching.contains(pattern.required_unit)) continue;
    work.found.clear();
    pattern.find_all(work.matching, work.found);
    accept_matches(work.found, pattern.kind, work.accepted, work.merged);
  }
  if (!work.accepted.empty()) join_matched_tokens(work);
}

std::size_t run_tokenizer(std::string_view text, std::vector<std::string_view>& views, std::vector<TOKEN_KIND>& kinds,
                          bool drop_trailing_spaces, bool with_patterns) {
  views.clear();
  thread_local WORKSPACE reused;
  WORKSPACE own;
  WORKSPACE& work = text.size() <= REUSED_BUFFER_LIMIT ? reused : own;
  work.tokens.clear();
  if (!split_into_class_tokens(text, with_patterns, work)) return 0;
  if (drop_trailing_spaces) drop_trailing_separators(work.tokens);
  if (work.tokens.empty()) {
    kinds.clear();
    return 0;
  }
  if (with_patterns) apply_token_patterns(work);

  views.reserve(work.tokens.size());
  kinds.clear();
  kinds.reserve(work.tokens.size());
  for (const auto& token : work.tokens) {
    views.push_back(text.substr(token.offset, token.length));
    kinds.push_back(token.kind);
  }
  return work.tokens.size();
}

}  // namespace

std::size_t tokenize(std::string_view text, std::vector<std::string_view>& tokens, std::vector<TOKEN_KIND>& kinds,
                     bool drop_trailing_spaces) {
  return run_tokenizer(text, tokens, kinds, drop_trailing_spaces, true);
}

std::size_t tokenize_simple(std::string_view text, std::vector<std::string_view>& tokens,
                            std::vector<TOKEN_KIND>& kinds, bool drop_trailing_spaces) {
  return run_tokenizer(text, tokens, kinds, drop_trailing_spaces, false);
}

}  // namespace qelt
