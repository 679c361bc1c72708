/*
 * Answers the lookups for one sentence from the project's memories, dictionaries, rules and group
 * server. Two matchers work over the same shared dictionaries, one for whole sentences and one for
 * single words, and each calls back here to fill its own dictionary for the text. Without language
 * support neither matcher exists and the term methods do nothing, while memory and group requests
 * are still passed on.
 */
#include "editor/project_lookup_sources.h"

#include <mutex>

#include "dictionary/regex_rules.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "textcore/utf8.h"

namespace qelt {

CProjectLookupSources::CProjectLookupSources(CProjectFile& project, CWorkerPool& pool)
    : CProjectLookupSources(project, regex_rule_table(), pool) {}

CProjectLookupSources::CProjectLookupSources(CProjectFile& project, CRegexRuleTable& rules, CWorkerPool& pool)
    : project_(project), rules_(rules), memory_(project.source_language_support, pool) {
    if (project.source_language_support != nullptr) {
        terms_ = std::make_unique<CProjectTermMatcher>(*project.source_language_support);
        words_ = std::make_unique<CProjectTermMatcher>(*project.source_language_support);
        const auto fill = [this](CDynamicDictionaryDatabase& dictionary, std::string_view text) {
            fill_sentence_dictionary(dictionary, text);
        };
        terms_->term_source = fill;
        words_->term_source = fill;
    }
    update_dictionaries();
}

void CProjectLookupSources::fill_sentence_dictionary(CDynamicDictionaryDatabase& dictionary, std::string_view text) {
    if (text.empty())
        return;
    // Both sources below add to the dictionary, so the previous text's matches are removed once,
    // before either runs. Empty text returns earlier and leaves the dictionary as it was.
    dictionary.words.clear();
    dictionary.entries.clear();
    add_rule_matches(dictionary, text);
    project_.get_cached_group_terms(dictionary, text);
}

void CProjectLookupSources::add_rule_matches(CDynamicDictionaryDatabase& dictionary, std::string_view text) {
    const std::u16string sentence = utf8_view_to_wide(text);
    if (sentence.empty())
        return;
    // Held until the function returns, because the pair's list is used through a pointer into the
    // shared table.
    const std::lock_guard lock(rules_.mutex);
    apply_regex_rules(rules_.general_list(), dictionary, sentence);
    // Without languages the pair's key would be the general list's own.
    if (project_.source_language == 0 && project_.target_language == 0)
        return;
    const auto* pair_rules = rules_.find_list(regex_direction_key(project_.source_language, project_.target_language));
    if (pair_rules != nullptr)
        apply_regex_rules(*pair_rules, dictionary, sentence);
}

void CProjectLookupSources::update_dictionaries() {
    if (!terms_)
        return;
    terms_->project_dictionary = &project_.dictionary;
    auto& list = terms_->dictionaries;
    list = term_lookup_dictionaries(project_, nullptr);
    // Copied before either own dictionary is appended; otherwise the word matcher would also
    // search the sentence matcher's own dictionary, which a parse on another thread may be
    // refilling.
    words_->copy_dictionary_list(*terms_);
    list.push_back(&terms_->own_dictionary);
    words_->dictionaries.push_back(&words_->own_dictionary);
}

std::vector<const DICTIONARY_ENTRY*> CProjectLookupSources::lookup_word(std::string_view word) {
    std::vector<const DICTIONARY_ENTRY*> entries;
    if (!words_)
        return entries;
    words_->match(word, false);
    if (words_->codes.empty())
        return entries;
    // Spans include their last code, so a word of 5 codes is looked up as 0 to 4. The empty check
    // above keeps size() - 1 from wrapping around. Entries of the matcher's own dictionary are
    // replaced by the next lookup, so the returned pointers are for immediate use.
    const auto whole = words_->matches.find(TERM_SPAN{0, words_->codes.size() - 1});
    if (whole != words_->matches.end()) {
        for (const TERM_MATCH& match : whole->second)
            entries.push_back(match.entry);
    }
    return entries;
}

void CProjectLookupSources::parse_terms(const std::string& text) {
    if (terms_)
        terms_->match(text, true);
}

void CProjectLookupSources::request_group_info(std::uint32_t id, const std::string& text) {
    project_.request_sentence_info(id, text);
}

bool CProjectLookupSources::search_memories(std::size_t index, const MATCH_CALLBACK& report) {
    // The atomic is read once, so the pointer tested for null is the one that is searched.
    const CDataFile* file = file_;
    if (file == nullptr)
        return false;
    memory_.search(project_, *file, index, report);
    return true;
}

void CProjectLookupSources::stop_memory_search() { memory_.request_stop(); }

void CProjectLookupSources::cancel_memory_search() { memory_.cancel(); }

bool CProjectLookupSources::memory_search_finished() { return memory_.is_finished(); }

std::vector<CReferenceSentenceRecord> CProjectLookupSources::group_matches(const std::string& text) {
    std::vector<CReferenceSentenceRecord> matches;
    project_.get_group_tm_matches(matches, text);
    return matches;
}

}  // namespace qelt
