/*
 * Pins down the binary form in which an opened workbook is saved, and what loading, skipping and
 * cloning do with it. The state holds a 16-bit version, 32-bit options, the size and bytes of the
 * workbook, the unit count, and three 32-bit fields for each unit: cell, offset and length. Unit
 * texts are not stored; a restored processor finds them again from the workbook bytes, so the
 * tests compare texts as well as bytes. Most tests start from one sample of two sheets and four
 * units, opened afresh each time, since some of them change its units.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"

namespace qelt {
namespace {

using testing::make_xlsx;
using testing::plain_item;
using testing::sheet_data;
using testing::string_cell;

constexpr char kSheet[] = "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                          "<c r=\"B1\" t=\"s\"><v>1</v></c></row></sheetData>";

// The cells refer to the shared strings by index: A1 and B1 of the first sheet take items 0 and 1,
// and C3 of the second takes item 2. Changing the items or their order changes the units expected
// below.
std::string workbook_bytes() {
    return make_xlsx({{kSheet, sheet_data({string_cell("C3", 2)})},
                      plain_item("One. Two.") + "<si><r><t xml:space=\"preserve\">Bold </t></r><r><rPr><b/></rPr><t>run.</t></r></si>" +
                          plain_item("Third sheet.")});
}

template <typename T>
void append(std::string& out, T value) {
    // Copies the value's bytes as they lie in memory, so T must be a plain number and the width
    // has to be given or already be that of the argument.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The distance from the name of the root element to the name of the n-th cell element in a
// sheet part as make_xlsx writes it.
std::uint32_t cell_distance(int n) {
    const std::string part = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                             std::string(kSheet);
    std::size_t at = 0;
    // Each pass stops one past a "<", on the cell's name, so the next search finds the following
    // cell. The root's name is at index 1, hence the final subtraction. An XML declaration before
    // the root does not alter this distance.
    for (int k = 0; k <= n; ++k)
        at = part.find("<c ", at) + 1;
    return static_cast<std::uint32_t>(at - 1);
}

// Members are destroyed in reverse order, so the processor goes before the folder its file was
// opened from.
struct OPENED {
    testing::TempDir folder;
    std::string bytes = workbook_bytes();
    std::unique_ptr<CXlsxFormatProcessor> processor;
};

std::unique_ptr<OPENED> open_sample() {
    auto opened = std::make_unique<OPENED>();
    std::string error;
    opened->processor = testing::open_xlsx(opened->folder, opened->bytes, error, 0x1230);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(error, "");
    return opened;
}

std::vector<std::string> saved_coded_texts(const CFileFormatProcessor& processor, std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(testing::coded_unit_text(processor, static_cast<int>(i)));
    return texts;
}

TEST(XlsxSavedState, IsTheWorkbookAndItsUnitsFieldByField) {
    const auto opened = open_sample();
    std::string expected;
    append<std::uint16_t>(expected, 0x0200);
    append<std::uint32_t>(expected, 0x1230);
    append<std::uint32_t>(expected, static_cast<std::uint32_t>(opened->bytes.size()));
    expected += opened->bytes;
    append<std::uint32_t>(expected, 4);
    // "One. Two." gives offsets 0 and 5, each of length 4; the blank at 4 belongs to no unit. The
    // sheet index sits above the low 26 bits of the cell field. The last unit can reuse
    // cell_distance(0) because both sheets have the same text up to their first cell.
    const std::uint32_t units[][3] = {
        {cell_distance(0), 0, 4},
        {cell_distance(0), 5, 4},
        {cell_distance(1), 0, 9},
        {1u << 26 | cell_distance(0), 0, 12},
    };
    for (const auto& unit : units)
        for (const std::uint32_t field : unit)
            append(expected, field);
    EXPECT_EQ(testing::saved_state(*opened->processor), expected);
    EXPECT_EQ(saved_coded_texts(*opened->processor, 4),
              (std::vector<std::string>{"One.", "Two.", "Bold {s:1}run.", "Third sheet."}));
}

TEST(XlsxSavedState, LoadsBackToTheSameUnitsTextsAndCodes) {
    const auto opened = open_sample();
    const std::string state = "prefix" + testing::saved_state(*opened->processor);
    for (const bool prepared : {true, false}) {
        SCOPED_TRACE(prepared ? "prepared" : "index built on first use");
        CXlsxFormatProcessor restored(&testing::full_stop_splitter());
        // Loading starts behind the six bytes of "prefix" and must leave the position at the end
        // of the state.
        std::size_t position = 6;
        ASSERT_TRUE(restored.load_state(state.data(), state.size(), position));
        EXPECT_EQ(position, state.size());
        // Both orders of use must give the same texts: with the model prepared beforehand, and
        // with the first text request coming straight after loading.
        if (prepared)
            restored.prepare_preview_model();
        EXPECT_EQ(restored.options, 0x1230u);
        EXPECT_EQ(restored.units, opened->processor->units);
        EXPECT_EQ(saved_coded_texts(restored, 4), saved_coded_texts(*opened->processor, 4));
        EXPECT_EQ(testing::saved_state(restored), state.substr(6));
    }
}

TEST(XlsxSavedState, SkippingStepsOverTheWholeStateWithoutAHost) {
    const auto opened = open_sample();
    const std::string state = testing::saved_state(*opened->processor) + "after";
    CXlsxFormatProcessor skipper(nullptr);
    std::size_t position = 0;
    ASSERT_TRUE(skipper.skip_state(state.data(), state.size(), position));
    // Version, options, size, workbook, count, then 4 units of 3 fields of 4 bytes. The "after"
    // behind them stays unread.
    EXPECT_EQ(position, 2 + 4 + 4 + opened->bytes.size() + 4 + 12 * 4);
    EXPECT_EQ(skipper.options, 0x1230u);
    EXPECT_TRUE(skipper.units.empty());
}

TEST(XlsxSavedState, ShortOrForeignStatesAreRefusedAndChangeNothing) {
    const auto opened = open_sample();
    const std::string state = testing::saved_state(*opened->processor);
    const std::vector<XLSX_UNIT> units = opened->processor->units;
    // Tries each length near both ends and steps by 97 through the workbook bytes between. The
    // header takes 10 bytes and the count with the four units 52, so the single steps cover both.
    for (std::size_t cut = 0; cut < state.size(); cut += cut < 20 || cut + 70 > state.size() ? 1 : 97) {
        SCOPED_TRACE(cut);
        std::size_t position = 0;
        EXPECT_FALSE(opened->processor->load_state(state.data(), cut, position));
        EXPECT_FALSE(CXlsxFormatProcessor(nullptr).skip_state(state.data(), cut, position));
        EXPECT_EQ(position, 0u);
    }
    for (const std::uint16_t version : {0x0100, 0x0201}) {
        std::string other = state;
        std::memcpy(other.data(), &version, sizeof version);
        std::size_t position = 0;
        EXPECT_FALSE(opened->processor->load_state(other.data(), other.size(), position));
        EXPECT_FALSE(opened->processor->skip_state(other.data(), other.size(), position));
    }
    // A well-formed frame around four bytes that are no workbook. Loading must open the workbook
    // and refuses it; skipping only follows the sizes and accepts it.
    std::string no_workbook;
    append<std::uint16_t>(no_workbook, 0x0200);
    append<std::uint32_t>(no_workbook, 0);
    append<std::uint32_t>(no_workbook, 4);
    no_workbook += "junk";
    append<std::uint32_t>(no_workbook, 0);
    std::size_t position = 0;
    EXPECT_FALSE(opened->processor->load_state(no_workbook.data(), no_workbook.size(), position));
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(CXlsxFormatProcessor(nullptr).skip_state(no_workbook.data(), no_workbook.size(), position));
    EXPECT_EQ(position, no_workbook.size());
    // After the refused loads the processor still has its old units and can still read their
    // texts.
    EXPECT_EQ(opened->processor->units, units);
    EXPECT_EQ(opened->processor->get_unit_text(0), "One.");
}

TEST(XlsxSavedState, StoredUnitsOutsideTheirCellsGiveEmptyOrCutTexts) {
    const auto opened = open_sample();
    std::vector<XLSX_UNIT>& units = opened->processor->units;
    const std::uint32_t cell = units[0].cell_id;
    // The cell's text has 9 characters. Offsets 100 and 9 leave nothing to read, and 0xFFFFFFF0 +
    // 0x20 would wrap to 0x10 in 32 bits but must still give an empty text. Length 0xFFFFFFFF from
    // offset 5 is cut to "Two.". The last entry names a position in the first sheet where no cell
    // starts.
    units = {{cell, 100, 4}, {cell, 9, 1}, {cell, 0xFFFFFFF0, 0x20}, {cell, 5, 0xFFFFFFFF}, {0x3FFFFFF, 0, 3}};
    const std::string state = testing::saved_state(*opened->processor);
    CXlsxFormatProcessor restored(nullptr);
    std::size_t position = 0;
    ASSERT_TRUE(restored.load_state(state.data(), state.size(), position));
    EXPECT_EQ(saved_coded_texts(restored, 5), (std::vector<std::string>{"", "", "", "Two.", ""}));
    PREVIEW_CHANGE changed;
    EXPECT_FALSE(restored.split_unit(0, 2, changed));
    EXPECT_FALSE(restored.merge_units(3, changed)) << "another cell";
    EXPECT_FALSE(restored.merge_units(1, changed)) << "the joined unit would pass the end of the offsets";
}

TEST(XlsxSavedState, ClonesAreIndependent) {
    const auto opened = open_sample();
    std::unique_ptr<CFileFormatProcessor> copy = opened->processor->clone();
    ASSERT_NE(copy, nullptr);
    PREVIEW_CHANGE changed;
    // Joins units 0 and 1 of the original only. The joined unit spans the blank between them,
    // while the clone must keep four separate units.
    ASSERT_TRUE(opened->processor->merge_units(0, changed));
    EXPECT_EQ(saved_coded_texts(*copy, 4),
              (std::vector<std::string>{"One.", "Two.", "Bold {s:1}run.", "Third sheet."}));
    EXPECT_EQ(opened->processor->get_unit_text(0), "One. Two.");
    EXPECT_EQ(CXlsxFormatProcessor(nullptr).clone(), nullptr) << "no workbook to copy";
}

}  // namespace
}  // namespace qelt
