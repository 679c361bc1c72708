/*
 * Keeps lists of pattern rules by language direction, reads and writes them as one binary image,
 * and runs them against sentences. Loading checks the magic, reads the lists and compiles each
 * pattern on the way; saving writes the same fields in the same order, but not the compiled form.
 * Matching passes over rules that have no compiled pattern; the others either add term matches for
 * a sentence or mark a whole text as not to be translated. Of the functions here only
 * is_non_translatable takes the table's mutex; the others leave locking to their callers.
 */
#include "dictionary/regex_rules.h"

#include "base/user_data_folder.h"
#include "platform/file_descriptor.h"
#include "platform/mapped_file.h"
#include "project/project_io.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

constexpr std::string_view kRegexMagic = "REGX";

struct RULE_MATCH {
    std::u16string text;
    std::u16string replacement;
};

// The rule's matches in the sentence; none when the engine gives up on the sentence, so a rule
// that cannot finish never yields half its matches.
std::vector<RULE_MATCH> rule_matches(const CRegexRuleTable::CRuleRecord& rule, std::u16string_view sentence) {
    std::vector<RULE_MATCH> found;
    const std::string error = for_each_text_match(*rule.compiled, sentence, [&](const TEXT_MATCH& match) {
        std::u16string text(match[0].first, match[0].second);
        // An empty target yields the matched text itself, so such a match goes into the
        // translation unchanged.
        std::u16string replacement = rule.target.empty() ? text : expand_rule_target(rule.target, match, sentence);
        found.push_back({std::move(text), std::move(replacement)});
    });
    if (!error.empty()) found.clear();
    return found;
}

// False tells the caller that the group does not exist, so that it can read the digits another
// way. A group that exists but took no part in the match gives true and adds nothing.
bool append_group(std::u16string& out, const TEXT_MATCH& match, std::size_t group) {
    if (group == 0 || group >= match.size()) return false;
    if (match[group].matched) out.append(match[group].first, match[group].second);
    return true;
}

}  // namespace

void CRegexRuleTable::CRuleRecord::compile() {
    // Dropped first, so a pattern that is now empty or refused does not leave the earlier one
    // active.
    compiled.reset();
    if (!pattern.empty()) {
        auto regex = std::make_unique<TEXT_REGEX>();
        if (compile_text_regex(pattern, *regex).empty()) compiled = std::move(regex);
    }
    if (compiled)
        flags &= static_cast<std::uint16_t>(~kRuleWithoutPattern);
    else
        flags |= kRuleWithoutPattern;
}

bool CRegexRuleTable::load(const std::filesystem::path& path) {
    const platform::CMappedFile file(path);
    const char* image = reinterpret_cast<const char*>(file.data());
    if (image == nullptr || file.size() <= kRegexMagic.size() ||
        std::string_view(image, kRegexMagic.size()) != kRegexMagic)
        return false;
    // Cleared only after the magic has matched, which keeps the table as it was for a missing or
    // foreign file. parse needs the empty map too, since it refuses a key that is already there,
    // the general list's 0 included.
    lists_.clear();
    std::size_t position = kRegexMagic.size();
    const bool read = parse(image, file.size(), position);
    // general_list() uses at(0), which throws without this entry; a list 0 read from the file is
    // kept.
    lists_.try_emplace(0);
    return read;
}

bool CRegexRuleTable::parse(const char* image, std::size_t size, std::size_t& position) {
    CImageReader reader(image, size, position);
    std::uint32_t count = 0;
    if (!reader.read(count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        if (!reader.read(key)) return false;
        const auto [list, inserted] = lists_.try_emplace(key);
        if (!inserted || !read_rule_list(reader, list->second)) return false;
    }
    return true;
}

bool CRegexRuleTable::read_rule_list(CImageReader& reader, RULE_LIST& list) {
    std::uint32_t count = 0;
    // A rule takes at least its flags and four lengths.
    constexpr std::size_t kMinRuleSize = sizeof(std::uint16_t) + 4 * sizeof(std::uint32_t);
    if (!reader.read(count)) return false;
    list.clear();
    // A rule takes at least 18 bytes, so a count too high for the image is refused before reserve
    // asks for memory on its word.
    if (!reader.can_hold(count, kMinRuleSize)) return false;
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        CRuleRecord& rule = list.emplace_back();
        if (!reader.read(rule.flags) || !read_wide_string(reader, rule.pattern) ||
            !read_wide_string(reader, rule.target) || !read_string(reader, rule.category) ||
            !read_string(reader, rule.note))
            return false;
        // The flag bit read from the file is set anew here, by what the engine accepts now.
        rule.compile();
    }
    return true;
}

bool CRegexRuleTable::save(const std::filesystem::path& path) const {
    std::string bytes;
    return image_bytes(bytes,
                       [this](std::FILE* stream) {
                           return write_bytes(stream, kRegexMagic.data(), kRegexMagic.size()) &&
                                  write_rule_lists(stream);
                       }) &&
           platform::write_file_atomically(path, bytes).empty();
}

bool CRegexRuleTable::write_rule_lists(std::FILE* stream) const {
    if (!write_field(stream, static_cast<std::uint32_t>(lists_.size()))) return false;
    for (const auto& [key, list] : lists_) {
        if (!write_field(stream, key) || !write_rule_list(stream, list)) return false;
    }
    return true;
}

// The order of the fields must match read_rule_list, which has no tags or record sizes to find its
// way by.
bool CRegexRuleTable::write_rule_list(std::FILE* stream, const RULE_LIST& list) {
    if (!write_field(stream, static_cast<std::uint32_t>(list.size()))) return false;
    for (const CRuleRecord& rule : list) {
        if (!write_field(stream, rule.flags) || !write_wide_string(stream, rule.pattern) ||
            !write_wide_string(stream, rule.target) || !write_string(stream, rule.category) ||
            !write_string(stream, rule.note))
            return false;
    }
    return true;
}

void CRegexRuleTable::prune_rule_list(RULE_LIST& list) {
    std::erase_if(list, [](const CRuleRecord& rule) { return rule.is_empty(); });
}

void CRegexRuleTable::prune() {
    for (auto it = lists_.begin(); it != lists_.end();) {
        prune_rule_list(it->second);
        // The general list stays even when empty, because general_list() requires it.
        if (it->first != 0 && it->second.empty())
            it = lists_.erase(it);
        else
            ++it;
    }
}

CRegexRuleTable::RULE_LIST* CRegexRuleTable::find_list(std::uint32_t key) {
    const auto it = lists_.find(key);
    return it == lists_.end() ? nullptr : &it->second;
}

CRegexRuleTable::RULE_LIST& CRegexRuleTable::insert_list(std::uint32_t key) { return lists_[key]; }

CRegexRuleTable& regex_rule_table() {
    static CRegexRuleTable table;
    return table;
}

void append_rule(CRegexRuleTable::RULE_LIST& list, CRegexRuleTable::CRuleRecord& record) {
    list.push_back(std::move(record));
    // A moved-from string has no specified content, so a fresh record is assigned to let the
    // caller reuse this one.
    record = CRegexRuleTable::CRuleRecord();
}

// Copies the target character by character and replaces each known $ sequence. With a single group
// that holds 7, $12 finds no group 12, so it gives group 1 and then a plain 2: 72. $0 names no
// group and stays as written, as does a $ at the end or before a character without a meaning here.
std::u16string expand_rule_target(std::u16string_view target, const TEXT_MATCH& match, std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < target.size(); ++i) {
        const char16_t c = target[i];
        if (c != u'$' || i + 1 == target.size()) {
            out += c;
            continue;
        }
        const char16_t next = target[i + 1];
        if (next == u'$') {
            out += u'$';
        } else if (next == u'&') {
            out.append(match[0].first, match[0].second);
        } else if (next == u'`') {
            out.append(match.prefix().first, match.prefix().second);
        } else if (next == u'\'') {
            // The match points into the searched text, so the text passed in must be that same
            // buffer.
            out.append(match[0].second, text.data() + text.size());
        } else if (next >= u'0' && next <= u'9') {
            // Two digits name a group when that group exists, else the first digit alone does.
            const std::size_t one = next - u'0';
            const bool two_digits = i + 2 < target.size() && target[i + 2] >= u'0' && target[i + 2] <= u'9';
            const std::size_t two = two_digits ? one * 10 + (target[i + 2] - u'0') : 0;
            if (two_digits && append_group(out, match, two)) {
                i += 2;
                continue;
            }
            if (!append_group(out, match, one)) {
                out += c;
                continue;
            }
        } else {
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

bool apply_regex_rules(const CRegexRuleTable::RULE_LIST& list, CDynamicDictionaryDatabase& terms,
                       std::u16string_view sentence) {
    std::vector<RULE_MATCH> found;
    for (const CRegexRuleTable::CRuleRecord& rule : list) {
        if (!rule.compiled) continue;
        std::vector<RULE_MATCH> matches = rule_matches(rule, sentence);
        found.insert(found.end(), std::make_move_iterator(matches.begin()), std::make_move_iterator(matches.end()));
    }
    for (const RULE_MATCH& match : found) {
        terms.insert_entry(DYNAMIC_DICTIONARY_RECORD(kRegexTermFlags, 0, terms.encode_text(wide_to_utf8(match.text)),
                                                     wide_to_utf8(match.replacement), {}));
    }
    return !found.empty();
}

bool matches_non_translatable(const CRegexRuleTable::RULE_LIST& list, std::u16string_view text) {
    for (const CRegexRuleTable::CRuleRecord& rule : list) {
        if (rule.compiled && rule.target.empty() && matches_whole_text(*rule.compiled, text)) return true;
    }
    return false;
}

bool is_non_translatable(CRegexRuleTable& table, std::u16string_view text, std::uint16_t source,
                         std::uint16_t target) {
    const std::lock_guard lock(table.mutex);
    if (matches_non_translatable(table.general_list(), text)) return true;
    // This pair's key is 0, the general list that was just tried.
    if (source == 0 && target == 0) return false;
    // find_list rather than insert_list, so that a mere question leaves no empty list behind.
    const CRegexRuleTable::RULE_LIST* list = table.find_list(regex_direction_key(source, target));
    return list != nullptr && matches_non_translatable(*list, text);
}

bool is_non_translatable(std::u16string_view text, std::uint16_t source, std::uint16_t target) {
    return is_non_translatable(regex_rule_table(), text, source, target);
}

void load_regex_dictionary(CRegexRuleTable& table) {
    // The second load also runs when the user's file is cut short; it then replaces the lists read
    // so far, unless the program's copy is itself unreadable or lacks the magic. No lock is taken,
    // so this belongs before other threads use the table.
    if (!table.load(get_user_data_folder() / "regex.dic")) table.load(get_program_folder() / "language/regex.dic");
}

}  // namespace qelt
