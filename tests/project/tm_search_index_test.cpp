#include "project/tm_search_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "project/memory_lookup.h"
#include "project/tm_database.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// Tokens of every class the engine tells apart: words (frequent ones far more likely), CJK
// characters, digit runs, numbers, punctuation, codes and addresses.
const char* const kTokens[] = {"the", "of", "sat", "on", "mat", "dog", "runs", "fast", "blue", "red", "green",
                               "house", "tree", "sky", "sun", "moon", "中", "文", "7", "42", "3.5", ",", ".",
                               "!", "A4", "x86", "www.example.com", "cats", "cat"};
constexpr std::size_t kTokenCount = std::size(kTokens);

// One word a query may hold that no record holds.
constexpr const char* kUnknownWord = "nowhere";

std::string random_text(std::mt19937& random, std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) {
        // Squaring a uniform pick favours the first tokens, as running text favours frequent words.
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random);
        const auto token = static_cast<std::size_t>(u * u * kTokenCount);
        if (i != 0 && random() % 4 != 0) text += ' ';
        text += random() % 40 == 0 ? kUnknownWord : kTokens[std::min(token, kTokenCount - 1)];
    }
    return text;
}

struct RANDOM_MEMORY {
    CDynamicTMDatabase memory;
    std::vector<std::string> sources;
};

// Records of 0 to `longest` tokens, keys from 1, with copies of some earlier sources.
void fill_random_memory(RANDOM_MEMORY& data, std::mt19937& random, std::size_t records, std::size_t longest) {
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> target;
    encode_words(data.memory.target_words, scratch, target, "t");
    for (std::size_t i = 0; i < records; ++i) {
        std::string source = !data.sources.empty() && random() % 10 == 0
                                 ? data.sources[random() % data.sources.size()]
                                 : random_text(random, random() % (longest + 1));
        std::vector<WORD_CODE> codes;
        encode_words(data.memory.source_words, scratch, codes, source);
        data.memory.records.push_back({static_cast<std::uint32_t>(i + 1), std::move(codes), target, {}});
        data.sources.push_back(std::move(source));
    }
}

struct QUERY {
    CDynamicVocabulyTable vocabulary;
    std::vector<WORD_CODE_PAIR> tokens;
};

// "cat" may stand as "cats" in a memory, and "of" as "sat".
void some_forms(std::set<std::string>& forms, const char* word) {
    forms = {word};
    if (std::string_view(word) == "cat") forms.insert("cats");
    if (std::string_view(word) == "of") forms.insert("sat");
}

using FOUND = std::vector<std::pair<std::uint32_t, double>>;  // (key, similarity) in report order

// What reading every record through the engine's filter and score gives.
FOUND expected_matches(const CDynamicTMDatabase& memory, const QUERY& query, const WORD_FORMS_CALLBACK& forms,
                       double threshold, std::size_t first, std::size_t end) {
    CTMSearchEngine engine;
    engine.word_forms = forms;
    FOUND found;
    if (!engine.convert_query(memory.source_words, query.vocabulary, query.tokens)) return found;
    engine.prepare_similarity(memory.source_words, query.vocabulary, query.tokens);
    for (std::size_t i = first; i < end; ++i) {
        const CRecordCodes codes = source_codes(memory.records[i]);
        if (!engine.is_candidate(codes)) continue;
        const double similarity = engine.calc_similarity(codes);
        if (engine.plain_scores_need_query_words()) EXPECT_GE(engine.similarity_limit(codes), similarity);
        if (similarity >= threshold) found.emplace_back(memory.records[i].key, similarity);
    }
    return found;
}

// The best similarity of a scan whose report raises the bar to each match, as callers keeping
// only the best match do: the records below the bar are skipped.
template <typename Memory>
double best_with_raised_minimum(const Memory& memory, const CTMSearchIndex* index, const QUERY& query,
                                const WORD_FORMS_CALLBACK& forms, double threshold) {
    const STORE_DESCRIPTOR store{STORE_PROJECT_MEMORY, &memory};
    const std::atomic<bool> stop = false;
    std::atomic<double> minimum = 0.0;
    double best = 0.0;
    fuzzy_scan(
        memory, index, query.tokens, query.vocabulary, forms, threshold, 0, memory.records.size(), 0, &store, stop,
        [&](const CReferenceSentenceRecord& match) {
            EXPECT_GE(match.similarity, minimum.load());
            best = std::max(best, match.similarity);
            minimum = best;
        },
        &minimum);
    return best;
}

double best_of(const FOUND& found) {
    double best = 0.0;
    for (const auto& [key, similarity] : found) best = std::max(best, similarity);
    return best;
}

template <typename Memory>
FOUND scanned_matches(const Memory& memory, const CTMSearchIndex* index, const QUERY& query,
                      const WORD_FORMS_CALLBACK& forms, double threshold, std::size_t first, std::size_t end) {
    FOUND found;
    const STORE_DESCRIPTOR store{STORE_PROJECT_MEMORY, &memory};
    const std::atomic<bool> stop = false;
    fuzzy_scan(memory, index, query.tokens, query.vocabulary, forms, threshold, first, end, 0, &store, stop,
               [&](const CReferenceSentenceRecord& match) { found.emplace_back(match.key, match.similarity); });
    return found;
}

// Every candidate the index settles passes the engine's own filter and bound at the threshold,
// so the scan may skip them; the number settled.
std::size_t check_settled_candidates(const CDynamicTMDatabase& memory, const CTMSearchIndex& index, const QUERY& query,
                                     const WORD_FORMS_CALLBACK& forms, double threshold) {
    CTMSearchEngine engine;
    engine.word_forms = forms;
    if (!engine.convert_query(memory.source_words, query.vocabulary, query.tokens)) return 0;
    engine.prepare_similarity(memory.source_words, query.vocabulary, query.tokens);
    std::vector<std::uint32_t> candidates;
    std::vector<bool> settled;
    index.find_candidates(engine, threshold, 0, memory.records.size(), candidates, &settled);
    EXPECT_EQ(settled.size(), candidates.size());
    std::size_t count = 0;
    for (std::size_t k = 0; k < std::min(settled.size(), candidates.size()); ++k) {
        if (!settled[k]) continue;
        ++count;
        const CRecordCodes codes = source_codes(memory.records[candidates[k]]);
        EXPECT_TRUE(engine.is_candidate(codes)) << "record " << candidates[k];
        EXPECT_GE(engine.similarity_limit(codes), threshold) << "record " << candidates[k];
    }
    return count;
}

std::vector<std::uint32_t> exact_keys(const CDynamicTMDatabase& memory, const CTMSearchIndex* index,
                                      const std::vector<WORD_CODE>& codes) {
    std::vector<std::uint32_t> keys;
    const LOOKUP_QUERY no_neighbours;
    exact_pass(memory, index, codes, no_neighbours, 0, CBonusUnits(), nullptr,
               [&](const CReferenceSentenceRecord& match) { keys.push_back(match.key); });
    return keys;
}

// The index must give exactly the matches, in the same order, that reading every record gives:
// random memories and queries, with and without word forms, at several thresholds, over whole
// memories and over task ranges.
TEST(SearchIndex, SameMatchesAsReadingEveryRecord) {
    struct Case {
        std::size_t records;
        std::size_t longest_record;
        std::size_t longest_query;
        int seeds;
    };
    const Case cases[] = {
        {0, 0, 4, 3},          // an empty memory
        {1, 1, 2, 40},         // one record of one token or none
        {12, 3, 3, 200},       // one- and two-word queries and records, where the filter passes unshared records
        {150, 12, 12, 120},    // short sentences
        {800, 40, 30, 25},     // typical sentences
        {20000, 30, 30, 2},    // records counted in several blocks and read in several chunks
        {20, 520, 520, 1},     // more query words in a record than a count of 255 can tell
    };
    const double thresholds[] = {0.0, 0.3, 0.5, 0.75, 1.0};
    const WORD_FORMS_CALLBACK no_forms;
    std::size_t settled = 0;
    for (const Case& c : cases) {
        for (int seed = 0; seed < c.seeds; ++seed) {
            SCOPED_TRACE(::testing::Message() << c.records << " records, seed " << seed);
            std::mt19937 random(static_cast<unsigned>(seed));
            RANDOM_MEMORY data;
            fill_random_memory(data, random, c.records, c.longest_record);
            const CDynamicTMDatabase& memory = data.memory;
            const RECORD_CODES_FUNCTION source_of = [&](std::size_t i) { return source_codes(memory.records[i]); };
            const CTMSearchIndex index(memory.records.size(), source_of);
            // Built in parts at once, ranges of records down to none, the index is the same. Once
            // per case: each part of a build starts a thread, slow to come on a busy machine.
            for (const std::size_t parts : {2, 3, 8}) {
                if (seed != 0) break;
                EXPECT_TRUE(CTMSearchIndex(memory.records.size(), source_of, parts) == index) << parts << " parts";
            }
            QUERY query;
            const std::string text = !data.sources.empty() && random() % 4 == 0
                                         ? data.sources[random() % data.sources.size()]
                                         : random_text(random, 1 + random() % c.longest_query);
            SCOPED_TRACE(text);
            tokenize_to_word_codes(text, query.tokens, query.vocabulary, true);
            const std::size_t first = memory.records.empty() ? 0 : random() % memory.records.size();
            const std::size_t end = first + random() % (memory.records.size() - first + 1);
            for (const WORD_FORMS_CALLBACK& forms : {no_forms, WORD_FORMS_CALLBACK(some_forms)}) {
                for (const double threshold : thresholds) {
                    SCOPED_TRACE(threshold);
                    const std::size_t all = memory.records.size();
                    const FOUND whole = expected_matches(memory, query, forms, threshold, 0, all);
                    EXPECT_EQ(scanned_matches(memory, &index, query, forms, threshold, 0, all), whole);
                    EXPECT_EQ(scanned_matches(memory, nullptr, query, forms, threshold, 0, all), whole);
                    EXPECT_EQ(best_with_raised_minimum(memory, &index, query, forms, threshold), best_of(whole));
                    EXPECT_EQ(best_with_raised_minimum(memory, nullptr, query, forms, threshold), best_of(whole));
                    const FOUND range = expected_matches(memory, query, forms, threshold, first, end);
                    EXPECT_EQ(scanned_matches(memory, &index, query, forms, threshold, first, end), range);
                    settled += check_settled_candidates(memory, index, query, forms, threshold);
                }
            }
            std::vector<WORD_CODE> codes;
            LOOKUP_QUERY lookup;
            lookup.text = text;
            tokenize_to_word_codes(text, lookup.tokens, lookup.vocabulary, true);
            if (encode_query_codes(memory.source_words, lookup, codes)) {
                EXPECT_EQ(exact_keys(memory, &index, codes), exact_keys(memory, nullptr, codes));
            }
        }
    }
    EXPECT_GT(settled, 0u);
}

// A damaged image may hold word ids its word table lacks. No query asks for them, so the index
// leaves them out rather than sizing its lists by them, and still finds what reading finds.
TEST(SearchIndex, StrayWordIdsDoNotSizeTheIndex) {
    std::mt19937 random(5);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, 200, 12);
    CDynamicTMDatabase& memory = data.memory;
    for (std::size_t i = 0; i < memory.records.size(); i += 3) memory.records[i].source.push_back(WORD_CODE_ID_MASK - 1);
    const CTMSearchIndex index(
        memory.records.size(), [&](std::size_t i) { return source_codes(memory.records[i]); }, 2,
        memory.source_words.size());
    EXPECT_LT(index.memory_bytes(), std::size_t{1} << 20);
    QUERY query;
    tokenize_to_word_codes(data.sources[1], query.tokens, query.vocabulary, true);
    const WORD_FORMS_CALLBACK no_forms;
    const std::size_t all = memory.records.size();
    for (const double threshold : {0.3, 0.75}) {
        EXPECT_EQ(scanned_matches(memory, &index, query, no_forms, threshold, 0, all),
                  expected_matches(memory, query, no_forms, threshold, 0, all));
    }
}

TEST(SearchIndex, CandidatesOfOneWordQueriesIncludeRecordsSharingNoWord) {
    RANDOM_MEMORY data;
    std::vector<WORD_CODE_PAIR> scratch;
    for (const char* source : {"a", "b c", "b c d", "a b c d", ", ."}) {
        std::vector<WORD_CODE> codes;
        encode_words(data.memory.source_words, scratch, codes, source);
        data.memory.records.push_back({0, std::move(codes), {}, {}});
    }
    data.memory.records.push_back({0, {}, {}, {}});
    const CDynamicTMDatabase& memory = data.memory;
    const CTMSearchIndex index(memory.records.size(), [&](std::size_t i) { return source_codes(memory.records[i]); });
    struct Case {
        const char* query;
        std::vector<std::uint32_t> candidates;
    };
    const Case cases[] = {
        {"d", {0, 1}},        // one word: records of one or two words, shared or not
        {"d a", {0, 2, 3}},   // two words: any one-word record; longer ones must share a word
        {"d d d", {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        QUERY query;
        tokenize_to_word_codes(c.query, query.tokens, query.vocabulary, true);
        CTMSearchEngine engine;
        ASSERT_TRUE(engine.convert_query(memory.source_words, query.vocabulary, query.tokens));
        engine.prepare_similarity(memory.source_words, query.vocabulary, query.tokens);
        std::vector<std::uint32_t> candidates;
        index.find_candidates(engine, 0.0, 0, memory.records.size(), candidates);
        EXPECT_EQ(candidates, c.candidates);
    }
}

TEST(SearchIndex, LargeMemoriesKeepTheirIndexUntilTheyChange) {
    CDynamicTMDatabase memory;
    std::vector<CDynamicTMDatabase::TEXT_PAIR> items;
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < TM_INDEX_MIN_RECORDS; ++i) sources.push_back("sentence " + std::to_string(i));
    for (const std::string& source : sources) items.emplace_back(source, "t");
    memory.add_pairs(std::move(items));
    const auto first = search_index_of(memory);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(search_index_of(memory), first);

    memory.add_record(7, "a new sentence", "t", "");
    const auto second = search_index_of(memory);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->record_count(), memory.records.size());

    memory.delete_record(7);
    EXPECT_EQ(search_index_of(memory)->record_count(), memory.records.size());

    memory.records.resize(TM_INDEX_MIN_RECORDS - 1);
    EXPECT_EQ(search_index_of(memory), nullptr);
}

// A large ".qpm" builds its index as it opens. Lookups at once after opening wait for that build
// and find what reading every record finds; turning the memory round, or dropping it, while the
// build runs waits for it too.
TEST(SearchIndex, LargeQpmFilesBuildTheirIndexAsTheyOpen) {
    std::mt19937 random(11);
    RANDOM_MEMORY data;
    fill_random_memory(data, random, 2 * TM_INDEX_MIN_RECORDS, 20);
    CDynamicTMDatabase exported;
    data.memory.export_to(exported);
    ASSERT_GE(exported.records.size(), TM_INDEX_MIN_RECORDS);
    testing::TempDir dir;
    {
        std::FILE* stream = std::fopen((dir / "large.qpm").c_str(), "wb");
        ASSERT_NE(stream, nullptr);
        ASSERT_TRUE(exported.write(stream));
        ASSERT_EQ(std::fclose(stream), 0);
    }
    { const CTranslationMemoryDatabase dropped_at_once(dir / "large.qpm"); }

    QUERY query;
    const auto long_source = std::find_if(data.sources.begin(), data.sources.end(),
                                          [](const std::string& source) { return source.size() > 30; });
    ASSERT_NE(long_source, data.sources.end());
    tokenize_to_word_codes(*long_source, query.tokens, query.vocabulary, true);
    const WORD_FORMS_CALLBACK no_forms;
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned);
        CTranslationMemoryDatabase file(dir / "large.qpm");
        ASSERT_TRUE(file.is_loaded());
        CStaticTMDatabase& memory = file.database();
        if (turned) {
            memory.swap_direction();
            memory.swap_direction();
        }
        const auto index = search_index_of(memory);
        ASSERT_NE(index, nullptr);
        EXPECT_EQ(index->record_count(), memory.records.size());
        EXPECT_EQ(search_index_of(memory), index);
        const std::size_t all = memory.records.size();
        for (const double threshold : {0.3, 0.75}) {
            const FOUND scanned = scanned_matches(memory, nullptr, query, no_forms, threshold, 0, all);
            EXPECT_FALSE(scanned.empty());
            EXPECT_EQ(scanned_matches(memory, index.get(), query, no_forms, threshold, 0, all), scanned);
        }
    }
}

}  // namespace
}  // namespace qelt
