/*
 * Checks how preview resources are found by path in a zip archive that the program keeps loaded as
 * shared state. Loading with no argument puts the built-in archive in place, and loading with
 * bytes tries to replace it. A read then fills a byte vector and returns a MIME type, which is
 * empty when the path is not found. The loaded archive outlives a single test, so the order of
 * loads matters and the fixture restores the built-in one afterwards.
 */
#include "preview/preview_resources.h"

#include "resources/resource_archive.h"
#include "testing/stored_zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The span only borrows the bytes, so the string must outlive whatever still reads through it.
std::span<const std::uint8_t> span_of(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Every test leaves the program's own archive loaded, as start-up does.
class PreviewResources : public ::testing::Test {
protected:
    // The framework calls this even when an assertion ends the test body early, so a test archive
    // or a failed load does not carry over into the next test.
    void TearDown() override { ASSERT_TRUE(load_preview_resource_archive()); }
};

TEST_F(PreviewResources, BuiltInArchiveHoldsTheStartPage) {
    ASSERT_TRUE(load_preview_resource_archive());
    std::vector<std::uint8_t> page;
    EXPECT_EQ(read_preview_resource(page, "start_page/welcome.html"), "text/html");
    const std::string text = text_of(page);
    // The search compares bytes, so the Chinese labels match only while this source and the page
    // use the same encoding.
    for (const char* expected : {"<meta charset=\"utf-8\">", "开始", "最近打开", "新建翻译项目", "新建双语对齐项目",
                                 "打开项目文件", "Message:", "GetRecentOpenFiles", "OpenRecentFile:"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

TEST_F(PreviewResources, BuiltInArchiveHoldsThePreviewPageFiles) {
    ASSERT_TRUE(load_preview_resource_archive());
    struct Case {
        const char* path;
        const char* mime_type;
        std::vector<const char*> expected;
    };
    const Case cases[] = {
        {"template/preview/docx.css", "text/css",
         {".docx-wrapper {", ".docx-wrapper > section.docx {", "section.docx > article {", ".docx table td, .docx table th {",
          ".docx p {", ".docx span {", ".docx td span {", "white-space: pre-wrap;", "word-break: break-word;"}},
        {"template/preview/docx.js", "application/javascript",
         {"setMessageCallback(\"select\"", "Message:SelectSentence ", "cefQuery", "\"BR\"", "block: \"center\"",
          "block: \"nearest\"", "dblclick"}},
        {"template/preview/pptx.css", "text/css",
         {".pptx-wrapper {", "section.pptx {", "section.pptx_notes {", "svg.drawing {", "transform-origin: 0 0;",
          "div.block {", "div.content {", "div.content.v-mid {", "div.content.v-down {"}},
        {"template/preview/pptx.js", "application/javascript",
         {"setMessageCallback(\"select\"", "cefQuery", "dblclick", "The Word and PowerPoint pages"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(read_preview_resource(bytes, c.path), c.mime_type);
        const std::string text = text_of(bytes);
        for (const char* expected : c.expected)
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

// The sizes of our own templates, so that a change to one of them is a change to this test too.
// The PowerPoint page's script is the Word page's.
TEST_F(PreviewResources, TemplateSizesArePinned) {
    ASSERT_TRUE(load_preview_resource_archive());
    // The sizes count inflated bytes, so an edit that keeps the length of a file still passes.
    const std::pair<const char*, std::size_t> templates[] = {
        {"template/preview/docx.css", 848}, {"template/preview/docx.js", 5466}, {"template/preview/pptx.css", 1492},
        {"template/preview/pptx.js", 5466}, {"template/preview/xlsx.css", 634}, {"template/preview/xlsx.js", 5948},
    };
    for (const auto& [path, size] : templates) {
        std::vector<std::uint8_t> bytes;
        read_preview_resource(bytes, path);
        EXPECT_EQ(bytes.size(), size) << path;
    }
    std::vector<std::uint8_t> word;
    std::vector<std::uint8_t> slides;
    read_preview_resource(word, "template/preview/docx.js");
    read_preview_resource(slides, "template/preview/pptx.js");
    // Two empty vectors would be equal too; the size of 5466 pinned above for both scripts rules
    // that out.
    EXPECT_EQ(word, slides);
}

TEST_F(PreviewResources, PathsAreMatchedExactly) {
    // The loader receives a view of these bytes. Static storage keeps them valid until TearDown
    // has loaded the built-in archive again, which happens after the locals of this body are gone.
    static const std::string archive = testing::make_stored_zip({
        {"template/preview/", ""},
        {"template/preview/docx.css", "section.docx { background: white; }"},
        {"template/preview/txt.html", "<html>text</html>"},
        {"template/README", "no extension"},
        {"template/data.emf", "metafile"},
    });
    ASSERT_TRUE(load_preview_resource_archive(span_of(archive)));

    struct Case {
        const char* path;
        const char* mime_type;  // empty: not found
        const char* content;
    };
    // The type follows the extension, and "unknown" still means that the entry was found and its
    // bytes were read. Only an absent path gives an empty type. Case, a leading slash and a
    // trailing slash all count: "template/preview" misses although "template/preview/" is an
    // entry.
    const Case cases[] = {
        {"template/preview/docx.css", "text/css", "section.docx { background: white; }"},
        {"template/preview/txt.html", "text/html", "<html>text</html>"},
        {"template/preview/", "unknown", ""},
        {"template/README", "unknown", "no extension"},
        {"template/data.emf", "unknown", "metafile"},
        {"/template/preview/docx.css", "", ""},
        {"Template/preview/docx.css", "", ""},
        {"template/preview/DOCX.CSS", "", ""},
        {"template/preview/docx.cs", "", ""},
        {"template/preview", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(read_preview_resource(bytes, c.path), c.mime_type);
        // After a miss the content of the vector is left unchecked, so callers should go by the
        // returned type.
        if (*c.mime_type != '\0') {
            EXPECT_EQ(text_of(bytes), c.content);
        }
    }
}

TEST_F(PreviewResources, ReadingTwiceGivesTheSameBytes) {
    ASSERT_TRUE(load_preview_resource_archive());
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
    ASSERT_FALSE(read_preview_resource(first, "start_page/welcome.html").empty());
    ASSERT_FALSE(read_preview_resource(second, "start_page/welcome.html").empty());
    // Without this check two empty results would pass the comparison below.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TEST_F(PreviewResources, BuiltInEntriesAreDeflated) {
    // The build zips the pages compressed; the reader inflates them.
    const std::span<const std::uint8_t> archive = resources::builtin_archive();
    // A zip with no entries and no comment is just its 22-byte end record, so a longer archive
    // holds more than that. The fatal assertion also guards the indexing below.
    ASSERT_GT(archive.size(), 22u);
    EXPECT_EQ(archive[0], 'P');
    EXPECT_EQ(archive[1], 'K');
    const std::string bytes(archive.begin(), archive.end());
    // The page does contain this label once it is read through the archive, so its absence from
    // the raw bytes shows that the entry is not stored as plain text.
    EXPECT_EQ(bytes.find("最近打开"), std::string::npos);
}

TEST_F(PreviewResources, NoBytesKeepTheLoadedArchive) {
    ASSERT_TRUE(load_preview_resource_archive());
    // An empty span is refused before it affects the loaded archive, so the read below still
    // succeeds.
    EXPECT_FALSE(load_preview_resource_archive({}));
    std::vector<std::uint8_t> page;
    EXPECT_EQ(read_preview_resource(page, "start_page/welcome.html"), "text/html");
}

TEST_F(PreviewResources, UnreadableArchiveReplacesTheLoadedOneWithNothing) {
    ASSERT_TRUE(load_preview_resource_archive());
    static const std::string garbage = "this is not a zip archive at all";
    // The result is false here as well, but the earlier archive is gone. A caller cannot tell from
    // false alone whether the old pages are still available.
    EXPECT_FALSE(load_preview_resource_archive(span_of(garbage)));
    std::vector<std::uint8_t> page;
    EXPECT_EQ(read_preview_resource(page, "start_page/welcome.html"), "");
}

}  // namespace
}  // namespace qelt
