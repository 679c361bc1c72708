/*
 * Carries out the edits of the rule dialog on one shared rule table. One list of that table is
 * shown at a time through a pointer into the table, so cell edits, deletions, clears and imports
 * work on the live rules and not on a copy. The row just past the last rule stands for a rule that
 * does not exist yet and joins the list once a text is stored in it. Two flags record changes, one
 * for the shown list and one that survives a switch to another list; together they decide whether
 * close writes the file. close prunes the table and may drop the very list that is shown, so it
 * has to be the last call.
 */
#include "dictionaryview/regex_rule_editor.h"

#include "dictionary/regex_rule_text.h"
#include "text/language_support.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"


namespace qelt {
namespace {

// Returns a view into the caller's text, so the result must be copied before that text goes away.
// Only the four ASCII blanks count; a full-width space stays part of the cell.
std::u16string_view trim_wide(std::u16string_view text) {
    const auto is_space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

template <typename Text>
bool store_if_different(Text& stored, Text value) {
    // An equal value reports no change, so leaving a cell as it was neither marks the table as
    // modified nor compiles a pattern again.
    if (stored == value) return false;
    stored = std::move(value);
    return true;
}

// A changed pattern is compiled again; one that does not compile keeps its text and is marked.
bool store_pattern(CRegexRuleTable::CRuleRecord& rule, std::u16string_view text) {
    if (!store_if_different(rule.pattern, std::u16string(trim_wide(text)))) return false;
    // The old mark and the old compiled form go before the new text is compiled, so neither can
    // outlive the pattern it came from. An emptied pattern stops there, with no mark and nothing
    // compiled.
    rule.flags &= static_cast<std::uint16_t>(~kRuleWithoutPattern);
    rule.compiled.reset();
    if (!rule.pattern.empty()) rule.compile();
    return true;
}

// True only when the stored text differs after trimming: " abc " over "abc" changes nothing.
bool store_cell(CRegexRuleTable::CRuleRecord& rule, RULE_COLUMN column, std::u16string_view text) {
    switch (column) {
        case RULE_COLUMN::pattern: return store_pattern(rule, text);
        case RULE_COLUMN::target: return store_if_different(rule.target, std::u16string(trim_wide(text)));
        case RULE_COLUMN::category:
            return store_if_different(rule.category, std::string(trim_spaces(wide_to_utf8_replacing(text))));
        case RULE_COLUMN::note:
            return store_if_different(rule.note, std::string(trim_spaces(wide_to_utf8_replacing(text))));
        // The number is worked out from the row's position, so there is nothing to store.
        case RULE_COLUMN::number: return false;
    }
    return false;
}

// Lives as long as the program, so row() can return a reference even for a row that has no rule.
const CRegexRuleTable::CRuleRecord& empty_rule() {
    static const CRegexRuleTable::CRuleRecord rule;
    return rule;
}

}  // namespace

std::optional<std::u16string> regex_direction_name(std::uint32_t key) {
    if (key == 0) return u"通用";
    // The source language is in the upper 16 bits and the target in the lower: 0x00040009 is
    // source 4, target 9.
    const char16_t* source = get_language_name(static_cast<int>(key >> 16));
    const char16_t* target = get_language_name(static_cast<int>(key & 0xFFFF));
    if (source == nullptr || target == nullptr) return std::nullopt;
    return std::u16string(source) + u" - " + target;
}

CRegexRuleEditor::CRegexRuleEditor(CRegexRuleTable& table) : table_(table) {
    for (const auto& [key, list] : table_.lists())
        if (regex_direction_name(key)) directions_.push_back(key);
    show_list(0, table_.general_list());
    modified_ = false;
}

bool CRegexRuleEditor::show_direction(std::uint32_t key) {
    CRegexRuleTable::RULE_LIST* list = table_.find_list(key);
    if (list == nullptr || list == shown_) return false;
    show_list(key, *list);
    return true;
}

void CRegexRuleEditor::show_list(std::uint32_t key, CRegexRuleTable::RULE_LIST& list) {
    // Must run before the other list is shown: the shown list's pending change moves to modified_
    // so that it still leads to a save.
    if (rules_modified_) modified_ = true;
    rules_modified_ = false;
    shown_key_ = key;
    shown_ = &list;
}

const CRegexRuleEditor::RULE& CRegexRuleEditor::row(std::size_t row) const {
    return row < shown_rules().size() ? shown_rules()[row] : empty_rule();
}

std::u16string CRegexRuleEditor::cell_text(std::size_t row_index, RULE_COLUMN column) const {
    const RULE& rule = row(row_index);
    switch (column) {
        case RULE_COLUMN::number: return utf8_to_wide_replacing(std::to_string(row_index + 1));
        case RULE_COLUMN::pattern: return rule.pattern;
        case RULE_COLUMN::target: return rule.target;
        case RULE_COLUMN::category: return utf8_to_wide_replacing(rule.category);
        case RULE_COLUMN::note: return utf8_to_wide_replacing(rule.note);
    }
    return {};
}

bool CRegexRuleEditor::set_cell_text(std::size_t row, RULE_COLUMN column, std::u16string_view text) {
    if (row >= row_count()) return false;
    const std::lock_guard guard(table_.mutex);
    if (!is_new_rule_row(row)) {
        if (!store_cell((*shown_)[row], column, text)) return false;
    } else {
        // The rule is filled before it is appended, so a blank text typed into the empty row adds
        // nothing. With three rules, row 3 is the new-rule row: a text stored there makes row 4
        // the next one, and until then row 4 is refused.
        RULE rule;
        if (!store_cell(rule, column, text)) return false;
        append_rule(*shown_, rule);
    }
    rules_modified_ = true;
    return true;
}

bool CRegexRuleEditor::delete_row(std::size_t row) {
    if (row >= row_count()) return false;
    if (!is_new_rule_row(row)) {
        const std::lock_guard guard(table_.mutex);
        shown_->erase(shown_->begin() + static_cast<std::ptrdiff_t>(row));
    }
    rules_modified_ = true;
    return true;
}

void CRegexRuleEditor::clear_shown() {
    {
        const std::lock_guard guard(table_.mutex);
        shown_->clear();
    }
    // The edits noted for this list went with its rules; modified_ now carries the change.
    rules_modified_ = false;
    modified_ = true;
}

bool CRegexRuleEditor::add_direction(std::uint16_t source, std::uint16_t target) {
    const std::uint32_t key = regex_direction_key(source, target);
    if (table_.find_list(key) != nullptr) return false;
    {
        const std::lock_guard guard(table_.mutex);
        table_.insert_list(key);
    }
    directions_.push_back(key);
    modified_ = true;
    return true;
}

std::size_t CRegexRuleEditor::import_rules(std::string_view text) {
    std::size_t added = 0;
    {
        const std::lock_guard guard(table_.mutex);
        added = import_rule_text(*shown_, text);
    }
    rules_modified_ = false;
    modified_ = true;
    return added;
}

std::string CRegexRuleEditor::close(const std::filesystem::path& file) {
    if (!modified()) return {};
    const std::lock_guard guard(table_.mutex);
    // The lock is held through the save, so the file gets the table exactly as pruned. When saving
    // fails, the table in memory stays pruned.
    table_.prune();
    return table_.save(file) ? std::string() : std::string(kRegexDictionarySaveError);
}

}  // namespace qelt
