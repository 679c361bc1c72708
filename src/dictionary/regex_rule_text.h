#pragma once
// The rules of one direction as a plain text file for the regex dictionary editor's import and
// export: UTF-8, one rule per line, pattern, target, category and note separated by TABs. The
// file carries no direction; the editor decides which list it fills or comes from.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "dictionary/regex_rules.h"

namespace qelt {

inline constexpr std::string_view kRuleTextOpenError = "打开文件出错。";
inline constexpr std::string_view kRuleTextSaveError = "保存文件出错。";

// The text of the list: a byte-order mark, then a line of four fields ended by LF for every rule
// that has some text.
std::string rule_text_image(const CRegexRuleTable::RULE_LIST& list);

// Appends the rules of a rule text (with or without its byte-order mark) to the list, each
// compiled, leaving out lines without a TAB and rules whose pattern and target the list already
// holds. Returns the number appended. The caller holds the table's mutex.
std::size_t import_rule_text(CRegexRuleTable::RULE_LIST& list, std::string_view text);

// Writes rule_text_image of the list through a temporary file and a rename; the message to show
// under "导出词典", empty on success.
std::string export_rule_text_file(const CRegexRuleTable::RULE_LIST& list, const std::filesystem::path& path);

// Reads a rule text file; the message to show under "导入词典" when it cannot be read or holds no
// more than a byte-order mark, else empty.
std::string read_rule_text_file(const std::filesystem::path& path, std::string& text);

}  // namespace qelt
