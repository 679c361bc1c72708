/*
 * Runs word and phrase searches over a small project and compares the hits with written-out lists,
 * so that their order, duplicates and marked spans are checked. The fixture spreads cat and dog
 * records over data files, an alignment file, the project memory and a reference memory read back
 * from disk. A search goes through the data files, then the project memory, then the reference
 * memories, and gathers its hits in one list. Tests that need more records add them before
 * run_search and read hits() after it. The last test needs no project and checks the RTF written
 * for one text and its spans.
 */
#include "search/memory_search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/task_runner.h"
#include "project/align_file.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "search/memory_records.h"
#include "textcore/rtf_builder.h"
#include "textcore/utf8.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

using testing::add_data_file;
using testing::add_records;
using testing::TRIPLE;

// The memory written as a ".qpm" file and opened as a reference memory.
std::unique_ptr<CTranslationMemoryDatabase> reference_memory(const std::vector<TRIPLE>& records,
                                                             const std::filesystem::path& path) {
    CDynamicTMDatabase memory;
    add_records(memory, records);
    CDynamicTMDatabase exported;
    memory.export_to(exported);
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(exported.write(stream));
    // Closing flushes the buffered bytes; the file must be complete before it is opened again by
    // its path.
    std::fclose(stream);
    auto opened = std::make_unique<CTranslationMemoryDatabase>(path);
    EXPECT_TRUE(opened->is_loaded());
    return opened;
}

// The hits' sources in hit order, duplicates included, so that comparing the whole list also
// checks order and repetition.
std::vector<std::string> sources(const CTMSearch& search) {
    std::vector<std::string> texts;
    for (const TM_SEARCH_MATCH_INFO& hit : search.hits()) texts.push_back(wide_to_utf8(hit.source));
    return texts;
}

// An English-to-Chinese project: a folder with two data files and an alignment file, the project
// memory and a reference memory, with one pair stored in both data files and the project memory.
class MemorySearchTest : public ::testing::Test {
protected:
    // Tests rely on the order of the root's children: the folder comes first and the empty data
    // file second, where they reach it as children[1] to add their own records. The pair "the cat
    // sat" is stored three times with different notes, which show the copy a hit came from.
    MemorySearchTest() {
        auto folder = std::make_unique<CFolder>(u"folder");
        add_data_file(*folder, {{"the cat sat", "猫坐着", "first"}, {"a dog barked", "狗叫了", ""}});
        add_data_file(*folder, {{"the cat sat", "猫坐着", "second"}, {"cat food", "猫粮", ""}});
        auto align = std::make_unique<CAlignFile>(u"pairs");
        add_records(align->memory, {{"an aligned cat", "对齐的猫", ""}});
        folder->add_child(std::move(align));
        project->root.add_child(std::move(folder));
        add_data_file(project->root, {});
        add_records(project->memory, {{"the cat sat", "猫坐着", "project"}, {"a black cat", "黑猫", ""}});
        project->memories.push_back({u"m.qpm", u"", reference_memory({{"the cat ran", "猫跑了", "ref"},
                                                                      {"a dog ran", "狗跑了", ""}},
                                                                     folder_ / "m.qpm")});
        // A reference memory listed without an open database. It stays in the project for every
        // test of the fixture, so each search has to pass over the null pointer.
        project->memories.push_back({u"missing.qpm", u"", nullptr});
    }

    // Declared before the project, so it is ready when the constructor writes m.qpm and is
    // destroyed only after the project has let go of the memory opened from it.
    testing::TempDir folder_;
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
};

// The repeated pair keeps the place and note of its first copy, "first" from the first data file.
// "an aligned cat" is not expected although it holds the word: the alignment file's memory is not
// searched.
TEST_F(MemorySearchTest, SearchesEveryMemoryInOrderAndListsEachPairOnce) {
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"cat", u"", false), "");
    EXPECT_EQ(sources(search), (std::vector<std::string>{"the cat sat", "cat food", "a black cat", "the cat ran"}));
    const TM_SEARCH_MATCH_INFO& first = search.hits()[0];
    EXPECT_EQ(first.note, "first");
    // Spans are offset and length in the hit's text: "the " takes four units, so "cat" is {4, 3}.
    EXPECT_EQ(first.source_spans, (std::vector<MATCH_SPAN>{{4, 3}}));
    EXPECT_TRUE(first.target_spans.empty());
    EXPECT_EQ(first.target, u"猫坐着");
    EXPECT_EQ(search.hits()[3].note, "ref");
}

// Blanks around the source word are dropped, and the blank in the target expression separates two
// words that need not be adjacent: in "猫坐着" they are found at 0 and 2. "cat food" matches on the
// source side but has no "着" in its target, so it is left out.
TEST_F(MemorySearchTest, BothSidesMustMatch) {
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"  cat\t", u"猫 着", false), "");
    ASSERT_EQ(sources(search), (std::vector<std::string>{"the cat sat"}));
    EXPECT_EQ(search.hits()[0].target_spans, (std::vector<MATCH_SPAN>{{0, 1}, {2, 1}}));
}

TEST_F(MemorySearchTest, OnlyATargetExpressionRebuildsTheSourceFromItsWords) {
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"", u"狗", false), "");
    EXPECT_EQ(sources(search), (std::vector<std::string>{"a dog barked", "a dog ran"}));
    for (const TM_SEARCH_MATCH_INFO& hit : search.hits()) EXPECT_TRUE(hit.source_spans.empty());
}

TEST_F(MemorySearchTest, AWordMissingFromAMemoryOnlySkipsThatMemory) {
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"ran", u"", false), "");
    // In the order of the reference memory's file.
    EXPECT_EQ(sources(search), (std::vector<std::string>{"a dog ran", "the cat ran"}));
    // A valid search that finds nothing returns an empty message too, and it replaces the two hits
    // of the search before.
    EXPECT_EQ(search.run_search(u"unicorn", u"", false), "");
    EXPECT_TRUE(search.hits().empty());
}

TEST_F(MemorySearchTest, ExpressionsThatCannotBeSearched) {
    struct Case {
        const char* name;
        std::u16string source;
        bool phrase;
        std::string message;
    };
    // Holds w0 to w31, each followed by a blank, so appending "w32" gives the 33rd word. The
    // record gets all 33, so the search for 32 words has exactly one record to find.
    std::u16string words32;
    std::string record;
    for (int i = 0; i < 33; ++i) {
        const std::string word = "w" + std::to_string(i);
        record += word + " ";
        if (i < 32) words32 += utf8_view_to_wide(word) + u" ";
    }
    add_records(static_cast<CDataFile&>(*project->root.children[1]).memory, {{record, "很长", ""}});
    const Case cases[] = {
        {"no condition", u" \r\n", false, TM_SEARCH_NO_CONDITION},
        {"33 words", words32 + u"w32", false, TM_SEARCH_TOO_LONG},
        {"32 words", words32, false, ""},
        {"a phrase of a wildcard alone", u"*", true, TM_SEARCH_NOTHING_TO_SEARCH},
        {"outside a phrase the star is a word", u"*", false, ""},
    };
    // A new search object for each row, so that no row sees the hits of the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTMSearch search(*project);
        EXPECT_EQ(search.run_search(c.source, u"", c.phrase), c.message);
    }
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(words32, u"", false), "");
    EXPECT_EQ(search.hits().size(), 1u);
    // A search without a condition keeps the hits of the last one.
    EXPECT_EQ(search.run_search(u"", u"", false), TM_SEARCH_NO_CONDITION);
    EXPECT_EQ(search.hits().size(), 1u);
}

// A phrase gives one span for each word, not one for the whole: "cat" at 4 and "sat" at 8, with
// the blank between them unmarked.
TEST_F(MemorySearchTest, PhraseSearchKeepsTheWordsInOrder) {
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"cat sat", u"", true), "");
    EXPECT_EQ(sources(search), (std::vector<std::string>{"the cat sat"}));
    EXPECT_EQ(search.hits()[0].source_spans, (std::vector<MATCH_SPAN>{{4, 3}, {8, 3}}));
    EXPECT_EQ(search.run_search(u"sat cat", u"", true), "");
    EXPECT_TRUE(search.hits().empty());
}

// The record gets a source but no target and is put straight into the vector, ahead of the
// complete ones. The search has to step over it and still reach "a black cat" behind it.
TEST_F(MemorySearchTest, RecordsWithAnEmptySideAreNeverListed) {
    CDynamicTMDatabase::CSentenceRecord half;
    half.source = project->memory.records[0].source;
    project->memory.records.insert(project->memory.records.begin(), half);
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"black", u"", false), "");
    EXPECT_EQ(sources(search), (std::vector<std::string>{"a black cat"}));
}

TEST_F(MemorySearchTest, TheThousandthHitEndsTheSearch) {
    std::vector<TRIPLE> many;
    // The number makes each pair different; equal pairs would be listed once and the limit would
    // not be reached.
    for (int i = 0; i < 1500; ++i) many.emplace_back("cat number " + std::to_string(i), "猫", "");
    add_records(static_cast<CDataFile&>(*project->root.children[1]).memory, many);
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"cat", u"", false), "");
    ASSERT_EQ(search.hits().size(), TM_SEARCH_HIT_LIMIT);
    // Two pairs of the folder come first; the project memory and the reference memory are never
    // reached.
    EXPECT_EQ(wide_to_utf8(search.hits()[1].source), "cat food");
    for (std::size_t i = 2; i < search.hits().size(); ++i)
        EXPECT_TRUE(wide_to_utf8(search.hits()[i].source).starts_with("cat number ")) << i;
}

TEST_F(MemorySearchTest, AStopEndsTheSearchAfterTheMemoryOrTheRecordsInHandKeepingItsHits) {
    // The first data file's memory is searched whole, then the stop is seen: the rest never is.
    CTaskProgress stopped;
    // The stop is requested before the search begins, yet hits are expected: the request is looked
    // at after a piece of work, not before the first one.
    stopped.request_stop();
    CTMSearch search(*project);
    EXPECT_EQ(search.run_search(u"cat", u"", false, &stopped), "");
    EXPECT_EQ(sources(search), std::vector<std::string>{"the cat sat"});

    // Within a large memory the stop is seen after a share of its records (kept in text order).
    std::vector<TRIPLE> many = {{"cat first", "猫", ""}, {"zz cat", "猫", ""}};
    // The "dog" records sort between "cat first" and "zz cat" and number twice the stop interval,
    // so the stop is seen before "zz cat" is reached.
    for (std::size_t i = 0; i < 2 * TM_SEARCH_STOP_INTERVAL; ++i) many.emplace_back("dog " + std::to_string(i), "狗", "");
    std::unique_ptr<CProjectFile> large = new_project_file(PROJECT_TRANSLATION, 2, 1);
    add_data_file(large->root, many);
    CTMSearch in_large(*large);
    EXPECT_EQ(in_large.run_search(u"cat", u"", false, &stopped), "");
    EXPECT_EQ(sources(in_large), std::vector<std::string>{"cat first"});
    // The same object searched again without a progress object runs to the end, so a stopped
    // search leaves nothing behind that cuts the next one short.
    EXPECT_EQ(in_large.run_search(u"cat", u"", false), "");
    EXPECT_EQ(sources(in_large), (std::vector<std::string>{"cat first", "zz cat"}));
}

TEST(MemorySearchCell, WritesTheSpansInBold) {
    struct Case {
        std::u16string_view text;
        std::vector<MATCH_SPAN> spans;
        const char* body;
    };
    // A blank ends each RTF control word, so "\b0  world" holds two: the first belongs to the
    // control word, the second to the text. Of two adjoining spans only the last is followed by
    // "\b0", and {1, 9} is cut at the end of "ab". The character U+732B is written as its decimal
    // value 29483 with one substitute character after it.
    const Case cases[] = {
        {u"Hello world", {{6, 5}}, "\\cf0 \\b0 Hello \\b world\\b0 "},
        {u"Hello world", {}, "\\cf0 \\b0 Hello world"},
        {u"Hello world", {{0, 5}}, "\\cf0 \\b Hello\\b0  world"},
        {u"", {}, "\\cf0 \\b0 "},
        {u"ab", {{0, 1}, {1, 9}}, "\\cf0 \\b a\\b b\\b0 "},
        {u"\u732B", {{0, 1}}, "\\cf0 \\b \\u29483G\\b0 "},
    };
    CRtfBuilder builder;
    // The builder is shared by all rows and starts with text in it, so each call has to discard
    // the earlier body instead of appending to it.
    builder.body = "left over";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::string out;
        build_memory_search_cell(builder, c.text, c.spans, out);
        EXPECT_EQ(builder.body, c.body);
        // Only the tail of the output is compared: font and size, the body, and the brace that
        // closes the document.
        EXPECT_TRUE(out.ends_with(std::string("\\f0\\fs18") + c.body + "}"));
    }
}

}  // namespace
}  // namespace qelt
