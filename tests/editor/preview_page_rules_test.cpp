/*
 * Pins down the string rules that tie a preview panel to its pages: the URL a document kind opens,
 * the stored file a path names, the frames a panel answers, and the messages and positions a page
 * may send. The functions take plain values and are checked by tables, most rows being near
 * misses. The rules build on each other: the panel's prefix goes into page URLs, storage lookups
 * and the frame check, and the position cut from a select message has the form that the position
 * parser reads.
 */
#include "editor/preview_page_rules.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(PreviewPageRules, EachKindHasItsPageAndOfficePagesLieInTheDocumentsFolder) {
    // The number is written in lower-case hex and the prefix ends in a slash, which later keeps
    // "1f" from matching "1f0".
    const std::string prefix = preview_prefix(0x7f3a10);
    EXPECT_EQ(prefix, "preview/7f3a10/");
    struct Case {
        FILE_FORMAT_ID kind;
        std::uint32_t document;
        const char* url;
    };
    // The document number is hex in the URL as well: 26 becomes 1a. Text has one shared page, so
    // neither prefix nor number appears in it. Number 0 is an ordinary document, while a kind
    // without a page gets the blank one.
    const Case cases[] = {
        {FILE_FORMAT_TEXT, 5, "client://qelt/template/preview/txt.html"},
        {FILE_FORMAT_DOCX, 5, "client://qelt/preview/7f3a10/5/index.html"},
        {FILE_FORMAT_XLSX, 26, "client://qelt/preview/7f3a10/1a/index.html"},
        {FILE_FORMAT_PPTX, 0, "client://qelt/preview/7f3a10/0/index.html"},
        {0, 5, "about:blank"},
        {9, 5, "about:blank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(preview_page_url(c.kind, prefix, c.document), c.url);
    }
}

TEST(PreviewPageRules, OnlyTheCurrentDocumentsFolderReachesItsStorage) {
    const std::string prefix = "preview/1f/";
    // Prefix, document number and slash are cut off and the rest is the name, with its subfolders
    // kept.
    EXPECT_EQ(preview_storage_name("preview/1f/5/index.html", prefix, 5), "index.html");
    EXPECT_EQ(preview_storage_name("preview/1f/5/media/image1.png", prefix, 5), "media/image1.png");
    EXPECT_EQ(preview_storage_name("preview/1f/4/index.html", prefix, 5), std::nullopt);
    // The number has to match as a whole path segment: 51 begins with 5 but is another document.
    EXPECT_EQ(preview_storage_name("preview/1f/51/index.html", prefix, 5), std::nullopt);
    // Lies in the panel's folder but names no document, so there is no storage to look in.
    EXPECT_EQ(preview_storage_name("preview/1f/index.html", prefix, 5), std::nullopt);
    EXPECT_EQ(preview_storage_name("preview/2f/5/index.html", prefix, 5), std::nullopt);
}

TEST(PreviewPageRules, APanelAnswersOnlyThePageOfItsDocumentsKind) {
    const std::string own = "preview/1f/";
    struct Case {
        FILE_FORMAT_ID kind;
        const char* frame_url;
        bool answered;
    };
    // For the office kinds the check goes as far as the panel's folder and no further: a page of
    // document 6 or the bare folder is answered too. Picking the right document is left to the
    // storage lookup above.
    const Case cases[] = {
        {FILE_FORMAT_TEXT, "client://qelt/template/preview/txt.html", true},
        // 31 characters: the folder itself; 30 characters are not in it.
        {FILE_FORMAT_TEXT, "client://qelt/template/preview/", true},
        {FILE_FORMAT_TEXT, "client://qelt/template/preview", false},
        {FILE_FORMAT_TEXT, "client://qelt/preview/1f/5/index.html", false},
        {FILE_FORMAT_DOCX, "client://qelt/preview/1f/5/index.html", true},
        {FILE_FORMAT_PPTX, "client://qelt/preview/1f/", true},
        {FILE_FORMAT_XLSX, "client://qelt/preview/1f/6/index.html", true},
        // Another panel's pages, the shared text page, the web.
        {FILE_FORMAT_DOCX, "client://qelt/preview/1f0/5/index.html", false},
        {FILE_FORMAT_DOCX, "client://qelt/preview/2a/5/index.html", false},
        {FILE_FORMAT_DOCX, "client://qelt/template/preview/txt.html", false},
        {FILE_FORMAT_DOCX, "https://example.com/preview/1f/", false},
        {0, "client://qelt/preview/1f/5/index.html", false},
        {9, "client://qelt/template/preview/txt.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame_url);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(is_preview_page(c.kind, c.frame_url, own), c.answered);
    }
    // With an empty prefix the address would begin with what remains of the expected start, so an
    // empty prefix has to be refused before any comparison.
    EXPECT_FALSE(is_preview_page(FILE_FORMAT_DOCX, "client://qelt/preview/1f/", ""));
}

TEST(PreviewPageRules, OnlyTheTwoMessagesAreRequestsOfThePage) {
    struct Case {
        const char* request;
        PREVIEW_QUERY query;
        const char* position;
    };
    // The match is exact and case-sensitive. The content message allows nothing after it, not even
    // a space, whereas the select message needs its space and takes everything behind it as the
    // position. That may be empty: the request still counts as a select, and judging the position
    // is the parser's work.
    const Case cases[] = {
        {"Message:GetPreviewContent", PREVIEW_QUERY::content, ""},
        {"Message:SelectSentence s_120:7", PREVIEW_QUERY::select, "s_120:7"},
        {"Message:SelectSentence ", PREVIEW_QUERY::select, ""},
        {"Message:SelectSentence", PREVIEW_QUERY::other, ""},
        {"Message:GetPreviewContent ", PREVIEW_QUERY::other, ""},
        {"message:GetPreviewContent", PREVIEW_QUERY::other, ""},
        {"Other:GetPreviewContent", PREVIEW_QUERY::other, ""},
        {"GetPreviewContent", PREVIEW_QUERY::other, ""},
        {"Message:GetTableContent", PREVIEW_QUERY::other, ""},
        {"", PREVIEW_QUERY::other, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const PREVIEW_REQUEST request = parse_preview_request(c.request);
        EXPECT_EQ(request.query, c.query);
        EXPECT_EQ(request.position, c.position);
    }
}

TEST(PreviewPageRules, PositionsParseByTheKindOfPage) {
    struct Case {
        FILE_FORMAT_ID kind;
        const char* text;
        bool valid;
        const char* element_id;
        std::uint32_t element;
        std::uint32_t offset;
    };
    // Text elements are decimal and need an offset; office elements are hex and may leave it out,
    // which gives 0. The offset is decimal in both: "rA:12" is element 10, offset 12, and "r1f" is
    // 1 * 16 + 15 = 31. The element id keeps its letters as sent and drops the offset. Numbers
    // must fit 32 bits, so 99999999999 and the nine hex digits of "r123456789" are refused, not
    // cut short.
    const Case cases[] = {
        {FILE_FORMAT_TEXT, "s_120:7", true, "s_120", 120, 7},
        {FILE_FORMAT_TEXT, "s_0:0", true, "s_0", 0, 0},
        {FILE_FORMAT_DOCX, "r1f:3", true, "r1f", 31, 3},
        {FILE_FORMAT_DOCX, "r1f", true, "r1f", 31, 0},
        {FILE_FORMAT_PPTX, "rA:12", true, "rA", 10, 12},
        {FILE_FORMAT_XLSX, "c1f:3", true, "c1f", 31, 3},
        {FILE_FORMAT_XLSX, "c2", true, "c2", 2, 0},
        // Wrong letter for the kind, missing parts, letters where digits belong, overflow.
        {FILE_FORMAT_DOCX, "c1f:3", false, "", 0, 0},
        {FILE_FORMAT_XLSX, "r1f:3", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "s_120", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "s_:7", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "s_120:", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "s_12a:7", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "s_120:x", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "s_-1:7", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "s_99999999999:7", false, "", 0, 0},
        {FILE_FORMAT_TEXT, "r1f:3", false, "", 0, 0},
        {FILE_FORMAT_DOCX, "r", false, "", 0, 0},
        {FILE_FORMAT_DOCX, "r:3", false, "", 0, 0},
        {FILE_FORMAT_DOCX, "r1f:", false, "", 0, 0},
        {FILE_FORMAT_DOCX, "rxyz:3", false, "", 0, 0},
        {FILE_FORMAT_DOCX, "r1f:3:4", false, "", 0, 0},
        {FILE_FORMAT_DOCX, "r123456789", false, "", 0, 0},
        {FILE_FORMAT_DOCX, "", false, "", 0, 0},
        {0, "s_1:1", false, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SCOPED_TRACE(c.kind);
        const std::optional<PAGE_POSITION> position = parse_page_position(c.kind, c.text);
        // ASSERT ends the whole test on a mismatch, so the position is not read below when it is
        // missing.
        ASSERT_EQ(position.has_value(), c.valid);
        // A refused position has no values to compare; the last three fields of such rows just
        // fill the table.
        if (!position)
            continue;
        EXPECT_EQ(position->element_id, c.element_id);
        EXPECT_EQ(position->element, c.element);
        EXPECT_EQ(position->offset, c.offset);
    }
}

}  // namespace
}  // namespace qelt
