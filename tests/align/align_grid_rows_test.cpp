/*
 * Drives CAlignGridRows, which edits an alignment file through a row table: rows[i] is the index
 * in file.pairs of the record shown at row i. The tests own both the file and the table, so they
 * can inspect them after each call, together with file.modified. Edits that shift texts stay
 * inside a region, a run of unmarked records that ends before a marked one or at the end of the
 * file. They move the texts of one column, while marks and notes stay with their records. Most
 * tests check single edits from case tables; the last one runs long random sequences and checks
 * what must hold after every step.
 */
#include "align/align_grid_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace qelt {
namespace {

// One record as a test writes it.
struct ROW {
    std::string source;
    std::string target;
    std::uint32_t flags = 0;
    std::string note = {};
};

// Appends to file.pairs directly and leaves file.modified alone, so a flag set later comes from
// the grid call under test.
void fill(CAlignFile& file, const std::vector<ROW>& rows) {
    for (const ROW& row : rows) {
        CSentenceRecord record;
        record.source = row.source;
        record.target = row.target;
        record.flags = row.flags;
        record.note = row.note;
        file.pairs.push_back(record);
    }
}

// The table of a file shown in its own order. The random test also uses it as the expected result
// when it sorts a row table.
std::vector<std::size_t> identity_rows(const CAlignFile& file) {
    std::vector<std::size_t> rows(file.pairs.size());
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// The column's texts as the rows show them.
std::vector<std::string> shown(const CAlignFile& file, const std::vector<std::size_t>& rows, std::uint32_t column) {
    std::vector<std::string> texts;
    for (const std::size_t index : rows) {
        // The text pointer is dereferenced without a check, so column must be one that holds text:
        // source, target or note. at() throws if the table names a record that does not exist.
        CSentenceRecord record = file.pairs.at(index);
        texts.push_back(*align_cell_text(record, column));
    }
    return texts;
}

std::vector<std::uint32_t> shown_flags(const CAlignFile& file, const std::vector<std::size_t>& rows) {
    std::vector<std::uint32_t> flags;
    for (const std::size_t index : rows)
        flags.push_back(file.pairs.at(index).flags);
    return flags;
}

using TEXTS = std::vector<std::string>;

TEST(AlignGridRows, InsertOpensABlankCellAndShiftsTheColumnToTheRegionEnd) {
    const std::uint32_t C = ALIGN_CONFIRMED;
    struct Case {
        const char* name;
        std::vector<ROW> rows;
        std::size_t row;
        std::uint32_t column;
        bool done;
        TEXTS sources;
        TEXTS targets;
        std::vector<std::uint32_t> flags;
    };
    // The push ends at the first blank cell. In the first case S3 to S7 move down one row, S7
    // fills the empty row 8, and row 9 keeps its " \t". With no blank cell in the region a record
    // is added at its end: in the second case S2 moves into a new record 3, whose target is blank,
    // and the marked record with its note becomes record 4.
    const Case cases[] = {
        {"blank cells 8 and 9 take the push; no record is added",
         {{"S0", "T0"}, {"S1", "T1"}, {"S2", "T2"}, {"S3", "T3"}, {"S4", "T4"}, {"S5", "T5"}, {"S6", "T6"},
          {"S7", "T7"}, {"", "T8"}, {" \t", "T9"}},
         3, ALIGN_COLUMN_SOURCE, true,
         {"S0", "S1", "S2", "", "S3", "S4", "S5", "S6", "S7", " \t"},
         {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a full region before a marked row gets a new record in front of the mark",
         {{"S0", "T0"}, {"S1", "T1"}, {"S2", "T2"}, {"S3", "T3", C, "kept"}},
         1, ALIGN_COLUMN_SOURCE, true,
         {"S0", "", "S1", "S2", "S3"},
         {"T0", "T1", "T2", "", "T3"},
         {0, 0, 0, 0, C}},
        {"the last region of the file appends a record",
         {{"S0", "T0", C}, {"S1", "T1"}, {"S2", "T2"}},
         1, ALIGN_COLUMN_TARGET, true,
         {"S0", "S1", "S2", ""},
         {"T0", "", "T1", "T2"},
         {C, 0, 0, 0}},
        {"the last row of a region pushes its text into a new record",
         {{"S0", "T0"}, {"S1", "T1"}, {"S2", "T2", ALIGN_LINKED}},
         1, ALIGN_COLUMN_TARGET, true,
         {"S0", "S1", "", "S2"},
         {"T0", "", "T1", "T2"},
         {0, 0, 0, ALIGN_LINKED}},
        {"only blank cells below: the text moves one row down",
         {{"S0", "T0"}, {"", "T1"}, {"", "T2"}},
         0, ALIGN_COLUMN_SOURCE, true,
         {"", "S0", ""},
         {"T0", "T1", "T2"},
         {0, 0, 0}},
        {"the note column does nothing",
         {{"S0", "T0", 0, "n0"}, {"S1", "T1"}},
         0, ALIGN_COLUMN_NOTE, false,
         {"S0", "S1"},
         {"T0", "T1"},
         {0, 0}},
        {"a row past the end does nothing",
         {{"S0", "T0"}},
         1, ALIGN_COLUMN_SOURCE, false,
         {"S0"},
         {"T0"},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAlignFile file(u"pairs");
        fill(file, c.rows);
        std::vector<std::size_t> rows = identity_rows(file);
        CAlignGridRows grid(file, rows);
        EXPECT_EQ(grid.insert_blank_cell(c.row, c.column), c.done);
        // The flag must agree with the return value: a refused insert may not make the file look
        // changed.
        EXPECT_EQ(file.modified, c.done);
        // Stops the case if the table and the records no longer match in number, since the
        // comparisons below read the records through the table.
        ASSERT_EQ(rows.size(), file.pairs.size());
        EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_SOURCE), c.sources);
        EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_TARGET), c.targets);
        EXPECT_EQ(shown_flags(file, rows), c.flags);
    }
}

TEST(AlignGridRows, InsertKeepsARearrangedRowTableInStep) {
    // Row 0 shows record 2, row 1 record 0, row 2 record 1 (marked).
    CAlignFile file(u"pairs");
    fill(file, {{"B", "b"}, {"M", "m", ALIGN_ERROR, "note"}, {"A", "a"}});
    std::vector<std::size_t> rows = {2, 0, 1};
    CAlignGridRows grid(file, rows);
    ASSERT_TRUE(grid.insert_blank_cell(0, ALIGN_COLUMN_SOURCE));
    // The new record goes in front of the marked record 1 and is shown at row 2.
    EXPECT_EQ(rows, (std::vector<std::size_t>{3, 0, 1, 2}));
    // Table entries from the insertion index 1 upward grow by one: 2 becomes 3, the marked 1
    // becomes 2, and 0 stays. In the source column A moves to the second row and pushes B into the
    // new record.
    EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_SOURCE), (TEXTS{"", "A", "B", "M"}));
    EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_TARGET), (TEXTS{"a", "b", "", "m"}));
    // The note has stayed with the marked record, although that record now has another index and
    // another row.
    EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_NOTE), (TEXTS{"", "", "", "note"}));
}

TEST(AlignGridRows, AltEnterSplitsTheEditedTextAtTheCaret) {
    struct Case {
        const char* name;
        std::string text;
        // A byte offset into the UTF-8 text, not a count of characters: the four Chinese
        // characters before the split take three bytes each, hence 12.
        std::size_t caret;
        // The part before the caret, returned as typed. The stored copy is trimmed: a split of
        // "One. Two." at 5 returns "One. " but leaves "One." in the record. Empty when the split
        // is refused.
        std::optional<std::string> kept;
        TEXTS sources;
    };
    // The blank source in row 2 takes the push, so S1 moves there and no record is added. The
    // confirmed row 3 ends the region. Row 0 holds "stored", not the edited text, so a refused
    // split can be seen to leave the old text in place.
    const std::vector<ROW> region = {{"stored", "T0"}, {"S1", "T1"}, {"", "T2"}, {"S3", "T3", ALIGN_CONFIRMED}};
    const Case cases[] = {
        {"between two sentences the second goes down", "One. Two.", 5, "One. ",
         {"One.", "Two.", "S1", "S3"}},
        {"before the first non-blank character nothing changes", "  One. Two.", 1, std::nullopt,
         {"stored", "S1", "", "S3"}},
        {"at the start nothing changes", "One. Two.", 0, std::nullopt, {"stored", "S1", "", "S3"}},
        {"after the last non-blank character nothing changes", "One. Two.  ", 10, std::nullopt,
         {"stored", "S1", "", "S3"}},
        {"a caret past the text changes nothing", "One.", 9, std::nullopt, {"stored", "S1", "", "S3"}},
        {"Chinese text splits between characters", "第一句。第二句。", 12, "第一句。",
         {"第一句。", "第二句。", "S1", "S3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAlignFile file(u"pairs");
        fill(file, region);
        std::vector<std::size_t> rows = identity_rows(file);
        CAlignGridRows grid(file, rows);
        EXPECT_EQ(grid.split_cell(0, ALIGN_COLUMN_SOURCE, c.text, c.caret), c.kept);
        EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_SOURCE), c.sources);
        // Only the split column shifts; the targets stay in their rows, so source and target are
        // paired differently afterwards.
        EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_TARGET), (TEXTS{"T0", "T1", "T2", "T3"}));
        EXPECT_EQ(file.modified, c.kept.has_value());
    }
}

TEST(AlignGridRows, DeleteAtTheEndJoinsTheNextUnmarkedCell) {
    struct Case {
        const char* name;
        std::vector<ROW> rows;
        std::uint32_t column;
        std::string text;
        // The whole text of the joined cell, or empty when nothing was joined.
        std::optional<std::string> joined;
        TEXTS column_after;
    };
    // The next cell's text is added to the edited text, and the later texts of the region move up
    // one row. With A, B, C before a linked D, joining gives "A B", C and a blank cell, while D
    // and E stay put. A blank next cell adds neither text nor a space, but the gap still closes
    // and the call counts as a change.
    const Case cases[] = {
        {"English words get a space", {{"Hello", "x"}, {"world.", "y"}, {"Next.", "z"}, {"", "w"}},
         ALIGN_COLUMN_SOURCE, "Hello", "Hello world.", {"Hello world.", "Next.", "", ""}},
        {"Chinese characters join without one", {{"a", "你好"}, {"b", "世界。"}, {"c", "再见。"}},
         ALIGN_COLUMN_TARGET, "你好", "你好世界。", {"你好世界。", "再见。", ""}},
        {"the texts move up only to the next marked row",
         {{"A", "x"}, {"B", "y"}, {"C", "z"}, {"D", "w", ALIGN_LINKED}, {"E", "v"}},
         ALIGN_COLUMN_SOURCE, "A", "A B", {"A B", "C", "", "D", "E"}},
        {"the edited text is what is joined", {{"stored", "x"}, {"two", "y"}}, ALIGN_COLUMN_SOURCE, "typed one",
         "typed one two", {"typed one two", ""}},
        {"a blank next cell only closes the gap", {{"A", "x"}, {"  ", "y"}, {"C", "z"}}, ALIGN_COLUMN_SOURCE, "A",
         "A", {"A", "C", ""}},
        {"a confirmed next row is left alone", {{"A", "x"}, {"B", "y", ALIGN_CONFIRMED}}, ALIGN_COLUMN_SOURCE, "A",
         std::nullopt, {"A", "B"}},
        {"an error next row is left alone", {{"A", "x"}, {"B", "y", ALIGN_ERROR}}, ALIGN_COLUMN_TARGET, "x",
         std::nullopt, {"x", "y"}},
        {"the last row has no next row", {{"A", "x"}}, ALIGN_COLUMN_SOURCE, "A", std::nullopt, {"A"}},
        {"the note column does not join", {{"A", "x", 0, "n1"}, {"B", "y", 0, "n2"}}, ALIGN_COLUMN_NOTE, "n1",
         std::nullopt, {"n1", "n2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAlignFile file(u"pairs");
        fill(file, c.rows);
        std::vector<std::size_t> rows = identity_rows(file);
        // Taken before the join and compared after it: only texts move up. The record emptied at
        // the end of the region is kept, so the number of rows stays the same too.
        const std::vector<std::uint32_t> flags = shown_flags(file, rows);
        const TEXTS notes = shown(file, rows, ALIGN_COLUMN_NOTE);
        CAlignGridRows grid(file, rows);
        EXPECT_EQ(grid.join_next_cell(0, c.column, c.text), c.joined);
        EXPECT_EQ(shown(file, rows, c.column), c.column_after);
        EXPECT_EQ(shown_flags(file, rows), flags);
        EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_NOTE), notes);
        EXPECT_EQ(file.modified, c.joined.has_value());
    }
}

TEST(AlignGridRows, RemoveCellTextClosesTheGapWithinTheRegion) {
    CAlignFile file(u"pairs");
    fill(file, {{"A", "a"}, {"B", "b"}, {"C", "c"}, {"D", "d", ALIGN_CONFIRMED}, {"E", "e"}});
    std::vector<std::size_t> rows = identity_rows(file);
    CAlignGridRows grid(file, rows);
    // The texts b and c move up and the blank cell ends up in row 2, just before the confirmed
    // record, which the shift does not cross.
    EXPECT_TRUE(grid.remove_cell_text(0, ALIGN_COLUMN_TARGET));
    EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_TARGET), (TEXTS{"b", "c", "", "d", "e"}));
    // Row 5 is one past the last row, and the note column is not one whose texts can be closed up;
    // both calls are refused.
    EXPECT_FALSE(grid.remove_cell_text(5, ALIGN_COLUMN_TARGET));
    EXPECT_FALSE(grid.remove_cell_text(0, ALIGN_COLUMN_NOTE));
}

TEST(AlignGridRows, AltArrowsMoveATextIntoABlankNeighbour) {
    struct Case {
        const char* name;
        std::size_t row;
        std::uint32_t column;
        // 1 moves the text down one row, -1 moves it up.
        int direction;
        // The row where the text has landed, or empty when it did not move.
        std::optional<std::size_t> moved_to;
        TEXTS column_after;
    };
    // Column texts: sources "A", "  ", "C", "" ; notes "", "n1", "", "".
    const std::vector<ROW> start = {{"A", "a"}, {"  ", "b", 0, "n1"}, {"C", "c", ALIGN_CONFIRMED}, {"", "d"}};
    // A move swaps two neighbouring cells, and only when the first holds text and the second is
    // blank. The blank side moves as it is, so "  " from row 1 turns up in row 0. Unlike the
    // shifting edits this one ignores marks: C leaves the confirmed row 2, but the mark stays
    // behind in that row.
    const Case cases[] = {
        {"down onto spaces: the text down, the spaces up", 0, ALIGN_COLUMN_SOURCE, 1, 1, {"  ", "A", "C", ""}},
        {"down onto a text does nothing", 2, ALIGN_COLUMN_TARGET, 1, std::nullopt, {"a", "b", "c", "d"}},
        {"up from a marked row crosses the region", 2, ALIGN_COLUMN_SOURCE, -1, 1, {"A", "C", "  ", ""}},
        {"down from a marked row", 2, ALIGN_COLUMN_SOURCE, 1, 3, {"A", "  ", "", "C"}},
        {"a blank cell does not move", 1, ALIGN_COLUMN_SOURCE, 1, std::nullopt, {"A", "  ", "C", ""}},
        {"up from the first row does nothing", 0, ALIGN_COLUMN_SOURCE, -1, std::nullopt, {"A", "  ", "C", ""}},
        {"down from the last row does nothing", 3, ALIGN_COLUMN_TARGET, 1, std::nullopt, {"a", "b", "c", "d"}},
        {"notes move in the note column", 1, ALIGN_COLUMN_NOTE, -1, 0, {"n1", "", "", ""}},
        {"the number column does nothing", 0, ALIGN_COLUMN_NUMBER, 1, std::nullopt, {"A", "  ", "C", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAlignFile file(u"pairs");
        fill(file, start);
        std::vector<std::size_t> rows = identity_rows(file);
        CAlignGridRows grid(file, rows);
        EXPECT_EQ(grid.move_cell_text(c.row, c.column, c.direction), c.moved_to);
        // The number column has no text to compare, so that case checks that the sources are
        // unchanged.
        const std::uint32_t checked = c.column == ALIGN_COLUMN_NUMBER ? ALIGN_COLUMN_SOURCE : c.column;
        EXPECT_EQ(shown(file, rows, checked), c.column_after);
        EXPECT_EQ(shown_flags(file, rows), (std::vector<std::uint32_t>{0, 0, ALIGN_CONFIRMED, 0}));
        EXPECT_EQ(file.modified, c.moved_to.has_value());
    }
}

TEST(AlignGridRows, EditedCellsAreStoredTrimmedAndOnlyWhenTheyDiffer) {
    CAlignFile file(u"pairs");
    fill(file, {{"Stored text", "译文", ALIGN_LINKED}});
    std::vector<std::size_t> rows = identity_rows(file);
    CAlignGridRows grid(file, rows);
    // The text is trimmed at both ends before it is compared, so blanks added around the stored
    // text are no change and do not mark the file as modified.
    EXPECT_FALSE(grid.set_cell_text(0, ALIGN_COLUMN_SOURCE, "  Stored text\r\n"));
    EXPECT_FALSE(file.modified);
    EXPECT_TRUE(grid.set_cell_text(0, ALIGN_COLUMN_TARGET, " 新译文\t"));
    EXPECT_EQ(file.pairs[0].target, "新译文");
    // Editing the text of a linked pair does not remove its mark.
    EXPECT_EQ(file.pairs[0].flags, ALIGN_LINKED);
    EXPECT_TRUE(file.modified);
    EXPECT_FALSE(grid.set_cell_text(0, ALIGN_COLUMN_NUMBER, "7"));
    EXPECT_FALSE(grid.set_cell_text(1, ALIGN_COLUMN_SOURCE, "no row"));
}

TEST(AlignGridRows, MarksGoToEverySelectedRowAndOnlyChangesCount) {
    // A bit outside the three marks. Setting or clearing a mark must leave it as it was.
    const std::uint32_t OTHER = 0x00000010;
    CAlignFile file(u"pairs");
    fill(file, {{"0", ""}, {"1", "", ALIGN_ERROR}, {"2", "", ALIGN_LINKED | OTHER}, {"3", ""}});
    std::vector<std::size_t> rows = identity_rows(file);
    CAlignGridRows grid(file, rows);
    // Marks exclude each other: the linked row 2 loses ALIGN_LINKED when it gets ALIGN_ERROR. Row
    // 1 already has the mark, but the call returns true because rows 0 and 2 change.
    EXPECT_TRUE(grid.set_rows_mark({0, 1, 2}, ALIGN_ERROR));
    EXPECT_EQ(shown_flags(file, rows), (std::vector<std::uint32_t>{ALIGN_ERROR, ALIGN_ERROR, ALIGN_ERROR | OTHER, 0}));
    EXPECT_TRUE(file.modified);
    // Reset by hand, because otherwise the flag left by the call above would hide whether the next
    // one sets it.
    file.modified = false;
    EXPECT_FALSE(grid.set_rows_mark({0, 1, 2}, ALIGN_ERROR));
    EXPECT_FALSE(file.modified);
    EXPECT_TRUE(grid.clear_rows_marks({2, 3}));
    EXPECT_EQ(shown_flags(file, rows), (std::vector<std::uint32_t>{ALIGN_ERROR, ALIGN_ERROR, OTHER, 0}));
    file.modified = false;
    // Row 3 has no mark to clear and row 9 does not exist, so nothing changes.
    EXPECT_FALSE(grid.clear_rows_marks({3, 9}));
    EXPECT_FALSE(file.modified);
    // A pair read from a file with two marks keeps only the one set.
    file.pairs[3].flags = ALIGN_CONFIRMED | ALIGN_ERROR;
    // The confirmed mark was already there, but removing the second mark counts as a change.
    EXPECT_TRUE(grid.set_rows_mark({3}, ALIGN_CONFIRMED));
    EXPECT_EQ(file.pairs[3].flags, ALIGN_CONFIRMED);
}

TEST(AlignGridRows, DeletingRowsRemovesTheirRecordsAndKeepsTheOthersShown) {
    struct Case {
        const char* name;
        std::size_t records;
        std::vector<std::size_t> rows;
        std::vector<std::size_t> selected;
        TEXTS shown_after;
        std::vector<std::size_t> rows_after;
    };
    // The selection holds rows, not record indexes, and may be unsorted, repeat a row or go past
    // the end. In the rearranged table {3, 1, 0, 2}, rows 2 and 0 show records 0 and 3. Once these
    // are gone, records 1 and 2 become 0 and 1, which leaves the table {0, 1}.
    const Case cases[] = {
        {"rows 2 and 5 of eight", 8, {0, 1, 2, 3, 4, 5, 6, 7}, {2, 5}, {"R0", "R1", "R3", "R4", "R6", "R7"},
         {0, 1, 2, 3, 4, 5}},
        {"every row", 3, {0, 1, 2}, {0, 1, 2}, {}, {}},
        {"a rearranged table", 4, {3, 1, 0, 2}, {2, 0}, {"R1", "R2"}, {0, 1}},
        {"rows given twice and past the end", 3, {0, 1, 2}, {1, 1, 7}, {"R0", "R2"}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ROW> records;
        // Each text carries the original index of its record, so the survivors can still be told
        // apart after they are renumbered.
        for (std::size_t i = 0; i < c.records; ++i)
            records.push_back({"R" + std::to_string(i), "t"});
        CAlignFile file(u"pairs");
        fill(file, records);
        std::vector<std::size_t> rows = c.rows;
        CAlignGridRows grid(file, rows);
        grid.delete_rows(c.selected);
        EXPECT_EQ(rows, c.rows_after);
        EXPECT_EQ(file.pairs.size(), c.shown_after.size());
        EXPECT_EQ(shown(file, rows, ALIGN_COLUMN_SOURCE), c.shown_after);
        EXPECT_TRUE(file.modified);
    }
}

TEST(AlignFileRecords, DeleteRecordsKeepsTheOrderOfTheRest) {
    CAlignFile file(u"pairs");
    fill(file, {{"0", ""}, {"1", ""}, {"2", ""}, {"3", ""}, {"4", ""}});
    // These are record indexes, not rows. They come unsorted, with 2 given twice and 99 past the
    // end. The repeated 2 must remove just one record, so that 3 survives.
    file.delete_records({4, 0, 2, 2, 99});
    ASSERT_EQ(file.pairs.size(), 2u);
    EXPECT_EQ(file.pairs[0].source, "1");
    EXPECT_EQ(file.pairs[1].source, "3");
}

// The non-blank characters of a column, in row order: the cell-shifting edits move texts
// between rows but never lose, duplicate or reorder any of them.
std::string column_content(const CAlignFile& file, const std::vector<std::size_t>& rows, std::uint32_t column) {
    std::string content;
    for (const std::string& text : shown(file, rows, column)) {
        // Row boundaries and blanks are left out because edits change them legitimately: a split
        // trims both halves, and joining "x" and "One." adds a space. Both states give "xOne.".
        for (const char c : text) {
            // isspace is undefined for negative values, which the bytes of Chinese text can be
            // where char is signed, hence the cast.
            if (!std::isspace(static_cast<unsigned char>(c)))
                content += c;
        }
    }
    return content;
}

// Flags of the marked records and every note, in row order.
std::vector<std::pair<std::uint32_t, std::string>> fixed_parts(const CAlignFile& file,
                                                               const std::vector<std::size_t>& rows) {
    std::vector<std::pair<std::uint32_t, std::string>> parts;
    for (const std::size_t index : rows) {
        const CSentenceRecord& record = file.pairs[index];
        // Records with neither mark nor note are skipped, because an insert may add such records
        // at any step.
        if (record.flags != 0 || !record.note.empty())
            parts.emplace_back(record.flags, record.note);
    }
    return parts;
}

TEST(AlignGridRows, LongKeySequencesKeepEveryTextMarkAndNote) {
    // The fixed seed makes each run repeat the same edits, so the round and step printed on a
    // failure can be reached again.
    std::mt19937 random(20261217);
    const char* texts[] = {"", " ", "One.", "Two three.", "四五。", "  six  ", "x"};
    // Half of the entries are 0, so that unmarked runs long enough to shift texts in are common.
    const std::uint32_t marks[] = {0, 0, 0, ALIGN_LINKED, ALIGN_CONFIRMED, ALIGN_ERROR};
    for (int round = 0; round < 200; ++round) {
        std::vector<ROW> start;
        const std::size_t count = 1 + random() % 12;
        for (std::size_t i = 0; i < count; ++i)
            start.push_back({texts[random() % 7], texts[random() % 7], marks[random() % 6], random() % 4 == 0 ? "n" : ""});
        CAlignFile file(u"pairs");
        fill(file, start);
        std::vector<std::size_t> rows = identity_rows(file);
        CAlignGridRows grid(file, rows);
        // The state before the first edit. Every later step is compared with it and not with the
        // step before.
        const std::string sources = column_content(file, rows, ALIGN_COLUMN_SOURCE);
        const std::string targets = column_content(file, rows, ALIGN_COLUMN_TARGET);
        const auto fixed = fixed_parts(file, rows);
        for (int step = 0; step < 30; ++step) {
            // Can be rows.size(), one past the last row, so the edits are also tried on a row that
            // does not exist.
            const std::size_t row = random() % (rows.size() + 1);
            const std::uint32_t column = random() % 2 == 0 ? ALIGN_COLUMN_SOURCE : ALIGN_COLUMN_TARGET;
            // Split and join store the text they are given, so they must get the cell's current
            // text. Any other text would replace the stored one and break the comparison of
            // contents.
            const std::string text = grid.record(row) ? *align_cell_text(*grid.record(row), column) : "";
            switch (random() % 4) {
            case 0: grid.insert_blank_cell(row, column); break;
            // The caret runs from 0 to the length of the text, both included, so splits at the
            // very start and end are tried too.
            case 1: grid.split_cell(row, column, text, random() % (text.size() + 1)); break;
            case 2: grid.join_next_cell(row, column, text); break;
            default: grid.move_cell_text(row, column, random() % 2 == 0 ? -1 : 1); break;
            }
            ASSERT_EQ(rows.size(), file.pairs.size());
            // Sorted, the table must read 0, 1, 2 and so on: each record is shown in exactly one
            // row. A sorted copy is used because the real table has to keep its order for the next
            // step.
            std::vector<std::size_t> sorted = rows;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, identity_rows(file)) << "round " << round << " step " << step;
            ASSERT_EQ(column_content(file, rows, ALIGN_COLUMN_SOURCE), sources) << "round " << round;
            ASSERT_EQ(column_content(file, rows, ALIGN_COLUMN_TARGET), targets) << "round " << round;
            ASSERT_EQ(fixed_parts(file, rows), fixed) << "round " << round;
        }
    }
}

}  // namespace
}  // namespace qelt
