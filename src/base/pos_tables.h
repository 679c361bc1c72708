#pragma once
// Part-of-speech codes of dictionary words and their abbreviations.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// 0 means no part of speech; related codes share their upper four bits.
using POS_CODE = uint32_t;

// Code -> the abbreviation shown for it.
const std::map<POS_CODE, std::string_view>& pos_abbreviation_table();
// Abbreviation read from text (with aliases such as "a." and "pre.") -> code.
const std::map<std::string, POS_CODE, std::less<>>& pos_code_table();
// Language id -> the codes offered for words of that language, in choice order.
const std::map<uint16_t, std::vector<POS_CODE>>& pos_codes_by_language();

// The code of a typed abbreviation (exact, the full stop included), 0 when unknown.
POS_CODE parse_pos_abbreviation(std::string_view abbreviation);
// The abbreviation shown for a code, empty when it has none (0 included).
std::string_view get_pos_abbreviation(POS_CODE code);
// The abbreviations offered for a language in choice order; empty for languages without a list.
std::vector<std::string_view> list_pos_abbreviations(uint16_t language);

}  // namespace qelt
