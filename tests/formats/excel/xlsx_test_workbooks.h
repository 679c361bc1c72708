#pragma once
// Small workbooks made in the tests: sheets of hand-written cells over a shared-strings part.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formats/excel/xlsx_format_processor.h"
#include "testing/temp_dir.h"

namespace qelt::testing {

struct XLSX_PARTS {
    std::vector<std::string> sheets;  // the children of each sheet's "worksheet" (a "sheetData" and more)
    std::string strings;              // the "si" items of the shared strings
    bool has_strings = true;          // whether the workbook names a shared-strings part
    std::string styles = {};          // the children of "styleSheet"; no styles part when empty
    std::string colours = {};         // the children of the theme's "a:clrScheme"; no theme when empty
};

// The bytes of an .xlsx package with those parts; sheet k is named "Sheet<k+1>".
std::string make_xlsx(const XLSX_PARTS& parts);

// The letters of a column counted from 1 ("A", "Z", "AA").
std::string column_name(int column);

// A "sheetData" of rows, each row's cells written as raw XML.
std::string sheet_data(const std::vector<std::string>& rows);
// A shared-string cell "<c r=... t="s"><v>index</v></c>".
std::string string_cell(std::string_view reference, int index);
// A plain item "<si><t>text</t></si>" (text written as raw XML).
std::string plain_item(std::string_view text);
// A rich item of runs given as (properties, text): empty properties write no "rPr".
std::string rich_item(const std::vector<std::pair<std::string, std::string>>& runs);

// A processor that opened the bytes from a file in `folder`; the error text in `error`.
// Sentences are cut by `language` (the tests' full-stop splitter unless given).
std::unique_ptr<CXlsxFormatProcessor> open_xlsx(const TempDir& folder, std::string_view bytes, std::string& error,
                                                std::uint32_t options = 0, CLanguageSupport* language = nullptr);
std::unique_ptr<CXlsxFormatProcessor> open_xlsx_file(const std::filesystem::path& file, std::string& error,
                                                     std::uint32_t options = 0, CLanguageSupport* language = nullptr);

// Fills a record with a translation that shares no word with its source: each ASCII letter
// moves 13 places in the alphabet and "译<unit> " goes in front; the codes move with the text.
void translate_unit(CTranslationRecord& record, std::string_view source, const std::vector<TAG_CODE>& codes, int unit);
// The records of every unit of the opened workbook, each translated by translate_unit with its codes.
std::vector<CTranslationRecord> translate_every_unit(CXlsxFormatProcessor& processor);

}  // namespace qelt::testing
