#include "project/tm_search_engine.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qelt {
namespace {

// A memory vocabulary and a query, encoded the way the lookups encode them.
class EngineTest : public ::testing::Test {
protected:
    std::vector<WORD_CODE> record(std::string_view text) {
        std::vector<WORD_CODE> codes;
        encode_words(store_, scratch_, codes, text);
        return codes;
    }
    bool set_query(std::string_view text) {
        query_vocabulary_.clear();
        tokenize_to_word_codes(text, tokens_, query_vocabulary_, true);
        if (!engine_.convert_query(store_, query_vocabulary_, tokens_)) return false;
        engine_.prepare_similarity(store_, query_vocabulary_, tokens_);
        return true;
    }
    // The score of a record, or -1 when the filters reject it.
    double score(std::string_view text) {
        const std::vector<WORD_CODE> codes = record(text);
        return engine_.is_candidate(codes) ? engine_.calc_similarity(codes) : -1.0;
    }
    void use_forms(std::map<std::string, std::set<std::string>> forms) {
        engine_.word_forms = [forms = std::move(forms)](std::set<std::string>& out, const char* word) {
            out.clear();
            out.insert(word);
            const auto found = forms.find(word);
            if (found != forms.end()) out.insert(found->second.begin(), found->second.end());
        };
    }

    CDynamicVocabulyTable store_;
    CDynamicVocabulyTable query_vocabulary_;
    std::vector<WORD_CODE_PAIR> scratch_;
    std::vector<WORD_CODE_PAIR> tokens_;
    CTMSearchEngine engine_;
};

TEST_F(EngineTest, IdenticalSentenceScoresExactlyOne) {
    const char* const sentences[] = {"The cat sat on the mat.", "Version 2.5 costs 30 dollars, see www.example.com!",
                                     "单", "a"};
    for (const char* sentence : sentences) {
        SCOPED_TRACE(sentence);
        record(sentence);
        ASSERT_TRUE(set_query(sentence));
        EXPECT_EQ(score(sentence), 1.0);
    }
}

TEST_F(EngineTest, HandComputedScores) {
    struct Case {
        const char* query;
        const char* record;
        double expected;
    };
    // Worked by hand from the row recurrence: 8 per exact position, 7 per other form, 1 per
    // classed position (and per class agreement), capped at 8 per record code, over 4 x (count + n).
    const Case cases[] = {
        {"a b c d", "a b x d", 24.0 / 32},  // three of four words in order
        {"a b c d", "d c b a", 8.0 / 32},   // reversed order keeps one word of the subsequence
        {"a 12 b", "a 34 b", 18.0 / 24},    // the digit position earns 1 for its class, 1 more for agreeing
        {"a , , ,", "a", 8.0 / 20},         // punctuation positions would give 11; capped at 8 per record code
        {"a b", "a b c", 16.0 / 20},        // one word more in the record
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " | " + c.record);
        record(c.query);
        record(c.record);
        ASSERT_TRUE(set_query(c.query));
        EXPECT_DOUBLE_EQ(score(c.record), c.expected);
    }
}

TEST_F(EngineTest, OtherFormScoresSevenAndNothingWithExactWords) {
    record("cat sat");
    use_forms({{"cats", {"cat"}}});
    ASSERT_TRUE(set_query("cats sat"));
    EXPECT_DOUBLE_EQ(score("cat sat"), 15.0 / 16);

    engine_.exact_words = true;
    ASSERT_TRUE(set_query("cats sat"));
    EXPECT_DOUBLE_EQ(score("cat sat"), 8.0 / 16);
}

TEST_F(EngineTest, LengthFilterBounds) {
    struct Case {
        const char* query;
        int record_words;
        bool candidate;
    };
    const Case cases[] = {
        {"a b c d", 1, false}, {"a b c d", 2, true}, {"a b c d", 8, true}, {"a b c d", 9, false},
        {"a b c", 1, false},   {"a b c", 2, true},   {"a b c", 6, true},   {"a b c", 7, false},
        {"a", 1, true},        {"a", 2, true},       {"a", 3, false},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int i = 0; i < c.record_words; ++i) text += i == 0 ? "a" : " a";
        SCOPED_TRACE(std::string(c.query) + " | " + text);
        record(c.query);
        ASSERT_TRUE(set_query(c.query));
        EXPECT_EQ(engine_.is_candidate(record(text)), c.candidate);
    }
}

TEST_F(EngineTest, MissingWordFilter) {
    struct Case {
        const char* query;
        const char* record;
        bool candidate;
    };
    const Case cases[] = {
        {"a", "x y", true},            // one query word: both record words may be missing
        {"a b c d", "a b x y", true},  // 4 - 4 / 2 = 2 misses allowed
        {"a b c d", "a x y z", false},
        {"a b c d", "a b c d 5 , 6", true},  // classed codes are neither counted nor missed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.query) + " | " + c.record);
        record(c.query);
        record(c.record);
        ASSERT_TRUE(set_query(c.query));
        EXPECT_EQ(engine_.is_candidate(record(c.record)), c.candidate);
    }
}

TEST_F(EngineTest, RecordWithoutCodesIsNoCandidate) {
    record("a b");
    for (const char* query : {"a", "a b"}) {
        ASSERT_TRUE(set_query(query));
        EXPECT_FALSE(engine_.is_candidate(std::vector<WORD_CODE>{}));
    }
}

TEST_F(EngineTest, QueryWithoutWordsInTheMemoryGivesNoPairs) {
    record("a b 12 ,");
    for (const char* query : {"", "   ", "\n \n", "x y", "12 ,"}) {
        SCOPED_TRACE(query);
        EXPECT_FALSE(set_query(query));
    }
}

TEST_F(EngineTest, PackedRecordsScoreLikeVectors) {
    const std::vector<WORD_CODE> codes = record("one two three");
    std::vector<char> packed(codes.size() * sizeof(WORD_CODE) + 1);
    std::memcpy(packed.data() + 1, codes.data(), codes.size() * sizeof(WORD_CODE));
    ASSERT_TRUE(set_query("one two four"));
    const CPackedU32View view(packed.data() + 1, codes.size());
    EXPECT_EQ(engine_.is_candidate(view), engine_.is_candidate(codes));
    EXPECT_EQ(engine_.calc_similarity(view), engine_.calc_similarity(codes));
}

}  // namespace
}  // namespace qelt
