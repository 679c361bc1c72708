// Writes the C++ source of the character tables declared in "textcore/character_tables.h".
//
//   generate_character_tables <Scripts.txt> <DerivedAge.txt> <output.cpp>
//
// The scripts come from the installed Unicode data, cut back to Unicode 9.0 with the age data,
// so the tables stay the same whichever newer Unicode version the build machine has. Everything
// else the program knows about characters (case pairs, flags, word classes, foldings) is its own
// fixed knowledge and lives here as range lists.

#include "textcore/character_tables.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qelt::SCRIPT_TABLE_SIZE;
using qelt::UNIT_TABLE_SIZE;

struct Tables {
  std::vector<std::uint16_t> upper = std::vector<std::uint16_t>(UNIT_TABLE_SIZE);
  std::vector<std::uint16_t> lower = std::vector<std::uint16_t>(UNIT_TABLE_SIZE);
  std::vector<std::uint32_t> flags = std::vector<std::uint32_t>(UNIT_TABLE_SIZE);
  std::vector<std::uint8_t> word_class = std::vector<std::uint8_t>(UNIT_TABLE_SIZE);
  std::vector<std::uint8_t> script = std::vector<std::uint8_t>(SCRIPT_TABLE_SIZE);
  std::vector<std::uint32_t> folding = std::vector<std::uint32_t>(UNIT_TABLE_SIZE);
};

struct Range {
  std::uint32_t first;
  std::uint32_t last;
};

struct FlagRanges {
  std::uint32_t flag;
  std::vector<Range> ranges;
};

// Lower units first..last (every `step`-th one) pair with upper units from `upper_first` on.
struct CaseRun {
  std::uint32_t lower_first;
  std::uint32_t lower_last;
  std::uint32_t upper_first;
  std::uint32_t step;
};

constexpr std::size_t CASE_PAIR_COUNT = 666;

const CaseRun case_runs[] = {
    {0x0061, 0x007A, 0x0041, 1}, {0x00E0, 0x00F6, 0x00C0, 1}, {0x00F8, 0x00FE, 0x00D8, 1},
    {0x00FF, 0x00FF, 0x0178, 1}, {0x0101, 0x012F, 0x0100, 2}, {0x0131, 0x0131, 0x0049, 1},
    {0x0133, 0x0137, 0x0132, 2}, {0x013A, 0x0148, 0x0139, 2}, {0x014B, 0x0177, 0x014A, 2},
    {0x017A, 0x017E, 0x0179, 2}, {0x0183, 0x0185, 0x0182, 2}, {0x0188, 0x0188, 0x0187, 1},
    {0x018C, 0x018C, 0x018B, 1}, {0x0192, 0x0192, 0x0191, 1}, {0x0199, 0x0199, 0x0198, 1},
    {0x01A1, 0x01A5, 0x01A0, 2}, {0x01A8, 0x01A8, 0x01A7, 1}, {0x01AD, 0x01AD, 0x01AC, 1},
    {0x01B0, 0x01B0, 0x01AF, 1}, {0x01B4, 0x01B6, 0x01B3, 2}, {0x01B9, 0x01B9, 0x01B8, 1},
    {0x01BD, 0x01BD, 0x01BC, 1}, {0x01C6, 0x01C6, 0x01C4, 1}, {0x01C9, 0x01C9, 0x01C7, 1},
    {0x01CC, 0x01CC, 0x01CA, 1}, {0x01CE, 0x01DC, 0x01CD, 2}, {0x01DF, 0x01EF, 0x01DE, 2},
    {0x01F3, 0x01F3, 0x01F1, 1}, {0x01F5, 0x01F5, 0x01F4, 1}, {0x01FB, 0x0217, 0x01FA, 2},
    {0x0253, 0x0253, 0x0181, 1}, {0x0254, 0x0254, 0x0186, 1}, {0x0257, 0x0257, 0x018A, 1},
    {0x0258, 0x0259, 0x018E, 1}, {0x025B, 0x025B, 0x0190, 1}, {0x0260, 0x0260, 0x0193, 1},
    {0x0263, 0x0263, 0x0194, 1}, {0x0268, 0x0268, 0x0197, 1}, {0x0269, 0x0269, 0x0196, 1},
    {0x026F, 0x026F, 0x019C, 1}, {0x0272, 0x0272, 0x019D, 1}, {0x0275, 0x0275, 0x019F, 1},
    {0x0283, 0x0283, 0x01A9, 1}, {0x0288, 0x0288, 0x01AE, 1}, {0x028A, 0x028B, 0x01B1, 1},
    {0x0292, 0x0292, 0x01B7, 1}, {0x03AC, 0x03AC, 0x0386, 1}, {0x03AD, 0x03AF, 0x0388, 1},
    {0x03B1, 0x03C1, 0x0391, 1}, {0x03C3, 0x03CB, 0x03A3, 1}, {0x03CC, 0x03CC, 0x038C, 1},
    {0x03CD, 0x03CE, 0x038E, 1}, {0x03E3, 0x03EF, 0x03E2, 2}, {0x0430, 0x044F, 0x0410, 1},
    {0x0451, 0x045C, 0x0401, 1}, {0x045E, 0x045F, 0x040E, 1}, {0x0461, 0x0481, 0x0460, 2},
    {0x0491, 0x04BF, 0x0490, 2}, {0x04C2, 0x04C4, 0x04C1, 2}, {0x04C8, 0x04C8, 0x04C7, 1},
    {0x04CC, 0x04CC, 0x04CB, 1}, {0x04D1, 0x04EB, 0x04D0, 2}, {0x04EF, 0x04F5, 0x04EE, 2},
    {0x04F9, 0x04F9, 0x04F8, 1}, {0x0561, 0x0586, 0x0531, 1}, {0x10D0, 0x10F5, 0x10A0, 1},
    {0x1E01, 0x1E95, 0x1E00, 2}, {0x1EA1, 0x1EF9, 0x1EA0, 2}, {0x1F00, 0x1F07, 0x1F08, 1},
    {0x1F10, 0x1F15, 0x1F18, 1}, {0x1F20, 0x1F27, 0x1F28, 1}, {0x1F30, 0x1F37, 0x1F38, 1},
    {0x1F40, 0x1F45, 0x1F48, 1}, {0x1F51, 0x1F57, 0x1F59, 2}, {0x1F60, 0x1F67, 0x1F68, 1},
    {0x1F80, 0x1F87, 0x1F88, 1}, {0x1F90, 0x1F97, 0x1F98, 1}, {0x1FA0, 0x1FA7, 0x1FA8, 1},
    {0x1FB0, 0x1FB1, 0x1FB8, 1}, {0x1FD0, 0x1FD1, 0x1FD8, 1}, {0x1FE0, 0x1FE1, 0x1FE8, 1},
    {0x24D0, 0x24E9, 0x24B6, 1}, {0xFF41, 0xFF5A, 0xFF21, 1},
};

// The dotless i upper-cases to I, but I keeps lower-casing to the dotted i.
constexpr std::uint32_t DOTLESS_I = 0x0131;

// CHAR_UPPER and CHAR_LOWER beyond these ranges come from the case pairs; CHAR_SPACED_LETTER from the scripts.
const std::vector<FlagRanges> flag_ranges = {
    {qelt::CHAR_CONTROL, {{0x0000, 0x001F}, {0x007F, 0x009F}}},
    {qelt::CHAR_SPACE, {{0x0009, 0x000A}, {0x000D, 0x000D}, {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x3000, 0x3000}}},
    {qelt::CHAR_PUNCT,
     {{0x0021, 0x002F}, {0x003A, 0x0040}, {0x005B, 0x0060}, {0x007B, 0x007E}, {0x2000, 0x206F}, {0x3001, 0x3003},
      {0x3008, 0x3011}, {0x3014, 0x301F}, {0xFE10, 0xFE1F}, {0xFE30, 0xFE6F}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20},
      {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}}},
    {qelt::CHAR_QUOTE, {{0x0022, 0x0022}, {0x0027, 0x0027}, {0x2018, 0x2019}, {0x201C, 0x201D}}},
    {qelt::CHAR_SYMBOL,
     {{0x00A1, 0x00BF}, {0x2100, 0x214F}, {0x2190, 0x21FF}, {0x2300, 0x29FF}, {0x2B00, 0x2BFF}, {0x2E00, 0x2E7F},
      {0x2FE0, 0x2FFF}, {0x3004, 0x3007}, {0x3012, 0x3013}, {0x3020, 0x3020}, {0x4DC0, 0x4DFF}, {0xA000, 0xA4CF},
      {0xA700, 0xA71F}, {0xFFE0, 0xFFEE}}},
    {qelt::CHAR_CURRENCY,
     {{0x0024, 0x0024}, {0x00A1, 0x00A5}, {0x20A0, 0x20CF}, {0xFFE0, 0xFFE1}, {0xFFE5, 0xFFE5}}},
    {qelt::CHAR_DIGIT, {{0x0030, 0x0039}, {0xFF10, 0xFF19}}},
    {qelt::CHAR_HYPHEN, {{0x002D, 0x002D}, {0x00AD, 0x00AD}, {0x2010, 0x2011}}},
    {qelt::CHAR_UNIT,
     {{0x00B0, 0x00B0}, {0x00B5, 0x00B5}, {0x2030, 0x2037}, {0x2057, 0x2057}, {0x3371, 0x337A}, {0x3380, 0x33DF}}},
    {qelt::CHAR_SYMBOL_MARK, {{0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}}},
    {qelt::CHAR_PHONETIC, {{0x1D00, 0x1DBF}}},
    {qelt::CHAR_NUMBER_FORM, {{0x2160, 0x218F}}},
    {qelt::CHAR_MATH, {{0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x2200, 0x22FF}, {0x2A00, 0x2AFF}}},
    {qelt::CHAR_FRACTION, {{0x00BC, 0x00BE}, {0x2153, 0x215F}}},
    {qelt::CHAR_UPPER, {{0x0041, 0x005A}, {0xFF21, 0xFF3A}}},
    {qelt::CHAR_LOWER, {{0x0061, 0x007A}, {0xFF41, 0xFF5A}}},
    {qelt::CHAR_OPEN,
     {{0x0028, 0x0028}, {0x005B, 0x005B}, {0x007B, 0x007B}, {0x00AB, 0x00AB}, {0x2018, 0x2018}, {0x201A, 0x201A},
      {0x201C, 0x201C}, {0x201E, 0x201E}, {0x2039, 0x2039}, {0x3008, 0x3008}, {0x300A, 0x300A}, {0x300C, 0x300C},
      {0x300E, 0x300E}, {0x3010, 0x3010}, {0x3014, 0x3014}, {0x3016, 0x3016}, {0x3018, 0x3018}, {0x301A, 0x301A}}},
    {qelt::CHAR_CLOSE,
     {{0x0029, 0x0029}, {0x005D, 0x005D}, {0x007D, 0x007D}, {0x00BB, 0x00BB}, {0x2019, 0x2019}, {0x201B, 0x201B},
      {0x201D, 0x201D}, {0x201F, 0x201F}, {0x203A, 0x203A}, {0x3009, 0x3009}, {0x300B, 0x300B}, {0x300D, 0x300D},
      {0x300F, 0x300F}, {0x3011, 0x3011}, {0x3015, 0x3015}, {0x3017, 0x3017}, {0x3019, 0x3019}, {0x301B, 0x301B}}},
    {qelt::CHAR_ENCLOSED, {{0x2460, 0x24FF}, {0x2776, 0x2793}, {0x3200, 0x32BF}, {0x32D0, 0x32FF}}},
    {qelt::CHAR_SUPERSCRIPT, {{0x00B2, 0x00B3}, {0x00B9, 0x00B9}, {0x2070, 0x207F}}},
    {qelt::CHAR_SUBSCRIPT, {{0x2080, 0x209F}}},
    {qelt::CHAR_NO_BREAK, {{0x00A0, 0x00A0}, {0x2011, 0x2011}}},
    {qelt::CHAR_DIACRITIC, {{0x02BF, 0x036F}}},
    {qelt::CHAR_SURROGATE, {{0xD800, 0xDFFF}}},
};

struct WordClassRanges {
  qelt::WORD_CLASS value;
  std::vector<Range> ranges;
};

const std::vector<WordClassRanges> word_class_ranges = {
    {qelt::WORD_CLASS_NONE,
     {{0x0000, 0x0008}, {0x000C, 0x000C}, {0x000E, 0x001F}, {0x007F, 0x009F}, {0x2000, 0x200F}, {0x2011, 0x2011},
      {0x2028, 0x202F}, {0x205F, 0x206F}, {0xFE00, 0xFE0F}, {0xFFF0, 0xFFFF}}},
    {qelt::WORD_CLASS_RUN,
     {{0x0021, 0x007E}, {0x00A1, 0x1FFF}, {0x2010, 0x2010}, {0x2018, 0x201B}, {0x27F0, 0x27FF}, {0x2900, 0x2E7F}}},
    {qelt::WORD_CLASS_SINGLE,
     {{0x2015, 0x2017}, {0x201C, 0x2027}, {0x2030, 0x205E}, {0x2070, 0x27EF}, {0x2800, 0x28FF}, {0x2E80, 0x2FFF},
      {0x3001, 0xD7FF}, {0xE000, 0xFDFF}, {0xFE10, 0xFFEF}}},
    {qelt::WORD_CLASS_DASH, {{0x2012, 0x2014}}},
    {qelt::WORD_CLASS_HIGH_SURROGATE, {{0xD800, 0xDBFF}}},
    {qelt::WORD_CLASS_LOW_SURROGATE, {{0xDC00, 0xDFFF}}},
    {qelt::WORD_CLASS_SPACE,
     {{0x0009, 0x000B}, {0x000D, 0x000D}, {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x3000, 0x3000}}},
};

// Small form variants and their plain forms; U+FE53 and U+FE67 are unassigned and stay.
const std::pair<std::uint32_t, std::uint32_t> small_form_foldings[] = {
    {0xFE50, 0x002C}, {0xFE51, 0x3001}, {0xFE52, 0x002E}, {0xFE54, 0x003B}, {0xFE55, 0x003A},
    {0xFE56, 0x003F}, {0xFE57, 0x0021}, {0xFE59, 0x0028}, {0xFE5A, 0x0029}, {0xFE5B, 0x007B},
    {0xFE5C, 0x007D}, {0xFE5D, 0x0028}, {0xFE5E, 0x0029}, {0xFE5F, 0x0023}, {0xFE60, 0x0026},
    {0xFE61, 0x002A}, {0xFE62, 0x002B}, {0xFE63, 0x002D}, {0xFE64, 0x003C}, {0xFE65, 0x003E},
    {0xFE66, 0x003D}, {0xFE68, 0x005C}, {0xFE69, 0x0024}, {0xFE6A, 0x0025}, {0xFE6B, 0x0040},
};

// The long names of the Unicode 9.0 scripts in sorted order; a script's number is its position + 1.
const char* const script_names[] = {
    "Adlam", "Ahom", "Anatolian_Hieroglyphs", "Arabic", "Armenian", "Avestan", "Balinese", "Bamum",
    "Bassa_Vah", "Batak", "Bengali", "Bhaiksuki", "Bopomofo", "Brahmi", "Braille", "Buginese", "Buhid",
    "Canadian_Aboriginal", "Carian", "Caucasian_Albanian", "Chakma", "Cham", "Cherokee", "Common", "Coptic",
    "Cuneiform", "Cypriot", "Cyrillic", "Deseret", "Devanagari", "Duployan", "Egyptian_Hieroglyphs", "Elbasan",
    "Ethiopic", "Georgian", "Glagolitic", "Gothic", "Grantha", "Greek", "Gujarati", "Gurmukhi", "Han", "Hangul",
    "Hanunoo", "Hatran", "Hebrew", "Hiragana", "Imperial_Aramaic", "Inherited", "Inscriptional_Pahlavi",
    "Inscriptional_Parthian", "Javanese", "Kaithi", "Kannada", "Katakana", "Kayah_Li", "Kharoshthi", "Khmer",
    "Khojki", "Khudawadi", "Lao", "Latin", "Lepcha", "Limbu", "Linear_A", "Linear_B", "Lisu", "Lycian", "Lydian",
    "Mahajani", "Malayalam", "Mandaic", "Manichaean", "Marchen", "Meetei_Mayek", "Mende_Kikakui",
    "Meroitic_Cursive", "Meroitic_Hieroglyphs", "Miao", "Modi", "Mongolian", "Mro", "Multani", "Myanmar",
    "Nabataean", "New_Tai_Lue", "Newa", "Nko", "Ogham", "Ol_Chiki", "Old_Hungarian", "Old_Italic",
    "Old_North_Arabian", "Old_Permic", "Old_Persian", "Old_South_Arabian", "Old_Turkic", "Oriya", "Osage",
    "Osmanya", "Pahawh_Hmong", "Palmyrene", "Pau_Cin_Hau", "Phags_Pa", "Phoenician", "Psalter_Pahlavi", "Rejang",
    "Runic", "Samaritan", "Saurashtra", "Sharada", "Shavian", "Siddham", "SignWriting", "Sinhala", "Sora_Sompeng",
    "Sundanese", "Syloti_Nagri", "Syriac", "Tagalog", "Tagbanwa", "Tai_Le", "Tai_Tham", "Tai_Viet", "Takri",
    "Tamil", "Tangut", "Telugu", "Thaana", "Thai", "Tibetan", "Tifinagh", "Tirhuta", "Ugaritic", "Vai",
    "Warang_Citi", "Yi",
};
static_assert(std::size(script_names) + 1 == qelt::SCRIPT_COUNT);

// Characters whose script later Unicode versions changed; the tables keep their 9.0 script.
const std::pair<std::uint32_t, qelt::SCRIPT_ID> script_exceptions[] = {
    {0x0589, qelt::SCRIPT_COMMON},
    {0x061C, qelt::SCRIPT_COMMON},
    {0x0953, qelt::SCRIPT_DEVANAGARI},
    {0x0954, qelt::SCRIPT_DEVANAGARI},
};

struct DataLine {
  Range range;
  std::string value;
};

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Reads "XXXX..YYYY ; value # comment" lines of a Unicode data file.
std::optional<std::vector<DataLine>> read_data_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "cannot open " << path << '\n';
    return std::nullopt;
  }
  std::vector<DataLine> lines;
  std::string line;
  while (std::getline(in, line)) {
    const auto content = std::string_view(line).substr(0, line.find('#'));
    const auto semicolon = content.find(';');
    if (semicolon == std::string_view::npos) continue;
    const std::string codes = trim(content.substr(0, semicolon));
    const auto dots = codes.find("..");
    DataLine data;
    data.range.first = static_cast<std::uint32_t>(std::stoul(codes.substr(0, dots), nullptr, 16));
    data.range.last = dots == std::string::npos
                          ? data.range.first
                          : static_cast<std::uint32_t>(std::stoul(codes.substr(dots + 2), nullptr, 16));
    data.value = trim(content.substr(semicolon + 1));
    lines.push_back(std::move(data));
  }
  return lines;
}

// Whether a Unicode version text such as "6.1" or "10.0" is 9.0 or older.
bool is_unicode_9_or_older(const std::string& version) {
  return std::stoi(version.substr(0, version.find('.'))) <= 9;
}

bool build_script_table(Tables& tables, const std::vector<DataLine>& scripts, const std::vector<DataLine>& ages) {
  std::vector<bool> assigned_by_9(SCRIPT_TABLE_SIZE);
  for (const auto& age : ages) {
    if (!is_unicode_9_or_older(age.value)) continue;
    for (auto c = age.range.first; c <= age.range.last && c < SCRIPT_TABLE_SIZE; ++c) assigned_by_9[c] = true;
  }
  std::map<std::string, qelt::SCRIPT_ID> numbers;
  for (std::size_t i = 0; i < std::size(script_names); ++i) {
    numbers[script_names[i]] = static_cast<qelt::SCRIPT_ID>(i + 1);
  }
  for (const auto& script : scripts) {
    for (auto c = script.range.first; c <= script.range.last && c < SCRIPT_TABLE_SIZE; ++c) {
      if (!assigned_by_9[c]) continue;
      const auto found = numbers.find(script.value);
      if (found == numbers.end()) {
        std::cerr << "script " << script.value << " of U+" << std::hex << c << " is not a Unicode 9.0 script\n";
        return false;
      }
      tables.script[c] = found->second;
    }
  }
  for (const auto& [c, script] : script_exceptions) tables.script[c] = script;
  return true;
}

void set_flag_ranges(Tables& tables) {
  for (const auto& entry : flag_ranges) {
    for (const auto& range : entry.ranges) {
      for (auto c = range.first; c <= range.last; ++c) tables.flags[c] |= entry.flag;
    }
  }
}

bool build_case_tables(Tables& tables) {
  for (std::uint32_t c = 0; c < UNIT_TABLE_SIZE; ++c) {
    tables.upper[c] = static_cast<std::uint16_t>(c);
    tables.lower[c] = static_cast<std::uint16_t>(c);
  }
  std::size_t pairs = 0;
  for (const auto& run : case_runs) {
    for (auto lower = run.lower_first; lower <= run.lower_last; lower += run.step, ++pairs) {
      const auto upper = run.upper_first + (lower - run.lower_first);
      tables.upper[lower] = static_cast<std::uint16_t>(upper);
      if (lower != DOTLESS_I) tables.lower[upper] = static_cast<std::uint16_t>(lower);
      tables.flags[lower] |= qelt::CHAR_LOWER;
      tables.flags[upper] |= qelt::CHAR_UPPER;
    }
  }
  if (pairs != CASE_PAIR_COUNT) {
    std::cerr << "the case runs give " << pairs << " pairs instead of " << CASE_PAIR_COUNT << '\n';
    return false;
  }
  return true;
}

bool build_word_class_table(Tables& tables) {
  std::vector<int> times_set(UNIT_TABLE_SIZE);
  for (const auto& entry : word_class_ranges) {
    for (const auto& range : entry.ranges) {
      for (auto c = range.first; c <= range.last; ++c) {
        tables.word_class[c] = entry.value;
        ++times_set[c];
      }
    }
  }
  for (std::uint32_t c = 0; c < UNIT_TABLE_SIZE; ++c) {
    if (times_set[c] != 1) {
      std::cerr << "word class ranges cover U+" << std::hex << c << ' ' << times_set[c] << " times\n";
      return false;
    }
  }
  return true;
}

void build_folding_table(Tables& tables) {
  for (std::uint32_t c = 0; c < UNIT_TABLE_SIZE; ++c) tables.folding[c] = c;
  tables.folding[0x00A0] = 0x0020;
  tables.folding[0x3000] = 0x0020;
  tables.folding[0x201A] = 0xFF0C;
  for (const auto& [small, plain] : small_form_foldings) tables.folding[small] = plain;
  for (std::uint32_t c = 0xFF01; c <= 0xFF5E; ++c) tables.folding[c] = c - 0xFEE0;
}

void mark_spaced_letters(Tables& tables) {
  for (std::uint32_t c = 0; c < UNIT_TABLE_SIZE; ++c) {
    switch (tables.script[c]) {
      case qelt::SCRIPT_ARABIC:
      case qelt::SCRIPT_CYRILLIC:
      case qelt::SCRIPT_GREEK:
      case qelt::SCRIPT_HANGUL:
      case qelt::SCRIPT_HEBREW:
      case qelt::SCRIPT_LATIN:
        tables.flags[c] |= qelt::CHAR_SPACED_LETTER;
        break;
      default:
        break;
    }
  }
}

template <typename T>
void write_array(std::ostream& out, const char* type, const char* name, const char* size,
                 const std::vector<T>& values) {
  out << "alignas(64) const " << type << ' ' << name << '[' << size << "] = {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    out << (i % 32 == 0 ? "\n" : "") << static_cast<std::uint32_t>(values[i]) << ',';
  }
  out << "\n};\n\n";
}

bool write_source(const Tables& tables, const std::string& path) {
  std::ostringstream out;
  out << "// Generated by tools/character_tables/generate_character_tables.cpp; do not edit.\n"
         "#include \"textcore/character_tables.h\"\n\n"
         "namespace qelt {\n\n";
  write_array(out, "std::uint16_t", "upper_case_table", "UNIT_TABLE_SIZE", tables.upper);
  write_array(out, "std::uint16_t", "lower_case_table", "UNIT_TABLE_SIZE", tables.lower);
  write_array(out, "std::uint32_t", "char_flags", "UNIT_TABLE_SIZE", tables.flags);
  write_array(out, "WORD_CLASS", "word_class_table", "UNIT_TABLE_SIZE", tables.word_class);
  write_array(out, "SCRIPT_ID", "script_table", "SCRIPT_TABLE_SIZE", tables.script);
  write_array(out, "std::uint32_t", "folding_table", "UNIT_TABLE_SIZE", tables.folding);
  out << "}  // namespace qelt\n";

  // Written through a temporary file so an interrupted build never leaves half a source behind.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    file.flush();
    if (!file) {
      std::cerr << "cannot write " << temporary << '\n';
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "cannot rename " << temporary << " to " << path << '\n';
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: generate_character_tables <Scripts.txt> <DerivedAge.txt> <output.cpp>\n";
    return 2;
  }
  const auto scripts = read_data_file(argv[1]);
  const auto ages = read_data_file(argv[2]);
  if (!scripts || !ages) return 1;

  auto tables = std::make_unique<Tables>();
  set_flag_ranges(*tables);
  if (!build_script_table(*tables, *scripts, *ages)) return 1;
  build_folding_table(*tables);
  if (!build_case_tables(*tables)) return 1;
  if (!build_word_class_table(*tables)) return 1;
  mark_spaced_letters(*tables);
  return write_source(*tables, argv[3]) ? 0 : 1;
}
