/*
 * Checks the report that sorts analysed sentences into bands by similarity and the export of
 * chosen bands. Records go through compute_bands, whose result feeds either band_report_rows for
 * the table or gather_export_records for a list of record indexes. export_match_records then turns
 * such indexes into a file of sorted units with percent notes. Similarities that are not a number
 * get cases of their own, because they compare false with everything and could upset both banding
 * and sorting.
 */
#include "pretranslate/band_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "project/data_file.h"

namespace qelt {
namespace {

// One character by default, so that a test can set shares by the number of records; 0 makes a
// record that counts as a sentence but has no weight.
MATCH_ANALYSIS_RECORD record(std::string text, double similarity, std::uint64_t characters = 1) {
    MATCH_ANALYSIS_RECORD made;
    made.text = std::move(text);
    made.similarity = similarity;
    made.characters = characters;
    return made;
}

// Column 0 holds the labels, 1 the sentence counts, 2 the characters and 3 the percentages.
std::vector<std::string> column(const std::array<BAND_REPORT_ROW, BAND_REPORT_ROWS>& rows, std::size_t c) {
    std::vector<std::string> values;
    for (const BAND_REPORT_ROW& row : rows) values.push_back(row[c]);
    return values;
}

TEST(BandReport, PutsEachSimilarityIntoTheFirstBandItReaches) {
    // Limits belong to the band above them and are compared unrounded, so 0.9499 stays in band 2
    // although it would round to 95%. NAN reaches no limit and falls into the last band, while 1.5
    // lands in the first.
    const std::pair<double, std::size_t> cases[] = {{1.0, 0},  {0.95, 1}, {0.9499, 2}, {0.85, 2}, {0.75, 3},
                                                    {0.5, 4},  {0.4999, 5}, {0.0, 5},  {NAN, 5}, {1.5, 0}};
    for (const auto& [similarity, band] : cases) {
        SCOPED_TRACE(similarity);
        EXPECT_EQ(band_of_similarity(similarity), band);
    }
}

TEST(BandReport, RowsShowCountsCharactersAndPercentages) {
    struct Case {
        const char* name;
        std::vector<MATCH_ANALYSIS_RECORD> records;
        // Seven texts in row order: five bands, the unmatched row and the total.
        std::vector<std::string> percents;
    };
    // Bands round on their own and the unmatched row takes the rest, if it has characters. With 9
    // characters, four shares of 11.1% and one of 44.4% give 4 x 11 + 44 = 88, so unmatched shows
    // 12% although its own share rounds to 11%. With 200, four shares of 19.5% round to 20 and
    // 20.5% to 21; that is 101, and unmatched stops at 0% instead of going to -1%.
    const Case cases[] = {
        {"thirds without unmatched characters",
         {record("a", 1.0), record("b", 0.95), record("c", 0.9), record("d", 0.1, 0)},
         {"33%", "33%", "33%", "0%", "0%", "0%", "100%"}},
        {"unmatched takes the rest",
         {record("a", 0.6, 1), record("b", 0.2, 2)},
         {"0%", "0%", "0%", "0%", "33%", "67%", "100%"}},
        {"no characters at all",
         {record(" ", 1.0, 0), record("  ", 0.0, 0)},
         {"0%", "0%", "0%", "0%", "0%", "0%", "100%"}},
        {"unmatched takes what rounding leaves",
         {record("a", 1.0, 1), record("b", 0.95, 1), record("c", 0.85, 1), record("d", 0.75, 1), record("e", 0.5, 4),
          record("f", 0.0, 1)},
         {"11%", "11%", "11%", "11%", "44%", "12%", "100%"}},
        {"bands rounded above one hundred leave unmatched at 0",
         {record("a", 1.0, 39), record("b", 0.95, 39), record("c", 0.85, 39), record("d", 0.75, 39),
          record("e", 0.5, 41), record("f", 0.0, 3)},
         {"20%", "20%", "20%", "20%", "21%", "0%", "100%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(column(band_report_rows(compute_bands(c.records)), 3), c.percents);
    }
}

TEST(BandReport, TableTextsAreExact) {
    // The third record has no characters: it raises the sentence counts to 2 and 3 but leaves the
    // characters at 1234 and 1246. The first band has 12 of 1246, about 0.96%, shown as 1%, which
    // leaves 99% for unmatched.
    const std::vector<MATCH_ANALYSIS_RECORD> records = {record("a", 1.0, 12), record("b", 0.3, 1234),
                                                        record("c", 0.3, 0)};
    const auto rows = band_report_rows(compute_bands(records));
    EXPECT_EQ(column(rows, 0), (std::vector<std::string>{"100%", "95% ~ 99%", "85% ~ 94%", "75% ~ 84%", "50% ~ 74%",
                                                         "不匹配", "总计"}));
    EXPECT_EQ(column(rows, 1), (std::vector<std::string>{"1", "0", "0", "0", "0", "2", "3"}));
    EXPECT_EQ(column(rows, 2), (std::vector<std::string>{"12", "0", "0", "0", "0", "1234", "1246"}));
    EXPECT_EQ(column(rows, 3), (std::vector<std::string>{"1%", "0%", "0%", "0%", "0%", "99%", "100%"}));
}

TEST(BandReport, PercentNotesRoundHalfUpFromFifty) {
    // The limit of fifty applies after rounding: 0.495 becomes 50 and gets a note, 0.494 becomes
    // 49 and gets none.
    const std::pair<double, const char*> cases[] = {{0.495, "50%"}, {0.494, ""}, {1.0, "100%"}, {0.0, ""},
                                                    {0.876, "88%"}, {NAN, ""}};
    for (const auto& [similarity, note] : cases) {
        SCOPED_TRACE(similarity);
        EXPECT_EQ(match_percent_note(similarity), note);
    }
}

TEST(BandReport, GathersTickedBandsOrEverythingForTheTotal) {
    const std::vector<MATCH_ANALYSIS_RECORD> records = {record("a", 0.1), record("b", 1.0), record("c", 0.8),
                                                        record("d", 1.0)};
    // Records 1 and 3 fall into band 0, record 2 into band 3 and record 0 into band 5.
    const MATCH_BANDS bands = compute_bands(records);
    std::array<bool, BAND_REPORT_ROWS> ticked{};
    EXPECT_TRUE(gather_export_records(bands, ticked, records.size()).empty());
    ticked[1] = true;  // a band without members
    EXPECT_TRUE(gather_export_records(bands, ticked, records.size()).empty());
    ticked[5] = ticked[0] = true;
    // Indexes come band by band and in record order within a band, so record 0 is last although it
    // was ticked first.
    EXPECT_EQ(gather_export_records(bands, ticked, records.size()), (std::vector<std::uint64_t>{1, 3, 0}));
    ticked[BAND_TOTAL_ROW] = true;
    // The total overrides the other ticks: record 2 joins although its band is not ticked, and no
    // index appears twice.
    EXPECT_EQ(gather_export_records(bands, ticked, records.size()), (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

TEST(BandReport, ExportsSortedDistinctSentencesWithTheirNotes) {
    // Records 0 and 2 sort side by side and become one unit. At 0.6 the leading space puts " b
    // same " before "a", so it does not meet record 6 and both stay; the spaces are trimmed only
    // in the exported text.
    const std::vector<MATCH_ANALYSIS_RECORD> records = {
        record("b same", 0.8), record("a", 0.6),  record("b same", 0.8), record(" b same ", 0.6),
        record("z", 0.3),      record("\xC3\xA9", 0.6), record("b same", 0.6), record("   ", 1.0)};
    const auto file = export_match_records(nullptr, records, {0, 1, 2, 3, 4, 5, 6, 7}, u"result");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name, u"result");
    std::vector<std::string> lines;
    for (const CTranslationRecord& unit : file->records) {
        EXPECT_TRUE(unit.target.empty());
        lines.push_back(unit.note + "|" + unit.source);
    }
    // Similarity first, then bytes as unsigned (é after the letters); the blank sentence gives no
    // unit, and copies only fold together where they meet in the sorted order.
    EXPECT_EQ(lines, (std::vector<std::string>{"80%|b same", "60%|b same", "60%|a", "60%|b same", "60%|\xC3\xA9", "|z"}));
    EXPECT_EQ(file->records[0].id, 1u);
}

TEST(BandReport, SimilaritiesThatAreNotNumbersSortLastByText) {
    const double nan = std::nan("");
    std::vector<MATCH_ANALYSIS_RECORD> records;
    // Enough records that the sort runs its unguarded insertion passes, which a comparison that
    // is no strict weak order drives past the vector's ends.
    for (int i = 0; i < 40; ++i) {
        records.push_back(record("n" + std::to_string(i % 7), nan));
        // Forty records of each sort are mixed in turn, with repeated texts and similarities from
        // 0.0 to 0.9, so the comparison also has to cope with ties.
        records.push_back(record("v" + std::to_string(i % 5), (i % 10) / 10.0));
    }
    std::sort(records.begin(), records.end(), compare_match_records);
    ASSERT_EQ(records.size(), 80u);
    const auto first_nan = std::find_if(records.begin(), records.end(),
                                        [](const MATCH_ANALYSIS_RECORD& r) { return std::isnan(r.similarity); });
    EXPECT_EQ(first_nan - records.begin(), 40);
    // With a strict comparison equal neighbours pass, and only a similarity rising from one record
    // to the next would fail.
    EXPECT_TRUE(std::is_sorted(records.begin(), first_nan, [](const auto& a, const auto& b) {
        return a.similarity > b.similarity;
    }));
    EXPECT_TRUE(std::all_of(first_nan, records.end(), [](const auto& r) { return std::isnan(r.similarity); }));
    EXPECT_TRUE(std::is_sorted(first_nan, records.end(), [](const auto& a, const auto& b) { return a.text < b.text; }));

    // Exported, the sentences without a number keep no note and come after the others.
    const auto file = export_match_records(nullptr, {record("x", nan), record("y", 0.7), record("x", nan)}, {0, 1, 2},
                                           u"result");
    ASSERT_NE(file, nullptr);
    // The two "x" records must fold into one although their similarities are unequal to each
    // other, as NaN differs even from itself.
    ASSERT_EQ(file->records.size(), 2u);
    EXPECT_EQ(file->records[0].note + "|" + file->records[0].source, "70%|y");
    EXPECT_EQ(file->records[1].note + "|" + file->records[1].source, "|x");
}

TEST(BandReport, ExportOfBlankSentencesCreatesNothing) {
    const std::vector<MATCH_ANALYSIS_RECORD> records = {record(" \t", 0.6), record("", 0.1)};
    // With no sentence left after trimming, the result is a null pointer and not a file without
    // records, so callers have to test for it.
    EXPECT_EQ(export_match_records(nullptr, records, {0, 1}, u"result"), nullptr);
}

}  // namespace
}  // namespace qelt
