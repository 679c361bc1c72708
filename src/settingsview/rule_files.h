#pragma once
// The segmentation rules as the settings page edits them: the check of a rule's two patterns, and
// the tab-separated text files the page imports and exports ("1" or "0", TAB, match pattern, TAB,
// following pattern, one rule per line, after a UTF-8 byte-order mark).

#include "text/segment_rules.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

inline constexpr const char* rule_file_open_error = "打开文件出错。";
inline constexpr const char* rule_missing_match_error = "匹配规则未输入。";
inline constexpr const char* rule_bad_pattern_error = "不正确的正则表达式。";

// Whether a pattern compiles as the segmentation compiles it.
bool is_valid_rule_pattern(std::u16string_view pattern);
// The error bits of a rule: bit 0 when the match does not compile, bit 1 when a following pattern
// is given and does not.
int rule_pattern_errors(std::u16string_view match, std::u16string_view following);

// The rule-dialog check of the two fields (trimmed first): the message and the field to put the
// focus back into (0 match, 1 following), or no message when the rule can be taken; `rule` then
// holds the trimmed patterns and no error bits.
struct RULE_FIELD_ERROR {
    std::string message;
    int field = 0;
};
std::optional<RULE_FIELD_ERROR> take_rule_fields(SEGMENT_RULE& rule, std::u16string_view match,
                                                 std::u16string_view following, bool split);

// The rules of an imported file's bytes; none when it holds three bytes or fewer. Lines that are
// not a rule are skipped; a rule whose pattern does not compile is kept with its error bits.
std::optional<std::vector<SEGMENT_RULE>> read_rule_file_bytes(std::string_view bytes);
// Reads a file the user chose; the message when it cannot be read or is too short.
std::string import_rule_file(const std::filesystem::path& file, std::vector<SEGMENT_RULE>& rules);

std::string rule_file_bytes(const std::vector<SEGMENT_RULE>& rules);
// Writes through a temporary file renamed over the target, so a failed export leaves the old
// file whole; the reason of a failure, else empty.
std::string export_rule_file(const std::filesystem::path& file, const std::vector<SEGMENT_RULE>& rules);

}  // namespace qelt
