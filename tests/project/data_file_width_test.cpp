/*
 * Checks how convert_data_file_widths changes the targets of a file's records between half and
 * full width, and how tags move with the text. A character may change its length in bytes, so the
 * expected tag offsets go with the expected text. A record whose tags would no longer fit is left
 * whole and counted as skipped, while the other records are still converted. The file is marked as
 * modified only when at least one record changed.
 */
#include "project/data_file_width.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// A tag code holds its kind, its marker bits and a byte offset into the target in one number, so
// bold | 6 is a bold tag at byte 6.
constexpr TAG_CODE bold = TAG_BOLD | TAG_VALID_BIT;
constexpr TAG_CODE bold_end = bold | TAG_CLOSING_BIT;
constexpr TAG_CODE field = TAG_FIELD | TAG_VALID_BIT;

// 100,000 spaces become 300,000 bytes of ideographic spaces, past what a tag offset can hold.
const std::string too_long_for_tags(100000, ' ');

CTranslationRecord record_with_target(std::string target, std::vector<TAG_CODE> tags = {}, std::uint32_t flags = 0) {
    CTranslationRecord record;
    record.flags = flags;
    record.source = "source";
    record.note = "note";
    record.target = std::move(target);
    record.target_tags = std::move(tags);
    return record;
}

TEST(DataFileWidths, ConvertsTheTargetOfEachRecord) {
    struct Case {
        const char* name;
        CTranslationRecord record;
        bool to_full;
        WIDTH_CLASS_MASK mask;
        std::string converted;
        std::vector<TAG_CODE> moved;
        std::size_t changed;
        std::size_t skipped;
    };
    // Offsets count bytes, and a full-width digit takes three. In "０１２" a tag at 6 has two digits
    // before it and moves to 2 in "012". In "a1b2" the tag at 3 follows "a1b", which becomes 1 + 3
    // + 1 = 5 bytes, while the two tags at 1 stay there in their old order. A lock does not keep a
    // record from being converted.
    const Case cases[] = {
        {"no class chosen", record_with_target("A1 b2"), true, 0, "A1 b2", {}, 0, 0},
        {"digits only", record_with_target("A1 b2"), true, WIDTH_MASK_DIGITS, "A１ b２", {}, 1, 0},
        {"comma and space", record_with_target(", "), true, WIDTH_MASK_SYMBOLS, "\uFF0C\u3000", {}, 1, 0},
        {"letters to half width", record_with_target("ＡＢｃ"), false, WIDTH_MASK_LETTERS, "ABc", {}, 1, 0},
        {"letters left alone", record_with_target("ＡＢｃ"), false, WIDTH_MASK_DIGITS, "ＡＢｃ", {}, 0, 0},
        {"tag follows its characters", record_with_target("０１２", {bold | 6}), false, WIDTH_MASK_DIGITS, "012",
         {bold | 2}, 1, 0},
        {"tags at one offset keep their order, the list comes out ordered",
         record_with_target("a1b2", {bold_end | 3, field | 1, bold | 1}), true, WIDTH_MASK_DIGITS, "a１b２",
         {field | 1, bold | 1, bold_end | 5}, 1, 0},
        {"empty target", record_with_target("", {bold | 0}), true, WIDTH_MASK_SYMBOLS, "", {bold | 0}, 0, 0},
        {"locked record", record_with_target("1", {}, RECORD_LOCKED), true, WIDTH_MASK_DIGITS, "１", {}, 1, 0},
        {"tag offsets would overflow", record_with_target(too_long_for_tags, {bold | 0, bold_end | 100000}), true,
         WIDTH_MASK_SYMBOLS, too_long_for_tags, {bold | 0, bold_end | 100000}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataFile file(u"doc.docx");
        // The record goes in directly and the file gets no processor: the conversion works from
        // the records alone.
        file.records.push_back(c.record);

        const WIDTH_CONVERSION_COUNTS counts = convert_data_file_widths(file, c.to_full, c.mask);

        EXPECT_EQ(counts.changed, c.changed);
        EXPECT_EQ(counts.skipped, c.skipped);
        EXPECT_EQ(file.modified, c.changed > 0);
        const CTranslationRecord& record = file.records.front();
        EXPECT_EQ(record.target, c.converted);
        EXPECT_EQ(record.target_tags, c.moved);
        EXPECT_EQ(record.source, c.record.source);
        EXPECT_EQ(record.flags, c.record.flags);
    }
}

TEST(DataFileWidths, ConvertsWhatItCanAndCountsWhatItLeft) {
    CDataFile file(u"doc.docx");
    file.records.push_back(record_with_target("1", {}, RECORD_LOCKED));
    file.records.push_back(record_with_target(""));
    file.records.push_back(record_with_target(too_long_for_tags, {bold | 100000}));
    file.records.push_back(record_with_target("abc"));
    file.records.push_back(record_with_target("2 3", {bold | 1}));

    const WIDTH_CONVERSION_COUNTS counts = convert_data_file_widths(file, true, WIDTH_MASK_DIGITS | WIDTH_MASK_SYMBOLS);

    // Records 0 and 4 change and record 2 is skipped. The empty target and "abc" hold no digit or
    // symbol, so they count as neither.
    EXPECT_EQ(counts.changed, 2u);
    EXPECT_EQ(counts.skipped, 1u);
    EXPECT_TRUE(file.modified);
    EXPECT_EQ(file.records[0].target, "１");
    EXPECT_EQ(file.records[1].target, "");
    EXPECT_EQ(file.records[2].target, too_long_for_tags);
    EXPECT_EQ(file.records[2].target_tags, std::vector<TAG_CODE>{bold | 100000});
    EXPECT_EQ(file.records[3].target, "abc");
    EXPECT_EQ(file.records[4].target, "２\u3000３");
    // The tag stood after the one-byte "2", which is now three bytes long, so it moves from 1 to
    // 3.
    EXPECT_EQ(file.records[4].target_tags, std::vector<TAG_CODE>{bold | 3});
    // Looks only for the number between spaces, which leaves the wording of the message free.
    EXPECT_NE(width_conversion_skipped_message(counts.skipped).find(" 1 "), std::string::npos);
}

TEST(DataFileWidths, OnlySkippedRecordsLeaveTheFileUnmodified) {
    CDataFile file(u"doc.docx");
    file.records.push_back(record_with_target(too_long_for_tags, {bold | 100000}));
    // The tag at 0 would still fit, but the one at 100000 would move to 300000; one such tag is
    // enough to leave the whole record alone.
    file.records.push_back(record_with_target(too_long_for_tags, {bold | 0, bold_end | 100000}));

    const WIDTH_CONVERSION_COUNTS counts = convert_data_file_widths(file, true, WIDTH_MASK_SYMBOLS);

    EXPECT_EQ(counts.changed, 0u);
    EXPECT_EQ(counts.skipped, 2u);
    EXPECT_FALSE(file.modified);
    EXPECT_EQ(file.records[0].target, too_long_for_tags);
    EXPECT_EQ(file.records[1].target, too_long_for_tags);
    EXPECT_NE(width_conversion_skipped_message(counts.skipped).find(" 2 "), std::string::npos);
}

}  // namespace
}  // namespace qelt
