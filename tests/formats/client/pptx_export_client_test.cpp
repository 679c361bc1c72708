// Exported presentations as a real presentation program sees them. LibreOffice Impress converts
// every export and its original to flat OpenDocument presentations in one run: the text of each
// export holds every translation, slides and notes alike, and none of the source sentences it
// replaced; a translated piece that follows a code stands in bold or italic where the source run
// the code stands for did.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/client/flat_document_text.h"
#include "formats/word/docx_test_documents.h"
#include "formats/powerpoint/pptx_format_processor.h"
#include "formats/excel/xlsx_test_workbooks.h"
#include "office/xml_text.h"
#include "testing/libreoffice.h"
#include "testing/temp_dir.h"
#include "textcore/spacing.h"

namespace qelt {
namespace {

std::string slide_quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The text of a converted presentation's pages and notes, one line per paragraph, with its bold
// and italic pieces.
class CShownSlideText {
public:
    explicit CShownSlideText(const std::filesystem::path& converted) : document_(converted) {
        if (const XML_NODE* body = find_xml_child(document_.root(), "office:body"))
            walk(*body);
    }

    const testing::SHOWN_TEXT& shown() const { return shown_; }

    std::size_t count(std::string_view piece) const {
        std::size_t found = 0;
        for (std::size_t at = shown_.text.find(piece); at != std::string::npos; at = shown_.text.find(piece, at + 1))
            ++found;
        return found;
    }

private:
    void walk(const XML_NODE& node) {
        for (const XML_NODE& child : node.children) {
            if (child.name == "text:p" || child.name == "text:h") {
                document_.read_paragraph(child, shown_);
                shown_.text += '\n';
                shown_.bold += '\n';
                shown_.italic += '\n';
            } else if (child.is_element()) {
                walk(child);
            }
        }
    }

    testing::CFlatDocumentText document_;
    testing::SHOWN_TEXT shown_;
};

bool has_attribute(const XML_NODE* properties, std::string_view name, std::string_view value) {
    const XML_ATTRIBUTE* attribute = properties != nullptr ? find_xml_attribute(*properties, name) : nullptr;
    return attribute != nullptr && attribute->value == value;
}

std::size_t slide_ascii_letters(std::string_view text) {
    std::size_t letters = 0;
    for (const char c : text)
        letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letters;
}

struct SLIDE_EXPORT_CHECK {
    std::filesystem::path converted_original;
    std::filesystem::path converted_export;
    std::vector<std::string> sources;
    std::vector<std::string> translations;
    std::vector<std::string> bold;    // translated pieces whose code stands for a bold run
    std::vector<std::string> italic;  // the same for italic runs
};

// The pieces of a translation that follow each code, with the properties the code stands for.
void note_formatted_pieces(SLIDE_EXPORT_CHECK& check, const CTranslationRecord& record,
                           const std::vector<const XML_NODE*>& properties) {
    const std::vector<TAG_CODE>& codes = record.target_tags;
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::size_t start = tag_offset(codes[k]);
        const std::size_t end = k + 1 < codes.size() ? tag_offset(codes[k + 1]) : record.target.size();
        const std::string piece(trim_spaces(std::string_view(record.target).substr(start, end - start)));
        const std::uint32_t number = tag_number(codes[k]);
        if (piece.empty() || number == 0 || number > properties.size())
            continue;
        if (has_attribute(properties[number - 1], "b", "1"))
            check.bold.push_back(piece);
        if (has_attribute(properties[number - 1], "i", "1"))
            check.italic.push_back(piece);
    }
}

TEST(PptxExportClient, LibreOfficeShowsEveryTranslation) {
    testing::TempDir work;
    std::vector<std::filesystem::path> originals = {testing::test_data_dir() / "office/powerpoint/lo-features.pptx"};
    for (const auto& entry : std::filesystem::directory_iterator(testing::test_data_dir() / "office/corpus"))
        if (entry.path().extension() == ".pptx")
            originals.push_back(entry.path());
    std::vector<SLIDE_EXPORT_CHECK> checks;
    std::string files;
    for (const std::filesystem::path& original : originals) {
        SCOPED_TRACE(original.string());
        CPptxFormatProcessor processor(&testing::full_stop_splitter());
        std::uint32_t options = 0;
        if (!processor.open_file(original, options).empty())
            continue;
        std::vector<CTranslationRecord> records;
        processor.get_segments(records);
        SLIDE_EXPORT_CHECK& check = checks.emplace_back();
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::vector<TAG_CODE> codes;
            std::vector<const XML_NODE*> properties;
            processor.build_unit_text(processor.units[i], codes, properties);
            testing::translate_unit(records[i], records[i].source, codes, static_cast<int>(i));
            check.sources.push_back(records[i].source);
            check.translations.push_back(records[i].target);
            note_formatted_pieces(check, records[i], properties);
        }
        const std::string name = std::to_string(checks.size()) + "-" + original.stem().string();
        const std::filesystem::path exported = work.path() / (name + ".pptx");
        ASSERT_EQ(processor.export_records(exported, records), "");
        testing::expect_sound_package(exported);
        const std::filesystem::path copy = work.path() / (name + "-original.pptx");
        std::filesystem::copy_file(original, copy);
        check.converted_export = work.path() / "converted" / (name + ".fodp");
        check.converted_original = work.path() / "converted" / (name + "-original.fodp");
        files += " " + slide_quoted(exported) + " " + slide_quoted(copy);
    }
    ASSERT_GE(checks.size(), 8u);

    // One run for all presentations, with a profile of its own.
    ASSERT_TRUE(testing::run_libreoffice(
        work.path(), "--convert-to fodp --outdir " + slide_quoted(work.path() / "converted") + files));

    std::size_t bold_pieces = 0;
    std::size_t italic_pieces = 0;
    for (const SLIDE_EXPORT_CHECK& check : checks) {
        SCOPED_TRACE(check.converted_export.string());
        ASSERT_TRUE(std::filesystem::exists(check.converted_export));
        const CShownSlideText original(check.converted_original);
        const CShownSlideText exported(check.converted_export);
        for (std::size_t i = 0; i < check.translations.size(); ++i) {
            SCOPED_TRACE(check.sources[i]);
            EXPECT_NE(exported.shown().text.find(check.translations[i]), std::string::npos) << check.translations[i];
            // A source sentence shows fewer times than in the original: it was replaced.
            if (slide_ascii_letters(check.sources[i]) >= 3 && original.count(check.sources[i]) > 0) {
                EXPECT_LT(exported.count(check.sources[i]), original.count(check.sources[i]));
            }
        }
        for (const std::string& piece : check.bold)
            EXPECT_NE(exported.shown().bold.find(piece), std::string::npos) << piece;
        for (const std::string& piece : check.italic)
            EXPECT_NE(exported.shown().italic.find(piece), std::string::npos) << piece;
        bold_pieces += check.bold.size();
        italic_pieces += check.italic.size();
    }
    EXPECT_GE(bold_pieces, 1u);
    EXPECT_GE(italic_pieces, 1u);
}

}  // namespace
}  // namespace qelt
