#pragma once
// The languages a project can be set to, with their codes and display names.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

struct LANGUAGE_NAME_ENTRY {
    std::string_view chinese_name;
    std::string_view english_name;
    std::string_view code;
};

// The 34 languages in display order: the three Chinese variants first, the rest by code.
const std::vector<LANGUAGE_NAME_ENTRY>& language_name_table();

// Code -> (English name, Chinese name), built from language_name_table.
using LANGUAGE_NAME_INDEX = std::map<std::string, std::pair<std::string_view, std::string_view>, std::less<>>;
const LANGUAGE_NAME_INDEX& language_name_index();

// Kind 0 the English name, kind 1 the Chinese name; null for an unknown code or kind.
// Codes match exactly, letter case included.
const char* get_language_display_name(std::string_view code, int kind);

// Replaces out with one (code, Chinese name) pair per row, in table order; returns their number.
size_t list_language_names(std::vector<std::pair<std::string_view, std::u16string>>& out);

}  // namespace qelt
