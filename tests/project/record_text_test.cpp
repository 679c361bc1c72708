/*
 * Tests the compact text and array types that translation records hold, and the builders that fill
 * them. CTextBlockBuilder packs many texts into one block and returns a stretch for each, from
 * which a CSharedText is made once the block is finished; CRecordSources takes a whole list of
 * sources and hands them to records in order. CRecordString and CRecordArray are handles one
 * pointer wide. The tests also check that changing a text or array does not show in its copies,
 * and that a refused text changes nothing.
 */
#include "project/record_text.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "project/record_sources.h"
#include "project/translation_record.h"

namespace qelt {
namespace {

TEST(RecordText, RecordsStayWithinSixtyFourBytes) {
    // A field added to CTranslationRecord must still fit within the 64 bytes, which the handles of
    // one pointer help to keep.
    EXPECT_LE(sizeof(CTranslationRecord), 64u);
    EXPECT_EQ(sizeof(CRecordString), sizeof(void*));
    EXPECT_EQ(sizeof(CRecordArray), sizeof(void*));
}

TEST(RecordText, TextsCompareWithEveryKindOfText) {
    const CRecordString target = "Beta";
    CSharedText source;
    source = std::string("Alpha");
    EXPECT_EQ(target, "Beta");
    EXPECT_EQ(target, std::string("Beta"));
    EXPECT_EQ(std::string_view("Beta"), target);
    EXPECT_NE(source, target);
    EXPECT_LT(source, target);
    EXPECT_GT(target, std::string("Alph"));
    EXPECT_EQ(CRecordString(source), source);
    // An empty text holds no block and still reads as an empty, NUL-ended string.
    const CRecordString empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty, "");
    EXPECT_STREQ(target.c_str(), "Beta");
}

TEST(RecordText, ChangesMakeANewBlockAndLeaveCopiesAlone) {
    CRecordString note = "line";
    const CRecordString kept = note;
    // A copy shares the block until one of the two is changed.
    EXPECT_EQ(kept.data(), note.data());
    note += '\n';
    note += "next";
    note.push_back('.');
    EXPECT_EQ(note, "line\nnext.");
    EXPECT_EQ(kept, "line");
    // The new text lies in the block being replaced, so its bytes must be copied before that block
    // is let go.
    note = note.view().substr(0, 4);  // a view into its own block
    EXPECT_EQ(note, "line");
    note.clear();
    EXPECT_TRUE(note.empty());

    CSharedText source = "Hello";
    source = source.view().substr(1, 3);  // likewise
    EXPECT_EQ(source, "ell");
    source += " world";
    EXPECT_EQ(source, "ell world");
    EXPECT_EQ(std::string(source), "ell world");
}

TEST(RecordText, BuilderKeepsEveryTextWhileItGrows) {
    CTextBlockBuilder builder(4);
    std::vector<std::string> texts;
    std::vector<TEXT_STRETCH> stretches;
    for (int i = 0; i < 200; ++i) {
        // i = 0 gives the text 0 and i = 30 gives ee30. Together the texts far exceed the 4 passed
        // to the builder, so it must grow while the stretches returned earlier stay right.
        texts.push_back(std::string(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26)) +
                        std::to_string(i));
        stretches.push_back(builder.append(texts.back()));
    }
    const CTextBlock block = builder.finish();
    EXPECT_TRUE(builder.empty());
    std::vector<CSharedText> shared;
    for (std::size_t i = 0; i < texts.size(); ++i)
        shared.emplace_back(block, stretches[i]);
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(shared[i], texts[i]) << i;
    EXPECT_EQ(block.data()[block.size()], '\0');
    // The views keep the block after its handle is gone.
    const CSharedText last = [&] {
        const CTextBlock dropped = block;
        return CSharedText(dropped, stretches.back());
    }();
    shared.clear();
    EXPECT_EQ(last, texts.back());
}

TEST(RecordText, SourcesGoOnInANewBlockWhenOneIsFull) {
    struct Case {
        const char* name;
        std::size_t block_limit;
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {"one block", CTextBlockBuilder::kMaxBytes, {"One.", "", "Two words.", "Three."}},
        {"a block per two", 12, {"Eleven byte", "Six b.", "Four", "", "Twelve bytes", "Longer than a block"}},
        {"no sources", 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With limit 12, the first two texts need 11 + 6 = 17 bytes and cannot share a block, and
        // the last has 19, more than the limit, yet must come back whole.
        CRecordSources sources(0, c.block_limit);
        for (const std::string& text : c.sources)
            sources.add(text);
        // hand_out gives record i the source added as number i, so there is one record per source.
        std::vector<CTranslationRecord> records(c.sources.size());
        sources.hand_out(records);
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].source, c.sources[i]) << i;
    }
}

// Blocks count their bytes in 32 bits: a longer text is refused before anything is copied, never
// kept cut short to its size modulo 4 GiB.
TEST(RecordText, TextsBeyondFourGibibytesAreRefused) {
    // The maximum is 4294967295, so size is 4294967297, which cut to 32 bits would be 1. This
    // needs a size_t of 64 bits.
    const std::size_t size = std::size_t{std::numeric_limits<std::uint32_t>::max()} + 2;
    // Pages that are never touched: the refusal reads none of them.
    void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    const std::string_view huge(static_cast<const char*>(pages), size);
    CRecordString target = "kept";
    EXPECT_THROW(target = huge, std::length_error);
    // The refusal must leave the old text in place.
    EXPECT_EQ(target, "kept");
    CSharedText source = "kept";
    EXPECT_THROW(source = huge, std::length_error);
    EXPECT_EQ(source, "kept");
    CTextBlockBuilder builder;
    builder.append("one");
    // 3 bytes are in already, so these kMaxBytes - 2 would make kMaxBytes + 1: the limit holds for
    // the block as a whole, not just for each text.
    EXPECT_THROW(builder.append(huge.substr(0, CTextBlockBuilder::kMaxBytes - 2)), std::length_error);
    EXPECT_EQ(CSharedText(builder.finish(), {0, 3}), "one");
    munmap(pages, size);
}

TEST(RecordText, ArraysCopyTheirValues) {
    CRecordArray tags;
    EXPECT_TRUE(tags.empty());
    EXPECT_EQ(tags.begin(), tags.end());
    tags.push_back(1);
    tags.push_back(2);
    CRecordArray copy = tags;
    // Elements can be written in place, so a write to the copy must not reach tags.
    copy[0] = 7;
    EXPECT_EQ(tags, (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(copy, (CRecordArray{7, 2}));
    copy = std::vector<std::uint32_t>{};
    EXPECT_TRUE(copy.empty());
    copy = tags;
    EXPECT_EQ(copy, tags);
    const std::vector<std::uint32_t> as_vector = tags;
    EXPECT_EQ(as_vector, (std::vector<std::uint32_t>{1, 2}));
    tags = {};
    EXPECT_TRUE(tags.empty());
}

}  // namespace
}  // namespace qelt
