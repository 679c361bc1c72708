#pragma once
// The style element of the Word preview page: theme variables, document defaults, paragraph and
// table styles with their w:basedOn inheritance, list numbering as CSS counters, and the border
// rules of single tables. Built anew for every page; only the rules of classes that the page's
// body uses are written.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/word/docx_preview_css.h"
#include "office/word/docx_styles.h"
#include "office/ooxml_package.h"

namespace qelt {

struct CSS_RULE {
    std::string selector;
    CSS_PROPERTIES properties;
};

struct CSS_COUNTER {
    std::string name;
    std::int32_t start = 1;
};

class CDocxStyleSheet {
public:
    std::vector<CSS_RULE> general_rules;
    std::vector<CSS_RULE> paragraph_style_rules;      // "p.p" + style id
    std::vector<CSS_RULE> paragraph_style_run_rules;  // "p.p" + style id + " span"
    std::vector<CSS_RULE> table_style_rules;          // "table.t" + style id + " td"
    std::vector<CSS_RULE> table_rules;                // borders of single tables
    std::map<std::string, CSS_PROPERTIES, std::less<>> numbering_rules;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> counters_by_class;
    std::vector<CSS_COUNTER> counters;
    std::set<std::string, std::less<>> incremented_counters;
    std::set<std::string, std::less<>> used_numbering_classes;
    std::set<std::string, std::less<>> used_paragraph_classes;
    std::set<std::string, std::less<>> used_table_classes;

    // The text of the page's style element.
    std::string write() const;
    // The numbering rules of the classes the page uses.
    std::string write_numbering_rules() const;
    // The counter-reset rule of the page's wrapper, or empty text.
    std::string write_counter_reset() const;
};

void add_theme_rules(CDocxStyleSheet& sheet, const COoxmlPart& theme);
void add_document_style_rules(CDocxStyleSheet& sheet, const CDocxStylesPart& styles);
void add_numbering_rules(CDocxStyleSheet& sheet, const CDocxNumberingPart& numbering);

// The list-style-type of a w:numFmt value; values it gives map to themselves.
std::string number_format_to_list_style(std::string_view format);

std::string write_rule_list(const std::vector<CSS_RULE>& rules);
// No property: empty; one: "name: value;"; more: a line feed and one declaration per line.
std::string format_declarations(const CSS_PROPERTIES& css);

}  // namespace qelt
