/*
 * Builds small .xlsx packages from XML fragments, opens them through a file on disk and makes
 * recognisable translations of their units. The fragment helpers produce cells, rows and
 * shared-string items; make_xlsx wraps these in their parts and keeps content types, relationships
 * and sheet list in step before zipping them. Fragments go in as raw XML without escaping, so
 * callers must pass well-formed markup. The translation helpers fill records with text and codes
 * whose expected values a test can work out from the source.
 */
#include "formats/excel/xlsx_test_workbooks.h"

#include <gtest/gtest.h>

#include "formats/word/docx_test_documents.h"
#include "testing/stored_zip.h"

namespace qelt::testing {

namespace {

constexpr std::string_view kRelationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The target is relative to the folder of the part that owns the relationships: "xl/workbook.xml"
// from the package root, but "worksheets/sheet1.xml" from the workbook in xl.
std::string workbook_relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kRelationshipType) + std::string(kind) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

}  // namespace

std::string make_xlsx(const XLSX_PARTS& parts) {
    constexpr std::string_view declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const std::string main_ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    std::string types = std::string(declaration) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    std::string sheets;
    std::string workbook_relationships;
    std::vector<std::pair<std::string, std::string>> entries;
    // Each sheet is entered in four places under one number: content type, sheet list,
    // relationship and package entry. The r:id in the sheet list must equal the relationship's Id,
    // or the sheet cannot be found from the workbook.
    for (std::size_t k = 0; k < parts.sheets.size(); ++k) {
        const std::string number = std::to_string(k + 1);
        const std::string part = "worksheets/sheet" + number + ".xml";
        types += "<Override PartName=\"/xl/" + part +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        sheets += "<sheet name=\"Sheet" + number + "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
        workbook_relationships += workbook_relationship("rId" + number, "worksheet", part);
        entries.emplace_back("xl/" + part, std::string(declaration) + "<worksheet " + main_ns + ">" + parts.sheets[k] +
                                               "</worksheet>");
    }
    // The flag decides, not the text: with has_strings set and no items, the package still gets an
    // empty "sst". Styles and theme are instead left out when their text is empty.
    if (parts.has_strings) {
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        // The ids of the other parts end in a letter, so they cannot clash with the numbered ids
        // of the sheets.
        workbook_relationships += workbook_relationship("rIdS", "sharedStrings", "sharedStrings.xml");
        entries.emplace_back("xl/sharedStrings.xml",
                             std::string(declaration) + "<sst " + main_ns + ">" + parts.strings + "</sst>");
    }
    if (!parts.styles.empty()) {
        types += "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
        workbook_relationships += workbook_relationship("rIdT", "styles", "styles.xml");
        entries.emplace_back("xl/styles.xml",
                             std::string(declaration) + "<styleSheet " + main_ns + ">" + parts.styles + "</styleSheet>");
    }
    if (!parts.colours.empty()) {
        types += "<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/"
                 "vnd.openxmlformats-officedocument.theme+xml\"/>";
        workbook_relationships += workbook_relationship("rIdH", "theme", "theme/theme1.xml");
        entries.emplace_back("xl/theme/theme1.xml",
                             std::string(declaration) +
                                 "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                 "name=\"Office\"><a:themeElements><a:clrScheme name=\"Office\">" +
                                 parts.colours + "</a:clrScheme></a:themeElements></a:theme>");
    }
    types += "</Types>";
    // Inserted last, since types, sheets and workbook_relationships must be complete when they are
    // copied, yet placed at the front so that the content types come first in the package. The
    // rId1 in "_rels/.rels" does not clash with the first sheet's, because ids count per
    // relationships part.
    entries.insert(
        entries.begin(),
        {{"[Content_Types].xml", types},
         {"_rels/.rels", std::string(declaration) +
                             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                             workbook_relationship("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>"},
         {"xl/workbook.xml", std::string(declaration) + "<workbook " + main_ns +
                                 " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                 "relationships\"><sheets>" +
                                 sheets + "</sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          std::string(declaration) +
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
              workbook_relationships + "</Relationships>"}});
    return make_stored_zip(entries);
}

std::string column_name(int column) {
    std::string name;
    // Column letters have no zero digit, hence the column - 1 in both places. For 28, 27 % 26 = 1
    // gives "B" and 27 / 26 = 1 goes on to "A", so the name is "AB"; 26 gives "Z" and stops. Zero
    // or less gives an empty name.
    for (; column > 0; column = (column - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
    return name;
}

std::string sheet_data(const std::vector<std::string>& rows) {
    std::string xml = "<sheetData>";
    // Rows are numbered by their place in the list, from 1, whatever references their cells carry:
    // a cell "C3" passed first stands in row 1.
    for (std::size_t k = 0; k < rows.size(); ++k)
        xml += "<row r=\"" + std::to_string(k + 1) + "\">" + rows[k] + "</row>";
    return xml + "</sheetData>";
}

// The index counts the "si" items from 0 and is not checked against the strings of the workbook.
std::string string_cell(std::string_view reference, int index) {
    return "<c r=\"" + std::string(reference) + "\" t=\"s\"><v>" + std::to_string(index) + "</v></c>";
}

std::string plain_item(std::string_view text) { return "<si><t xml:space=\"preserve\">" + std::string(text) + "</t></si>"; }

std::string rich_item(const std::vector<std::pair<std::string, std::string>>& runs) {
    std::string xml = "<si>";
    // xml:space="preserve" keeps blanks at the ends of a run, as in "Bold " before "run.", which
    // sentence offsets depend on.
    for (const auto& [properties, text] : runs)
        xml += "<r>" + (properties.empty() ? "" : "<rPr>" + properties + "</rPr>") + "<t xml:space=\"preserve\">" +
               text + "</t></r>";
    return xml + "</si>";
}

std::unique_ptr<CXlsxFormatProcessor> open_xlsx(const TempDir& folder, std::string_view bytes, std::string& error,
                                                std::uint32_t options, CLanguageSupport* language) {
    // The file name is fixed, so two calls with the same folder use the same file.
    const std::filesystem::path file = folder.path() / "book.xlsx";
    write_file_bytes(file, bytes);
    return open_xlsx_file(file, error, options, language);
}

std::unique_ptr<CXlsxFormatProcessor> open_xlsx_file(const std::filesystem::path& file, std::string& error,
                                                     std::uint32_t options, CLanguageSupport* language) {
    auto processor =
        std::make_unique<CXlsxFormatProcessor>(language != nullptr ? language : &full_stop_splitter());
    // A processor is returned even when opening fails, so callers have to look at the error text,
    // which is empty on success.
    error = processor->open_file(file, options);
    return processor;
}

// For unit 2, "Bold run." becomes "译2 Obyq eha.". The prefix has 5 bytes in UTF-8 (3 for the sign,
// then the digit and the blank), so a code at offset 5 moves to 10. Letters are replaced one for
// one and other bytes are copied, so nothing but the prefix shifts the codes.
void translate_unit(CTranslationRecord& record, std::string_view source, const std::vector<TAG_CODE>& codes, int unit) {
    const std::string prefix = "译" + std::to_string(unit) + " ";
    record.target = prefix;
    for (const char c : source) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        const char base = lower ? 'a' : 'A';
        // The remainder is taken for letters only, where c - base lies in 0 to 25: "z" gives (25 +
        // 13) % 26 = 12, which is "m".
        record.target += lower || upper ? static_cast<char>(base + (c - base + 13) % 26) : c;
    }
    // Target text and codes are both replaced, so a record that already held a translation can be
    // filled again.
    record.target_tags.clear();
    for (const TAG_CODE code : codes)
        record.target_tags.push_back(
            tag_with_offset(code, tag_offset(code) + static_cast<std::uint32_t>(prefix.size())));
}

std::vector<CTranslationRecord> translate_every_unit(CXlsxFormatProcessor& processor) {
    std::vector<CTranslationRecord> records;
    processor.get_segments(records);
    // The place of a record is taken as its unit number, for its codes as well as for the prefix.
    // Units with equal sources therefore still get different translations.
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::vector<TAG_CODE> codes;
        processor.get_unit_tags(codes, static_cast<int>(i));
        translate_unit(records[i], records[i].source, codes, static_cast<int>(i));
    }
    return records;
}

}  // namespace qelt::testing
