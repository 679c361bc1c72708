/*
 * Hands out CSS class names for declaration texts, bullet styles and numbered shapes, then writes
 * the rules behind those names. The get and add methods fill the registries while slides are
 * written, and write_class_pool_styles reads them afterwards, so a name handed out later has no
 * rule in text already made. Classes are held by name, with a reverse index from text to name that
 * index_text keeps in step on both ways in.
 */
#include "preview/css_class_pool.h"

#include "office/xml_document.h"
#include "preview/element_attributes.h"
#include "preview/number_text.h"

namespace qelt {

std::string CCssClassPool::get_class_name(std::string_view text) {
    const std::string key(text);
    if (const auto found = names_by_text_.find(key); found != names_by_text_.end()) return found->second;
    // Classes entered through add_class count too: with two automatic classes and one added by
    // name, the next is "_css_4".
    const std::string name = "_css_" + decimal_text(static_cast<std::int64_t>(classes_.size()) + 1);
    classes_.emplace(name, key);
    index_text(name, key);
    return name;
}

void CCssClassPool::add_class(std::string_view name, std::string_view text) {
    const auto [entry, added] = classes_.try_emplace(std::string(name), text);
    if (added) index_text(entry->first, entry->second);
}

void CCssClassPool::index_text(const std::string& name, const std::string& text) {
    const auto [entry, added] = names_by_text_.try_emplace(text, name);
    // Names compare as strings, so "_css_10" comes before "_css_2".
    if (!added && name < entry->second) entry->second = name;
}

std::string CCssClassPool::get_bullet_class(std::string_view style_text) {
    auto found = bullet_styles_.find(style_text);
    if (found == bullet_styles_.end())
        found = bullet_styles_.emplace(std::string(style_text), static_cast<int>(bullet_styles_.size()) + 1).first;
    return "bullet_" + decimal_text(found->second);
}

std::string CCssClassPool::get_numbering_class(const XML_NODE* shape, const XML_NODE* defining_element) {
    auto found = numbering_by_shape_.find(shape);
    if (found == numbering_by_shape_.end()) {
        const XML_NODE* numbering = defining_element ? find_xml_child(*defining_element, "a:buAutoNum") : nullptr;
        NumberingEntry entry;
        // Taken before the push, so counter n sits at index n - 1 of numbering_.
        entry.number = static_cast<int>(numbering_.size()) + 1;
        entry.start = attribute_int(numbering, "startAt").value_or(1);
        // Without an "a:buAutoNum" both reads yield none, which leaves start 1 and decimal digits.
        entry.upper_alpha = attribute_text(numbering, "type") == "alphaUcPeriod";
        numbering_.push_back(entry);
        found = numbering_by_shape_.emplace(shape, entry.number).first;
    }
    return "num_style_" + decimal_text(found->second);
}

namespace {

void append_counter_reset(std::string& out, const std::vector<CCssClassPool::NumberingEntry>& entries) {
    if (entries.empty()) return;
    out += ".pptx-wrapper{counter-reset:";
    for (const auto& entry : entries) {
        out += " num_idx_";
        append_decimal(out, entry.number);
        if (entry.start == 1) continue;
        out += ' ';
        // The rule increments the counter before showing it, so a start of 5 resets to 4 and the
        // first paragraph shows 5. A start of 1 needs no value, as CSS resets to 0 by default. The
        // 64-bit type keeps the subtraction from overflowing at the lowest start.
        append_decimal(out, static_cast<std::int64_t>(entry.start) - 1);
    }
    out += "}\n";
}

void append_counter_rule(std::string& out, const CCssClassPool::NumberingEntry& entry) {
    const std::string number = decimal_text(entry.number);
    out += "span.num_style_" + number + ":before{counter-increment: num_idx_" + number +
           "; content: counter(num_idx_" + number;
    if (entry.upper_alpha) out += ", upper-alpha";
    out += ") '. ';}\n";
}

}  // namespace

std::string write_class_pool_styles(const CCssClassPool& pool) {
    std::string out;
    for (const auto& [name, text] : pool.classes())
        out += "section ." + name + "{ " + text + "}\n";
    append_counter_reset(out, pool.numbering_styles());
    for (const auto& entry : pool.numbering_styles())
        append_counter_rule(out, entry);
    for (const auto& [text, number] : pool.bullet_styles()) {
        out += "span.bullet_";
        append_decimal(out, number);
        out += ":before{" + text + "}\n";
    }
    return out;
}

}  // namespace qelt
