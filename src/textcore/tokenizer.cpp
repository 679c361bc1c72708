#include "textcore/tokenizer.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "textcore/case_mapping.h"
#include "textcore/token_patterns.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// Code points from here on have no script and are tokens of their own.
constexpr std::uint32_t FIRST_UNCLASSIFIED_CODE = SCRIPT_TABLE_SIZE;
// Characters above this one have no units in the matching text.
constexpr std::uint32_t MAX_MATCHED_CODE = 0xEFFFF;
// Texts up to this size reuse the buffers of their thread; larger ones get buffers of their own
// so that one huge text does not pin its memory for the life of the thread.
constexpr std::size_t REUSED_BUFFER_LIMIT = 1 << 20;

// Trivial on purpose: token storage is allocated without being cleared.
struct TOKEN {
  std::size_t offset;
  std::size_t length;
  std::size_t unit_start;  // the matching-text units before the token
  TOKEN_KIND kind;
};

// Tokens in storage that is kept from call to call and never cleared to zero; the capacity is
// set before a list is filled and bounds every push.
class TOKEN_LIST {
 public:
  void reset(std::size_t capacity) {
    if (capacity > capacity_) {
      tokens_ = std::make_unique_for_overwrite<TOKEN[]>(capacity);
      capacity_ = capacity;
    }
    size_ = 0;
  }
  void push_back(const TOKEN& token) {
    assert(size_ < capacity_);
    tokens_.get()[size_++] = token;
  }
  void pop_back() { --size_; }
  void resize_down(std::size_t size) {
    assert(size <= size_);
    size_ = size;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Through the raw pointer: the checks of the smart pointer's own operator cost on the hot path.
  TOKEN& operator[](std::size_t i) { return tokens_.get()[i]; }
  const TOKEN& operator[](std::size_t i) const { return tokens_.get()[i]; }
  const TOKEN& back() const { return tokens_.get()[size_ - 1]; }
  const TOKEN* begin() const { return tokens_.get(); }
  const TOKEN* end() const { return tokens_.get() + size_; }

 private:
  std::unique_ptr<TOKEN[]> tokens_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

struct ACCEPTED_MATCH {
  PATTERN_MATCH match;
  TOKEN_KIND kind = 0;
};

// Per BMP unit, side by side so one read serves both: the kind of token its character makes
// (`compact_kind`) and its unit in the matching text.
struct UNIT_CLASS {
  std::uint16_t kind;
  char16_t matching;
};
using UNIT_CLASSES = std::array<UNIT_CLASS, UNIT_TABLE_SIZE>;

// Buffers of one call.
struct WORKSPACE {
  TOKEN_LIST tokens;  // never more tokens than bytes
  // The matching text, left uninitialised: every unit in use is written before it is read.
  std::unique_ptr<char16_t[]> units;
  std::size_t unit_capacity = 0;
  std::size_t unit_count = 0;
  // Where the dropped trailing separators began in the matching text, or its end.
  std::size_t dropped_unit_start = 0;
  MATCHING_TEXT matching;
  std::vector<PATTERN_MATCH> found;
  std::vector<ACCEPTED_MATCH> accepted;
  std::vector<ACCEPTED_MATCH> merged;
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

// A character's kind in 16 bits: the kind number in bits 8-11, the script in the low byte and
// `RUN_FLAG` on kinds that form runs, so that the hot loop compares and tests without unpacking.
constexpr std::uint16_t RUN_FLAG = 0x8000;
// Stands for no open run; no character has this compact kind.
constexpr std::uint16_t NO_RUN = 0xFFFF;

std::uint16_t compact_kind(TOKEN_KIND kind) {
  const auto run = opens_run(kind) ? RUN_FLAG : 0;
  return static_cast<std::uint16_t>(run | (token_kind_number(kind) << 8) | token_script(kind));
}

TOKEN_KIND expand_kind(std::uint16_t compact) { return make_token_kind((compact >> 8) & 0xF, compact & 0xFF); }

const UNIT_CLASSES& unit_classes() {
  static const std::unique_ptr<const UNIT_CLASSES> classes = [] {
    auto built = std::make_unique<UNIT_CLASSES>();
    for (std::uint32_t unit = 0; unit < UNIT_TABLE_SIZE; ++unit) {
      const TOKEN_KIND kind = kind_of_character(script_table[unit], char_flags[unit], folding_table[unit]);
      (*built)[unit] = {compact_kind(kind), static_cast<char16_t>(to_lower_char(folding_table[unit]))};
    }
    return built;
  }();
  return *classes;
}

std::uint16_t character_kind(std::uint32_t code, const UNIT_CLASSES& classes) {
  if (code < UNIT_TABLE_SIZE) return classes[code].kind;
  if (code < FIRST_UNCLASSIFIED_CODE) return compact_kind(kind_of_character(script_table[code], 0, code));
  return compact_kind(make_token_kind(TOKEN_OTHER, SCRIPT_UNKNOWN));
}

// Per byte, for an ASCII character that forms runs and whose matching unit is a word character:
// a number told by its kind and its unit's pattern classes, the same for two such characters
// exactly when both are the same; 0 for every other byte. A character that has the number of the
// one before it continues its run and leaves the run finder as it was.
using RUN_CONTINUATIONS = std::array<std::uint8_t, 256>;

const RUN_CONTINUATIONS& run_continuations() {
  static const RUN_CONTINUATIONS numbers = [] {
    using namespace token_pattern_detail;
    const UNIT_CLASSES& classes = unit_classes();
    RUN_CONTINUATIONS built{};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> seen;  // kind and classes, by number - 1
    for (std::uint32_t byte = 0; byte < 0x80; ++byte) {
      const UNIT_CLASS unit = classes[byte];
      if (!(unit.kind & RUN_FLAG) || unit.matching >= 0x80 || !(ascii_classes[unit.matching] & WORD)) continue;
      const std::pair<std::uint16_t, std::uint16_t> key(unit.kind, ascii_classes[unit.matching]);
      auto found = std::find(seen.begin(), seen.end(), key);
      if (found == seen.end()) found = seen.insert(seen.end(), key);
      built[byte] = static_cast<std::uint8_t>(found - seen.begin() + 1);
    }
    return built;
  }();
  return numbers;
}

// Appends the matching-text units of one character, telling the run finder of each.
void append_matching_units(std::uint32_t code, const UNIT_CLASSES& classes, char16_t* base, char16_t*& units,
                           UNIT_RUN_FINDER& finder) {
  if (code < UNIT_TABLE_SIZE) {
    const char16_t unit = classes[code].matching;
    finder.add(static_cast<std::size_t>(units - base), unit);
    *units++ = unit;
  } else if (code <= MAX_MATCHED_CODE) {
    const char16_t pair[2] = {static_cast<char16_t>(0xD7C0 + (code >> 10)),
                              static_cast<char16_t>(0xDC00 + (code & 0x3FF))};
    for (const char16_t unit : pair) {
      finder.add(static_cast<std::size_t>(units - base), unit);
      *units++ = unit;
    }
  }
}

// Whether a token's first character has units in the matching text: all but those above
// `MAX_MATCHED_CODE`, which are tokens of their own.
bool has_matching_units(std::string_view text, const TOKEN& token) {
  if (token.kind != make_token_kind(TOKEN_OTHER, SCRIPT_UNKNOWN)) return true;
  return decode_utf8_sequence(text.data() + token.offset, token.length).code <= MAX_MATCHED_CODE;
}

// Splits the text into class tokens and, when asked, builds the matching text and its runs
// beside them. False for malformed UTF-8.
template <bool WithMatchingText>
bool split_into_class_tokens(std::string_view text, WORKSPACE& work) {
  const UNIT_CLASSES& classes = unit_classes();
  const RUN_CONTINUATIONS& continuations = run_continuations();
  if (WithMatchingText && work.unit_capacity < text.size()) {
    work.units = std::make_unique_for_overwrite<char16_t[]>(text.size());  // never more units than bytes
    work.unit_capacity = text.size();
  }
  // Room for one token per byte costs only address space, and spares the copies and page faults
  // of a growing list on long texts.
  work.tokens.reset(text.size());
  char16_t* const base = work.units.get();
  char16_t* units = base;
  UNIT_RUN_FINDER finder(work.matching);
  auto& tokens = work.tokens;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint16_t run_kind = NO_RUN;
  std::size_t run_start = 0;
  std::size_t run_unit_start = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t code = bytes[i];
    std::size_t length = 1;
    if (code >= 0x80) {
      const auto sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
      if (sequence.length == 0) return false;
      code = sequence.code;
      length = sequence.length;
    }
    const std::uint16_t kind = character_kind(code, classes);
    if (kind != run_kind) {
      const std::size_t unit_start = static_cast<std::size_t>(units - base);
      if (run_kind != NO_RUN) tokens.push_back({run_start, i - run_start, run_unit_start, expand_kind(run_kind)});
      if (kind & RUN_FLAG) {
        run_kind = kind;
        run_start = i;
        run_unit_start = unit_start;
      } else {
        run_kind = NO_RUN;
        tokens.push_back({i, length, unit_start, expand_kind(kind)});
      }
    }
    if constexpr (WithMatchingText) append_matching_units(code, classes, base, units, finder);
    i += length;
    // The rest of a run of ASCII letters or digits takes no step of its own.
    if (const std::uint8_t run = code < 0x80 ? continuations[code] : 0; run != 0) {
      while (i < text.size() && continuations[bytes[i]] == run) {
        if constexpr (WithMatchingText) *units++ = classes[bytes[i]].matching;
        ++i;
      }
    }
  }
  if (run_kind != NO_RUN) tokens.push_back({run_start, text.size() - run_start, run_unit_start, expand_kind(run_kind)});
  work.unit_count = static_cast<std::size_t>(units - base);
  finder.finish(work.unit_count);
  return true;
}

void drop_trailing_separators(WORKSPACE& work) {
  auto& tokens = work.tokens;
  while (!tokens.empty() && is_separator_token(tokens.back().kind)) {
    work.dropped_unit_start = tokens.back().unit_start;
    tokens.pop_back();
  }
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

// Replaces the tokens each accepted match covers exactly by one token of the pattern's kind, in
// place. A match starts or ends at a token when that token's first character is the one whose
// first unit is at the match's start or end; characters without units before it belong to the
// match.
void join_matched_tokens(std::string_view text, WORKSPACE& work) {
  auto& tokens = work.tokens;
  const std::size_t count = tokens.size();
  std::size_t read = 0;
  std::size_t write = 0;
  // Before the first join the tokens stand where they are.
  auto copy_while = [&](auto condition) {
    for (; read < count && condition(tokens[read]); ++read, ++write) {
      if (write != read) tokens[write] = tokens[read];
    }
  };
  for (const auto& [match, kind] : work.accepted) {
    const std::size_t start_unit = match.start;
    const std::size_t end_unit = match.start + match.length;
    copy_while([&](const TOKEN& token) {
      return token.unit_start < start_unit || (token.unit_start == start_unit && !has_matching_units(text, token));
    });
    if (read == count || tokens[read].unit_start != start_unit) continue;
    std::size_t next = read;
    while (next < count && (tokens[next].unit_start < end_unit ||
                            (tokens[next].unit_start == end_unit && !has_matching_units(text, tokens[next])))) {
      ++next;
    }
    const bool ends_at_token = next < count ? tokens[next].unit_start == end_unit
                                            : end_unit == work.unit_count || end_unit == work.dropped_unit_start;
    if (!ends_at_token) continue;
    const TOKEN& last = tokens[next - 1];
    tokens[write++] = {tokens[read].offset, last.offset + last.length - tokens[read].offset, 0, kind};
    read = next;
  }
  copy_while([](const TOKEN&) { return true; });
  tokens.resize_down(write);
}

void apply_token_patterns(std::string_view text, WORKSPACE& work) {
  work.matching.units = std::u16string_view(work.units.get(), work.unit_count);
  if (work.matching.start_runs.empty()) return;  // every match holds a run that may start one
  work.accepted.clear();
  for (const auto& pattern : token_pattern_table) {
    if (pattern.required_unit != 0 && !work.matching.contains(pattern.required_unit)) continue;
    work.found.clear();
    pattern.find_all(work.matching, work.found);
    accept_matches(work.found, pattern.kind, work.accepted, work.merged);
  }
  if (!work.accepted.empty()) join_matched_tokens(text, work);
}

void write_tokens(std::string_view text, const TOKEN_LIST& tokens, std::vector<std::string_view>& views,
                  std::vector<TOKEN_KIND>& kinds) {
  views.resize(tokens.size());
  kinds.resize(tokens.size());
  std::string_view* view = views.data();
  TOKEN_KIND* kind = kinds.data();
  for (const TOKEN& token : tokens) {
    *view++ = std::string_view(text.data() + token.offset, token.length);
    *kind++ = token.kind;
  }
}

// The class tokens go to `simple` when given (the lists `tokenize_simple` fills), the joined ones
// to the views and kinds when `with_patterns` is set, else the class tokens.
std::size_t run_tokenizer(std::string_view text, std::vector<std::string_view>& views, std::vector<TOKEN_KIND>& kinds,
                          bool drop_trailing_spaces, bool with_patterns, TOKEN_LISTS* simple = nullptr) {
  // The lists are emptied only where nothing is written to them: resizing a list that was emptied
  // first would clear every element before it is written.
  thread_local WORKSPACE reused;
  WORKSPACE own;
  WORKSPACE& work = text.size() <= REUSED_BUFFER_LIMIT ? reused : own;
  const bool split =
      with_patterns ? split_into_class_tokens<true>(text, work) : split_into_class_tokens<false>(text, work);
  if (split) {
    work.dropped_unit_start = work.unit_count;
    if (drop_trailing_spaces) drop_trailing_separators(work);
  }
  if (!split || work.tokens.empty()) {
    views.clear();
    if (simple != nullptr) simple->tokens.clear();
    if (split) {
      kinds.clear();
      if (simple != nullptr) simple->kinds.clear();
    }
    return 0;
  }
  if (simple != nullptr) write_tokens(text, work.tokens, simple->tokens, simple->kinds);
  if (with_patterns) apply_token_patterns(text, work);
  write_tokens(text, work.tokens, views, kinds);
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

std::size_t tokenize_both(std::string_view text, std::vector<std::string_view>& tokens, std::vector<TOKEN_KIND>& kinds,
                          TOKEN_LISTS& simple, bool drop_trailing_spaces) {
  return run_tokenizer(text, tokens, kinds, drop_trailing_spaces, true, &simple);
}

}  // namespace qelt
