#pragma once
// The regular-expression dictionary: rules that turn numbers, codes and the like in a sentence
// into term matches, and that mark sentences needing no translation. One table serves the whole
// process; a general list applies to every language pair, the other lists each to one pair.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "project/dictionary_database.h"
#include "project/image_io.h"
#include "textcore/regex_text.h"

namespace qelt {

// The flag of a rule that has no compiled pattern (empty or refused by the engine).
inline constexpr std::uint16_t kRuleWithoutPattern = 0x0001;
// The flags of the term matches the rules add.
inline constexpr std::uint16_t kRegexTermFlags = 0x0800;

class CRegexRuleTable {
public:
    struct CRuleRecord {
        std::uint16_t flags = 0;
        std::u16string pattern;
        std::u16string target;
        std::string category;
        std::string note;
        std::unique_ptr<TEXT_REGEX> compiled;

        // Compiles the pattern, setting or clearing kRuleWithoutPattern to match.
        void compile();
        bool is_empty() const { return pattern.empty() && target.empty() && category.empty() && note.empty(); }
    };
    using RULE_LIST = std::vector<CRuleRecord>;

    CRegexRuleTable() { lists_.emplace(0, RULE_LIST()); }
    CRegexRuleTable(const CRegexRuleTable&) = delete;
    CRegexRuleTable& operator=(const CRegexRuleTable&) = delete;

    // Replaces the lists from a "regex.dic" file. False, with the table unchanged, when the file
    // cannot be read or is not one; false, keeping what was read, when it is cut short or repeats
    // a direction key. The general list exists afterwards in every case.
    bool load(const std::filesystem::path& path);
    // Writes the whole table through a temporary file and a rename; false when that fails.
    bool save(const std::filesystem::path& path) const;
    // Reads the lists of an image that starts after the magic; false at the first fault.
    bool parse(const char* image, std::size_t size, std::size_t& position);
    static bool read_rule_list(CImageReader& reader, RULE_LIST& list);
    bool write_rule_lists(std::FILE* stream) const;
    static bool write_rule_list(std::FILE* stream, const RULE_LIST& list);
    // Removes rules whose four texts are empty, and the lists other than the general one that
    // are left without rules.
    void prune();
    static void prune_rule_list(RULE_LIST& list);

    // The list of exactly this key, null when there is none.
    RULE_LIST* find_list(std::uint32_t key);
    // The list of the key, inserted empty when missing.
    RULE_LIST& insert_list(std::uint32_t key);
    const std::map<std::uint32_t, RULE_LIST>& lists() const { return lists_; }
    RULE_LIST& general_list() { return lists_.at(0); }

    // Guards every list and record once other threads use the table.
    std::mutex mutex;

private:
    std::map<std::uint32_t, RULE_LIST> lists_;
};

// The key of a pair of languages; 0 is the general list.
constexpr std::uint32_t regex_direction_key(std::uint16_t source, std::uint16_t target) {
    return static_cast<std::uint32_t>(source) << 16 | target;
}

// The table of the process.
CRegexRuleTable& regex_rule_table();

// Moves the record to the end of the list, leaving the source without texts and pattern.
void append_rule(CRegexRuleTable::RULE_LIST& list, CRegexRuleTable::CRuleRecord& record);

// The target expanded against a match: $& the match, $n and $nn the groups, $` the text from
// where the search started, $' the text after the match, $$ a dollar sign.
std::u16string expand_rule_target(std::u16string_view target, const TEXT_MATCH& match, std::u16string_view text);

// Adds every match of the list's rules in the sentence to the term list as a term match; true
// when one was added. The caller holds the table's mutex.
bool apply_regex_rules(const CRegexRuleTable::RULE_LIST& list, CDynamicDictionaryDatabase& terms,
                       std::u16string_view sentence);
// Whether a rule with an empty target matches the whole text. The caller holds the mutex.
bool matches_non_translatable(const CRegexRuleTable::RULE_LIST& list, std::u16string_view text);
// The same over the general list, then the pair's list; takes the mutex.
bool is_non_translatable(CRegexRuleTable& table, std::u16string_view text, std::uint16_t source,
                         std::uint16_t target);
bool is_non_translatable(std::u16string_view text, std::uint16_t source, std::uint16_t target);

// Fills the table at start-up from the user's "regex.dic", else from the program's copy.
void load_regex_dictionary(CRegexRuleTable& table = regex_rule_table());

}  // namespace qelt
