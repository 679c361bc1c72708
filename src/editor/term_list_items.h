#pragma once
// The term panel's list without its window: the terms of the current unit, each shown on two
// rows (the term, then its translation), numbered so that the first ten can be picked by key.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "project/language_variables.h"
#include "project/project_term_matcher.h"

namespace qelt {

struct TERM_LIST_ITEM {
    std::uint16_t flags = 0;
    std::uint16_t part_of_speech = 0;
    std::u16string note;
    std::u16string translation;
    std::u16string term;
};

// The term entries of a parse, in text order, each (term text, translation) once.
std::vector<TERM_LIST_ITEM> build_term_items(const std::map<TERM_SPAN, std::vector<TERM_MATCH>>& matches);

// Rows of the list: two per item.
inline std::size_t term_row_count(const std::vector<TERM_LIST_ITEM>& items) { return items.size() * 2; }

// The "#" column: "1".."9", "0" for the first ten terms, "#" after them on the term row; on the
// translation row "?" for an unconfirmed entry, "*" for one with a note. Empty outside the rows.
std::u16string term_number_text(const std::vector<TERM_LIST_ITEM>& items, std::size_t row);
// The "术语" column: the term on the term row, its translation below it.
std::u16string term_row_text(const std::vector<TERM_LIST_ITEM>& items, std::size_t row);

// Sets "TermList" to "term(translation)" lines of the items; nothing without items.
void add_term_list_variable(const std::vector<TERM_LIST_ITEM>& items, TEMPLATE_VARIABLES& variables);

}  // namespace qelt
