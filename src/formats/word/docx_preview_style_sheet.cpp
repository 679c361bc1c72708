/*
 * Turns the theme, styles and numbering of a Word document into CSS rules held in a
 * CDocxStyleSheet, and writes them out as text. The add functions fill the rule lists and counters
 * first. Making the body's attributes then records which paragraph classes occur, and write()
 * leaves out style and numbering rules whose class was not recorded, so it has to come after the
 * body. Inheritance only fills gaps, which lets a style's own settings win over its parent's.
 * Selectors, names and values are collected unescaped and pass through css_text once, at writing.
 */
#include "formats/word/docx_preview_style_sheet.h"

#include <variant>

#include "office/theme.h"
#include "office/xml_text.h"
#include "preview/number_text.h"

namespace qelt {

namespace {

// Document text in the style element: '<' could end the element, and braces or a semicolon could
// add rules or declarations of the document's own; each is written as a CSS escape.
std::string css_text(std::string_view text) {
    // The blank that ends each escape belongs to it: without it a following hexadecimal digit, as
    // in "<a", would be read as part of the code.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '<': out += "\\3c "; break;
        case '{': out += "\\7b "; break;
        case '}': out += "\\7d "; break;
        case ';': out += "\\3b "; break;
        default: out += c;
        }
    }
    return out;
}

// Document text between single quotes in a CSS value: apostrophes and backslashes escaped, so
// that the string ends only where the page ends it.
std::string quoted_css_string(std::string_view text) {
    // This has to run before css_text, as it does when a content value is built here and escaped
    // later in format_declarations. The other way round, the backslashes that css_text adds would
    // themselves be escaped, and the page would show the codes as text.
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "\\27 ";
        else if (c == '\\')
            out += "\\5c ";
        else
            out += c;
    }
    return out + "'";
}

// The selector is escaped too because it contains style and numbering ids taken from the document.
// The braces added here are the only ones left bare.
std::string rule_text(std::string_view selector, const CSS_PROPERTIES& css) {
    return css_text(selector) + "{" + format_declarations(css) + "}\n";
}

// emplace leaves an existing name alone, so the target's own value wins and the source only
// supplies what is missing.
void add_if_absent(CSS_PROPERTIES& target, const CSS_PROPERTIES& source) {
    for (const auto& [name, value] : source)
        target.emplace(name, value);
}

// ---- Theme -------------------------------------------------------------------------------------

void add_theme_font_variable(CSS_PROPERTIES& css, const XML_NODE_GROUP& collection, std::string_view word) {
    // Takes the first Latin, East Asian or complex script font with a typeface and stops there, so
    // a collection gives at most one variable. With the word "major", "a:latin" gives
    // "--docx-majorHAnsi-font" and "a:ea" gives "--docx-major-ea-font".
    for (const XML_NODE* child : collection.children) {
        if (child == nullptr || !child->is_element()) continue;
        std::string suffix;
        if (child->name == "a:latin")
            suffix = "HAnsi";
        else if (child->name == "a:ea" || child->name == "a:cs")
            suffix = "-" + std::string(child->name.substr(2));
        else
            continue;
        const std::optional<std::string_view> typeface = attribute_value(*child, "typeface");
        // An empty typeface does not end the search; the next child may still name a font.
        if (!typeface || typeface->empty()) continue;
        css.emplace("--docx-" + std::string(word) + suffix + "-font", std::string(*typeface));
        return;
    }
}

// ---- Styles ------------------------------------------------------------------------------------

struct STYLE_CSS {
    // Goes to the paragraph element itself, as "p.p" and the style id.
    CSS_PROPERTIES paragraph;
    // Goes to the spans inside the paragraph, so that it applies to the runs and not to the
    // paragraph box.
    CSS_PROPERTIES paragraph_run;
    // A table style puts its paragraph, run and table properties together here, since they all end
    // up in one rule for the cells.
    CSS_PROPERTIES table_cell;
};

using STYLE_CSS_MAP = std::map<std::string, STYLE_CSS, std::less<>>;
using BASED_ON_MAP = std::map<std::string, std::string, std::less<>>;

// Sorts the properties of one style into the sets of its kind and notes its parent. Parents are
// not resolved here, because a style may stand before the one it is based on.
void collect_style_css(const DOCX_STYLE& style, STYLE_CSS_MAP& styles, BASED_ON_MAP& based_on) {
    const std::optional<std::string_view> type = attribute_value(*style.node, "w:type");
    const std::optional<std::string_view> id = attribute_value(*style.node, "w:styleId");
    if (!type || !id) return;
    const bool paragraph = *type == "paragraph";
    const bool table = *type == "table";
    STYLE_CSS css;
    // Both pointers are null for a style that is neither a paragraph nor a table style. Such a
    // style still gets its parent noted and an empty entry, which later yields no rule.
    CSS_PROPERTIES* for_paragraph = paragraph ? &css.paragraph : table ? &css.table_cell : nullptr;
    CSS_PROPERTIES* for_runs = paragraph ? &css.paragraph_run : table ? &css.table_cell : nullptr;
    for (const DOCX_STYLE_ENTRY& entry : style.items) {
        if (entry.index() == 0) {
            const XML_NODE& element = *std::get<0>(entry);
            if (element.name != "w:basedOn") continue;
            // The first parent noted for an id stays, since emplace does not overwrite.
            if (const auto parent = attribute_value(element, "w:val")) based_on.emplace(*id, *parent);
        } else if (for_paragraph == nullptr) {
            continue;
        } else if (entry.index() == 1) {
            paragraph_properties_to_css(*for_paragraph, std::get<1>(entry));
        } else if (entry.index() == 2) {
            for (const XML_NODE* child : std::get<2>(entry).children)
                if (child != nullptr && child->is_element()) run_property_to_css(*for_runs, *child);
        } else if (entry.index() == 3) {
            table_properties_to_css(*for_runs, std::get<3>(entry));
        }
    }
    // Unlike the parent pairs, a later style with the same id replaces the CSS of the earlier one.
    styles[std::string(*id)] = std::move(css);
}

// The w:basedOn pairs in an order where every parent's pair comes before its children's; a
// cycle stops at the first id met twice.
std::vector<const BASED_ON_MAP::value_type*> order_based_on_chain(const BASED_ON_MAP& based_on) {
    std::vector<const BASED_ON_MAP::value_type*> order;
    // Views into the keys and values of based_on, valid because the map does not change while the
    // order is built.
    std::set<std::string_view> visited;
    for (const auto& pair : based_on) {
        if (!visited.insert(pair.first).second) continue;
        std::vector<const BASED_ON_MAP::value_type*> chain;
        // Climbs from the parent until an id has no parent of its own or was met before. For A
        // based on B and B based on C, starting at A collects B's pair and stops at C, which has
        // none.
        for (std::string_view id = pair.second; visited.insert(id).second;) {
            const auto parent = based_on.find(id);
            if (parent == based_on.end()) break;
            chain.push_back(&*parent);
            id = parent->second;
        }
        // The chain was gathered from child to ancestor, so it is appended backwards: B's pair,
        // then A's. An ancestor met in an earlier round is already in the order, which is why
        // stopping at it loses nothing.
        order.insert(order.end(), chain.rbegin(), chain.rend());
        order.push_back(&pair);
    }
    return order;
}

// One step to the direct parent is enough for the whole ancestry, because the order guarantees
// that the parent has already taken over what it inherits. In any other order a grandchild could
// miss its grandparent's properties.
void inherit_style_css(STYLE_CSS_MAP& styles, const BASED_ON_MAP& based_on) {
    for (const BASED_ON_MAP::value_type* pair : order_based_on_chain(based_on)) {
        const auto child = styles.find(pair->first);
        const auto parent = styles.find(pair->second);
        // A parent id that no style defines gives nothing to inherit; the child keeps its own
        // properties.
        if (child == styles.end() || parent == styles.end()) continue;
        add_if_absent(child->second.paragraph, parent->second.paragraph);
        add_if_absent(child->second.paragraph_run, parent->second.paragraph_run);
    }
}

// Each defaults item becomes one rule, for spans from run properties or for paragraphs from
// paragraph properties. They join the general rules, which are written ahead of the style rules,
// so a paragraph style can override them.
void add_document_defaults(CDocxStyleSheet& sheet, const DOCX_DOC_DEFAULTS& defaults) {
    for (const DOCX_DOC_DEFAULTS_ITEM& item : defaults.items) {
        CSS_PROPERTIES css;
        if (item.index() == 1) {
            for (const XML_NODE_GROUP& properties : std::get<1>(item).items)
                for (const XML_NODE* child : properties.children)
                    if (child != nullptr && child->is_element()) run_property_to_css(css, *child);
            if (!css.empty()) sheet.general_rules.push_back({".docx span", std::move(css)});
        } else {
            for (const DOCX_PARAGRAPH_PROPERTIES& properties : std::get<0>(item).items)
                paragraph_properties_to_css(css, properties);
            if (!css.empty()) sheet.general_rules.push_back({".docx p", std::move(css)});
        }
    }
}

// ---- Numbering ---------------------------------------------------------------------------------

struct LEVEL_TEXTS {
    // The three views point into the attribute values of the level's elements and keep their
    // source form, so entities in them are not yet decoded.
    std::optional<std::string_view> format;
    std::optional<std::string_view> suffix;
    std::optional<std::string_view> text;
    // The number of the first item, never below 1 once read.
    std::int32_t start = 1;
};

// An element without "w:val" is passed over, and if an element is repeated the last one with a
// value counts.
LEVEL_TEXTS read_level_texts(const DOCX_NUM_LEVEL& level) {
    LEVEL_TEXTS texts;
    for (const DOCX_NUM_LEVEL_ITEM& item : level.items) {
        if (item.index() != 0) continue;
        const XML_NODE& element = *std::get<0>(item);
        const std::optional<std::string_view> value = attribute_value(element, "w:val");
        if (!value) continue;
        if (element.name == "w:numFmt") {
            texts.format = value;
        } else if (element.name == "w:suff") {
            texts.suffix = value;
        } else if (element.name == "w:lvlText") {
            texts.text = value;
        } else if (element.name == "w:start") {
            // A start that holds no number counts as absent.
            texts.start = std::max(parse_int32(*value).value_or(1), 1);
        }
    }
    return texts;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The "content" of a level's ":before" rule: literal pieces of the level text between quotes and
// a counter for every "%n"; the counters it shows are added to `shown`.
std::string level_content(std::string_view text, std::string_view prefix, std::string_view list_type,
                          std::optional<std::string_view> suffix, std::set<std::string, std::less<>>& shown) {
    // With the prefix "docx-num-3-" and the type "decimal", "%1.%2." becomes counter(docx-num-3-0,
    // decimal) '.' counter(docx-num-3-1, decimal) '.'. Every counter in the text uses the format
    // of the level that shows it, not that of the level it counts.
    std::string content;
    const auto add_piece = [&](std::string_view piece) {
        if (!content.empty()) content += ' ';
        content += piece;
    };
    std::size_t position = 0;
    for (;;) {
        const std::size_t percent = text.find('%', position);
        if (percent == std::string_view::npos || percent + 1 >= text.size() || !is_digit(text[percent + 1])) break;
        // Takes all digits that follow, so "%12" is level number 12 and not level 1 with a literal
        // "2".
        std::size_t digits_end = percent + 1;
        while (digits_end < text.size() && is_digit(text[digits_end]))
            ++digits_end;
        const std::optional<std::int32_t> number = parse_int32(text.substr(percent + 1, digits_end - percent - 1));
        if (!number) break;  // a level number too large for any counter is shown as written
        if (percent > position) add_piece(quoted_css_string(text.substr(position, percent - position)));
        // Level texts count from 1 but "w:ilvl" counts from 0, so "%1" names the counter that ends
        // in 0. The name must match the one add_numbering_rules gives the counter, which is also
        // built with decimal_text.
        std::string counter = std::string(prefix) + decimal_text(std::int64_t{*number} - 1);
        std::string piece = "counter(" + counter;
        if (!list_type.empty()) piece += ", " + std::string(list_type);
        add_piece(piece + ")");
        shown.insert(std::move(counter));
        position = digits_end;
    }
    // Whatever the loop did not consume is one literal: the tail after the last counter, or
    // everything left when the loop stopped at a '%' that starts no level number.
    if (position < text.size()) add_piece(quoted_css_string(text.substr(position)));
    // An absent suffix equals neither word and adds nothing.
    if (suffix == "tab")
        add_piece("'\t'");
    else if (suffix == "space")
        add_piece("' '");
    return content;
}

// Writes up to two rules for a level: one for the paragraph, and one for its ":before" when the
// level has a text to show. Only such levels enter `starts` and so get a counter.
void add_numbering_level_rules(CDocxStyleSheet& sheet, const DOCX_NUM_LEVEL& level, std::string_view prefix,
                               std::map<std::int32_t, std::int32_t>& starts) {
    const std::optional<std::string_view> level_text = attribute_value(*level.node, "w:ilvl");
    if (!level_text) return;
    const std::optional<std::int32_t> level_number = parse_int32(*level_text);
    if (!level_number) return;  // a level that holds no number is left out
    const std::string level_class = std::string(prefix) + std::string(*level_text);
    const std::string selector = "p." + level_class;

    // Paragraph and run properties of the level share one set, as both apply to the paragraph that
    // carries the class.
    CSS_PROPERTIES own;
    for (const DOCX_NUM_LEVEL_ITEM& item : level.items) {
        if (item.index() == 1) {
            paragraph_properties_to_css(own, std::get<1>(item));
        } else if (item.index() == 2) {
            for (const XML_NODE* child : std::get<2>(item).children)
                if (child != nullptr && child->is_element()) run_property_to_css(own, *child);
        }
    }
    const LEVEL_TEXTS texts = read_level_texts(level);
    const std::string format_type = texts.format ? number_format_to_list_style(*texts.format) : std::string();
    std::string list_type = format_type;
    if (texts.text && !texts.text->empty()) {
        std::set<std::string, std::less<>> shown;
        // Level texts are attribute values as written; the style element shows characters.
        const std::string text = decode_xml_string(*texts.text, true);
        CSS_PROPERTIES& before = sheet.numbering_rules[selector + ":before"];
        before["content"] = level_content(text, prefix, format_type, texts.suffix, shown);
        // Remembered per class because a level can show counters of other levels, which then need
        // a reset even if no paragraph uses those levels.
        for (const std::string& counter : shown)
            sheet.counters_by_class[level_class].insert(counter);
        // Only a level that shows its own number counts. Its counter goes up by one before the
        // content is shown, and the next level's counter is set to 0, the default of counter-set,
        // so deeper items start over at 1 under each new item.
        if (shown.contains(level_class)) {
            before["counter-increment"] = level_class;
            // Widened to 64 bits so that adding one to the largest level number cannot overflow.
            before["counter-set"] = std::string(prefix) + decimal_text(std::int64_t{*level_number} + 1);
            sheet.incremented_counters.insert(level_class);
        }
        // The ":before" content takes the place of the browser's marker, which would otherwise
        // appear beside it. An empty level text gives a square marker instead, and a level without
        // any text element keeps the marker of its format.
        list_type = "none";
        starts.emplace(*level_number, texts.start);
    } else if (texts.text) {
        list_type = "square";
    }
    CSS_PROPERTIES& rule = sheet.numbering_rules[selector];
    rule["display"] = "list-item";
    rule["list-style-position"] = "inside";
    // The format may have been converted already; that does no harm, since converted names such as
    // "lower-alpha" come back unchanged.
    if (!list_type.empty()) rule["list-style-type"] = number_format_to_list_style(list_type);
    // Comes last so that the level's own properties cannot replace the list settings made above.
    add_if_absent(rule, own);
}

// The class of a numbering rule's selector: the text after its first '.', without ":before" or
// ":after"; empty for a selector without '.'.
std::string_view numbering_rule_class(std::string_view selector) {
    const std::size_t dot = selector.find('.');
    if (dot == std::string_view::npos) return {};
    std::string_view name = selector.substr(dot + 1);
    if (name.size() >= 7 && name.ends_with(":before"))
        name.remove_suffix(7);
    else if (name.size() >= 6 && name.ends_with(":after"))
        name.remove_suffix(6);
    return name;
}

// Cuts "pHeading1 span" to "pHeading1". Without a blank, find gives npos and the whole text stays.
std::string_view up_to_blank(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

// A single declaration stays on the line of its braces; several get a line each, with a line break
// first so that they begin below the opening brace.
std::string format_declarations(const CSS_PROPERTIES& css) {
    const auto declaration = [](const std::string& name, const std::string& value) {
        return css_text(name) + ": " + css_text(value) + ";";
    };
    if (css.empty()) return {};
    if (css.size() == 1) return declaration(css.begin()->first, css.begin()->second);
    std::string out = "\n";
    for (const auto& [name, value] : css)
        out += declaration(name, value) + "\n";
    return out;
}

std::string write_rule_list(const std::vector<CSS_RULE>& rules) {
    std::string out;
    for (const CSS_RULE& rule : rules)
        out += rule_text(rule.selector, rule.properties);
    return out;
}

// The order matters: "p.p…" and "p.docx-num-…" selectors weigh the same as ".docx p", so the later
// rule wins. Defaults thus give way to paragraph styles, and those to numbering.
std::string CDocxStyleSheet::write() const {
    std::string out = write_rule_list(general_rules);
    // The two characters cut off are "p.", which leaves the class as it was recorded. The
    // selectors built in add_document_style_rules and the lengths cut here have to change
    // together.
    for (const CSS_RULE& rule : paragraph_style_rules)
        if (used_paragraph_classes.contains(std::string_view(rule.selector).substr(2)))
            out += rule_text(rule.selector, rule.properties);
    for (const CSS_RULE& rule : paragraph_style_run_rules)
        if (used_paragraph_classes.contains(up_to_blank(std::string_view(rule.selector).substr(2))))
            out += rule_text(rule.selector, rule.properties);
    // Here the six characters are "table.", and the " td" after the class goes with up_to_blank.
    for (const CSS_RULE& rule : table_style_rules)
        if (used_table_classes.contains(up_to_blank(std::string_view(rule.selector).substr(6))))
            out += rule_text(rule.selector, rule.properties);
    out += write_numbering_rules();
    out += write_rule_list(table_rules);
    out += write_counter_reset();
    return out;
}

std::string CDocxStyleSheet::write_numbering_rules() const {
    std::string out;
    for (const auto& [selector, css] : numbering_rules) {
        // A selector without a class cannot be matched against the used ones and is written in
        // every case.
        if (selector.find('.') != std::string::npos && !used_numbering_classes.contains(numbering_rule_class(selector)))
            continue;
        out += rule_text(selector, css);
    }
    return out;
}

std::string CDocxStyleSheet::write_counter_reset() const {
    if (counters.empty()) return {};
    // Starts with the used classes and adds the counters they show. If only level 1 occurs and its
    // text is "%1.%2", the counter of level 0 is needed as well.
    std::set<std::string_view> needed(used_numbering_classes.begin(), used_numbering_classes.end());
    for (const std::string& used : used_numbering_classes)
        if (const auto shown = counters_by_class.find(used); shown != counters_by_class.end())
            needed.insert(shown->second.begin(), shown->second.end());
    std::string text;
    for (const CSS_COUNTER& counter : counters) {
        if (!needed.contains(counter.name)) continue;
        text += " " + counter.name;
        // A counter name without a number is reset to 0.
        if (counter.start <= 0) continue;
        // A counter that goes up before its first showing must begin one lower: start 5 is reset
        // to 4 and shows 5. One that is merely shown by other levels is never raised, so it gets
        // the start itself, and a lone second level reads "1.1" and not "0.1".
        const bool counted_first = incremented_counters.contains(counter.name) &&
                                   used_numbering_classes.contains(counter.name);
        text += " " + decimal_text(counted_first ? std::int64_t{counter.start} - 1 : counter.start);
    }
    if (text.empty()) return {};
    return ".docx-wrapper{counter-reset:" + css_text(text) + "}\n";
}

// Gathers the theme's colors and fonts as custom properties in one ".docx" rule. If two entries
// give the same name, the first one stays.
void add_theme_rules(CDocxStyleSheet& sheet, const COoxmlPart& theme) {
    if (theme.items.empty()) return;
    CSS_PROPERTIES css;
    for (const THEME_ITEM& item : theme.items) {
        if (const auto* colors = std::get_if<0>(&item)) {
            for (const auto& [name, value] : colors->colors)
                css.emplace("--docx-" + std::string(name) + "-color", "#" + std::string(value));
        } else if (const auto* fonts = std::get_if<1>(&item)) {
            for (const DML_FONT_COLLECTION& collection : fonts->collections)
                add_theme_font_variable(css, collection.index() == 0 ? std::get<0>(collection) : std::get<1>(collection),
                                        collection.index() == 0 ? "major" : "minor");
        }
    }
    sheet.general_rules.push_back({".docx", std::move(css)});
}

// Works in two passes, since inheritance needs every style collected first. Document defaults do
// not take part in it and go straight to the general rules.
void add_document_style_rules(CDocxStyleSheet& sheet, const CDocxStylesPart& styles) {
    STYLE_CSS_MAP style_css;
    BASED_ON_MAP based_on;
    for (const DOCX_STYLE_ITEM& item : styles.items) {
        if (const auto* defaults = std::get_if<1>(&item))
            add_document_defaults(sheet, *defaults);
        else if (const auto* style = std::get_if<0>(&item))
            collect_style_css(*style, style_css, based_on);
    }
    inherit_style_css(style_css, based_on);
    // Rules follow the order of the style ids, and empty sets give none. The id "Heading1" yields
    // "p.pHeading1" and "p.pHeading1 span"; table styles use the letter "t", so equal ids of both
    // kinds stay apart.
    for (auto& [id, css] : style_css) {
        if (!css.paragraph.empty()) sheet.paragraph_style_rules.push_back({"p.p" + id, css.paragraph});
        if (!css.paragraph_run.empty())
            sheet.paragraph_style_run_rules.push_back({"p.p" + id + " span", css.paragraph_run});
        if (!css.table_cell.empty()) sheet.table_style_rules.push_back({"table.t" + id + " td", css.table_cell});
    }
}

void add_numbering_rules(CDocxStyleSheet& sheet, const CDocxNumberingPart& numbering) {
    for (const auto& [id, num] : numbering.nums) {
        // The id of the numbering instance is part of each class and counter name, so two
        // instances that share an abstract numbering count separately.
        const std::string prefix = "docx-num-" + id + "-";
        const XML_NODE* abstract_id = nullptr;
        for (const XML_NODE* child : num.items) {
            if (child->name != "w:abstractNumId") continue;
            abstract_id = child;
            break;
        }
        const std::optional<std::string_view> abstract_key =
            abstract_id != nullptr ? attribute_value(*abstract_id, "w:val") : std::nullopt;
        // An instance without an abstract id, or with one that is not defined, gets no rules and
        // no counters.
        if (!abstract_key) continue;
        const auto abstract = numbering.abstract_nums.find(*abstract_key);
        if (abstract == numbering.abstract_nums.end()) continue;
        std::map<std::int32_t, std::int32_t> starts;
        for (const DOCX_NUM_LEVEL& level : abstract->second.items)
            add_numbering_level_rules(sheet, level, prefix, starts);
        // Done after all levels so that the counters stand in level order, whatever the order of
        // the levels in the document.
        for (const auto& [level, start] : starts)
            sheet.counters.push_back({prefix + decimal_text(level), start});
    }
}

std::string number_format_to_list_style(std::string_view format) {
    if (format == "bullet") return "disc";
    if (format == "lowerLetter") return "lower-alpha";
    if (format == "upperLetter") return "upper-alpha";
    if (format == "lowerRoman") return "lower-roman";
    if (format == "upperRoman") return "upper-roman";
    // Other names pass through as they are: "decimal" is already a CSS list style, as are the
    // "none" and "square" passed in for levels with a text.
    return std::string(format);
}

}  // namespace qelt
