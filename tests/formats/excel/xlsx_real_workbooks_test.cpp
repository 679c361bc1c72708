// Workbooks written by LibreOffice Calc, python3-xlsxwriter and python3-openpyxl (made by
// tests/data/office/excel/make_fixtures.py): their units and codes are those the generator wrote,
// and an exported translation opens again with the translations as its units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/word/docx_test_documents.h"
#include "formats/excel/xlsx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

std::filesystem::path fixture(std::string_view name) { return testing::test_data_dir() / "office/excel" / name; }

std::vector<std::string> coded_texts(const CFileFormatProcessor& processor, std::size_t count) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(testing::coded_unit_text(processor, static_cast<int>(i)));
    return texts;
}

struct RealCase {
    const char* file;
    const char* error;
    std::vector<std::string> units;
};

TEST(XlsxRealWorkbooks, UnitsAndCodesAreWhatTheWriterWrote) {
    const RealCase cases[] = {
        {"lo-features.xlsx",
         "",
         {"Quarterly report", "Sales rose {s:1}sharply{s:2} in {s:3}spring{s:4}. ", "Costs fell {s:1}slightly{s:2}.",
          "E = mc{s:1}2{s:2} holds.", "First line.", "Second line.", "Shared label", "中文文本。第二句。",
          "Notes sheet text.", "Hidden sheet text."}},
        {"xlsxwriter-rich.xlsx",
         "",
         {"Plain shared text.", "Start {s:1}bold part{s:2} then {s:3}italic end.", "Red first. ", "Plain second.",
          "Line one\nLine two", "Second sheet."}},
        {"openpyxl-inline.xlsx", "没有可翻译的内容。", {}},
    };
    testing::CFullStopSplitter splitter(true);
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        const auto processor = testing::open_xlsx_file(fixture(c.file), error, 0, &splitter);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(coded_texts(*processor, processor->units.size()), c.units);
    }
}

TEST(XlsxRealWorkbooks, ExportsOpenAgainWithTheTranslationsAsUnits) {
    testing::CFullStopSplitter splitter(true);
    for (const char* file : {"lo-features.xlsx", "xlsxwriter-rich.xlsx"}) {
        SCOPED_TRACE(file);
        std::string error;
        const auto processor = testing::open_xlsx_file(fixture(file), error, IMPORT_BY_PARAGRAPH, &splitter);
        ASSERT_EQ(error, "");
        std::vector<CTranslationRecord> records;
        processor->get_segments(records);
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::vector<TAG_CODE> codes;
            processor->get_unit_tags(codes, static_cast<int>(i));
            testing::translate_unit(records[i], records[i].source, codes, static_cast<int>(i));
            expected.push_back(testing::coded_text(records[i].target, records[i].target_tags));
        }
        testing::TempDir folder;
        const std::filesystem::path exported = folder.path() / "out.xlsx";
        ASSERT_EQ(processor->export_records(exported, records, EXPORT_TRANSLATION), "");
        testing::expect_sound_package(exported);
        const auto reopened = testing::open_xlsx_file(exported, error, IMPORT_BY_PARAGRAPH, &splitter);
        ASSERT_EQ(error, "");
        EXPECT_EQ(coded_texts(*reopened, reopened->units.size()), expected);
    }
}

}  // namespace
}  // namespace qelt
