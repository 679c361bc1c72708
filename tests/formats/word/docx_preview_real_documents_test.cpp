// The preview page of documents that Office programs and libraries wrote: every unit's element
// range exists once in the page and maps back to the unit, the page shows the paragraph texts that
// python-docx reads, parses as HTML, and every picture it shows is served.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "formats/preview_page_checks.h"
#include "office/xml_text.h"
#include "preview/preview_resources.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// The test joins each path to testing::test_data_dir() and runs all its checks on each entry, so a
// further document needs only a line here.
const char* const kDocuments[] = {
    "office/word/lo-features.docx",
    "office/word/lo-links.docx",
    "office/word/pydocx-links.docx",
    "office/word/pydocx-sections.docx",
    "office/word/pydocx-sentences.docx",
    "office/word/corpus/mammoth-comments.docx",
    "office/word/corpus/mammoth-endnotes.docx",
    "office/word/corpus/mammoth-footnote-hyperlink.docx",
    "office/word/corpus/mammoth-footnotes.docx",
    "office/word/corpus/mammoth-simple-list.docx",
    "office/word/corpus/mammoth-tables.docx",
    "office/word/corpus/mammoth-text-box.docx",
    "office/word/corpus/mammoth-utf8-bom.docx",
    "office/word/corpus/pydocx-test.docx",
};

// The page's text without white space: the head, the tags and the footnote marks that the page
// adds removed, references decoded. Block boundaries fall where python-docx sees none, so white
// space is left out of the comparison.
std::string page_text(const std::string& page) {
    std::string text;
    // Starting at the body tag leaves out the head's title and style text. If the page has no body
    // tag, find gives npos, which is not below page.size(), so the loop never runs and the result
    // is empty.
    for (std::size_t at = page.find("<body>"); at < page.size();) {
        // The jump lands on the closing tag itself, which the next round drops like other tags.
        // Only the bare tag without attributes matches, so superscript written another way keeps
        // its text in the comparison.
        if (page.compare(at, 5, "<sup>") == 0) {
            at = page.find("</sup>", at);
            continue;
        }
        if (page[at] != '<') {
            text += page[at++];
            continue;
        }
        at = page.find('>', at) + 1;
    }
    // References are decoded only after the tags are gone. Decoded earlier, a "&lt;" in the
    // document's text would become "<" and be taken for the start of a tag.
    return testing::without_white_space(xml_unescape(text, true));
}

// The texts of the body's paragraphs and of its tables' paragraphs, in document order.
std::vector<std::string> python_docx_paragraphs(const testing::TempDir& folder, const std::filesystem::path& document) {
    // Text in mc:Fallback is skipped because it repeats what the mc:Choice beside it holds, as
    // with text boxes. Paragraphs nested in a paragraph join its text, since iter reaches them and
    // walk does not go below w:p. The field count runs across paragraphs: with a field that begins
    // in paragraph 1 and ends in 3, paragraph 1 leaves the count at 1 and the other two start
    // inside, so none is printed. A field within one paragraph returns to 0 and is printed.
    const std::string script =
        "import sys, docx\n"
        "from docx.oxml.ns import qn\n"
        "FALLBACK = '{http://schemas.openxmlformats.org/markup-compatibility/2006}Fallback'\n"
        "def text(p):\n"
        "    out = ''\n"
        "    for e in p.iter(qn('w:t'), qn('w:tab'), qn('w:br'), qn('w:cr')):\n"
        "        if any(a.tag == FALLBACK for a in e.iterancestors()):\n"
        "            continue\n"
        "        out += (e.text or '') if e.tag == qn('w:t') else ' '\n"
        "    return out\n"
        "open_fields = 0\n"
        "def walk(element):\n"
        "    global open_fields\n"
        "    for child in element.iterchildren():\n"
        "        if child.tag == qn('w:p'):\n"
        "            inside = open_fields > 0\n"
        "            for c in child.iter(qn('w:fldChar')):\n"
        "                kind = c.get(qn('w:fldCharType'))\n"
        "                open_fields += 1 if kind == 'begin' else -1 if kind == 'end' else 0\n"
        "            # The Word model leaves out the paragraphs that one field spans.\n"
        "            if not inside and open_fields <= 0:\n"
        "                print(text(child).replace('\\n', ' '))\n"
        "            open_fields = max(open_fields, 0)\n"
        "        elif child.tag in (qn('w:tbl'), qn('w:tr'), qn('w:tc'), qn('w:sdt'), qn('w:sdtContent')):\n"
        "            walk(child)\n"
        "walk(docx.Document(sys.argv[1]).element.body)\n";
    testing::write_file_bytes(folder / "paragraphs.py", script);
    // The encoding is fixed so that the script's output is UTF-8 in any locale and can be compared
    // byte by byte with the page.
    const std::string output =
        testing::command_output("PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + (folder / "paragraphs.py").string() + "' '" + document.string() + "'");
    std::vector<std::string> texts;
    std::size_t start = 0;
    // The script replaces line breaks inside a paragraph with blanks, so one output line is one
    // paragraph.
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string text = testing::without_white_space(output.substr(start, end - start));
        // An empty text would be found at any position and so check nothing.
        if (!text.empty()) texts.push_back(std::move(text));
    }
    return texts;
}

TEST(DocxPreviewRealDocuments, PagesShowEveryParagraphAndEveryUnit) {
    ASSERT_TRUE(load_preview_resource_archive());
    for (const char* name : kDocuments) {
        SCOPED_TRACE(name);
        const std::filesystem::path file = testing::test_data_dir() / name;
        // The processor is given a pointer to the splitter. Declared first, the splitter is
        // destroyed last and outlives it.
        testing::CFullStopSplitter splitter(true);
        CDocxFormatProcessor processor(&splitter);
        std::uint32_t options = 0;
        ASSERT_EQ(processor.open_file(file, options), "");
        std::vector<std::uint8_t> bytes;
        ASSERT_STREQ(processor.preview_storage->read_file(bytes, "index.html", 0), "text/html");
        const std::string page(bytes.begin(), bytes.end());

        testing::expect_unit_elements(processor, processor.units.size(), page);

        const testing::TempDir folder;
        const std::string text = page_text(page);
        // The search position moves past each match, so the texts must appear in document order,
        // and two equal paragraphs need two places in the page. After a miss it stays where it is,
        // so one missing paragraph does not make the later ones fail too.
        std::size_t at = 0;
        for (const std::string& paragraph : python_docx_paragraphs(folder, file)) {
            const std::size_t found = text.find(paragraph, at);
            EXPECT_NE(found, std::string::npos) << paragraph;
            if (found != std::string::npos) at = found + paragraph.size();
        }

        testing::expect_pictures_served(*processor.preview_storage, page);
        testing::expect_html_parses(folder.path(), page, {"section", "article", "header", "footer"});
    }
}

}  // namespace
}  // namespace qelt
