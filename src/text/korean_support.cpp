/*
 * Loads the Korean morphology dictionary and finds the stems of a written word by trying where it
 * can be cut into a stem and an ending. analyze_word rejects excluded and non-Hangul words, then
 * collects noun splits and predicate splits, the latter both from plain cuts and from contraction
 * rules that restore a merged stem and ending. A split counts only when both halves are in the
 * tables. The tables are filled by one read in a fixed order, and the analysis does not change
 * them. The support owns the dictionary and hands out a pointer to it.
 */
#include "text/korean_support.h"

#include "textcore/character_tables.h"
#include "text/cjk_sentence_splitter.h"
#include "textcore/utf8.h"
#include "text/language_model.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

namespace qelt {

namespace {

constexpr uint16_t korean_lex_version = 0x0100;
constexpr size_t pair_bytes = 8;
constexpr size_t max_contraction_length = 3;

bool skip_word_pairs(const uint8_t* data, size_t size, size_t& pos) {
    if (size - pos < 4)
        return false;
    const uint32_t count = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                           uint32_t(data[pos + 3]) << 24;
    pos += 4;
    // This bound also keeps the multiplication below from overflowing, since the product cannot
    // exceed the bytes that remain.
    if ((size - pos) / pair_bytes < count)
        return false;
    pos += count * pair_bytes;
    return true;
}

bool read_contraction_rules(const uint8_t* data, size_t size, size_t& pos, std::vector<CONTRACTION_RULE>& rules) {
    if (size - pos < 4)
        return false;
    const uint32_t count = uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8 | uint32_t(data[pos + 2]) << 16 |
                           uint32_t(data[pos + 3]) << 24;
    pos += 4;
    rules.clear();
    for (uint32_t i = 0; i < count; ++i) {
        CONTRACTION_RULE rule;
        // Each rule is three counted strings in this order. When one cannot be read, the rules
        // completed before it stay in the list.
        if (!read_counted_wide_string(data, size, pos, rule.surface) ||
            !read_counted_wide_string(data, size, pos, rule.stem_tail) ||
            !read_counted_wide_string(data, size, pos, rule.ending_head))
            return false;
        rules.push_back(std::move(rule));
    }
    return true;
}

}  // namespace

bool CKoreanSupport::CKoreanCMorphologyDictionary::read(const uint8_t* data, size_t size) {
    // The version is the little-endian number in the first two bytes, so the image must begin 00
    // 01. The next two bytes are skipped unchecked.
    if (size < 4 || uint16_t(data[0] | data[1] << 8) != korean_lex_version)
        return false;
    size_t pos = 4;
    CDynamicVocabulyTable unused_words;  // a second word table the analysis does not use
    // The parts carry no names or offsets, so the unused tables must still be read through to
    // bring pos to the noun stems.
    if (!excluded_words.read(data, size, pos) || !unused_words.read(data, size, pos) ||
        !skip_word_pairs(data, size, pos))
        return false;
    // The order of this list is the order of the tables in the image; changing it would fill the
    // tables with each other's words.
    for (CDynamicWideVocabulyTable* table :
         {&noun_stems, &adjective_stems, &verb_stems, &predicate_endings, &noun_endings}) {
        if (!table->read(data, size, pos))
            return false;
    }
    return read_contraction_rules(data, size, pos, contraction_rules);
}

size_t CKoreanSupport::CKoreanCMorphologyDictionary::analyze_word(std::vector<MORPHOLOGY_RESULT>& results,
                                                                  const char* word) const {
    results.clear();
    // Id 0 means the word was not found, so any other id marks an excluded word.
    if (!word || excluded_words.find_word_id(word) != 0)
        return 0;
    std::u16string wide;
    utf8_to_wide(wide, word, std::char_traits<char>::length(word));
    // Only the first character is tested, so a word that starts with Hangul and goes on in another
    // script is still analyzed.
    if (wide.empty() || script_table[wide.front()] != SCRIPT_HANGUL)
        return 0;

    STEM_SPLITS splits;
    find_noun_splits(splits, wide);
    for (const auto& [stem, ending] : splits)
        results.push_back({wide_to_utf8(stem), MORPHOLOGY_NOUN});
    // The noun splits must be used up before this call, because it clears splits before filling it
    // again.
    find_predicate_splits(splits, wide);
    for (const auto& [stem, ending] : splits) {
        // A split does not say which table its stem came from, so both are asked; a stem found in
        // both gives a verb and an adjective result.
        if (verb_stems.get_id(stem))
            results.push_back({wide_to_utf8(stem), MORPHOLOGY_VERB});
        if (adjective_stems.get_id(stem))
            results.push_back({wide_to_utf8(stem), MORPHOLOGY_ADJECTIVE});
    }
    if (results.size() >= 2) {
        // A plain cut and a contraction rule can lead to the same stem and kind. Sorting by form
        // and kind puts such repeats side by side, as std::unique drops only neighbours.
        std::sort(results.begin(), results.end(),
                  [](const auto& a, const auto& b) { return std::tie(a.form, a.kind) < std::tie(b.form, b.kind); });
        results.erase(std::unique(results.begin(), results.end()), results.end());
    }
    return results.size();
}

size_t CKoreanSupport::CKoreanCMorphologyDictionary::find_noun_splits(STEM_SPLITS& splits,
                                                                      std::u16string_view word) const {
    splits.clear();
    // Both halves keep at least one character: a word of three is cut as 1+2 and 2+1, and a bare
    // stem without an ending gives no split.
    for (size_t i = 1; i < word.size(); ++i) {
        const std::u16string_view prefix = word.substr(0, i);
        const std::u16string* stem = noun_stems.find_prefix(prefix);
        // No noun stem begins with this prefix, so none begins with a longer one either.
        if (!stem)
            break;
        // find_prefix may return a longer stem that merely begins with the prefix, so equality is
        // needed to know that the prefix is itself a stem.
        if (*stem == prefix && noun_endings.get_id(word.substr(i)))
            splits.emplace_back(prefix, word.substr(i));
    }
    return splits.size();
}

void CKoreanSupport::CKoreanCMorphologyDictionary::narrow_predicate_flags(std::u16string_view prefix,
                                                                          bool& adjective, bool& verb) const {
    // Flags are only ever cleared here. That is sound while the caller's prefix grows, since a
    // longer prefix cannot match where a shorter one failed.
    if (adjective && !adjective_stems.find_prefix(prefix))
        adjective = false;
    if (verb && !verb_stems.find_prefix(prefix))
        verb = false;
}

bool CKoreanSupport::CKoreanCMorphologyDictionary::is_predicate_stem(std::u16string_view stem) const {
    return adjective_stems.get_id(stem) != 0 || verb_stems.get_id(stem) != 0;
}

size_t CKoreanSupport::CKoreanCMorphologyDictionary::find_predicate_splits(STEM_SPLITS& splits,
                                                                           std::u16string_view word) const {
    // This call comes first because it clears splits; the plain cuts below are appended to what it
    // found.
    find_contracted_splits(splits, word);
    bool adjective = true, verb = true;
    for (size_t i = 1; i < word.size(); ++i) {
        const std::u16string_view prefix = word.substr(0, i);
        // A table that has failed once is not searched again, and the loop ends when both have
        // failed.
        const std::u16string* adjective_stem = adjective ? adjective_stems.find_prefix(prefix) : nullptr;
        const std::u16string* verb_stem = verb ? verb_stems.find_prefix(prefix) : nullptr;
        adjective = adjective_stem != nullptr;
        verb = verb_stem != nullptr;
        if (!adjective && !verb)
            break;
        const bool whole_stem = (adjective_stem && *adjective_stem == prefix) || (verb_stem && *verb_stem == prefix);
        if (whole_stem && predicate_endings.get_id(word.substr(i)))
            splits.emplace_back(prefix, word.substr(i));
    }
    return splits.size();
}

size_t CKoreanSupport::CKoreanCMorphologyDictionary::find_contracted_splits(STEM_SPLITS& splits,
                                                                            std::u16string_view word) const {
    splits.clear();
    if (word.size() < 2)
        return 0;
    bool adjective = true, verb = true;
    for (size_t i = 0; i + 2 <= word.size(); ++i) {
        // At i = 0 there is no part before the surface to test, and the stem is the rule's
        // stem_tail alone.
        if (i > 0) {
            narrow_predicate_flags(word.substr(0, i), adjective, verb);
            if (!adjective && !verb)
                break;
        }
        // Surfaces of one to three characters are tried at each position, cut short by the end of
        // the word: at i = 2 in a word of four, k is 1 or 2.
        for (size_t k = 1; k <= max_contraction_length && i + k <= word.size(); ++k) {
            const std::u16string_view surface = word.substr(i, k);
            // The binary search needs the rules in ascending order of surface, and read keeps them
            // in the order of the image.
            auto rule = std::lower_bound(contraction_rules.begin(), contraction_rules.end(), surface,
                                         [](const CONTRACTION_RULE& a, std::u16string_view b) {
                                             return std::u16string_view(a.surface) < b;
                                         });
            // Several rules may share a surface, and each is tried. With a rule turning 갔 into 가
            // and 았, the word 갔다 gives at i = 0 and k = 1 the stem 가 and the ending 았다.
            for (; rule != contraction_rules.end() && rule->surface == surface; ++rule) {
                std::u16string stem = std::u16string(word.substr(0, i)) + rule->stem_tail;
                std::u16string ending = rule->ending_head + std::u16string(word.substr(i + k));
                if (predicate_endings.get_id(ending) && is_predicate_stem(stem))
                    splits.emplace_back(std::move(stem), std::move(ending));
            }
        }
    }
    return splits.size();
}

bool load_korean_dictionary(CKoreanSupport::CKoreanCMorphologyDictionary& dictionary,
                            const std::filesystem::path& model_file) {
    const auto entries = read_language_model(model_file, "korean.lex");
    if (!entries || !entries->lexicon)
        return false;
    return dictionary.read(reinterpret_cast<const uint8_t*>(entries->lexicon->data()), entries->lexicon->size());
}

CKoreanSupport::CKoreanSupport() { load_model(); }

bool CKoreanSupport::load_model() {
    return load_korean_dictionary(dictionary, language_model_path("korean"));
}

size_t CKoreanSupport::split_sentences(std::vector<size_t>& starts, std::string_view text,
                                       bool break_at_line_breaks) const {
    if (split_cjk_sentences(starts, text, break_at_line_breaks, CJK_LANGUAGE::korean) == 0)
        return 0;
    apply_segment_rules(starts, text);
    return starts.size();
}

bool CKoreanSupport::matches_language_code(std::string_view code) const {
    // The whole tag has to match, so "ko-kp" is not accepted although it begins with "ko".
    static constexpr std::array<std::string_view, 4> codes = {"ko", "KO", "ko-kr", "KO-KR"};
    return is_language_code_in(codes, code);
}

const CMorphologyDictionary* CKoreanSupport::get_morphology_dictionary() const { return &dictionary; }

}  // namespace qelt
