/*
 * Finds terms of the source text whose translation is lacking in the target text. check_terms
 * first lets collect_terms turn the matcher's hits into unit_terms, each owning an index range in
 * the shared unit_term_translations. It then looks for each term's translations among the target
 * tokens, marking the tokens a translation uses in used_target_positions so that later terms pass
 * over them. The texts, tokens and messages of dictionary entries, and the forms of words, are
 * worked out once and kept in the context for later units.
 */
#include "search/qa_checks.h"

#include <algorithm>

#include "project/word_codes.h"
#include "project/project_file.h"
#include "textcore/case_mapping.h"
#include "text/language_support.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// The terms found in the unit's source into the context's unit_terms, each with the translations
// of its term entries: of distinct texts, in byte order.
void collect_terms(CQACheckContext& context) {
    using TEXTS = CQACheckContext::TERM_ENTRY_TEXTS;
    std::vector<CQACheckContext::UNIT_TERM>& terms = context.unit_terms;
    std::vector<const TEXTS*>& translations = context.unit_term_translations;
    terms.clear();
    translations.clear();
    for (const auto& [span, matches] : context.term_matcher.matches) {
        const TEXTS* term = nullptr;
        // The range is kept as indices because the vector is shared by all terms of the unit and
        // may move its storage as it grows.
        const std::size_t first = translations.size();
        for (const TERM_MATCH& match : matches) {
            // Only entries marked as terms are checked; ordinary words are not.
            if ((match.entry->flags & DICTIONARY_TERM_FLAG) == 0) continue;
            const TEXTS& texts = context.term_entry_texts(*match.dictionary, *match.entry);
            // The first entry with a source text names the term; an entry with an empty source is
            // held only until a better one comes.
            if (term == nullptr || term->source.empty()) term = &texts;
            if (texts.translated) translations.push_back(&texts);
        }
        // Taken after the pushes, since any of them could have invalidated an earlier iterator.
        // Sorting puts equal texts side by side, as std::unique needs: translations "b", "a", "b"
        // end up as "a", "b".
        const auto begin = translations.begin() + static_cast<std::ptrdiff_t>(first);
        std::sort(begin, translations.end(),
                  [](const TEXTS* a, const TEXTS* b) { return a->translation < b->translation; });
        translations.erase(std::unique(begin, translations.end(),
                                       [](const TEXTS* a, const TEXTS* b) { return a->translation == b->translation; }),
                           translations.end());
        if (term != nullptr && !term->source.empty() && translations.size() > first) {
            terms.push_back({term, first, translations.size()});
        } else {
            // A term without a source text gives its translations back, so the next term's range
            // starts where this one did.
            translations.resize(first);
        }
    }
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

// Tries the token as written, then in lower case, then in lower case with a capital first letter;
// the form itself is not folded. The form "Berlin" thus accepts "BERLIN" and "berlin", while the
// form "USA" does not accept "usa".
bool match_word_form(std::string_view form, std::string_view token) {
    if (form == token) return true;
    std::string lower(token);
    if (to_lower_utf8(lower) && form == lower) return true;
    return capitalize_first_utf8(lower) && form == lower;
}

const CQACheckContext::TERM_ENTRY_TEXTS& CQACheckContext::term_entry_texts(const CDictionaryDatabase& dictionary,
                                                                           const DICTIONARY_ENTRY& entry) {
    // The key is the entry's address, so an entry must stay in place and unchanged while the
    // context is in use. The texts sit behind a unique_ptr, which keeps returned references valid
    // when the map grows.
    std::unique_ptr<TERM_ENTRY_TEXTS>& kept = term_entry_texts_[&entry];
    if (kept) return *kept;
    kept = std::make_unique<TERM_ENTRY_TEXTS>();
    dictionary.source_text(kept->source, entry);
    kept->translation = entry.translation_text();
    // Recorded before normalizing, so it tells whether the entry itself has a translation,
    // whatever normalizing leaves of it.
    kept->translated = !kept->translation.empty();
    normalize_for_matching(kept->translation);
    if (tokenize(kept->translation, kept->tokens, kept->kinds, true) == 0) {
        kept->tokens.clear();
        kept->kinds.clear();
    }
    // Held by shared pointers, so every problem raised for this entry can refer to the same two
    // texts.
    kept->message = std::make_shared<const std::u16string>(term_message(kept->source));
    kept->detail = std::make_shared<const std::u16string>(term_detail(kept->translation));
    return *kept;
}

const std::set<std::string>& CQACheckContext::word_forms(std::string_view word) {
    if (const auto cached = word_form_cache_.find(word); cached != word_form_cache_.end()) return cached->second;
    std::set<std::string> forms;
    if (project.target_language_support != nullptr) project.target_language_support->get_word_forms(forms, word);
    // The word is added to its own forms, so without language support it still matches itself.
    forms.emplace(word);
    return word_form_cache_.emplace(std::string(word), std::move(forms)).first->second;
}

// Compares the translation's tokens with the target from start on. The length is written only on
// success and covers the target positions passed over between matched tokens: "data file" against
// the target tokens "data", " ", "file" gives 3.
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
        // Words match through any of their forms; other tokens, such as numbers or punctuation,
        // must be the same token.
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
        } else if (!same_token(tokens[k], target_tokens[p])) {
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
    // A translation that starts with a token other than a word or blanks matches only where the
    // target has that token, the first test of most starts.
    const std::string_view first = tokens.empty() ? std::string_view() : tokens.front();
    // An empty token list is treated like blanks. Both match with length 0 at the first target
    // token that is not a separator, and so claim nothing.
    const std::uint32_t first_kind = tokens.empty() ? TOKEN_SPACES : token_kind_number(kinds.front());
    const bool first_as_written =
        first_kind != TOKEN_LETTERS && first_kind != TOKEN_SPACES && first_kind != TOKEN_LINE_BREAKS;
    for (std::size_t i = 0; i < target_tokens.size(); ++i) {
        if (is_separator_token(target_kinds[i])) continue;
        // Skipping a claimed start loses no match: match_token_sequence_at would only step over
        // it, and the loop reaches the following tokens itself. Words are left out of this test
        // because another form of the word may stand there.
        if (first_as_written && (used_target_positions[i] != 0 || !same_token(first, target_tokens[i]))) continue;
        if (match_token_sequence_at(tokens, kinds, i, length)) {
            start = i;
            return true;
        }
    }
    return false;
}

void check_terms(CQACheckContext& context, CQAProblemCollection& problems) {
    collect_terms(context);
    if (context.unit_terms.empty()) return;
    // Claims last for one unit; the array must be as long as the current target's token list
    // before any search reads it.
    context.used_target_positions.assign(context.target_tokens.size(), 0);
    for (const CQACheckContext::UNIT_TERM& term : context.unit_terms) {
        bool found = false;
        // The first translation found wins. With a term twice in the source and its translation
        // once in the target, the first occurrence claims the tokens and the second is reported.
        for (std::size_t t = term.first_translation; t < term.translations_end; ++t) {
            const CQACheckContext::TERM_ENTRY_TEXTS* translation = context.unit_term_translations[t];
            std::size_t start = 0;
            std::size_t length = 0;
            if (!context.find_token_sequence(translation->tokens, translation->kinds, start, length)) continue;
            // Claimed, so that a second occurrence of the term needs a second translation.
            for (std::size_t p = start; p < start + length; ++p) context.used_target_positions[p] = 1;
            found = true;
            break;
        }
        if (!found) {
            // The detail quotes the first translation in byte order; collect_terms keeps no term
            // with an empty range, so that index is valid.
            problems.problems.push_back(
                std::make_unique<CSharedTextQAProblem>(QA_TERM, term.term->message,
                                                       context.unit_term_translations[term.first_translation]->detail));
        }
    }
}

}  // namespace qelt
