#include "wordtools/sentence_match.h"

#include <set>

#include "project/project_file.h"
#include "text/language_support.h"
#include "textcore/regex_text.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"
#include "textcore/word_ids.h"

namespace qelt {
namespace {

constexpr std::uint64_t kRowsBetweenPolls = 4096;

// The pattern of a word: its tokens escaped (each with its other forms when asked), white space as
// one or more spaces, and word-boundary assertions where the word begins or ends in a word character.
std::u16string word_pattern(const WORD_FREQ_RECORD& request, const CLanguageSupport& language) {
    CStringPool pool;
    std::u32string ids;
    text_to_word_ids(request.word, ids, pool, true);
    std::u16string pattern;
    std::u16string first_token;
    std::u16string last_token;
    for (const char32_t id : ids) {
        if (id == 0) {
            pattern += u" +";
            continue;
        }
        const std::string_view token = pool.get_word(id);
        std::set<std::string> forms;
        if ((request.flags & WORD_INFLECTED_FORMS) != 0) {
            language.get_word_forms(forms, token);
            forms.erase(std::string(token));
        }
        if (forms.empty()) {
            pattern += escape_regex_text(token);
        } else {
            pattern += u"(" + escape_regex_text(token);
            for (const std::string& form : forms) pattern += u"|" + escape_regex_text(form);
            pattern += u")";
        }
        last_token = utf8_to_wide_replacing(token);
        if (first_token.empty()) first_token = last_token;
    }
    if (pattern.empty() || language.get_word_char_class() == nullptr) return pattern;
    if (!first_token.empty() && language.is_word_char(first_token.front())) pattern = u"(\\b|^)" + pattern;
    if (!last_token.empty() && language.is_word_char(last_token.back())) pattern += u"(?=\\b|$)";
    return pattern;
}

// Bytes that every text holding a match of the word holds too: its longest token, when the word is
// searched as written. Texts without them need not be converted and searched. Empty when there is
// no such token; a token holding U+FFFD does not serve, for a malformed byte of a text becomes one.
std::string bytes_every_match_holds(const WORD_FREQ_RECORD& request) {
    if ((request.flags & (WORD_IGNORE_CASE | WORD_INFLECTED_FORMS)) != 0) return {};
    CStringPool pool;
    std::u32string ids;
    text_to_word_ids(request.word, ids, pool, true);
    std::string_view longest;
    for (const char32_t id : ids) {
        const std::string_view token = pool.get_word(id);
        if (token.size() > longest.size() && token.find("\xEF\xBF\xBD") == std::string_view::npos) longest = token;
    }
    return std::string(longest);
}

// A text's word ids in a pool that may not grow, with each id's byte range in the text (a run of
// white space is one id 0). False when a token is not in the pool.
bool ids_with_ranges(std::string_view text, const CStringPool& pool, std::u32string& ids,
                     std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
    ids.clear();
    ranges.clear();
    std::vector<std::string_view> tokens;
    std::vector<TOKEN_KIND> kinds;
    if (tokenize_simple(text, tokens, kinds, true) == 0) return false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::size_t begin = static_cast<std::size_t>(tokens[i].data() - text.data());
        const std::size_t end = begin + tokens[i].size();
        if (is_separator_token(kinds[i])) {
            if (ids.empty()) continue;
            if (ids.back() == 0) {
                ranges.back().second = end;
                continue;
            }
            ids.push_back(0);
            ranges.emplace_back(begin, end);
            continue;
        }
        const std::uint32_t id = pool.find_word_id(tokens[i]);
        if (id == 0) return false;
        ids.push_back(id);
        ranges.emplace_back(begin, end);
    }
    return !ids.empty();
}

// The byte range of the first occurrence of the phrase's ids in the text; false when it has none.
bool find_phrase(std::string_view text, const CStringPool& pool, std::u32string_view phrase, std::uint64_t& offset,
                 std::uint64_t& length) {
    std::u32string ids;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (!ids_with_ranges(text, pool, ids, ranges)) return false;
    const std::size_t at = std::u32string_view(ids).find(phrase);
    if (at == std::u32string_view::npos) return false;
    offset = ranges[at].first;
    length = ranges[at + phrase.size() - 1].second - offset;
    return true;
}

}  // namespace

const CLanguageSupport& source_language_support(const CProjectFile& project) {
    if (project.source_language_support != nullptr) return *project.source_language_support;
    return *get_language_support(project.source_language);
}

std::uint64_t find_sentences_with_word(const CWordFreqDataSource& source, const CLanguageSupport& language,
                                       const WORD_FREQ_RECORD& request, std::vector<CSourceMatchSegmentInfo>& results,
                                       const CHANGE_POLL& changed) {
    results.clear();
    const std::u16string pattern = word_pattern(request, language);
    if (pattern.empty()) return 0;
    TEXT_REGEX regex;
    if (!compile_text_regex(pattern, regex, (request.flags & WORD_IGNORE_CASE) != 0).empty()) return 0;
    const std::string needed = bytes_every_match_holds(request);
    const std::uint64_t count = source.get_record_count();
    std::uint64_t polled = 1;
    for (std::uint64_t row = 0; row < count; ++row) {
        const std::string text = source.get_source_text(row);
        // Rows passed over count towards the next poll too, or a rare word would poll seldom.
        if (!text.empty() && text.find(needed) != std::string::npos) {
            const std::u16string wide = utf8_to_wide_replacing(text);
            // A text the engine gives up on keeps the matches found before it.
            const std::string error = for_each_text_match(regex, wide, [&](const TEXT_MATCH& match) {
                results.push_back({row, static_cast<std::uint64_t>(match.position()),
                                   static_cast<std::uint64_t>(match.length())});
            });
            if (!error.empty()) return results.size();
        }
        if (++polled % kRowsBetweenPolls == 0 && changed && changed()) {
            results.clear();
            return 0;
        }
    }
    return results.size();
}

std::uint64_t find_sentences_with_phrase(const CWordFreqDataSource& source, const CStringPool& source_words,
                                         const CStringPool& target_words, const CExtractPhraseResult& request,
                                         std::vector<CSentenceMatchSegmentInfo>& results, const CHANGE_POLL& changed) {
    results.clear();
    if (request.source_ids.empty() || request.target_ids.empty()) return 0;
    const std::uint64_t count = source.get_record_count();
    std::uint64_t polled = 1;
    for (std::uint64_t row = 0; row < count; ++row) {
        CSentenceMatchSegmentInfo match;
        match.row = row;
        if (find_phrase(source.get_source_text(row), source_words, request.source_ids, match.source_offset,
                        match.source_length) &&
            find_phrase(source.get_target_text(row), target_words, request.target_ids, match.target_offset,
                        match.target_length))
            results.push_back(match);
        if (++polled % kRowsBetweenPolls == 0 && changed && changed()) {
            results.clear();
            return 0;
        }
    }
    return results.size();
}

}  // namespace qelt
