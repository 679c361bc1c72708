/*
 * Writes every part of an Excel package as XML text and passes the parts to make_deflated_package.
 * One pseudo-random sequence feeds the worksheets first and the shared strings after them, so an
 * added, removed or moved draw changes everything generated later. Cells point to shared strings
 * by index before those strings exist, which works because both sides use the same string count.
 * The sheet loop also collects the content types, sheet list and relationships, so the parts that
 * hold them are put together after it.
 */
#include "excel_workbook_generator.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "office/xml_text.h"

namespace qelt::bench {

namespace {

constexpr int kSheets = 2;
constexpr int kColumns = 10;
constexpr char kMainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Ends with a slash because relationship() appends the kind directly, such as "styles" or
// "worksheet".
constexpr char kRelationshipType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A fixed sequence of pseudo-random numbers.
class CSequence {
public:
    // Returns a number from 0 to bound - 1, so bound must not be zero. The state wraps modulo
    // 2^64, and the result comes from its upper 31 bits because the low bits of such a generator
    // repeat after short periods.
    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((state_ >> 33) % bound);
    }

private:
    // The fixed start makes each new CSequence give the same numbers.
    std::uint64_t state_ = 0x5eed;
};

// Entries must begin with a lower-case ASCII letter, since sentence() capitalises the first word
// by arithmetic on its first character.
const char* const kWords[] = {
    "report",  "quarter", "sales",   "market",   "customer", "product",  "revenue", "growth",  "team",
    "office",  "budget",  "project", "schedule", "review",   "quality",  "delivery", "service", "contract",
    "invoice", "supplier", "region", "forecast", "margin",   "estimate", "policy",  "account", "release",
    "the",     "a",       "of",      "to",       "and",      "in",       "for",     "with",    "on",
    "rose",    "fell",    "remained", "improved", "declined", "reached", "exceeded", "met",    "missed",
    "strong",  "weak",    "stable",  "annual",   "monthly",  "regional", "overall", "early",   "late",
};

// Gives 6 to 14 words. string_item() relies on the minimum, as it needs two spaces to cut at.
std::string sentence(CSequence& random) {
    const int words = 6 + static_cast<int>(random.next(9));
    std::string text;
    for (int k = 0; k < words; ++k) {
        std::string word = kWords[random.next(std::size(kWords))];
        if (k == 0)
            word[0] = static_cast<char>(word[0] - 'a' + 'A');
        text += (k == 0 ? "" : " ") + word;
        // One sentence in four gets a break after the word at index words / 2, the fourth of six
        // for example. Half of the breaks carry an ampersand, so the text has to be escaped before
        // it goes into XML.
        if (k == words / 2 && random.next(4) == 0)
            text += random.next(2) == 0 ? " & partners," : ",";
    }
    return text + (random.next(10) == 0 ? "?" : ".");
}

// One shared string: one or two sentences, a tenth of them rich text of three runs.
std::string string_item(CSequence& random) {
    std::string text = sentence(random);
    if (random.next(2) == 0)
        text += " " + sentence(random);
    if (random.next(10) != 0)
        return "<si><t>" + xml_escape_text(text) + "</t></si>";
    // The cuts fall before the second and third words: "Report rose early in." becomes "Report", "
    // rose" and " early in.". The last two runs start with a space, so they carry
    // xml:space="preserve"; without it a reader may drop the space and join the words.
    const std::size_t first = text.find(' ');
    const std::size_t second = text.find(' ', first + 1);
    return "<si><r><rPr><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr><t>" + xml_escape_text(text.substr(0, first)) +
           "</t></r><r><rPr><b/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr><t xml:space=\"preserve\">" +
           xml_escape_text(text.substr(first, second - first)) +
           "</t></r><r><rPr><i/><color rgb=\"FFC00000\"/><sz val=\"11\"/><rFont val=\"Calibri\"/></rPr>"
           "<t xml:space=\"preserve\">" +
           xml_escape_text(text.substr(second)) + "</t></r></si>";
}

// Covers single letters only: 0 gives A, 9 gives J, and 25 is the last valid column.
std::string column_name(int column) { return std::string(1, static_cast<char>('A' + column)); }

// `strings` is the number of shared strings the workbook will hold; string cells draw their index
// below it, so none points past the table.
std::string worksheet(CSequence& random, int rows, std::uint32_t strings) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" +
                      std::string(kMainNamespace) + "\"><dimension ref=\"A1:J" + std::to_string(rows) +
                      "\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetFormatPr "
                      "defaultRowHeight=\"15\"/><cols><col min=\"1\" max=\"1\" width=\"48.7\" customWidth=\"1\"/>"
                      "<col min=\"2\" max=\"10\" width=\"14.2\" customWidth=\"1\"/></cols><sheetData>";
    // Merges are gathered apart from the rows because the format puts mergeCells after sheetData,
    // with the count ahead of the entries.
    std::string merges;
    int merge_count = 0;
    for (int row = 1; row <= rows; ++row) {
        const std::string number = std::to_string(row);
        xml += row % 25 == 0 ? "<row r=\"" + number + "\" ht=\"30\" customHeight=\"1\">" : "<row r=\"" + number + "\">";
        for (int column = 0; column < kColumns; ++column) {
            const std::string reference = column_name(column) + number;
            // Out of 100 draws, 0 to 69 make a shared string, 70 to 84 a number and 85 to 99 a
            // date. Dates are serial day numbers from 40000 to 48999; 40000 shows as 2009-07-06.
            // The s values are zero-based positions in the cellXfs list of kStyles.
            const std::uint32_t kind = random.next(100);
            if (kind < 70)
                xml += "<c r=\"" + reference + "\" s=\"3\" t=\"s\"><v>" + std::to_string(random.next(strings)) + "</v></c>";
            else if (kind < 85)
                xml += "<c r=\"" + reference + "\" s=\"1\"><v>" + std::to_string(random.next(1000000)) + "." +
                       std::to_string(random.next(100)) + "</v></c>";
            else
                xml += "<c r=\"" + reference + "\" s=\"2\"><v>" + std::to_string(40000 + random.next(9000)) + "</v></c>";
        }
        xml += "</row>";
        // Row 50 merges I50:J50, row 100 merges I100:J100. Both cells of a merged pair are still
        // written in the row.
        if (row % 50 == 0) {
            merges += "<mergeCell ref=\"I" + number + ":J" + number + "\"/>";
            ++merge_count;
        }
    }
    return xml + "</sheetData><mergeCells count=\"" + std::to_string(merge_count) + "\">" + merges +
           "</mergeCells><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/></worksheet>";
}

// The target is relative to the folder of the part that owns the relationships: "xl/workbook.xml"
// from the package root, but "styles.xml" from the workbook.
std::string relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kRelationshipType + std::string(kind) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

std::string relationships(std::string_view items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           std::string(items) + "</Relationships>";
}

// Takes the part's path below /xl/. The override replaces the plain application/xml default that
// the xml extension would otherwise give the part.
std::string content_type(std::string_view part, std::string_view kind) {
    return "<Override PartName=\"/xl/" + std::string(part) +
           "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml." + std::string(kind) +
           "+xml\"/>";
}

// The order of the cellXfs entries matters to worksheet(): 1 is the number format, 2 the
// yyyy-mm-dd date and 3 wrapped text. The count attributes are kept by hand and must follow any
// added entry.
constexpr char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet "
    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\"><numFmt "
    "numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts><fonts count=\"2\"><font><sz val=\"11\"/><name "
    "val=\"Calibri\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts><fills "
    "count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
    "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/>"
    "</border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
    "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
    "xfId=\"0\"/><xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf "
    "numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\"><alignment "
    "wrapText=\"1\"/></xf></cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
    "builtinId=\"0\"/></cellStyles></styleSheet>";

}  // namespace

GENERATED_PACKAGE make_large_xlsx(int cells) {
    CSequence random;
    // Integer division drops the remainder: 105 cells give 5 rows on each of two sheets, 100 cells
    // in all. Fewer than 20 cells give no rows.
    const int rows = cells / (kSheets * kColumns);
    // Most strings are shown by more than one cell, as in real workbooks.
    const auto strings = static_cast<std::uint32_t>(cells * 0.7 * 0.6);
    // Left open here, since each sheet adds its own override; the closing tag is added when the
    // parts are assembled.
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/>" +
        content_type("workbook.xml", "sheet.main") + content_type("styles.xml", "styles") +
        content_type("sharedStrings.xml", "sharedStrings");
    std::string sheets;
    // The letter suffixes keep these two ids apart from the numbered rId1 and rId2 of the sheets.
    std::string workbook_relationships =
        relationship("rIdS", "styles", "styles.xml") + relationship("rIdT", "sharedStrings", "sharedStrings.xml");
    std::vector<std::pair<std::string, std::string>> parts;
    for (int sheet = 1; sheet <= kSheets; ++sheet) {
        const std::string number = std::to_string(sheet);
        types += content_type("worksheets/sheet" + number + ".xml", "worksheet");
        // The r:id here must equal the relationship id added on the next line, as that is how the
        // workbook finds the sheet's part.
        sheets += "<sheet name=\"Sheet" + number + "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
        workbook_relationships += relationship("rId" + number, "worksheet", "worksheets/sheet" + number + ".xml");
        parts.emplace_back("xl/worksheets/sheet" + number + ".xml", worksheet(random, rows, strings));
    }
    std::string shared = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" +
                         std::string(kMainNamespace) + "\" uniqueCount=\"" + std::to_string(strings) + "\">";
    // Position in this table is the index the cells hold, so exactly `strings` items have to be
    // written.
    for (std::uint32_t k = 0; k < strings; ++k)
        shared += string_item(random);
    shared += "</sst>";
    // Inserted in front so that the content types lead the package and the worksheets come last.
    // `shared` is moved from here and must not be read afterwards.
    parts.insert(parts.begin(),
                 {{"[Content_Types].xml", types + "</Types>"},
                  {"_rels/.rels", relationships(relationship("rId1", "officeDocument", "xl/workbook.xml"))},
                  {"xl/workbook.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" +
                       std::string(kMainNamespace) +
                       "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>" +
                       sheets + "</sheets></workbook>"},
                  {"xl/_rels/workbook.xml.rels", relationships(workbook_relationships)},
                  {"xl/styles.xml", kStyles},
                  {"xl/sharedStrings.xml", std::move(shared)}});
    return make_deflated_package(parts);
}

}  // namespace qelt::bench
