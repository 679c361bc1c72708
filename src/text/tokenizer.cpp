#include "text/tokenizer.h"

#include <array>
#include <cassert>
#include <memory>
#include <string>

#include "text/case_mapping.h"
#include "text/token_patterns.h"
#include "text/utf8.h"

namespace qelt {
namespace {

// Stands for the second unit of a surrogate pair, which starts no character.
constexpr std::size_t NO_CHARACTER = static_cast<std::size_t>(-1);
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
    tokens_[size_++] = token;
  }
  void pop_back() { --size_; }
  void swap(TOKEN_LIST& other) noexcept {
    std::swap(tokens_, other.tokens_);
    std::swap(capacity_, other.capacity_);
    std::swap(size_, other.size_);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const TOKEN& operator[](std::size_t i) const { return tokens_[i]; }
  const TOKEN& back() const { return tokens_[size_ - 1]; }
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
// (kind number in the high byte, script in the low byte) and its unit in the matching text.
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
  MATCHING_TEXT matching;
  std::vector<PATTERN_MATCH> found;
  std::vector<ACCEPTED_MATCH> accepted;
  std::vector<ACCEPTED_MATCH> merged;
  TOKEN_LIST joined;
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

std::uint16_t compact_kind(TOKEN_KIND kind) {
  return static_cast<std::uint16_t>((token_kind_number(kind) << 8) | token_script(kind));
}

TOKEN_KIND expand_kind(std::uint16_t compact) { return make_token_kind(compact >> 8, compact & 0xFF); }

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

TOKEN_KIND character_kind(std::uint32_t code, const UNIT_CLASSES& classes) {
  if (code < UNIT_TABLE_SIZE) return expand_kind(classes[code].kind);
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

// The number of matching-text units of a character.
std::size_t matching_unit_count(std::uint32_t code) {
  if (code < UNIT_TABLE_SIZE) return 1;
  return code <= MAX_MATCHED_CODE ? 2 : 0;
}

// Appends the matching-text units of one character.
void append_matching_units(std::uint32_t code, const UNIT_CLASSES& classes, char16_t*& units) {
  if (code < UNIT_TABLE_SIZE) {
    *units++ = classes[code].matching;
  } else if (code <= MAX_MATCHED_CODE) {
    *units++ = static_cast<char16_t>(0xD7C0 + (code >> 10));
    *units++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

// Finds where the character of a matching-text unit starts in the text, walking forward; units
// are asked for in ascending order, and only of a text that decoded without fault.
class UNIT_OFFSET_WALKER {
 public:
  explicit UNIT_OFFSET_WALKER(std::string_view text) : text_(text) {}

  // The byte offset of the character whose first unit is `unit`, or NO_CHARACTER for the second
  // unit of a pair. Characters without units are passed over.
  std::size_t offset_of(std::size_t unit) {
    while (offset_ < text_.size()) {
      const auto byte = static_cast<unsigned char>(text_[offset_]);
      const auto sequence = byte < 0x80 ? UTF8_SEQUENCE{byte, 1, false}
                                        : decode_utf8_sequence(text_.data() + offset_, text_.size() - offset_);
      const std::size_t units = matching_unit_count(sequence.code);
      if (units > 0 && unit_ == unit) return offset_;
      if (units > 0 && unit_ + units > unit) return NO_CHARACTER;
      unit_ += units;
      offset_ += sequence.length;
    }
    return NO_CHARACTER;
  }

 private:
  std::string_view text_;
  std::size_t offset_ = 0;
  std::size_t unit_ = 0;
};

// Splits the text into class tokens and, when asked, builds the matching text beside them.
// False for malformed UTF-8.
bool split_into_class_tokens(std::string_view text, bool build_matching_text, WORKSPACE& work) {
  const UNIT_CLASSES& classes = unit_classes();
  if (build_matching_text && work.unit_capacity < text.size()) {
    work.units = std::make_unique_for_overwrite<char16_t[]>(text.size());  // never more units than bytes
    work.unit_capacity = text.size();
  }
  // Room for one token per byte costs only address space, and spares the copies and page faults
  // of a growing list on long texts.
  work.tokens.reset(text.size());
  char16_t* units = work.units.get();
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
    if (build_matching_text) append_matching_units(code, classes, units);
    i += length;
  }
  if (run_open) tokens.push_back({run_start, text.size() - run_start, run_kind});
  work.unit_count = build_matching_text ? static_cast<std::size_t>(units - work.units.get()) : 0;
  return true;
}

void drop_trailing_separators(TOKEN_LIST& tokens) {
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
void join_matched_tokens(std::string_view text, WORKSPACE& work) {
  UNIT_OFFSET_WALKER walker(text);
  const auto& tokens = work.tokens;
  const std::size_t last_end = tokens.back().offset + tokens.back().length;
  auto& joined = work.joined;
  joined.reset(tokens.size());
  std::size_t i = 0;
  for (const auto& [match, kind] : work.accepted) {
    const std::size_t start = walker.offset_of(match.start);
    const std::size_t end_unit = match.start + match.length;
    const std::size_t end = end_unit < work.unit_count ? walker.offset_of(end_unit) : last_end;
    if (start == NO_CHARACTER || end == NO_CHARACTER) continue;
    while (i < tokens.size() && tokens[i].offset < start) joined.push_back(tokens[i++]);
    if (i == tokens.size() || tokens[i].offset != start) continue;
    std::size_t next = i;
    while (next < tokens.size() && tokens[next].offset < end) ++next;
    if (end != last_end && (next == tokens.size() || tokens[next].offset != end)) continue;
    joined.push_back({start, end - start, kind});
    i = next;
  }
  while (i < tokens.size()) joined.push_back(tokens[i++]);
  work.tokens.swap(joined);
}

void apply_token_patterns(std::string_view text, WORKSPACE& work) {
  work.matching.units = std::u16string_view(work.units.get(), work.unit_count);
  find_unit_runs(work.matching);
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

std::size_t run_tokenizer(std::string_view text, std::vector<std::string_view>& views, std::vector<TOKEN_KIND>& kinds,
                          bool drop_trailing_spaces, bool with_patterns) {
  views.clear();
  thread_local WORKSPACE reused;
  WORKSPACE own;
  WORKSPACE& work = text.size() <= REUSED_BUFFER_LIMIT ? reused : own;
  if (!split_into_class_tokens(text, with_patterns, work)) return 0;
  if (drop_trailing_spaces) drop_trailing_separators(work.tokens);
  if (work.tokens.empty()) {
    kinds.clear();
    return 0;
  }
  if (with_patterns) apply_token_patterns(text, work);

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
