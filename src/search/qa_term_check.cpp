#include "search/qa_checks.h"

#include <algorithm>

#include "project/word_codes.h"
#include "project/project_file.h"
#include "textcore/case_mapping.h"
#include "text/language_support.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

struct TERM_TRANSLATIONS {
    const CQACheckContext::TERM_ENTRY_TEXTS* term = nullptr;
    // Of distinct texts, in byte order.
    std::vector<const CQACheckContext::TERM_ENTRY_TEXTS*> translations;
};

// The terms found in the unit's source, each with the translations of its term entries.
std::vector<TERM_TRANSLATIONS> collect_terms(CQACheckContext& context) {
    using TEXTS = CQACheckContext::TERM_ENTRY_TEXTS;
    std::vector<TERM_TRANSLATIONS> terms;
    for (const auto& [span, matches] : context.term_matcher.matches) {
        TERM_TRANSLATIONS term;
        for (const TERM_MATCH& match : matches) {
            // Only entries marked as terms are checked; ordinary words are not.
            if ((match.entry->flags & DICTIONARY_TERM_FLAG) == 0) continue;
            const TEXTS& texts = context.term_entry_texts(*match.dictionary, *match.entry);
            if (term.term == nullptr || term.term->source.empty()) term.term = &texts;
            if (texts.translated) term.translations.push_back(&texts);
        }
        std::sort(term.translations.begin(), term.translations.end(),
                  [](const TEXTS* a, const TEXTS* b) { return a->translation < b->translation; });
        const auto repeated = std::unique(term.translations.begin(), term.translations.end(),
                                          [](const TEXTS* a, const TEXTS* b) { return a->translation == b->translation; });
        term.translations.erase(repeated, term.translations.end());
        if (term.term != nullptr && !term.term->source.empty() && !term.translations.empty())
            terms.push_back(std::move(term));
    }
    return terms;
}

// A message that quotes a text: only the text is converted, once per problem. Its bytes convert as
// they would inside the whole message, since the quote after it ends any sequence it leaves open.
std::u16string quoting_message(std::u16string_view before, const std::string& text, std::u16string_view after) {
    std::u16string message(before);
    message += utf8_to_wide_replacing(text);
    message += after;
    return message;
}

std::u16string term_message(const std::string& term) { return quoting_message(u"术语\"", term, u"\"未正确翻译。"); }

std::u16string term_detail(const std::string& translation) {
    return quoting_message(u"对应的译文为\"", translation, u"\"。");
}

}  // namespace

bool match_word_form(std::string_view form, std::string_view token) {
    if (form == token) return true;
    std::string lower(token);
    if (to_lower_utf8(lower) && form == lower) return true;
    return capitalize_first_utf8(lower) && form == lower;
}

const CQACheckContext::TERM_ENTRY_TEXTS& CQACheckContext::term_entry_texts(const CDictionaryDatabase& dictionary,
                                                                           const DICTIONARY_ENTRY& entry) {
    std::unique_ptr<TERM_ENTRY_TEXTS>& kept = term_entry_texts_[&entry];
    if (kept) return *kept;
    kept = std::make_unique<TERM_ENTRY_TEXTS>();
    dictionary.source_text(kept->source, entry);
    kept->translation = entry.translation_text();
    kept->translated = !kept->translation.empty();
    normalize_for_matching(kept->translation);
    if (tokenize(kept->translation, kept->tokens, kept->kinds, true) == 0) {
        kept->tokens.clear();
        kept->kinds.clear();
    }
    kept->message = term_message(kept->source);
    kept->detail = term_detail(kept->translation);
    return *kept;
}

const std::set<std::string>& CQACheckContext::word_forms(std::string_view word) {
    if (const auto cached = word_form_cache_.find(word); cached != word_form_cache_.end()) return cached->second;
    std::set<std::string> forms;
    if (project.target_language_support != nullptr) project.target_language_support->get_word_forms(forms, word);
    forms.emplace(word);
    return word_form_cache_.emplace(std::string(word), std::move(forms)).first->second;
}

bool CQACheckContext::match_token_sequence_at(const std::vector<std::string_view>& tokens,
                                              const std::vector<TOKEN_KIND>& kinds, std::size_t start,
                                              std::size_t& length) {
    std::size_t p = start;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const std::uint32_t kind = token_kind_number(kinds[k]);
        // Blanks of the translation match any blanks, claimed tokens or none in the target.
        if (kind == TOKEN_SPACES || kind == TOKEN_LINE_BREAKS) continue;
        while (p < target_tokens.size() && (used_target_positions[p] != 0 || is_separator_token(target_kinds[p]))) {
            ++p;
        }
        if (p >= target_tokens.size()) return false;
        if (kind == TOKEN_LETTERS) {
            const std::set<std::string>& forms = word_forms(tokens[k]);
            bool found = false;
            for (const std::string& form : forms) {
                if (match_word_form(form, target_tokens[p])) {
                    found = true;
                    break;
                }
            }
            if (!found) return false;
        } else if (tokens[k] != target_tokens[p]) {
            return false;
        }
        ++p;
    }
    length = p - start;
    return true;
}

bool CQACheckContext::find_token_sequence(const std::vector<std::string_view>& tokens,
                                          const std::vector<TOKEN_KIND>& kinds, std::size_t& start,
                                          std::size_t& length) {
    for (std::size_t i = 0; i < target_tokens.size(); ++i) {
        if (is_separator_token(target_kinds[i])) continue;
        if (match_token_sequence_at(tokens, kinds, i, length)) {
            start = i;
            return true;
        }
    }
    return false;
}

void check_terms(CQACheckContext& context, CQAProblemCollection& problems) {
    const std::vector<TERM_TRANSLATIONS> terms = collect_terms(context);
    if (terms.empty()) return;
    context.used_target_positions.assign(context.target_tokens.size(), 0);
    for (const TERM_TRANSLATIONS& term : terms) {
        bool found = false;
        for (const CQACheckContext::TERM_ENTRY_TEXTS* translation : term.translations) {
            std::size_t start = 0;
            std::size_t length = 0;
            if (!context.find_token_sequence(translation->tokens, translation->kinds, start, length)) continue;
            // Claimed, so that a second occurrence of the term needs a second translation.
            for (std::size_t p = start; p < start + length; ++p) context.used_target_positions[p] = 1;
            found = true;
            break;
        }
        if (!found) {
            problems.problems.push_back(
                std::make_unique<CSimpleQAProblem>(QA_TERM, term.term->message, term.translations.front()->detail));
        }
    }
}

}  // namespace qelt
