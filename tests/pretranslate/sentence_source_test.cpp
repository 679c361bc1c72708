/*
 * Presents the units of several files as one list with running indexes, and counts the characters
 * of a text. The tests check how an index leads back to its file and unit, what an index past the
 * end gives, which units count as translated and which characters are left out of the count.
 */
#include "pretranslate/sentence_source.h"

#include <gtest/gtest.h>

#include "project/lookup_test_support.h"
#include "project/translation_record.h"

namespace qelt {
namespace {

TEST(SentenceSource, EmptyListsAndFilesWithoutUnitsHaveNoUnits) {
    EXPECT_EQ(CDataFileSentenceDatasource({}).size(), 0u);
    CFolder root;
    CDataFile& empty = testing::add_data_file(root, u"e", {});
    // Listing a file twice is allowed; files without units add nothing to the size.
    EXPECT_EQ(CDataFileSentenceDatasource({&empty, &empty}).size(), 0u);
}

TEST(SentenceSource, LaysTheFilesUnitsEndToEnd) {
    CFolder root;
    CDataFile& first = testing::add_data_file(root, u"a", {"one", "two"});
    CDataFile& second = testing::add_data_file(root, u"b", {"three"});
    const CDataFileSentenceDatasource source({&first, &second});
    ASSERT_EQ(source.size(), 3u);
    EXPECT_EQ(*source.get_source_text(2), "three");
    EXPECT_EQ(source.get_data_file(2), &second);
    // This is the position within the second file, not the running index 2.
    EXPECT_EQ(source.get_unit_index(2), 0u);
    EXPECT_EQ(source.get_unit_index(1), 1u);
    // Compares addresses: the source hands out the record's own string, so the pointer is good
    // only while that record stays in place.
    EXPECT_EQ(source.get_source_text(1), &first.records[1].source);
    // One past the end.
    EXPECT_FALSE(source.is_translated(3));
    EXPECT_EQ(source.get_source_text(3), nullptr);
    EXPECT_EQ(source.get_data_file(3), nullptr);
    // 0 is also a valid unit index, so only the null file tells that the index is out of range.
    EXPECT_EQ(source.get_unit_index(3), 0u);
}

TEST(SentenceSource, TranslatedMeansATargetOrTheSameAsSourceFlag) {
    struct Case {
        const char* target;
        std::uint32_t flags;
        bool translated;
    };
    // A lock by itself does not make a unit translated.
    const Case cases[] = {
        {"", 0, false},
        {"", RECORD_TARGET_IS_SOURCE, true},
        {"x", 0, true},
        {"x", RECORD_LOCKED, true},
        {"", RECORD_LOCKED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + std::to_string(c.flags));
        CFolder root;
        CDataFile& file = testing::add_data_file(root, u"a", {"s"});
        file.records[0].target = c.target;
        file.records[0].flags = c.flags;
        EXPECT_EQ(CDataFileSentenceDatasource({&file}).is_translated(0), c.translated);
    }
}

TEST(SentenceSource, CountsCharactersWithoutControlsAndWhiteSpace) {
    struct Case {
        const char* text;
        std::uint64_t count;
    };
    const Case cases[] = {
        {"a b\tc", 3},
        {"，。", 2},
        {"   ", 0},
        {"", 0},
        {"a\u00a0\u3000\r\nb\x7f", 2},
        {"中文 text", 6},
        {"\U0001F600", 2},  // beyond the Basic Multilingual Plane: two UTF-16 units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(count_text_characters(c.text), c.count);
    }
}

}  // namespace
}  // namespace qelt
