#pragma once
// The user's segmentation rules: per language, patterns that add or remove sentence starts
// after the language's own splitter has run. Kept in "segment.rule" in the user data folder.

#include "textcore/regex_text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

using LANGUAGE_ID = std::uint16_t;

// One rule as the settings page edits it and the store keeps it.
struct SEGMENT_RULE {
    int break_sentence = 0;  // nonzero: a sentence starts where the rule matches
    int error_flags = 0;     // bit 0: match does not compile; bit 1: following does not compile
    std::u16string match;
    std::u16string following;

    bool operator==(const SEGMENT_RULE&) const = default;
};

// A rule compiled into a language support. The patterns run over the UTF-16 form of the text,
// so match positions are UTF-16 positions; letters, word boundaries and spaces are those of
// every script.
struct COMPILED_SEGMENT_RULE {
    int break_sentence = 0;
    std::unique_ptr<TEXT_REGEX> match_only;  // only when the rule has a following pattern
    std::unique_ptr<TEXT_REGEX> search;      // match followed by following, or match alone
};

// Compiled rules are published whole and never changed afterwards, so a splitter that holds
// the pointer keeps working while the user replaces the rules.
using COMPILED_SEGMENT_RULES = std::vector<COMPILED_SEGMENT_RULE>;

// Compiles rules in list order; empty and invalid ones are skipped.
std::shared_ptr<const COMPILED_SEGMENT_RULES> compile_rule_list(const std::vector<SEGMENT_RULE>& rules);

// Moves sentence starts (ascending UTF-8 byte offsets of text) as the rules decide.
void apply_rule_list(const COMPILED_SEGMENT_RULES& rules, std::vector<size_t>& starts, std::string_view text);

// The process-wide rule store and its file. A save writes only after a change and returns the
// error text (the file and the system's reason), empty when saved; a failed save keeps the change.
bool load_segment_rules();
std::string save_segment_rules();
void get_segment_rules(std::vector<SEGMENT_RULE>& out, LANGUAGE_ID id);
void set_segment_rules(const std::vector<SEGMENT_RULE>& rules, LANGUAGE_ID id);

// The stored list of a language, read under the support lock by a support being created.
std::vector<SEGMENT_RULE> stored_segment_rules_locked(LANGUAGE_ID id);

// The "segment.rule" image of a store and its reading; exposed for the file's own tests.
using SEGMENT_RULE_STORE = std::map<LANGUAGE_ID, std::vector<SEGMENT_RULE>>;
std::string write_segment_rule_image(const SEGMENT_RULE_STORE& store);
// Reads an image into store as the loader does: false for a damaged image, keeping the
// complete language entries before the damage. A refused header leaves store untouched.
bool read_segment_rule_image(SEGMENT_RULE_STORE& store, std::string_view image);

}  // namespace qelt
