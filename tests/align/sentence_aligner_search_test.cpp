#include "align/sentence_aligner_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "align/alignment_run.h"
#include "project/dictionary_database.h"

namespace qelt {
namespace {

// Source word i is "w<i>"; its translation is one Han character of its own.
std::string source_word(std::size_t word) { return "w" + std::to_string(word); }

std::string translation(std::size_t word) {
    const auto code = static_cast<char32_t>(0x4E00 + word);
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

// How a made-up translation departs from its text.
struct DOCUMENT_SHAPE {
    int min_words = 3;
    int max_words = 30;
    int vocabulary = 400;
    int dropped_word_percent = 10;  // words left untranslated
    int merged_percent = 3;         // translations that take two sentences
    int missing_percent = 3;        // sentences without translation
    int empty_percent = 0;          // empty sources, and their empty translations
    int repeated_percent = 0;       // sentences whose translation is themselves
};

struct DOCUMENT {
    std::vector<std::string> sources;
    std::vector<std::string> targets;
};

DOCUMENT made_up_document(std::mt19937& random, std::size_t sentences, const DOCUMENT_SHAPE& shape) {
    std::uniform_int_distribution<int> length(shape.min_words, shape.max_words);
    std::uniform_int_distribution<int> word(0, shape.vocabulary - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    DOCUMENT document;
    for (std::size_t i = 0; i < sentences; ++i) {
        std::string source;
        std::string target;
        if (percent(random) >= shape.empty_percent) {
            const int count = length(random);
            for (int w = 0; w < count; ++w) {
                const auto index = static_cast<std::size_t>(word(random));
                if (w != 0) source += ' ';
                source += source_word(index);
                if (percent(random) >= shape.dropped_word_percent) target += translation(index);
            }
            source += '.';
            target += "\xE3\x80\x82";
        }
        if (percent(random) < shape.repeated_percent) target = source;
        document.sources.push_back(std::move(source));
        const int event = percent(random);
        if (event < shape.missing_percent) continue;
        if (event < shape.missing_percent + shape.merged_percent && !document.targets.empty()) {
            document.targets.back() += target;
            continue;
        }
        document.targets.push_back(std::move(target));
    }
    return document;
}

// Both sides packed from the first row on, as the alignment run packs them.
std::vector<SENTENCE_ROW> rows_of(const DOCUMENT& document) {
    std::vector<SENTENCE_ROW> rows(std::max(document.sources.size(), document.targets.size()));
    for (std::size_t i = 0; i < document.sources.size(); ++i) rows[i].source = document.sources[i];
    for (std::size_t i = 0; i < document.targets.size(); ++i) rows[i].target = document.targets[i];
    return rows;
}

// Every third source word has its translation in the dictionary.
CDynamicDictionaryDatabase made_up_dictionary(int vocabulary) {
    CDynamicDictionaryDatabase dictionary;
    for (int w = 0; w < vocabulary; w += 3) {
        WORD_ID_STRING ids;
        dictionary.encode(ids, source_word(static_cast<std::size_t>(w)));
        dictionary.entries.emplace_back(0, 0, ids, translation(static_cast<std::size_t>(w)), "");
    }
    dictionary.entries.stable_sort(
        [](const auto& a, const auto& b) { return compare_word_ids(a.ids(), b.ids()) < 0; });
    return dictionary;
}

struct OPTIONS {
    bool merge = true;
    bool two_to_two = false;
    bool dictionary = false;
};

struct OUTCOME {
    std::vector<ALIGNED_PAIR> pairs;
    LATTICE_SEARCH_REPORT report;
};

OUTCOME align_by(LATTICE_SEARCH search, const std::vector<SENTENCE_ROW>& rows, const OPTIONS& options,
                 const CDynamicDictionaryDatabase& dictionary, CAlignerMemory* memory = nullptr) {
    DICTIONARY_LOOKUP lookup;
    if (options.dictionary) {
        lookup = [&dictionary](std::string_view sentence, std::vector<DICTIONARY_SPAN>& spans) {
            return find_dictionary_spans(dictionary, spans, sentence);
        };
    }
    OUTCOME outcome;
    const std::uint64_t count = align_sentences_by(search, outcome.report, outcome.pairs, rows, options.merge,
                                                   options.two_to_two, lookup, nullptr, {}, memory);
    EXPECT_EQ(count, outcome.pairs.size());
    return outcome;
}

// The sweep's pairs are the heap search's, and says how it got them. The sweep also runs in the
// rows every earlier case of the process left behind, which give the same pairs.
LATTICE_SEARCH_REPORT expect_heap_search_pairs(const std::vector<SENTENCE_ROW>& rows, const OPTIONS& options,
                                               const CDynamicDictionaryDatabase& dictionary = {}) {
    static CAlignerMemory shared;
    const OUTCOME heap = align_by(LATTICE_SEARCH::HEAP_ONLY, rows, options, dictionary);
    const OUTCOME swept = align_by(LATTICE_SEARCH::SWEEP_FIRST, rows, options, dictionary);
    const OUTCOME swept_again = align_by(LATTICE_SEARCH::SWEEP_FIRST, rows, options, dictionary, &shared);
    EXPECT_FALSE(heap.pairs.empty());
    EXPECT_EQ(swept.pairs, heap.pairs);
    EXPECT_EQ(swept_again.pairs, swept.pairs);
    EXPECT_EQ(swept_again.report.heap, swept.report.heap);
    EXPECT_EQ(swept_again.report.swept_nodes, swept.report.swept_nodes);
    return swept.report;
}

TEST(LatticeSweep, GivesTheHeapSearchPairsOnMadeUpTranslations) {
    struct Case {
        const char* name;
        DOCUMENT_SHAPE shape;
        OPTIONS options;
        std::vector<std::size_t> sizes;
        bool ties_possible;  // empty texts or repeated sentences make equal costs likely
    };
    const Case cases[] = {
        {"merges and omissions", {}, {}, {5, 40, 300, 2000}, true},
        {"one to one only", {}, {false, false, false}, {5, 40, 300, 2000}, true},
        {"two to two", {}, {true, true, false}, {5, 40, 300}, true},
        {"many merges", {.merged_percent = 15, .missing_percent = 10}, {}, {40, 300, 1000}, true},
        {"short sentences", {.min_words = 1, .max_words = 4, .vocabulary = 30}, {}, {40, 300, 1000}, true},
        {"equal counts", {.merged_percent = 0, .missing_percent = 0}, {}, {40, 300, 2000}, false},
        {"empty rows inside", {.empty_percent = 5}, {}, {40, 300, 1000}, true},
        {"repeated rows", {.repeated_percent = 20}, {}, {40, 300, 1000}, true},
        {"dictionary", {}, {true, false, true}, {5, 40, 300, 800}, true},
        {"dictionary one to one", {}, {false, false, true}, {40, 300}, true},
        {"dictionary many merges", {.merged_percent = 15, .missing_percent = 10}, {true, false, true}, {40, 300}, true},
        {"dictionary two to two", {}, {true, true, true}, {40, 300}, true},
        // Every target holds words of every source: too many targets to list per source.
        {"dictionary, few words", {.max_words = 60, .vocabulary = 15}, {true, false, true}, {40, 300}, true},
    };
    for (const Case& c : cases) {
        const CDynamicDictionaryDatabase dictionary = made_up_dictionary(c.shape.vocabulary);
        for (const std::size_t size : c.sizes) {
            for (unsigned seed = 1; seed <= (size <= 40 ? 12u : 2u); ++seed) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(size) + " sentences, seed " + std::to_string(seed));
                std::mt19937 random(seed * 7919u + static_cast<unsigned>(size));
                const DOCUMENT document = made_up_document(random, size, c.shape);
                const LATTICE_SEARCH_REPORT report = expect_heap_search_pairs(rows_of(document), c.options, dictionary);
                // The sweep found the chain itself, asking the heap search at most about a tie. (The
                // length ratio of a short text is often one of small numbers, where a bead may keep it
                // exactly and cost a hair below 0; such texts go to the heap search whole.)
                if (size >= 300) {
                    EXPECT_FALSE(report.heap);
                }
                if (!c.ties_possible) {
                    EXPECT_EQ(report.heap_expansions, 0u);
                }
            }
        }
    }
}

TEST(LatticeSweep, LeavesEqualCostsToTheHeapSearch) {
    struct Case {
        const char* name;
        std::vector<SENTENCE_ROW> rows;
        OPTIONS options;
        bool whole_heap_search;  // or the heap search only as far as the tie
    };
    const Case cases[] = {
        // Beads with empty targets cost what the same beads without them cost: chains of equal
        // cost reach the nodes near the empty tail.
        {"empty tail",
         {{"w14 w0 w6 w2.", "与一丆丂。"}, {"w6 w7.", "丆万。不丄。"}, {"w13 w4.", "不丈下。"}, {"w13 w8 w11.", ""}},
         {},
         false},
        {"empty tail, one to one only",
         {{"w10 w19 w14 w13.", "一。"}, {"w0.", "七丑。下一。"}, {"w15 w3 w17.", ""}, {"w11 w0.", ""}},
         {false, false, false},
         false},
        // Lengths in exactly the ratio cost a hair below 0.
        {"lengths in the ratio", {{"abc", "xyz"}, {"defgh", "uvwst"}, {"ij", "kl"}}, {}, true},
        {"identical and empty", {{"x", "x"}, {"", ""}}, {false, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LATTICE_SEARCH_REPORT report = expect_heap_search_pairs(c.rows, c.options);
        EXPECT_EQ(report.heap, c.whole_heap_search);
        EXPECT_GT(report.heap_expansions, 0u);
    }
}

}  // namespace
}  // namespace qelt
