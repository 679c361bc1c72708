/*
 * Opens real documents from the test data, each with the message that opening must return, and
 * carries the units of those that open through a save and a load into a second processor. The
 * texts of both processors must agree, and one known unit text must be among them. A table drives
 * the single test, so another document needs just one more row.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_test_documents.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

// Documents written by LibreOffice, python-docx and other writers (see the SOURCES.md files).
struct DOCUMENT_CASE {
    const char* file;
    // Compared exactly with what open_file returns. An empty string means that the document must
    // open; with a message the row ends after that comparison and some_text is not used.
    const char* error;
    const char* some_text;  // a unit text the document gives
};
const DOCUMENT_CASE real_documents[] = {
    {"office/word/lo-features.docx", "", "Text inside the box."},
    {"office/word/pydocx-sections.docx", "", "Footer of the second section"},
    {"office/word/corpus/mammoth-empty.docx", "没有可翻译的内容。", ""},
    {"office/word/corpus/mammoth-footnotes.docx", "", "A tachyon walks into a bar."},
    {"office/word/corpus/mammoth-footnote-hyperlink.docx", "", "Example"},
    {"office/word/corpus/mammoth-simple-list.docx", "", "Banana"},
    {"office/word/corpus/mammoth-tables.docx", "", "Bottom left"},
    {"office/word/corpus/mammoth-text-box.docx", "", "Datum plane"},
    {"office/word/corpus/mammoth-utf8-bom.docx", "", "This XML has a byte order mark."},
    {"office/word/corpus/pydocx-test.docx", "", "python-docx was here too!"},
};

TEST(DocxRealDocuments, OpenAndKeepTheirUnitsThroughTheSavedState) {
    for (const DOCUMENT_CASE& c : real_documents) {
        SCOPED_TRACE(c.file);
        testing::CFullStopSplitter splitter(true);
        CDocxFormatProcessor processor(&splitter);
        std::uint32_t options = 0;
        EXPECT_EQ(processor.open_file(testing::test_data_dir() / c.file, options), c.error);
        if (*c.error != '\0')
            continue;
        ASSERT_FALSE(processor.units.empty());
        const std::string state = testing::saved_state(processor);
        CDocxFormatProcessor restored(&splitter);
        std::size_t position = 0;
        ASSERT_TRUE(restored.load_state(state.data(), state.size(), position));
        // A loaded processor has no element index until this call, so it comes before the texts
        // are read.
        restored.prepare_preview_model();
        EXPECT_EQ(testing::unit_texts(restored), testing::unit_texts(processor));
        const std::vector<std::string> texts = testing::unit_texts(processor);
        // The search is for a unit equal to some_text as a whole, not for one that contains it.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.some_text), texts.end());
    }
}

}  // namespace
}  // namespace qelt
