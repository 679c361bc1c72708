/*
 * Checks how text properties that a paragraph does not state itself are inherited: font size,
 * alignment and direction. The search goes from the run and paragraph through the text body's list
 * style to the layout's placeholder and then to the master, and each level of a list has its own
 * element there. styled_deck puts a different value at almost every one of these places, so the
 * value a resolver returns shows where it was found. The rows name the kind of placeholder, with
 * an empty text for none, and parse_body supplies the paragraph.
 */
#include "preview/list_styles.h"

#include "office/xml_document.h"
#include "preview/slide_deck.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

using testing::open_test_deck;
using testing::placeholder_shape;
using testing::TEST_DECK;

// A "p:txBody" written by the test, with its first paragraph and the item of that paragraph the
// resolvers are asked about.
struct BodySnippet {
    // Kept beside the document and declared before it, so that the text is destroyed after the
    // document parsed from it.
    std::string xml;
    std::unique_ptr<CXmlDocument> document;
    const XML_NODE* body = nullptr;
    const XML_NODE* paragraph = nullptr;

    // `item_name`: the first child of the paragraph of that name, or the paragraph for "a:p".
    const XML_NODE& item(std::string_view item_name) const {
        if (item_name == "a:p") return *paragraph;
        const XML_NODE* found = find_xml_child(*paragraph, item_name);
        // The test is marked as failed but goes on with the paragraph, since a reference has to be
        // returned.
        EXPECT_NE(found, nullptr) << item_name;
        return found ? *found : *paragraph;
    }
};

std::unique_ptr<BodySnippet> parse_body(std::string_view xml) {
    // The snippet lives on the heap, so returning it moves only the pointer: the text, and
    // whatever the document refers to in it, stays at its address. That is also why the text is
    // put into its final place before it is parsed.
    auto snippet = std::make_unique<BodySnippet>();
    snippet->xml = "<p:txBody>" + std::string(xml) + "</p:txBody>";
    snippet->document = testing::parse_snippet(snippet->xml);
    snippet->body = &snippet->document->root();
    // Only the first paragraph is used. A missing one fails the test here, but callers follow the
    // pointer without asking again, so every row needs an "a:p".
    snippet->paragraph = find_xml_child(*snippet->body, "a:p");
    EXPECT_NE(snippet->paragraph, nullptr) << xml;
    return snippet;
}

// Sizes, alignments and directions at every place they are inherited from.
TEST_DECK styled_deck() {
    TEST_DECK deck;
    // Shape 2 has list levels of its own. Shapes 3 and 4 have none and carry their alignment only
    // in sample paragraphs: in shape 3 it is the first paragraph, in shape 4 only the second,
    // which is marked as level 1.
    deck.layout_shapes =
        placeholder_shape(2, R"(type="body" idx="1")",
                          R"(<a:lvl1pPr algn="r"><a:defRPr sz="2000"/></a:lvl1pPr><a:lvl2pPr algn="ctr" rtl="1"/>)") +
        placeholder_shape(3, R"(idx="5")", "", R"(<a:p><a:pPr algn="just"/></a:p>)") +
        placeholder_shape(4, R"(idx="6")", "", R"(<a:p><a:r><a:t>a</a:t></a:r></a:p><a:p><a:pPr lvl="1" algn="dist"/></a:p>)");
    // The slide number's size of 1000 is smaller than its kerning of 1200, which the auto-fit rows
    // below depend on.
    deck.master_shapes =
        placeholder_shape(10, R"(type="ftr")", R"(<a:lvl1pPr><a:defRPr sz="1800" kern="1200"/></a:lvl1pPr>)") +
        placeholder_shape(11, R"(type="sldNum")", R"(<a:lvl1pPr algn="r"><a:defRPr sz="1000" kern="1200"/></a:lvl1pPr>)") +
        placeholder_shape(12, R"(type="dt")", R"(<a:lvl1pPr algn="ctr"/>)");
    // The body style has a first and a third level but no second, so rows can ask for a level that
    // the master lacks. Only the body style sets a direction.
    deck.master_after_tree =
        R"(<p:txStyles><p:titleStyle><a:lvl1pPr algn="ctr"><a:defRPr sz="4400" kern="1200"/></a:lvl1pPr></p:titleStyle>)"
        R"(<p:bodyStyle><a:lvl1pPr algn="just" rtl="1"><a:defRPr sz="2800"/></a:lvl1pPr>)"
        R"(<a:lvl3pPr><a:defRPr sz="2400"/></a:lvl3pPr></p:bodyStyle>)"
        R"(<p:otherStyle><a:lvl1pPr><a:defRPr sz="1400" kern="1200"/></a:lvl1pPr></p:otherStyle></p:txStyles>)";
    // The presentation's own default, used when no style of the master applies; 16px in a row
    // therefore means that the search went all the way down.
    deck.default_text_style = R"(<a:lvl1pPr><a:defRPr sz="1600"/></a:lvl1pPr>)";
    return deck;
}

TEST(ListStylesTest, LevelKeyFollowsTheParagraphLevel) {
    struct Case {
        const char* paragraph;
        const char* key;
    } const cases[] = {
        {"<a:p/>", "a:lvl1pPr"},
        {"<a:p><a:pPr/></a:p>", "a:lvl1pPr"},
        {R"(<a:p><a:pPr lvl="2"/></a:p>)", "a:lvl3pPr"},
        {R"(<a:p><a:pPr lvl="x"/></a:p>)", "a:lvl1pPr"},
        {R"(<a:p><a:pPr lvl="2147483647"/></a:p>)", "a:lvl2147483648pPr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paragraph);
        const auto snippet = parse_body(c.paragraph);
        EXPECT_EQ(level_key(paragraph_level(*snippet->paragraph)), c.key);
    }
}

TEST(ListStylesTest, FontSizeComesFromTheFirstPlaceThatHasOne) {
    const auto deck = open_test_deck(styled_deck());
    struct Case {
        const char* body;
        const char* item;
        const char* kind;
        const char* size;
    } const cases[] = {
        {R"(<a:p><a:r><a:rPr sz="1850"/><a:t>x</a:t></a:r></a:p>)", "a:r", "", "18px"},
        {R"(<a:p><a:r><a:rPr sz="1800" baseline="30000"/><a:t>x</a:t></a:r></a:p>)", "a:r", "", "17px"},
        {R"(<a:bodyPr><a:normAutofit fontScale="62500"/></a:bodyPr><a:p><a:r><a:rPr sz="3200"/><a:t>x</a:t></a:r></a:p>)",
         "a:r", "", "20px"},
        {R"(<a:p><a:fld type="slidenum"><a:rPr sz="1000"/><a:t>1</a:t></a:fld></a:p>)", "a:fld", "", "10px"},
        // A paragraph's own size: the run of a field inside it, else its end mark when it has no text.
        {R"(<a:p><a:fld><a:rPr sz="1100"/></a:fld></a:p>)", "a:p", "", "11px"},
        {R"(<a:p><a:endParaRPr sz="900"/></a:p>)", "a:p", "", "9px"},
        {R"(<a:lstStyle><a:lvl1pPr><a:defRPr sz="1200"/></a:lvl1pPr></a:lstStyle><a:p><a:r><a:t>x</a:t></a:r></a:p>)",
         "a:r", "body", "12px"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "body", "20px"},
        {R"(<a:p><a:pPr lvl="2"/><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "body", "24px"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "title", "44px"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "textBox", "14px"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "", "16px"},
        // Auto-fit takes the kerning off placeholder and title or body sizes, never off others.
        {R"(<a:bodyPr><a:spAutoFit/></a:bodyPr><a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "ftr", "6px"},
        {R"(<a:bodyPr><a:spAutoFit/></a:bodyPr><a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "sldNum", "10px"},
        {R"(<a:bodyPr><a:spAutoFit/></a:bodyPr><a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "title", "32px"},
        {R"(<a:bodyPr><a:spAutoFit/></a:bodyPr><a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "shape", "14px"},
        {R"(<a:bodyPr><a:spAutoFit/></a:bodyPr><a:p><a:r><a:rPr sz="1800" kern="1200"/><a:t>x</a:t></a:r></a:p>)",
         "a:r", "ftr", "18px"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "ftr", "18px"},
        // A size that holds no number counts as none; the search goes on.
        {R"(<a:p><a:r><a:rPr sz="initial"/><a:t>x</a:t></a:r></a:p>)", "a:r", "", "16px"},
        {R"(<a:p><a:r><a:rPr sz="12pt"/><a:t>x</a:t></a:r></a:p>)", "a:r", "", "0px"},
        {R"(<a:bodyPr><a:normAutofit fontScale="1e300"/></a:bodyPr><a:p><a:r><a:rPr sz="3200"/><a:t>x</a:t></a:r></a:p>)",
         "a:r", "", "32px"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.body);
        const auto snippet = parse_body(c.body);
        const XML_NODE& item = snippet->item(c.item);
        // The body is passed along because its "a:lstStyle" can hold a size and its "a:bodyPr" the
        // auto-fit settings; the item alone would not lead to them.
        EXPECT_EQ(get_font_size(deck->slide(), item, snippet->body, paragraph_level(*snippet->paragraph), c.kind),
                  c.size);
    }
}

TEST(ListStylesTest, FontSizeWithoutAnySizeIsEighteenPoints) {
    const auto deck = open_test_deck({});
    const auto snippet = parse_body(R"(<a:p><a:pPr lvl="4"/><a:r><a:t>x</a:t></a:r></a:p>)");
    // This last resort is the only size given in pt; the others are in px. The level argument
    // counts from 1, so lvl="4" is passed as 5.
    EXPECT_EQ(get_font_size(deck->slide(), snippet->item("a:r"), snippet->body, 5, "body"), "18pt");
}

TEST(ListStylesTest, AlignmentClassOfEachSourceAndValue) {
    // Two decks separate two questions: the styled one shows from which place a value is
    // inherited, the bare one shows the paragraph's own values and the defaults of each kind.
    const auto styled = open_test_deck(styled_deck());
    const auto bare = open_test_deck({});
    struct Case {
        bool styled;
        const char* body;
        const char* idx;  // none when null
        const char* kind;
        const char* expected;
    } const cases[] = {
        {false, R"(<a:p><a:pPr algn="l" rtl="1"/></a:p>)", nullptr, "body", "h-left-rtl"},
        {false, R"(<a:p><a:pPr algn="l" rtl="true"/></a:p>)", nullptr, "body", "h-left"},
        {false, R"(<a:p><a:pPr algn="r" rtl="1"/></a:p>)", nullptr, "body", "h-right-rtl"},
        {false, R"(<a:p><a:pPr algn="ctr" rtl="1"/></a:p>)", nullptr, "body", "h-mid"},
        {false, R"(<a:p><a:pPr algn="just"/></a:p>)", nullptr, "body", "h-just"},
        {false, R"(<a:p><a:pPr algn="dist"/></a:p>)", nullptr, "body", "h-dist"},
        {false, R"(<a:p><a:pPr algn="justLow"/></a:p>)", nullptr, "body", "h-justLow"},
        // A value outside the schema is never written into the page.
        {false, R"x(<a:p><a:pPr algn="x' onclick='alert(1)"/></a:p>)x", nullptr, "body", "h-left"},
        {false, R"(<a:p><a:pPr algn="L"/></a:p>)", nullptr, "title", "h-left"},
        {false, "<a:p/>", nullptr, "ctrTitle", "h-mid"},
        {false, "<a:p/>", nullptr, "subTitle", "h-mid"},
        {false, "<a:p/>", nullptr, "sldNum", "h-right"},
        {false, "<a:p/>", nullptr, "body", "h-left"},
        {false, "<a:p/>", nullptr, "", "h-left"},
        {true, R"(<a:lstStyle><a:lvl1pPr algn="ctr"/></a:lstStyle><a:p/>)", nullptr, "body", "h-mid"},
        // The layout placeholder by idx, its level element holding the value.
        {true, R"(<a:p><a:pPr lvl="1"/></a:p>)", "1", "obj", "h-mid"},
        // By type when no idx is given, and the master's style for the kind after it; the
        // direction may come from the master while the value comes from the layout.
        {true, "<a:p/>", nullptr, "body", "h-right-rtl"},
        {true, "<a:p/>", nullptr, "title", "h-mid"},
        {true, "<a:p/>", nullptr, "dt", "h-mid"},
        // The empty kind reads only the master's body style.
        {true, "<a:p/>", nullptr, "", "h-just"},
        {true, "<a:p/>", "-", "", "h-just"},
        // Placeholders without a level element of their own give nothing by idx.
        {true, "<a:p/>", "5", "ftr", "h-left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.body);
        const auto snippet = parse_body(c.body);
        const CPptxSlidePart& part = c.styled ? styled->slide() : bare->slide();
        const auto idx = c.idx ? std::optional<std::string_view>(c.idx) : std::nullopt;
        // Must outlive the properties, which only point to it. A null idx becomes an empty text
        // here, but is then never attached.
        const XML_ATTRIBUTE idx_attribute{"idx", c.idx ? c.idx : ""};
        DML_NONVISUAL_PROPERTIES properties;
        if (c.idx) properties.idx_attribute = &idx_attribute;
        // The direction is resolved first, because the alignment class takes it as an argument and
        // does not look it up itself.
        const ParagraphDirection direction = get_paragraph_direction(part, *snippet->paragraph, &properties, c.kind);
        EXPECT_EQ(get_alignment_class(part, *snippet->paragraph, snippet->body, idx, c.kind, direction), c.expected);
    }
}

TEST(ListStylesTest, ParagraphDirectionFromParagraphLayoutOrMaster) {
    const auto deck = open_test_deck(styled_deck());
    struct Case {
        const char* body;
        const char* idx;
        const char* kind;
        ParagraphDirection expected;
    } const cases[] = {
        {R"(<a:p><a:pPr rtl="1"/></a:p>)", nullptr, "", ParagraphDirection::rtl},
        {R"(<a:p><a:pPr rtl="0"/></a:p>)", nullptr, "body", ParagraphDirection::ltr},
        {R"(<a:p><a:pPr rtl="true"/></a:p>)", nullptr, "", ParagraphDirection::inherit},
        {R"(<a:p><a:pPr rtl="false"/></a:p>)", nullptr, "body", ParagraphDirection::inherit},
        {"<a:p/>", nullptr, "", ParagraphDirection::inherit},
        {R"(<a:p><a:pPr lvl="1"/></a:p>)", "1", "body", ParagraphDirection::rtl},
        {"<a:p/>", nullptr, "obj", ParagraphDirection::rtl},
        {"<a:p/>", nullptr, "shape", ParagraphDirection::inherit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.body);
        const auto snippet = parse_body(c.body);
        const XML_ATTRIBUTE idx_attribute{"idx", c.idx ? c.idx : ""};
        DML_NONVISUAL_PROPERTIES properties;
        // Without an idx the pointer stays unset, and the placeholder is then looked up by its
        // kind.
        if (c.idx) properties.idx_attribute = &idx_attribute;
        EXPECT_EQ(get_paragraph_direction(deck->slide(), *snippet->paragraph, &properties, c.kind), c.expected);
    }
}

TEST(ListStylesTest, LevelPropertiesOfLayoutAndMaster) {
    const auto deck = open_test_deck(styled_deck());
    struct Case {
        const char* paragraph;
        const char* idx;
        const char* kind;
        const char* layout_algn;  // the "algn" of the layout element found; "" for an element without, null for none
        const char* master_algn;
    } const cases[] = {
        {"<a:p/>", "1", "body", "r", "just"},
        {R"(<a:p><a:pPr lvl="1"/></a:p>)", "1", "body", "ctr", nullptr},
        // Without a level element: the first paragraph's properties, then the sample paragraph of
        // the level.
        {"<a:p/>", "5", "obj", "just", "just"},
        {R"(<a:p><a:pPr lvl="1"/></a:p>)", "6", "obj", "dist", nullptr},
        {"<a:p/>", "6", "obj", nullptr, "just"},
        {"<a:p/>", "1", "", "r", nullptr},
        {"<a:p/>", nullptr, "body", "r", "just"},
        {"<a:p/>", nullptr, "title", nullptr, "ctr"},
        {"<a:p/>", nullptr, "sldNum", nullptr, "r"},
        {"<a:p/>", nullptr, "textBox", nullptr, ""},
        {"<a:p/>", "99", "", nullptr, nullptr},
    };
    // Keeps three outcomes apart: no element at all, an element without "algn", which gives an
    // empty text, and an element with a value. The text box row needs the middle one, since the
    // master's style for it exists but sets no alignment.
    auto algn_of = [](const XML_NODE* element) -> std::optional<std::string> {
        if (!element) return std::nullopt;
        const XML_ATTRIBUTE* attribute = find_xml_attribute(*element, "algn");
        return attribute ? std::string(attribute->value) : std::string();
    };
    auto expected = [](const char* text) { return text ? std::optional<std::string>(text) : std::nullopt; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.paragraph + " idx " + (c.idx ? c.idx : "none"));
        const auto snippet = parse_body(c.paragraph);
        const auto idx = c.idx ? std::optional<std::string_view>(c.idx) : std::nullopt;
        const LEVEL_PROPERTIES found = find_level_properties(deck->slide(), *snippet->paragraph, idx, c.kind);
        EXPECT_EQ(algn_of(found.layout), expected(c.layout_algn));
        EXPECT_EQ(algn_of(found.master), expected(c.master_algn));
    }
}

TEST(ListStylesTest, TextAlignOfRunsAndFields) {
    const auto deck = open_test_deck(styled_deck());
    struct Case {
        const char* body;
        const char* item;
        const char* kind;
        const char* expected;
    } const cases[] = {
        {R"(<a:p><a:fld><a:pPr algn="r"/></a:fld></a:p>)", "a:fld", "", "right"},
        {R"(<a:p><a:pPr algn="l"/><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "title", "left"},
        {R"(<a:p><a:pPr algn="just"/><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "", "justify"},
        {R"(<a:p><a:pPr algn="dist"/><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "", "justify"},
        {R"(<a:p><a:pPr algn="justLow"/><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "", "inherit"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "title", "center"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "subTitle", "center"},
        // Body text reads the first level of the master's body style, whatever its own level.
        {R"(<a:p><a:pPr lvl="2"/><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "body", "justify"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "sldNum", "right"},
        {R"(<a:p><a:r><a:t>x</a:t></a:r></a:p>)", "a:r", "obj", "inherit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.body);
        const auto snippet = parse_body(c.body);
        // The item and its paragraph are passed separately, because a field can carry paragraph
        // properties of its own that go before those of the paragraph around it.
        EXPECT_EQ(get_text_align(deck->slide(), snippet->item(c.item), *snippet->paragraph, c.kind), c.expected);
    }
}

TEST(ListStylesTest, MasterTextStyleByKind) {
    const auto deck = open_test_deck(styled_deck());
    EXPECT_NE(find_master_text_style(deck->slide(), "a:lvl1pPr", "ctrTitle"), nullptr);
    // Only the body style has a third level in this deck, so finding one proves that a subtitle
    // reads the body style.
    EXPECT_NE(find_master_text_style(deck->slide(), "a:lvl3pPr", "subTitle"), nullptr);
    EXPECT_NE(find_master_text_style(deck->slide(), "a:lvl1pPr", "diagram"), nullptr);
    EXPECT_NE(find_master_text_style(deck->slide(), "a:lvl1pPr", "textBox"), nullptr);
    EXPECT_NE(find_master_text_style(deck->slide(), "a:lvl1pPr", "dt"), nullptr);
    // A level that the style lacks gives null; the first level does not stand in for it.
    EXPECT_EQ(find_master_text_style(deck->slide(), "a:lvl2pPr", "title"), nullptr);
    EXPECT_EQ(find_master_text_style(deck->slide(), "a:lvl1pPr", "pic"), nullptr);
    // A master without "p:txStyles" gives null as well, so callers must be ready for it with any
    // kind.
    const auto bare = open_test_deck({});
    EXPECT_EQ(find_master_text_style(bare->slide(), "a:lvl1pPr", "textBox"), nullptr);
}

TEST(ListStylesTest, PlaceholderIndexMustBeANumber) {
    const auto deck = open_test_deck(styled_deck());
    const CPptxSlidePart* layout = deck->slide().layout;
    EXPECT_NE(find_placeholder_by_idx(layout, "1"), nullptr);
    // The number is read from the start of the text, past leading spaces and up to the first other
    // character, so " 5th" finds the placeholder with idx 5. "-" holds no digit and finds nothing,
    // like a missing idx.
    EXPECT_NE(find_placeholder_by_idx(layout, " 5th"), nullptr);
    EXPECT_EQ(find_placeholder_by_idx(layout, "-"), nullptr);
    EXPECT_EQ(find_placeholder_by_idx(layout, std::nullopt), nullptr);
    EXPECT_NE(find_placeholder_by_type(layout, "body"), nullptr);
    // The type is compared exactly, including case.
    EXPECT_EQ(find_placeholder_by_type(layout, "Body"), nullptr);
}

TEST(ListStylesTest, RightToLeftLanguagesMatchExactly) {
    // The table holds full tags of language and region in their usual spelling. A bare language
    // code or another case is not found, so a caller must pass the tag as the document writes it
    // and not shorten or lower it.
    EXPECT_TRUE(rtl_language_table().contains("fa-IR"));
    EXPECT_TRUE(rtl_language_table().contains("ar-SA"));
    EXPECT_FALSE(rtl_language_table().contains("fa-ir"));
    EXPECT_FALSE(rtl_language_table().contains("fa"));
    EXPECT_FALSE(rtl_language_table().contains("ar"));
}

}  // namespace
}  // namespace qelt
