/*
 * Checks two things: how offers build up the best exact match, and that looking up records through
 * a memory's search index finds what a plain pass over the records finds. Both index tests build a
 * random memory, take its index and send random queries down the two paths. The plain pass serves
 * as the reference, and the lists of record positions must be equal. Fixed seeds keep the memory
 * and the queries the same from run to run.
 */
#include "pretranslate/exact_match.h"

#include <gtest/gtest.h>

#include <random>

#include "project/tm_search_engine.h"

namespace qelt {
namespace {

TEST(ExactMatchOffer, FirstSetsAnotherTextMarksAHigherScoreReplaces) {
    EXACT_MATCH best;
    offer_exact_match(best, 2, "a", {});
    // The same text at the same score is no rival, so the mark stays off.
    offer_exact_match(best, 2, "a", {});
    EXPECT_FALSE(best.plus);
    offer_exact_match(best, 2, "b", {1});
    EXPECT_TRUE(best.plus);
    EXPECT_EQ(best.text, "a");  // an equal score never replaces
    offer_exact_match(best, 6, "c", {9});
    EXPECT_EQ(best.score, 6u);
    EXPECT_EQ(best.text, "c");
    EXPECT_EQ(best.tags, (std::vector<TAG_CODE>{9}));
    // Replacing the match does not clear the mark: it is still set after "c", as it was after "b".
    EXPECT_TRUE(best.plus);
}

// A memory large enough to be searched through its index, from a small vocabulary so that
// sentences repeat, and with separators and classes that differ between equal word sequences.
CDynamicTMDatabase random_memory(std::mt19937& random) {
    CDynamicTMDatabase memory;
    for (std::uint32_t word = 0; word < 12; ++word) memory.source_words.get_word_id("w" + std::to_string(word), true);
    memory.target_words.get_word_id("t", true);
    // 500 records above the minimum for an index; the tests assert that search_index_of returns
    // one.
    while (memory.records.size() < TM_INDEX_MIN_RECORDS + 500) {
        CDynamicTMDatabase::CSentenceRecord record;
        for (std::size_t k = 0, n = 1 + random() % 5; k < n; ++k) {
            WORD_CODE code = 1 + random() % 12;
            // The separator flag and the class are or-ed onto the word id, so records with the
            // same words can still hold different codes.
            if (random() % 3 == 0) code |= WORD_CODE_SEPARATOR;
            if (random() % 4 == 0) code |= static_cast<std::uint32_t>(1 + random() % 3) << WORD_CODE_CLASS_SHIFT;
            record.source.push_back(code);
        }
        record.target = {1};
        memory.records.push_back(std::move(record));
    }
    return memory;
}

// A null index asks for the plain scan. Positions come from pointer arithmetic, which needs the
// visitor to receive references into memory.records itself.
std::vector<std::size_t> visited(const CDynamicTMDatabase& memory, const CTMSearchIndex* index,
                                 const std::vector<WORD_CODE>& codes) {
    std::vector<std::size_t> found;
    visit_same_word_ids(memory, index, codes, [&](const CDynamicTMDatabase::CSentenceRecord& record) {
        found.push_back(static_cast<std::size_t>(&record - memory.records.data()));
        // True lets the visit go on; stopping at the first match would keep the total in the test
        // below at 300 or less.
        return true;
    });
    return found;
}

TEST(ExactMatchIndex, IndexAndScanFindTheSameWordIdMatches) {
    std::mt19937 random(3);
    const CDynamicTMDatabase memory = random_memory(random);
    const auto index = search_index_of(memory);
    ASSERT_NE(index, nullptr);
    std::size_t matched = 0;
    for (int query = 0; query < 300; ++query) {
        std::vector<WORD_CODE> codes;
        // Queries carry bare word ids without separator or class, so a match has to ignore both in
        // the record.
        for (std::size_t k = 0, n = 1 + random() % 4; k < n; ++k) codes.push_back(1 + random() % 12);
        const std::vector<std::size_t> scanned = visited(memory, nullptr, codes);
        ASSERT_EQ(visited(memory, index.get(), codes), scanned);
        matched += scanned.size();
    }
    EXPECT_GT(matched, 300u);  // the queries do meet records whose separators and classes differ
}

TEST(ExactMatchIndex, IndexCandidatesHoldEveryRecordTheSimilarPassWouldTry) {
    std::mt19937 random(4);
    const CDynamicTMDatabase memory = random_memory(random);
    const auto index = search_index_of(memory);
    ASSERT_NE(index, nullptr);
    for (int query = 0; query < 100; ++query) {
        CDynamicVocabulyTable words;
        std::vector<WORD_CODE_PAIR> tokens;
        std::string text;
        // w12 and w13 are not among the memory's twelve words, so some queries contain unknown
        // words.
        for (std::size_t k = 0, n = 1 + random() % 5; k < n; ++k) text += "w" + std::to_string(random() % 14) + " ";
        tokenize_to_word_codes(text, tokens, words, true);
        CTMSearchEngine engine;
        if (!engine.convert_query(memory.source_words, words, tokens)) continue;
        engine.prepare_similarity(memory.source_words, words, tokens);
        std::vector<std::uint32_t> candidates;
        index->find_candidates(engine, 0.5, 0, memory.records.size(), candidates);
        std::vector<std::uint32_t> passing_scan, passing_index;
        for (std::uint32_t i = 0; i < memory.records.size(); ++i) {
            const CRecordCodes codes(memory.records[i].source);
            if (engine.is_candidate(codes) && engine.calc_similarity(codes) >= 0.5) passing_scan.push_back(i);
        }
        // The index may offer records that fail the real checks, so its candidates go through the
        // same filter as the scan. What must hold is that no passing record is missing and that
        // the passing ones come in ascending order without repeats.
        for (const std::uint32_t i : candidates) {
            const CRecordCodes codes(memory.records[i].source);
            if (engine.is_candidate(codes) && engine.calc_similarity(codes) >= 0.5) passing_index.push_back(i);
        }
        ASSERT_EQ(passing_index, passing_scan) << text;
    }
}

}  // namespace
}  // namespace qelt
