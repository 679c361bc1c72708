// The counting and candidate searches against a plain model on random texts made of few tokens,
// so that long sequences repeat, white space and punctuation stand everywhere, and records drop
// out of the search at different levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "sequence_counting_model.h"
#include "wordtools/related_candidates.h"

namespace qelt {
namespace {

class CSearchedTexts final : public CWordFreqDataSource {
public:
    std::vector<std::string> sources;
    std::vector<std::string> targets;
    std::uint64_t get_record_count() const override { return sources.size(); }
    std::string get_source_text(std::uint64_t i) const override { return i < sources.size() ? sources[i] : ""; }
    std::string get_target_text(std::uint64_t i) const override { return i < targets.size() ? targets[i] : ""; }
};

// Records of up to 24 tokens drawn from a handful of Han characters, words, white space and
// punctuation; some records empty, some repeating an earlier one.
CSearchedTexts random_texts(unsigned seed, std::size_t records) {
    static const char* const kTokens[] = {"甲", "乙", "丙", "丁", "cat", "the", " ", " ", "，", "-", "。", "(", "sat"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> token(0, std::size(kTokens) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    CSearchedTexts source;
    for (std::size_t r = 0; r < records; ++r) {
        std::string text;
        std::string translation;
        if (r > 3 && length(random) < 6) {
            text = source.sources[r / 2];
            translation = source.targets[r / 2];
        } else {
            for (int n = length(random); n > 0; --n) text += kTokens[token(random)];
            for (int n = length(random); n > 0; --n) translation += kTokens[token(random)];
        }
        source.sources.push_back(text);
        source.targets.push_back(translation);
    }
    return source;
}

std::vector<std::pair<std::string, std::uint64_t>> words_and_counts(const std::vector<WORD_FREQ_RECORD>& rows) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    for (const WORD_FREQ_RECORD& row : rows) out.emplace_back(row.word, row.frequency);
    return out;
}

TEST(SequenceSearch, CountsAsThePlainModelOnRandomTexts) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const CSearchedTexts source = random_texts(seed, 40 + 30 * seed);
        for (const bool collocations : {false, true}) {
            for (const auto& [frequency, length, punctuation_first] :
                 {std::tuple{1u, 1u, false}, {2u, 1u, true}, {3u, 2u, false}, {2u, 3u, true}, {6u, 1u, false}}) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed << " frequency " << frequency << " length "
                                                  << length << (collocations ? " collocations" : ""));
                std::vector<WORD_FREQ_RECORD> rows;
                if (collocations) count_collocations(source, rows, frequency, length, punctuation_first);
                else count_word_frequency(source, rows, frequency, length, punctuation_first);
                EXPECT_EQ(words_and_counts(rows),
                          words_and_counts(model::count(source, frequency, length, punctuation_first, collocations)));
            }
        }
    }
}

TEST(SequenceSearch, PhraseCandidatesAsThePlainModelOnRandomTexts) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const CSearchedTexts source = random_texts(100 + seed, 40 + 30 * seed);
        for (const bool target : {false, true}) {
            for (const std::uint64_t frequency : {1u, 2u, 5u}) {
                SCOPED_TRACE(::testing::Message()
                             << "seed " << seed << " frequency " << frequency << (target ? " target" : " source"));
                CStringPool pool;
                std::vector<PHRASE_CANDIDATE> candidates;
                extract_phrase_candidates(source, pool, candidates, frequency, target, CTaskProgress{});
                CStringPool model_pool;
                const std::vector<PHRASE_CANDIDATE> expected =
                    model::phrase_candidates(source, frequency, target, model_pool);
                ASSERT_EQ(candidates.size(), expected.size());
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    EXPECT_EQ(candidates[i].ids, expected[i].ids);
                    EXPECT_EQ(candidates[i].records, expected[i].records);
                }
            }
        }
    }
}

// Parallel texts whose target words translate source words one by one, some left out, some
// added, some sentences given a stranger's translation: phrases pair at all kinds of scores.
CSearchedTexts random_translations(unsigned seed, std::size_t records) {
    static const char* const kWords[] = {"red", "apple", "new", "york", "tree", "big", "car", "the", "in", ","};
    static const char* const kHan[] = {"红", "苹果", "新", "约", "树", "大", "车", "", "在", "，"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> length(1, 9);
    std::uniform_int_distribution<int> chance(0, 9);
    CSearchedTexts source;
    for (std::size_t r = 0; r < records; ++r) {
        std::string text;
        std::string translation;
        for (int n = length(random); n > 0; --n) {
            const std::size_t w = chance(random) < 3 ? word(random) % 4 : word(random);
            text += (text.empty() ? "" : " ") + std::string(kWords[w]);
            if (chance(random) > 1) translation += kHan[w];
            if (chance(random) == 0) translation += kHan[word(random)];
        }
        if (chance(random) == 0 && r > 0) translation = source.targets[r / 2];
        source.sources.push_back(text);
        source.targets.push_back(translation);
    }
    return source;
}

// Extracts the phrase pairs and checks them against the plain model; returns how many it expects.
std::size_t expect_pairs_as_the_model(const CSearchedTexts& source, std::uint64_t frequency) {
    EXTRACT_PHRASE_OUTPUT output;
    CTaskProgress progress;
    extract_phrases(source, frequency, output, progress);
    const std::vector<model::PHRASE_PAIR> expected = model::phrase_pairs(source, frequency);
    EXPECT_EQ(output.results.size(), expected.size());
    for (std::size_t i = 0; i < std::min(expected.size(), output.results.size()); ++i) {
        EXPECT_EQ(output.results[i].source_ids, expected[i].source);
        EXPECT_EQ(output.results[i].target_ids, expected[i].target);
        EXPECT_EQ(output.results[i].score, expected[i].score);
    }
    return expected.size();
}

TEST(SequenceSearch, PhrasePairsAsThePlainModelOnRandomTranslations) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        const CSearchedTexts source = random_translations(seed, 60 + 40 * seed);
        for (const std::uint64_t frequency : {2u, 4u, 10u}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " frequency " << frequency);
            const std::size_t pairs = expect_pairs_as_the_model(source, frequency);
            if (frequency == 2) {
                EXPECT_GT(pairs, 3u);
            }
        }
    }
}

// Records cut at random places from one long run of a token with another one, white space or a
// comma in it now and then: long stretches recur in many records, so at low frequencies the
// candidates are most of their runs and nearly every one holds others.
CSearchedTexts runs_of_one_token(unsigned seed, std::size_t records, std::size_t length) {
    std::mt19937 random(seed);
    const auto cuts = [&](const std::vector<const char*>& tokens) {
        std::vector<std::string> base(2 * length, tokens[0]);
        for (std::string& token : base) {
            if (random() % 8 == 0) token = tokens[1 + random() % (tokens.size() - 1)];
        }
        std::vector<std::string> texts;
        for (std::size_t r = 0; r < records; ++r) {
            const std::size_t start = random() % length;
            std::string text;
            for (std::size_t i = start; i < start + length - random() % (length / 2); ++i) text += base[i];
            texts.push_back(text);
        }
        return texts;
    };
    CSearchedTexts source;
    source.sources = cuts({"甲", "乙", " ", "，", "cat "});
    source.targets = cuts({"子", "丑", " ", "sat"});
    return source;
}

TEST(RelatedCandidates, RelatedWhenTheShorterIsARunOfTheLonger) {
    const std::vector<PHRASE_CANDIDATE> candidates = {
        {U"ab", {}},  {U"abc", {}}, {U"bc", {}},  {U"b", {}}, {U"cab", {}},
        {U"aaa", {}}, {U"aa", {}},  {U"a", {}},   {std::u32string(U"a\0b", 3), {}},
        {U"ba", {}},  {U"aab", {}}, {U"c", {}},
    };
    struct Case {
        std::uint32_t a;
        std::uint32_t b;
        bool related;
    };
    const Case cases[] = {
        {0, 1, true},    // at the start
        {2, 1, true},    // at the end
        {3, 1, true},    // in the middle
        {0, 4, true},    // at the end of another
        {1, 1, false},   // itself
        {0, 2, false},   // same length
        {0, 9, false},   // same ids in another order
        {2, 4, false},   // the ids, but not as a run
        {6, 5, true},    // runs of one token
        {7, 5, true},
        {5, 10, false},
        {6, 10, true},
        {7, 8, true},    // either side of white space
        {3, 8, true},
        {0, 8, false},   // white space between
        {11, 7, false},  // neither holds the other
    };
    const CHeldCandidates held(candidates);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.a << " and " << c.b);
        EXPECT_EQ(held.related(c.a, c.b), c.related);
        EXPECT_EQ(held.related(c.b, c.a), c.related);
    }
}

// Related lists of random scores over the candidates of runs of one token, candidate by candidate
// against the plain search through the ids. The scores lie 0.02 apart and alike, so that both
// sides of each comparison are met.
TEST(RelatedCandidates, ListsAsThePlainModelOnRunsOfOneToken) {
    const double kScores[] = {0.1, 0.12, 0.14, 0.3, 0.32, 0.5, 1.0};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const CSearchedTexts source = runs_of_one_token(seed, 4 + seed, 10 + 8 * seed);
        for (const bool target : {false, true}) {
            for (const std::uint64_t frequency : {1u, 2u}) {
                SCOPED_TRACE(::testing::Message()
                             << "seed " << seed << " frequency " << frequency << (target ? " target" : " source"));
                CStringPool pool;
                std::vector<PHRASE_CANDIDATE> candidates;
                extract_phrase_candidates(source, pool, candidates, frequency, target, CTaskProgress{});
                const CHeldCandidates held(candidates);
                std::mt19937 random(seed);
                for (int list = 0; list < 4; ++list) {
                    std::vector<std::uint32_t> order(candidates.size());
                    for (std::uint32_t c = 0; c < order.size(); ++c) order[c] = c;
                    // Pairing adds in candidate order; any order keeps the same rules.
                    if (list == 3) std::shuffle(order.begin(), order.end(), random);
                    std::vector<RELATED> related;
                    std::vector<std::pair<double, std::size_t>> expected;
                    for (const std::uint32_t c : order) {
                        if (random() % 4 == 0) continue;
                        const double score = kScores[random() % std::size(kScores)];
                        add_related(related, held, score, c);
                        model::add_related(expected, candidates, score, c);
                    }
                    ASSERT_EQ(related.size(), expected.size());
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        EXPECT_EQ(related[i].candidate, expected[i].second);
                        EXPECT_EQ(related[i].score, expected[i].first);
                        EXPECT_EQ(related[i].length, candidates[expected[i].second].ids.size());
                    }
                }
            }
        }
    }
}

TEST(SequenceSearch, PhrasePairsAsThePlainModelOnRunsOfOneToken) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const CSearchedTexts source = runs_of_one_token(10 + seed, 6 + 2 * seed, 20 + 10 * seed);
        for (const std::uint64_t frequency : {1u, 2u, 3u}) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " frequency " << frequency);
            EXPECT_GT(expect_pairs_as_the_model(source, frequency), 0u);
        }
    }
}

// At every level the extensions met more than the frequency, counted window by window, in key
// order; tallies visit exactly their windows.
TEST(SequenceSearch, FrequentExtensionsAsCountedWindowByWindow) {
    const CSearchedTexts source = random_texts(7, 400);
    CStringPool pool;
    const TOKEN_TEXT text = tokenize_records(source, pool, false);
    for (const std::uint64_t frequency : {0u, 1u, 3u}) {
        SCOPED_TRACE(::testing::Message() << "frequency " << frequency);
        std::vector<bool> first(pool.size(), true);
        first[0] = false;
        CSequenceSearch search(text, first);
        while (!search.empty()) {
            std::map<std::uint64_t, std::uint32_t> plain;
            for (const WINDOW& window : search.windows()) {
                const std::uint32_t next = text.ids[window.start + search.length()];
                if (next != kRecordEnd) ++plain[(std::uint64_t{window.node} << 32) | next];
            }
            std::erase_if(plain, [&](const auto& entry) { return entry.second <= frequency; });
            std::vector<std::pair<std::uint64_t, std::uint32_t>> found;
            for (const EXTENSION_COUNT& extension : search.frequent_extensions(frequency))
                found.emplace_back(extension.key, extension.count);
            EXPECT_EQ(found, (std::vector<std::pair<std::uint64_t, std::uint32_t>>(plain.begin(), plain.end()))) << "length " << search.length();
            const CKeyTable<std::uint32_t> tallied = search.tally_extensions<std::uint32_t>(
                frequency, [](std::uint32_t& count, const WINDOW&) { ++count; });
            EXPECT_EQ(tallied.size(), plain.size());
            std::vector<std::uint64_t> keys;
            for (const auto& [key, count] : plain) {
                keys.push_back(key);
                const std::uint32_t* value = tallied.find(key);
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(*value, count);
            }
            search.grow(keys, [](const WINDOW&) {});
        }
    }
}

}  // namespace
}  // namespace qelt
