#pragma once
// What the regular-expression dictionary editor does to the process's rule table, without its
// windows: the directions it lists, the rows of the shown direction with the empty new-rule row
// at the end, cell edits, deletions, clearing, new directions, text imports, and the save when it
// closes. Every change goes straight into the shared table under its mutex, so lookups on other
// threads see each change whole; only the editor changes the table, so its reads need no lock.

#include "dictionary/regex_rules.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

enum class RULE_COLUMN { number = 1, pattern = 2, target = 3, category = 4, note = 5 };

inline constexpr std::string_view kRegexDictionarySaveError = "保存正则表达式词典出错。";

// "通用" for the general list, "<source> - <target>" for a pair whose languages have names, none
// for a pair with an unnamed language.
std::optional<std::u16string> regex_direction_name(std::uint32_t key);

class CRegexRuleEditor {
public:
    using RULE = CRegexRuleTable::CRuleRecord;

    // Lists the table's named directions in key order and shows the general list.
    explicit CRegexRuleEditor(CRegexRuleTable& table);

    // Listed direction keys; the general list first, new directions appended at the end.
    const std::vector<std::uint32_t>& directions() const { return directions_; }
    std::uint32_t shown_key() const { return shown_key_; }
    // Shows another direction's rules; false when the key has no list or is the one shown.
    bool show_direction(std::uint32_t key);

    const CRegexRuleTable::RULE_LIST& shown_rules() const { return *shown_; }
    // The shown rules and, last, the new-rule row.
    std::size_t row_count() const { return shown_rules().size() + 1; }
    const RULE& row(std::size_t row) const;
    bool is_new_rule_row(std::size_t row) const { return row == shown_rules().size(); }
    // The text of a cell ("序号" counts from 1); empty for an empty text.
    std::u16string cell_text(std::size_t row, RULE_COLUMN column) const;
    // Stores a trimmed cell; a text stored into the new-rule row makes it a rule of the shown
    // direction at once, and a new empty row follows. A pattern that does not compile stays stored, marked, and matches nothing.
    // True when something was stored.
    bool set_cell_text(std::size_t row, RULE_COLUMN column, std::u16string_view text);
    // Removes the row's rule; on the new-rule row only empties it. False for a row past the end.
    bool delete_row(std::size_t row);
    // Removes every rule of the shown direction; the direction stays listed.
    void clear_shown();
    // Adds an empty list for the pair and lists it last; false when the pair already had one.
    // Either way the pair's direction is then the one to show.
    bool add_direction(std::uint16_t source, std::uint16_t target);
    // Appends the rules of a rule text to the shown direction; the number added.
    std::size_t import_rules(std::string_view text);

    // Whether closing writes the table.
    bool modified() const { return rules_modified_ || modified_; }
    // When anything changed, prunes empty rules and lists and writes the table to the file. The message to show, empty when all went well or nothing
    // had to be written.
    std::string close(const std::filesystem::path& file);

private:
    void show_list(std::uint32_t key, CRegexRuleTable::RULE_LIST& list);

    CRegexRuleTable& table_;
    std::vector<std::uint32_t> directions_;
    std::uint32_t shown_key_ = 0;
    CRegexRuleTable::RULE_LIST* shown_ = nullptr;
    // Edits of the shown list, and changes that outlive showing another list.
    bool rules_modified_ = false;
    bool modified_ = false;
};

}  // namespace qelt
