#include "search/qa_checks.h"

#include <algorithm>
#include <array>

#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tag_code.h"
#include "project/word_codes.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

void add_problem(CQAProblemCollection& problems, std::uint32_t code, std::string_view message) {
    problems.problems.push_back(std::make_unique<CSimpleQAProblem>(code, utf8_to_wide_replacing(message)));
}

std::uint32_t kind_of(TOKEN_KIND kind) { return token_kind_number(kind); }

// Sets `folded` to the text folded for comparison. A text that is no convertible UTF-8 stays as it
// is: folding would drop what follows the bad byte, and a garbled translation would pass for an
// empty one. True when the text folded straight from UTF-8, which only a text of well-formed
// sequences of characters below U+10000 that are no surrogates does.
bool normalize_into(std::string_view text, std::string& folded) {
    // Text that folds straight from UTF-8 is convertible throughout.
    if (fold_utf8_text(text, folded)) return true;
    folded.assign(text);
    for (std::size_t i = 0; i < text.size();) {
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
        if (!converts_to_wide(sequence)) return false;
        i += sequence.length;
    }
    normalize_for_matching(folded);
    return false;
}

// Whether the stored translation holds bytes that are no UTF-8 text: a stray continuation byte,
// 0xFE or 0xFF, a broken or cut-off sequence, or a surrogate value. Overlong forms pass.
bool is_garbled(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + i, text.size() - i);
        if (sequence.length == 0) return true;
        if (sequence.code >= 0xD800 && sequence.code <= 0xDFFF) return true;
        i += sequence.length;
    }
    return false;
}

// ---- style codes ----

// Kind and number of a code; the offset and the closing flag left out.
constexpr TAG_CODE PLACEHOLDER_IDENTITY_MASK = (TAG_KIND_MASK & ~TAG_CLOSING_BIT) | TAG_NUMBER_MASK;
// Kinds 0xA0-0xBF: objects, fields and note references that stand in the text.
bool is_placeholder(TAG_CODE code) { return (code >> 29) == 0b101; }

std::string braced(TAG_CODE code) { return "{" + tag_code_to_text(code) + "}"; }

void check_placeholders(const std::vector<TAG_CODE>& source, const std::vector<TAG_CODE>& target,
                        CQAProblemCollection& problems) {
    if (source.empty()) return;
    std::vector<TAG_CODE> left = target;
    for (const TAG_CODE code : source) {
        if (!is_placeholder(code)) continue;
        const auto found = std::find_if(left.begin(), left.end(), [code](TAG_CODE other) {
            return (other & PLACEHOLDER_IDENTITY_MASK) == (code & PLACEHOLDER_IDENTITY_MASK);
        });
        if (found != left.end()) {
            left.erase(found);
            continue;
        }
        add_problem(problems, QA_PLACEHOLDER, "缺少了样式码\"" + braced(code) + "\"。");
    }
    for (const TAG_CODE code : left) {
        if (is_placeholder(code)) add_problem(problems, QA_PLACEHOLDER, "多余的样式码\"" + braced(code) + "\"。");
    }
}

std::string join_codes(const std::vector<TAG_CODE>& keys) {
    std::string list;
    for (const TAG_CODE key : keys) {
        if (!list.empty()) list += ", ";
        list += braced(key);
    }
    return list;
}

void check_code_counts(const std::vector<TAG_CODE>& source, const std::vector<TAG_CODE>& target,
                       CQAProblemCollection& problems) {
    // Keys without the offset: kind, closing flag and number.
    std::map<TAG_CODE, long> counts;
    for (const TAG_CODE code : source) ++counts[code & ~TAG_OFFSET_MASK];
    for (const TAG_CODE code : target) {
        if ((code & TAG_VALID_BIT) != 0) --counts[code & ~TAG_OFFSET_MASK];
    }
    std::vector<TAG_CODE> unused;
    std::vector<TAG_CODE> extra;
    for (const auto& [key, count] : counts) {
        if (count > 0) unused.push_back(key);
        if (count < 0) extra.push_back(key);
    }
    if (!unused.empty()) add_problem(problems, QA_STYLE_CODE_COUNT, "未使用的样式码\"" + join_codes(unused) + "\"。");
    if (!extra.empty()) add_problem(problems, QA_STYLE_CODE_COUNT, "额外增加的样式码\"" + join_codes(extra) + "\"。");
}

void check_style_codes(const CQACheckContext& context, const CTranslationRecord& record, std::size_t index,
                       CQAProblemCollection& problems) {
    std::vector<TAG_CODE> source;
    if (context.file.processor && context.file.processor->get_unit_tags(source, static_cast<int>(index)) != 0) {
        std::erase_if(source, [](TAG_CODE code) { return (code & TAG_VALID_BIT) == 0; });
    } else {
        source.clear();
    }
    check_placeholders(source, record.target_tags, problems);
    check_code_counts(source, record.target_tags, problems);
}

// ---- numbers, codes and addresses ----

std::string without_commas(std::string_view text) {
    std::string plain(text);
    std::erase(plain, ',');
    return plain;
}

bool is_number_kind(std::uint32_t kind) { return kind == TOKEN_DIGITS || kind == TOKEN_NUMBER; }

std::uint32_t untranslatable_code(std::uint32_t kind) {
    switch (kind) {
        case TOKEN_DIGITS:
        case TOKEN_NUMBER: return QA_NUMBER;
        case TOKEN_CODE: return QA_CODE;
        case TOKEN_URL: return QA_WEB_ADDRESS;
        case TOKEN_EMAIL: return QA_EMAIL_ADDRESS;
        default: return 0;
    }
}

// The first unclaimed target token that carries the source token over: the same text for codes
// and addresses, the same number with or without digit-group commas for numbers.
std::size_t find_untranslatable(const CQACheckContext& context, std::string_view token, std::uint32_t kind) {
    const std::string number = is_number_kind(kind) ? without_commas(token) : std::string();
    for (std::size_t i = 0; i < context.target_tokens.size(); ++i) {
        if (context.used_target_positions[i] != 0) continue;
        const std::uint32_t target_kind = kind_of(context.target_kinds[i]);
        const std::string_view target = context.target_tokens[i];
        if (is_number_kind(kind)) {
            if (is_number_kind(target_kind) && (target == number || without_commas(target) == number)) return i;
        } else if (target_kind == kind && target == token) {
            return i;
        }
    }
    return context.target_tokens.size();
}

void check_untranslatables(CQACheckContext& context, CQAProblemCollection& problems) {
    context.used_target_positions.assign(context.target_tokens.size(), 0);
    for (std::size_t i = 0; i < context.source_tokens.size(); ++i) {
        const std::uint32_t kind = kind_of(context.source_kinds[i]);
        const std::uint32_t code = untranslatable_code(kind);
        if (code == 0) continue;
        const std::string_view token = context.source_tokens[i];
        const std::size_t found = find_untranslatable(context, token, kind);
        if (found < context.target_tokens.size()) {
            context.used_target_positions[found] = 1;
            continue;
        }
        add_problem(problems, code, "\"" + std::string(token) + "\"未找到对应的译文。");
    }
}

// ---- punctuation ----

std::string sentence_ending(const std::vector<std::string_view>& tokens, const std::vector<TOKEN_KIND>& kinds) {
    if (tokens.empty() || kind_of(kinds.back()) != TOKEN_PUNCT) return {};
    const std::string_view ending = tokens.back();
    if (ending.ends_with("...")) return "…";
    return std::string(ending);
}

bool is_accepted_ending(std::string_view source, std::string_view target) {
    static constexpr std::pair<std::string_view, std::string_view> equivalents[] = {
        {".", "。"}, {"。", "."}, {"'", "’"}, {"’", "'"}, {"\"", "”"}, {"”", "\""},
    };
    return std::find(std::begin(equivalents), std::end(equivalents), std::pair(source, target)) !=
           std::end(equivalents);
}

void check_sentence_end(const CQACheckContext& context, CQAProblemCollection& problems) {
    const std::string source = sentence_ending(context.source_tokens, context.source_kinds);
    const std::string target = sentence_ending(context.target_tokens, context.target_kinds);
    if (source.empty() && target.empty()) return;
    if (source.empty()) return add_problem(problems, QA_SENTENCE_END, "句尾符号不匹配。");
    if (target.empty()) return add_problem(problems, QA_SENTENCE_END, "句尾符号未翻译。");
    if (source == target || is_accepted_ending(source, target)) return;
    add_problem(problems, QA_SENTENCE_END, "句尾符号未正确翻译。");
}

struct MARK_PAIR {
    std::string_view opening;
    std::string_view closing;
};
constexpr MARK_PAIR paired_marks[] = {
    {"(", ")"},   {"[", "]"},   {"{", "}"},   {"“", "”"},   {"《", "》"},   {"「", "」"},
    {"『", "』"}, {"〖", "〗"}, {"【", "】"}, {"（", "）"}, {"［", "］"}, {"｛", "｝"},
};
constexpr std::size_t no_mark = std::size(paired_marks);
// Whether some mark ends in the byte: most punctuation of a translation is told apart from every
// mark by its last byte alone.
constexpr std::array<bool, 256> mark_last_bytes = [] {
    std::array<bool, 256> last{};
    for (const MARK_PAIR& pair : paired_marks) {
        last[static_cast<unsigned char>(pair.opening.back())] = true;
        last[static_cast<unsigned char>(pair.closing.back())] = true;
    }
    return last;
}();

std::string_view mark_label(std::size_t row) {
    if (row == 3) return "引号'";
    if (row == 4) return "书名号'";
    return "括号'";
}

void check_paired_marks(const CQACheckContext& context, CQAProblemCollection& problems) {
    std::vector<std::size_t> open_rows;
    std::vector<std::pair<std::size_t, std::string_view>> unmatched;  // row and mark, closings as met
    for (std::size_t i = 0; i < context.target_tokens.size(); ++i) {
        if (kind_of(context.target_kinds[i]) != TOKEN_PUNCT) continue;
        const std::string_view token = context.target_tokens[i];
        if (!mark_last_bytes[static_cast<unsigned char>(token.back())]) continue;
        std::size_t row = 0;
        while (row < no_mark && !same_token(paired_marks[row].opening, token) &&
               !same_token(paired_marks[row].closing, token)) {
            ++row;
        }
        if (row == no_mark) continue;
        if (same_token(paired_marks[row].opening, token)) {
            open_rows.push_back(row);
            continue;
        }
        if (!open_rows.empty() && open_rows.back() == row) {
            open_rows.pop_back();
            continue;
        }
        unmatched.emplace_back(row, token);
        // Openings above a matching one are dropped without a report.
        const auto match = std::find(open_rows.rbegin(), open_rows.rend(), row);
        if (match != open_rows.rend()) open_rows.erase(std::next(match).base(), open_rows.end());
    }
    for (auto row = open_rows.rbegin(); row != open_rows.rend(); ++row) unmatched.emplace_back(*row, paired_marks[*row].opening);
    for (const auto& [row, mark] : unmatched) {
        add_problem(problems, QA_PAIRED_MARK, std::string(mark_label(row)) + std::string(mark) + "'不匹配");
    }
}

void check_length(const CQACheckContext& context, CQAProblemCollection& problems) {
    const std::size_t s = context.source.size();
    const std::size_t t = context.target.size();
    if (s > 4 * t) return add_problem(problems, QA_LENGTH, "译文过短。");
    if (t > 4 * s) add_problem(problems, QA_LENGTH, "译文过长。");
}

// Whether the text is whitespace only, as trimming it would leave nothing: a malformed or cut-off
// sequence counts as text. Stops at the first character that is not whitespace.
bool is_blank(std::string_view text) {
    std::size_t position = 0;
    return !skip_spaces_utf8(text.data(), text.size(), position) && position == text.size();
}

void tokenize_into(std::string_view text, std::vector<std::string_view>& tokens, std::vector<TOKEN_KIND>& kinds) {
    if (tokenize(text, tokens, kinds, true) == 0) kinds.clear();
}

bool say_the_same(const CQAProblemRecord& a, const CQAProblemRecord& b) {
    const std::u16string* a_detail = a.get_detail();
    const std::u16string* b_detail = b.get_detail();
    return a.get_message() == b.get_message() &&
           (a_detail ? std::u16string_view(*a_detail) : std::u16string_view()) ==
               (b_detail ? std::u16string_view(*b_detail) : std::u16string_view());
}

}  // namespace

bool CSimpleQAProblem::is_same(const CQAProblemRecord& other) const { return say_the_same(*this, other); }

bool CSharedTextQAProblem::is_same(const CQAProblemRecord& other) const { return say_the_same(*this, other); }

CQACheckContext::CQACheckContext(const CProjectFile& project, const CDataFile& file,
                                 std::vector<const CDictionaryDatabase*> dictionaries)
    : project(project), file(file), term_matcher(*project.source_language_support) {
    term_matcher.dictionaries = std::move(dictionaries);
    term_matcher.dictionaries.push_back(&term_matcher.own_dictionary);
    term_matcher.dictionaries_fixed = true;
}

void CQACheckContext::build_translations() {
    if (translations_built_) return;
    translations_built_ = true;
    // Every unit with a stored translation counts, locked or not.
    translations_.reserve(file.records.size());
    normalized_texts_.resize(file.records.size());
    // Folding takes room for three times the text; each kept text is copied out at its own size.
    std::string folded;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const CTranslationRecord& record = file.records[i];
        if (record.target.empty()) continue;
        NORMALIZED_TEXTS& texts = normalized_texts_[i];
        normalize_into(record.source, folded);
        texts.source = folded;
        texts.target_folded_straight = normalize_into(record.target, folded);
        texts.target = folded;
        texts.held = true;
        const auto [entry, added] = translations_.try_emplace(texts.source);
        if (added) {
            entry->second.first = texts.target;
        } else if (entry->second.first != texts.target) {
            entry->second.several = true;
        }
    }
}

void CQACheckContext::normalize_unit(std::size_t record) {
    build_translations();
    const NORMALIZED_TEXTS& texts = normalized_texts_[record];
    if (!texts.held) {
        const CTranslationRecord& unit = file.records[record];
        normalize_into(unit.source, source);
        target_folded_straight = normalize_into(unit.target, target);
        return;
    }
    source.assign(texts.source);
    target.assign(texts.target);
    target_folded_straight = texts.target_folded_straight;
}

bool CQACheckContext::has_other_translation(std::string_view normalized_source, std::string_view normalized_target) {
    build_translations();
    const auto found = translations_.find(normalized_source);
    if (found == translations_.end()) return false;
    return found->second.several || found->second.first != normalized_target;
}

std::size_t check_translation_quality(CQACheckContext& context, CQAProblemCollection& problems, std::size_t record) {
    problems.clear();
    if (record >= context.file.records.size()) return 0;
    const CTranslationRecord& unit = context.file.records[record];
    if ((unit.flags & RECORD_LOCKED) != 0) return 0;
    context.normalize_unit(record);
    if (is_blank(context.target)) {
        if ((unit.flags & RECORD_TARGET_IS_SOURCE) == 0) add_problem(problems, QA_UNTRANSLATED, "句子未翻译。");
        return problems.problems.size();
    }
    // The term matcher reads the source's class tokens, which the source's tokenizing makes anyway.
    if (tokenize_both(context.source, context.source_tokens, context.source_kinds, context.source_class_tokens,
                      true) == 0) {
        context.source_kinds.clear();
    }
    context.term_matcher.match_tokens(context.source, context.source_class_tokens, true);
    tokenize_into(context.target, context.target_tokens, context.target_kinds);
    if (context.source_tokens.empty()) return 0;

    check_terms(context, problems);
    // A translation that folded straight from UTF-8 is well-formed throughout.
    if (!context.target_folded_straight && is_garbled(unit.target))
        add_problem(problems, QA_GARBLED_TEXT, "译文中存在乱码。");
    check_style_codes(context, unit, record, problems);
    check_untranslatables(context, problems);
    check_sentence_end(context, problems);
    check_paired_marks(context, problems);
    check_length(context, problems);
    if (context.has_other_translation(context.source, context.target))
        add_problem(problems, QA_CONSISTENCY, "译文不统一。");
    return problems.problems.size();
}

}  // namespace qelt
