#pragma once
// Finding the sentences that hold a word (by a regular expression built from the word) or a phrase
// pair (by the word ids of the extraction's pools). Both give up, with no results, as soon as
// `changed` reports a newer request; it is asked once every 4096 rows.

#include <cstdint>
#include <functional>
#include <vector>

#include "textcore/vocabulary_table.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

class CLanguageSupport;
class CProjectFile;

using CHANGE_POLL = std::function<bool()>;

// The language a project's words are sought in: the project's own support, else the shared one of
// its source language.
const CLanguageSupport& source_language_support(const CProjectFile& project);

// Every match of the record's word in the source texts, in UTF-16 units, several per sentence in
// text order. White space between the words matches any run of spaces; with WORD_IGNORE_CASE letters
// of any case match, with WORD_INFLECTED_FORMS the forms the language gives; in languages with word
// characters a word does not match inside a longer word. Returns the number of results.
std::uint64_t find_sentences_with_word(const CWordFreqDataSource& source, const CLanguageSupport& language,
                                       const WORD_FREQ_RECORD& request, std::vector<CSourceMatchSegmentInfo>& results,
                                       const CHANGE_POLL& changed);

// The first occurrence of the phrase pair in each record that holds both sides, as byte ranges of
// the record's own texts. A phrase with an empty side matches nothing.
std::uint64_t find_sentences_with_phrase(const CWordFreqDataSource& source, const CStringPool& source_words,
                                         const CStringPool& target_words, const CExtractPhraseResult& request,
                                         std::vector<CSentenceMatchSegmentInfo>& results, const CHANGE_POLL& changed);

}  // namespace qelt
