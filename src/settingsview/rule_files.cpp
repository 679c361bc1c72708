/*
 * Turns segmentation rules into tab-separated text and back, and checks their patterns by
 * compiling them. Reading goes from bytes to lines to fields, and a rule with a bad pattern is
 * kept with error bits, whereas the dialog check refuses such a rule outright. Import replaces the
 * caller's list only once the whole file has been read, so a failure leaves that list as it was.
 */
#include "settingsview/rule_files.h"

#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "project/text_file.h"
#include "textcore/regex_text.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// Keeps empty parts, so fields hold their positions: "1\t\tb" gives "1", "" and "b". At the last
// part `end` is npos and the huge length is cut by substr to what remains. The parts view `text`
// and must not outlive it.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::optional<SEGMENT_RULE> read_rule_line(std::string_view line) {
    const std::vector<std::string_view> fields = split_at(line, '\t');
    if (fields.size() < 2)
        return std::nullopt;
    const std::u16string flag = utf8_view_to_wide(fields[0]);
    if (flag.size() != 1)
        return std::nullopt;
    // `match` views this string, so it needs a name and has to live until the rule has copied it.
    const std::u16string match_text = utf8_view_to_wide(fields[1]);
    const std::u16string_view match = trim_spaces_w(match_text);
    if (match.empty())
        return std::nullopt;
    SEGMENT_RULE rule;
    // Any single character other than "0" counts as a break, so "2\tabc" reads as a splitting
    // rule.
    rule.break_sentence = flag == u"0" ? 0 : 1;
    rule.match = match;
    if (fields.size() >= 3)
        rule.following = trim_spaces_w(utf8_view_to_wide(fields[2]));
    rule.error_flags = rule_pattern_errors(rule.match, rule.following);
    return rule;
}

}  // namespace

bool is_valid_rule_pattern(std::u16string_view pattern) {
    TEXT_REGEX regex;
    return compile_text_regex(pattern, regex).empty();
}

int rule_pattern_errors(std::u16string_view match, std::u16string_view following) {
    int errors = 0;
    if (!is_valid_rule_pattern(match))
        errors |= 1;
    if (!following.empty() && !is_valid_rule_pattern(following))
        errors |= 2;
    return errors;
}

// Works on `rule` directly, so after an error it may already hold the new match beside the old
// following pattern and flag. Pass a copy, as the dialog does, and use it only when no error comes
// back.
std::optional<RULE_FIELD_ERROR> take_rule_fields(SEGMENT_RULE& rule, std::u16string_view match,
                                                 std::u16string_view following, bool split) {
    rule.match = trim_spaces_w(match);
    if (rule.match.empty())
        return RULE_FIELD_ERROR{rule_missing_match_error, 0};
    if (!is_valid_rule_pattern(rule.match))
        return RULE_FIELD_ERROR{rule_bad_pattern_error, 0};
    rule.following = trim_spaces_w(following);
    if (!rule.following.empty() && !is_valid_rule_pattern(rule.following))
        return RULE_FIELD_ERROR{rule_bad_pattern_error, 1};
    rule.break_sentence = split ? 1 : 0;
    rule.error_flags = 0;
    return std::nullopt;
}

std::optional<std::vector<SEGMENT_RULE>> read_rule_file_bytes(std::string_view bytes) {
    if (bytes.size() <= utf8_bom.size())
        return std::nullopt;
    if (bytes.substr(0, utf8_bom.size()) == utf8_bom)
        bytes.remove_prefix(utf8_bom.size());
    std::vector<SEGMENT_RULE> rules;
    std::size_t start = 0;
    // Either line-end character ends a line, so "\r\n" yields an additional empty line, which is
    // dropped. The last line needs no line end: `end` becomes the size and the next start lies
    // past it, which stops the loop.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = bytes.size();
        const std::string_view line = bytes.substr(start, end - start);
        if (!line.empty())
            if (std::optional<SEGMENT_RULE> rule = read_rule_line(line))
                rules.push_back(std::move(*rule));
        start = end + 1;
    }
    return rules;
}

std::string import_rule_file(const std::filesystem::path& file, std::vector<SEGMENT_RULE>& rules) {
    const std::optional<std::string> bytes = read_whole_file(file);
    std::optional<std::vector<SEGMENT_RULE>> read = bytes ? read_rule_file_bytes(*bytes) : std::nullopt;
    if (!read)
        return rule_file_open_error;
    rules = std::move(*read);
    return {};
}

// Writes the second tab even without a following pattern, as in "1\tabc\t\n", which reads back as
// an empty third field. An empty list gives the three mark bytes alone, which the reader refuses.
std::string rule_file_bytes(const std::vector<SEGMENT_RULE>& rules) {
    std::string bytes(utf8_bom);
    for (const SEGMENT_RULE& rule : rules) {
        bytes += rule.break_sentence != 0 ? '1' : '0';
        bytes += '\t';
        bytes += wide_to_utf8(rule.match);
        bytes += '\t';
        bytes += wide_to_utf8(rule.following);
        bytes += '\n';
    }
    return bytes;
}

std::string export_rule_file(const std::filesystem::path& file, const std::vector<SEGMENT_RULE>& rules) {
    return platform::write_file_atomically(file, rule_file_bytes(rules));
}

}  // namespace qelt
