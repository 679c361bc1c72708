/*
 * Turns a rule list into tab-separated UTF-8 text and such text back into rules, and moves the
 * text to and from disk. An import takes two steps: the file is first read whole into a string,
 * its mark included, and the string is then parsed into the list. An export builds the whole text
 * in memory before it writes a file.
 */
#include "dictionary/regex_rule_text.h"

#include <algorithm>
#include <vector>

#include "base/key_value_lines.h"
#include "platform/file_descriptor.h"
#include "platform/mapped_file.h"
#include "textcore/line_splitting.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Category and note do not count, so a line that differs from a held rule only in these is a
// duplicate.
bool holds_rule(const CRegexRuleTable::RULE_LIST& list, const CRegexRuleTable::CRuleRecord& rule) {
    return std::any_of(list.begin(), list.end(), [&](const CRegexRuleTable::CRuleRecord& held) {
        return held.pattern == rule.pattern && held.target == rule.target;
    });
}

}  // namespace

std::string rule_text_image(const CRegexRuleTable::RULE_LIST& list) {
    std::string text(kByteOrderMark);
    for (const CRegexRuleTable::CRuleRecord& rule : list) {
        if (rule.is_empty()) continue;
        text += wide_to_utf8(rule.pattern);
        text += '\t';
        text += wide_to_utf8(rule.target);
        text += '\t';
        text += rule.category;
        text += '\t';
        text += rule.note;
        text += '\n';
    }
    return text;
}

std::size_t import_rule_text(CRegexRuleTable::RULE_LIST& list, std::string_view text) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::size_t added = 0;
    std::vector<std::string_view> lines;
    split_lines(lines, text);
    std::vector<std::string_view> fields;
    for (const std::string_view line : lines) {
        if (split_by_char(fields, line, '\t') < 2) continue;
        CRegexRuleTable::CRuleRecord rule;
        rule.pattern = utf8_view_to_wide(trim_spaces(fields[0]));
        rule.target = utf8_view_to_wide(trim_spaces(fields[1]));
        if (fields.size() > 2) rule.category = trim_spaces(fields[2]);
        if (fields.size() > 3) rule.note = trim_spaces(fields[3]);
        // The list grows as lines are read, so this also catches repeats inside the text: of the
        // lines a TAB b TAB x and a TAB b TAB y only the first is added.
        if (holds_rule(list, rule)) continue;
        // A pattern the engine refuses is still appended and counted, only flagged as having no
        // compiled pattern.
        rule.compile();
        append_rule(list, rule);
        ++added;
    }
    return added;
}

std::string export_rule_text_file(const CRegexRuleTable::RULE_LIST& list, const std::filesystem::path& path) {
    return platform::write_file_atomically(path, rule_text_image(list)).empty() ? std::string()
                                                                                 : std::string(kRuleTextSaveError);
}

std::string read_rule_text_file(const std::filesystem::path& path, std::string& text) {
    const platform::CMappedFile file(path);
    if (file.data() == nullptr || file.size() <= kByteOrderMark.size()) return std::string(kRuleTextOpenError);
    text.assign(reinterpret_cast<const char*>(file.data()), file.size());
    return {};
}

}  // namespace qelt
