/*
 * Checks the pieces a grid reads its cells from: columns, row sources, the row selection and the
 * cache of row heights. A column asks the source for the record of a row and hands that pointer
 * through its proxy to the view's interface, which reads or writes the RECORD behind it. Write
 * results travel back the same way, with no value meaning that nothing was refused. The selection
 * and the height cache are tested alone, with row numbers as their only link to the grid.
 */
#include "grid/grid_column.h"
#include "grid/row_height_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::grid {
namespace {

struct RECORD {
    std::u16string name;
    std::string value;  // raw bytes of the typed value
    int type = 0;
};

// A view's data interface over RECORD: names by record, values typed, an empty name refused
// silently and "坏" refused with a message.
class CRecordInterface : public CDataAcessInterface {
public:
    std::optional<std::u16string> get_record_text(std::uint32_t, const void* record, bool) override {
        return static_cast<const RECORD*>(record)->name;
    }
    std::optional<CELL_VALUE> get_record_value(std::uint32_t, const void* record) override {
        const auto* r = static_cast<const RECORD*>(record);
        return CELL_VALUE{r->type, r->value};
    }
    std::optional<std::u16string> set_record_text(std::uint32_t, void* record, std::u16string_view text,
                                                  bool& changed) override {
        // A returned string means refusal and nullopt means acceptance. Both refusals leave before
        // the record is touched, so the old name survives.
        if (text.empty())
            return u"";
        if (text == u"坏")
            return u"不能使用这个名称。";
        auto* r = static_cast<RECORD*>(record);
        // The comparison has to come before the assignment, or changed would be false for every
        // write.
        changed = r->name != text;
        r->name = text;
        return std::nullopt;
    }
    std::optional<std::u16string> set_record_value(std::uint32_t, void* record, const CELL_VALUE& value,
                                                   bool& changed) override {
        auto* r = static_cast<RECORD*>(record);
        changed = true;
        r->type = value.type;
        r->value = value.bytes;
        return std::nullopt;
    }
};

TEST(GridColumn, ValueIndexByTypeCode) {
    struct Case {
        int type;
        std::string bytes;
        std::uint32_t index;
    };
    // Bytes are read lowest first and without sign extension: 02 01 becomes 0x102, and a signed FF
    // becomes 255, not -1. Text types and values shorter than their type give 0xFFFFFFFF, which
    // stands for no index. Strings with zero bytes pass their length, since a plain literal would
    // end at the first zero.
    const Case cases[] = {
        {VALUE_U8, "\x07", 7},
        {VALUE_I8, "\xFF", 255},
        {VALUE_U16, std::string("\x02\x01", 2), 0x102},
        {VALUE_I32, std::string("\x01\x00\x00\x80", 4), 0x80000001},
        {VALUE_U32, std::string("\x05\x00\x00\x00", 4), 5},
        {VALUE_NARROW_TEXT, "12", 0xFFFFFFFF},
        {VALUE_WIDE_TEXT, "12", 0xFFFFFFFF},
        {VALUE_U32, "\x05", 0xFFFFFFFF},  // shorter than its type
    };
    CRecordInterface view_data;
    CVectorDataSource<RECORD> source;
    const CGridColumn column(1, COLUMN_VALUE_LIST, std::make_unique<CDataAcessInterfaceProxy>(&view_data));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        source.rows = {{u"x", c.bytes, c.type}};
        EXPECT_EQ(column.get_value_index(source, 0), c.index);
    }
    EXPECT_EQ(column.get_value_index(source, 1), 0xFFFFFFFFu);  // no record
}

TEST(GridColumn, CellTextOfListAndPlainColumns) {
    CRecordInterface view_data;
    CVectorDataSource<RECORD> source;
    source.rows = {{u"名称", std::string("\x01\x00\x00\x00", 4), VALUE_U32},
                   {u"其他", std::string("\x09\x00\x00\x00", 4), VALUE_U32}};
    // The value is used as a position in the labels: 1 picks the second one, while 9 is past both
    // and gives no text instead of falling back to the record's name.
    const CGridColumn list(1, COLUMN_VALUE_LIST, std::make_unique<CDataAcessInterfaceProxy>(&view_data),
                           {u"关", u"开"});
    EXPECT_EQ(list.get_cell_text(source, 0, true), u"开");
    EXPECT_EQ(list.get_cell_text(source, 1, true), std::nullopt);  // label out of range
    // A list column without labels shows the interface's text.
    const CGridColumn unlabelled(1, COLUMN_VALUE_LIST, std::make_unique<CDataAcessInterfaceProxy>(&view_data));
    EXPECT_EQ(unlabelled.get_cell_text(source, 0, true), u"名称");
    // A column without an interface has nothing to read, and its writes come back as nullopt, the
    // same answer as an accepted write.
    const CGridColumn no_data(2, 0, nullptr);
    EXPECT_EQ(no_data.get_cell_text(source, 0, true), std::nullopt);
    EXPECT_EQ(no_data.set_cell_text(source, 0, u"x"), std::nullopt);
    EXPECT_EQ(unlabelled.get_cell_text(source, 5, true), std::nullopt);
}

TEST(GridColumn, WritesGoThroughTheViewAndRefusalsComeBack) {
    CRecordInterface view_data;
    CVectorDataSource<RECORD> source;
    source.rows = {{u"旧", {}, 0}};
    const CGridColumn column(1, COLUMN_EDITING, std::make_unique<CDataAcessInterfaceProxy>(&view_data));
    const CGridColumn copy = column;  // the copy owns a clone that reaches the same view
    EXPECT_EQ(copy.set_cell_text(source, 0, u"新"), std::nullopt);
    EXPECT_EQ(source.rows[0].name, u"新");
    EXPECT_EQ(column.set_cell_text(source, 0, u"坏"), u"不能使用这个名称。");
    EXPECT_EQ(column.set_cell_text(source, 0, u""), u"");
    EXPECT_EQ(source.rows[0].name, u"新");
    // The integer reaches the record as a four-byte VALUE_U32, lowest byte first, so 0x01020304 is
    // stored as 04 03 02 01.
    EXPECT_EQ(column.set_cell_int(source, 0, 0x01020304), std::nullopt);
    EXPECT_EQ(source.rows[0].type, VALUE_U32);
    EXPECT_EQ(source.rows[0].value, std::string("\x04\x03\x02\x01", 4));
    EXPECT_EQ(column.set_cell_text(source, 3, u"新"), std::nullopt);  // no record: accepted, no effect
}

TEST(GridDataSources, RowsOfEachKind) {
    std::vector<RECORD> records = {{u"a", {}, 0}, {u"b", {}, 0}, {u"c", {}, 0}};
    CRecordIndexTableDataSource<RECORD> indexed;
    // Asking before a record table is attached gives null.
    EXPECT_EQ(indexed.get_record(0), nullptr);
    indexed.records = &records;
    indexed.reset_index();
    EXPECT_EQ(indexed.index, (std::vector<std::size_t>{0, 1, 2}));
    // Rows go through the index: row 0 shows records[2], and row 2 points to position 7, which
    // three records do not have. The count still includes that row, so callers must expect null
    // for a row below the count.
    indexed.index = {2, 0, 7};
    EXPECT_EQ(static_cast<RECORD*>(indexed.get_record(0))->name, u"c");
    EXPECT_EQ(indexed.get_record(2), nullptr);  // position past the records
    EXPECT_EQ(indexed.get_record(3), nullptr);
    EXPECT_EQ(indexed.get_count(), 3u);

    CPointerVectorDataSource<RECORD> pointers;
    pointers.rows = {&records[1]};
    EXPECT_EQ(pointers.get_record(0), &records[1]);
    EXPECT_EQ(pointers.get_record(1), nullptr);
}

TEST(VectorSelection, RangesTogglesAndSingleRows) {
    CVectorSelectionManager selection;
    // The ends may come in either order. The return value tells whether the selection changed,
    // which is why repeating the range, even reversed, gives false.
    EXPECT_TRUE(selection.select_range(5, 2));
    EXPECT_EQ(selection.selected, (std::vector<std::size_t>{2, 3, 4, 5}));
    EXPECT_FALSE(selection.select_range(5, 2));
    EXPECT_FALSE(selection.select_range(2, 5));
    EXPECT_TRUE(selection.set_selected(9, true));
    EXPECT_FALSE(selection.set_selected(9, true));
    EXPECT_TRUE(selection.set_selected(3, false));
    // Row 9 was added and row 3 taken out of 2 to 5, and the list stays sorted.
    EXPECT_EQ(selection.selected, (std::vector<std::size_t>{2, 4, 5, 9}));
    EXPECT_TRUE(selection.is_selected(4));
    EXPECT_FALSE(selection.is_selected(3));
    EXPECT_TRUE(selection.select_only(4));
    EXPECT_FALSE(selection.select_only(4));
    EXPECT_TRUE(selection.is_exactly(4));
}

TEST(RowHeightCache, LeastRecentlyUsedRowGoesFirst) {
    CRowHeightCache cache;
    // The capacity is 1024. Keys are spaced by ten to show that row numbers need not be
    // consecutive: key 10 holds 21. The next put is one too many and pushes out key 0, the oldest.
    cache.reset(1024);
    for (std::size_t row = 0; row < 1024; ++row)
        cache.put(row * 10, row + 20);
    cache.put(10240, 5);
    EXPECT_EQ(cache.find(0), std::nullopt);
    EXPECT_EQ(cache.find(10), 21u);
    EXPECT_EQ(cache.find(10240), 5u);
    EXPECT_EQ(cache.stored_count(), 1024u);

    CRowHeightCache touched;
    touched.reset(1024);
    for (std::size_t row = 0; row < 1024; ++row)
        touched.put(row, 19);
    // A lookup counts as use, so the put of row 5000 evicts row 1 instead of row 0.
    EXPECT_EQ(touched.find(0), 19u);  // the first row becomes the most recent
    touched.put(5000, 40);
    EXPECT_EQ(touched.find(0), 19u);
    EXPECT_EQ(touched.find(1), std::nullopt);
    touched.put(7, 55);  // a stored row takes the new height in place
    EXPECT_EQ(touched.find(7), 55u);
    EXPECT_EQ(touched.stored_count(), 1024u);
    touched.clear();
    EXPECT_EQ(touched.find(7), std::nullopt);
    // Clearing forgets the heights but keeps the nodes for reuse.
    EXPECT_EQ(touched.node_count(), 1024u);
}

}  // namespace
}  // namespace qelt::grid
