/*
 * Turns dictionary matches into the two kinds of offer. build_completion_candidates sorts by
 * upper-cased key, and completion_list depends on that order to find a prefix by binary search.
 * popup_translations keeps the order of its entries instead. Both builders skip null entries,
 * empty texts and repeats.
 */
#include "editor/dictionary_suggestions.h"

#include <algorithm>
#include <set>

#include "textcore/case_mapping.h"
#include "textcore/translation_notes.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

std::string upper_key(std::string_view text) {
    std::string key(text);
    to_upper_utf8(key);
    return key;
}

}  // namespace

std::vector<COMPLETION_CANDIDATE> build_completion_candidates(const std::map<TERM_SPAN, std::vector<TERM_MATCH>>& matches) {
    // Repeats go before the keys are made; texts that differ only in case both stay.
    std::set<std::string> texts;
    for (const auto& [span, entries] : matches) {
        for (const TERM_MATCH& match : entries) {
            if (match.entry == nullptr)
                continue;
            std::string text = strip_translation_notes(match.entry->translation_text());
            if (!text.empty())
                texts.insert(std::move(text));
        }
    }
    std::vector<COMPLETION_CANDIDATE> candidates;
    candidates.reserve(texts.size());
    for (const std::string& text : texts)
        candidates.push_back({text, upper_key(text)});
    // "Apple" and "apple" share the key "APPLE"; the text then decides, so "Apple" comes first.
    std::sort(candidates.begin(), candidates.end(), [](const COMPLETION_CANDIDATE& a, const COMPLETION_CANDIDATE& b) {
        return a.key != b.key ? a.key < b.key : a.text < b.text;
    });
    return candidates;
}

std::string completion_list(const std::vector<COMPLETION_CANDIDATE>& candidates, std::string_view prefix) {
    if (prefix.empty())
        return {};
    const std::string key = upper_key(prefix);
    auto candidate = std::lower_bound(candidates.begin(), candidates.end(), key,
                                      [](const COMPLETION_CANDIDATE& c, const std::string& k) { return c.key < k; });
    std::string list;
    // Keys with a common prefix stand together, so the walk ends at the first that lacks it. With
    // CAR, CAT and DOG, "ca" starts at CAR and yields two texts.
    for (; candidate != candidates.end() && candidate->key.starts_with(key); ++candidate) {
        if (!list.empty())
            list += '\t';
        list += candidate->text;
    }
    return list;
}

std::vector<std::u16string> popup_translations(const std::vector<const DICTIONARY_ENTRY*>& entries,
                                               std::vector<const DICTIONARY_ENTRY*>* shown) {
    std::vector<std::u16string> translations;
    std::set<std::u16string> listed;
    for (const DICTIONARY_ENTRY* entry : entries) {
        // Counts translations kept, so skipped entries use up none of the limit.
        if (translations.size() == POPUP_TRANSLATION_LIMIT)
            break;
        if (entry == nullptr)
            continue;
        std::u16string text = utf8_view_to_wide(entry->translation_text());
        if (text.empty() || !listed.insert(text).second)
            continue;
        translations.push_back(std::move(text));
        // Appended in step with the translations, so an empty vector passed in ends up with
        // matching indexes.
        if (shown != nullptr) shown->push_back(entry);
    }
    return translations;
}

}  // namespace qelt
