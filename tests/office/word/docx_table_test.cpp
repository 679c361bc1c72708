/*
 * Checks how tables, rows, cells and their properties are read into the model. Whole tables are
 * read through read_table and compared as one nested string, so that structure and order are
 * checked together. The property tests look at the items directly, to see which child elements get
 * a kind of their own and which are left out.
 */
#include "office/word/docx_model.h"
#include "office/word/docx_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

using testing::describe;
using testing::parse_xml;

// Turns either outcome into text before the tree and the table go out of scope. The error prefix
// cannot be mistaken for a table, whose text starts with "T(".
std::string read_table(std::string_view xml) {
    const auto parsed = parse_xml(xml);
    DOCX_TABLE table{&parsed->root(), {}};
    if (std::string error = table.read(); !error.empty()) return "error: " + error;
    return describe(table);
}

TEST(DocxTable, RowsCellsAndNesting) {
    struct Case {
        const char* name;
        const char* xml;
        const char* table;
    };
    // Nesting in the expected text follows the model: T holds R, R holds C, and C holds paragraphs
    // or another T. In the field case the paragraphs from begin to end vanish and only 'kept' is
    // left. The second cell has no end mark, so everything after the begin is dropped, its w:tcPr
    // included, which gives C().
    const Case cases[] = {
        {"properties, grid and rows in document order",
         "<w:tbl><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid>"
         "<w:tr><w:trPr><w:trHeight w:val=\"1\"/></w:trPr><w:tc><w:tcPr/><w:p/></w:tc><w:tc/></w:tr></w:tbl>",
         "T(tblPr tblGrid R(trPr C(tcPr P()) C()))"},
        {"a nested table is an item of its cell",
         "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>"
         "</w:tc></w:tr></w:tbl>",
         "T(R(C(T(R(C(P(r['in'])))) P())))"},
        {"row exceptions", "<w:tbl><w:tr><w:tblPrEx><w:tblW/></w:tblPrEx><w:tc/></w:tr></w:tbl>", "T(R(tblPrEx C()))"},
        {"a control around cells gives its first cell",
         "<w:tbl><w:tr><w:sdt><w:sdtContent><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc>"
         "</w:sdtContent></w:sdt></w:tr></w:tbl>",
         "T(R(C(P(r['1']))))"},
        {"a control around rows gives nothing",
         "<w:tbl><w:sdt><w:sdtContent><w:tr><w:tc/></w:tr></w:sdtContent></w:sdt></w:tbl>", "T()"},
        {"a content control inside a cell is passed over",
         "<w:tbl><w:tr><w:tc><w:sdt><w:sdtContent><w:p/></w:sdtContent></w:sdt></w:tc></w:tr></w:tbl>",
         "T(R(C()))"},
        {"a field inside a cell drops the paragraphs up to its end",
         "<w:tbl><w:tr><w:tc><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p><w:p><w:r><w:t>x</w:t></w:r></w:p>"
         "<w:p><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p><w:p><w:r><w:t>kept</w:t></w:r></w:p></w:tc>"
         "<w:tc><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r></w:p><w:p/><w:tcPr/></w:tc></w:tr></w:tbl>",
         "T(R(C(P(r['kept'])) C()))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read_table(c.xml), c.table);
    }
}

// Seven children give five items, in document order. Margins are kind 0, borders kind 1, and plain
// elements such as w:tblStyle and w:jc kind 3.
TEST(DocxTable, TablePropertiesSortTheirGroups) {
    const auto parsed = parse_xml(
        "<w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblCellMar><w:left w:w=\"108\"/></w:tblCellMar>"
        "<w:tblBorders><w:top/><w:bottom/></w:tblBorders><w:tblInd w:w=\"10\"/><w:tblPr/>"
        "<w:tblLook><w:x/></w:tblLook><w:jc w:val=\"center\"/></w:tblPr>");
    DOCX_TABLE_PROPERTIES properties{&parsed->root(), {}};
    ASSERT_EQ(properties.read(), "");
    EXPECT_EQ(testing::kinds_of(properties.items), "30123");
    auto item = properties.items.begin();
    EXPECT_EQ(std::get<3>(*item)->name, "w:tblStyle");
    // The comma operator steps to the next item before reading it. The extra parentheses keep the
    // macro from taking that comma as an argument separator.
    EXPECT_EQ((++item, std::get<0>(*item).children.size()), 1u);
    EXPECT_EQ((++item, std::get<1>(*item).children.size()), 2u);
    EXPECT_TRUE((++item, std::get<2>(*item).children.empty()));
    EXPECT_EQ((++item, std::get<3>(*item)->name), "w:jc");
}

// Of seven children four remain. Cell margins go whether filled or empty, and w:cnfStyle goes
// because it has a child element, while borders keep their children under a kind of their own.
TEST(DocxTable, CellPropertiesLeaveOutMarginsAndNestedElements) {
    const auto parsed = parse_xml(
        "<w:tcPr><w:tcW w:w=\"1\"/><w:tcMar><w:left/></w:tcMar><w:tcBorders><w:top/></w:tcBorders>"
        "<w:gridSpan w:val=\"2\"/><w:cnfStyle><w:x/></w:cnfStyle><w:tcMar/><w:vMerge/></w:tcPr>");
    DOCX_CELL_PROPERTIES properties{&parsed->root(), {}};
    ASSERT_EQ(properties.read(), "");
    std::string names;
    for (const DOCX_CELL_PROPERTIES_ITEM& item : properties.items) {
        // Index 0 is the borders group and gets a fixed word; the other kind points to a node and
        // gives its element name.
        names += item.index() == 0 ? "borders" : std::string(std::get<1>(item)->name);
        names += ' ';
    }
    // Each name is followed by a space, so the expected text ends in one as well.
    EXPECT_EQ(names, "w:tcW borders w:gridSpan w:vMerge ");
}

}  // namespace
}  // namespace qelt
