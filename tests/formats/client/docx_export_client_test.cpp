// Exported Word documents as a real word processor reads them: LibreOffice converts every export
// and its original to flat OpenDocument text in one run, and the text of each export must hold
// every translation and none of the source sentences that the translations replaced. A source
// sentence may still show where the original repeats it outside any unit (a table of contents
// in a content control), so the original's text says how often it may stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/docx_format_processor.h"
#include "formats/docx_test_documents.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "office/xml_writer.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// Documents written by LibreOffice, python-docx and other writers (see the SOURCES.md files).
// Between them they hold tables, lists, headers, footers, footnotes, text boxes and hyperlinks.
const char* const documents[] = {
    "office/word/lo-features.docx",
    "office/word/lo-links.docx",
    "office/word/pydocx-sections.docx",
    "office/word/pydocx-links.docx",
    "office/word/corpus/pydocx-test.docx",
    "office/word/corpus/mammoth-tables.docx",
    "office/word/corpus/mammoth-footnotes.docx",
    "office/word/corpus/mammoth-text-box.docx",
    "office/word/corpus/mammoth-simple-list.docx",
    "office/word/corpus/mammoth-footnote-hyperlink.docx",
};

bool is_object_code(TAG_CODE code) { return (code & TAG_ELEMENT_BIT) != 0; }

// Every run of white space becomes one space, and the ends are trimmed.
std::string collapse_spaces(std::string_view text) {
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool no_break_space = c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0';
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || no_break_space) {
            space = true;
            i += no_break_space ? 1 : 0;
            continue;
        }
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The stretches of a text between the objects its codes place: a reader shows footnote marks,
// pictures and field results there, so only the stretches come out as they are.
std::vector<std::string> stretches(std::string_view text, const std::vector<TAG_CODE>& codes) {
    std::vector<std::string> out;
    std::size_t from = 0;
    const auto add = [&](std::size_t to) {
        std::string stretch = collapse_spaces(text.substr(from, to - from));
        if (!stretch.empty())
            out.push_back(std::move(stretch));
        from = to;
    };
    for (const TAG_CODE code : codes)
        if (is_object_code(code) && tag_offset(code) >= from && tag_offset(code) <= text.size())
            add(tag_offset(code));
    add(text.size());
    return out;
}

// A translation that shares no word with its source: each ASCII letter moves 13 places in the
// alphabet and the unit's number goes in front; the codes move with the text.
void translate(CTranslationRecord& record, const std::string& source, const std::vector<TAG_CODE>& codes, int unit) {
    const std::string prefix = "译" + std::to_string(unit) + " ";
    record.target = prefix;
    for (const char c : source) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            const char base = c >= 'a' ? 'a' : 'A';
            record.target += static_cast<char>(base + (c - base + 13) % 26);
        } else {
            record.target += c;
        }
    }
    record.target_tags.clear();
    for (const TAG_CODE code : codes)
        record.target_tags.push_back(tag_with_offset(code, tag_offset(code) + static_cast<std::uint32_t>(prefix.size())));
}

int ascii_letters(std::string_view text) {
    int letters = 0;
    for (const char c : text)
        letters += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? 1 : 0;
    return letters;
}

// What the reader shows of a document, one line per paragraph. Notes, frames and text boxes
// inside a paragraph become lines of their own, so that the paragraph's text stays together.
class CShownText {
public:
    // `bytes` are those the tree was parsed from; they give back the blanks the parser trimmed.
    CShownText(const XML_NODE& root, std::string_view bytes) : bytes_(bytes) { walk(root, nullptr); }
    const std::string& text() const { return text_; }
    // The addresses of the document's links, in order.
    const std::vector<std::string>& links() const { return links_; }

private:
    void walk(const XML_NODE& node, std::string* line) {
        if (node.kind != XML_NODE_KIND::element) {
            if (line != nullptr)
                *line += decode_xml_string(text_with_surrounding_blanks(node.name, bytes_), true);
            return;
        }
        if (node.name == "text:p" || node.name == "text:h") {
            std::string own;
            walk_children(node, &own);
            text_ += collapse_spaces(own) + "\n";
            return;
        }
        if (line != nullptr && (node.name == "text:s" || node.name == "text:tab" || node.name == "text:line-break")) {
            *line += ' ';
            return;
        }
        if (node.name == "text:a")
            if (const XML_ATTRIBUTE* address = find_xml_attribute(node, "xlink:href"))
                links_.push_back(decode_xml_string(address->value, true));
        const bool inline_element = node.name.starts_with("text:") && node.name != "text:note";
        walk_children(node, inline_element ? line : nullptr);
    }

    void walk_children(const XML_NODE& node, std::string* line) {
        for (const XML_NODE& child : node.children)
            walk(child, line);
    }

    std::string_view bytes_;
    std::string text_;
    std::vector<std::string> links_;
};

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The text and links LibreOffice shows of a converted document.
CShownText shown_text(const std::filesystem::path& converted, std::string& bytes) {
    bytes = testing::read_file_bytes(converted);
    CXmlDocument tree;
    EXPECT_TRUE(tree.parse(bytes)) << converted;
    return CShownText(tree.root(), bytes);
}

struct EXPECTED_TEXT {
    std::filesystem::path original;          // converted
    std::filesystem::path exported;          // converted
    std::vector<std::string> translations;  // stretches that must be shown
    std::vector<std::string> sources;       // stretches of the units' source texts
};

TEST(DocxExportClient, LibreOfficeShowsEveryTranslationAndNoReplacedSource) {
    testing::TempDir work;
    testing::CFullStopSplitter splitter(true);
    std::vector<EXPECTED_TEXT> expected;
    std::string converted_files;
    for (const char* file : documents) {
        SCOPED_TRACE(file);
        CDocxFormatProcessor processor(&splitter);
        std::uint32_t options = 0;
        ASSERT_EQ(processor.open_file(testing::test_data_dir() / file, options), "");
        std::vector<CTranslationRecord> records;
        processor.get_segments(records);
        EXPECTED_TEXT& document = expected.emplace_back();
        for (int unit = 0; unit < static_cast<int>(records.size()); ++unit) {
            std::vector<TAG_CODE> codes;
            processor.get_unit_tags(codes, unit);
            const std::string source = processor.get_unit_text(unit);
            translate(records[unit], source, codes, unit);
            for (std::string& stretch : stretches(records[unit].target, records[unit].target_tags))
                document.translations.push_back(std::move(stretch));
            for (std::string& stretch : stretches(source, codes))
                if (ascii_letters(stretch) >= 3)
                    document.sources.push_back(std::move(stretch));
        }
        const std::string name = std::to_string(expected.size()) + "-" + std::filesystem::path(file).stem().string();
        const std::filesystem::path out = work / (name + ".docx");
        ASSERT_EQ(processor.export_records(out, records, {}, EXPORT_TRANSLATION), "");
        const std::filesystem::path original = work / (name + "-original.docx");
        std::filesystem::copy_file(testing::test_data_dir() / file, original);
        document.exported = work / "converted" / (name + ".fodt");
        document.original = work / "converted" / (name + "-original.fodt");
        converted_files += " " + quoted(out) + " " + quoted(original);
    }

    // One run for all documents, with a profile of its own.
    const std::string command = "soffice -env:UserInstallation=file://" + (work / "profile").string() +
                                " --headless --norestore --convert-to fodt --outdir " + quoted(work / "converted") +
                                converted_files + " > " + quoted(work / "soffice.log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << testing::read_file_bytes(work / "soffice.log");

    for (const EXPECTED_TEXT& document : expected) {
        SCOPED_TRACE(document.exported.string());
        std::string exported_bytes;
        std::string original_bytes;
        const CShownText exported = shown_text(document.exported, exported_bytes);
        const CShownText original = shown_text(document.original, original_bytes);
        EXPECT_FALSE(document.translations.empty());
        for (const std::string& translation : document.translations)
            EXPECT_NE(exported.text().find(translation), std::string::npos) << translation;
        for (const std::string& source : document.sources) {
            std::size_t replaced = 0;
            for (const std::string& unit : document.sources)
                replaced += occurrences(unit, source);
            const std::size_t before = occurrences(original.text(), source);
            EXPECT_GT(before, 0u) << source;
            EXPECT_LE(occurrences(exported.text(), source), before - std::min(before, replaced)) << source;
        }
        // The translations keep their link codes, so every link is rebuilt with its address.
        EXPECT_EQ(exported.links(), original.links());
    }
}

}  // namespace
}  // namespace qelt
