#include "office/xml_writer.h"
#include "office/word/docx_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qelt {
namespace {

std::string round_trip(std::string_view xml) {
    const auto parsed = testing::parse_xml(xml);
    std::ostringstream out;
    write_xml_node(out, parsed->root(), parsed->bytes);
    return out.str();
}

TEST(XmlWriter, WritesWhatTheParserKept) {
    struct Case {
        const char* name;
        const char* xml;
        const char* written;
    };
    const Case cases[] = {
        {"declaration, comments and white space between elements go",
         "<?xml version=\"1.0\"?>\n<!-- c --><a>\n  <b x=\"1\"/>\n  <?pi?><c></c>\n</a>", "<a><b x=\"1\"/><c/></a>"},
        {"references stay as written", "<a t=\"&amp;&lt;\">x &amp; y &#x9;</a>", "<a t=\"&amp;&lt;\">x &amp; y &#x9;</a>"},
        {"blanks trimmed by the parser come back", "<w:t>  a  </w:t>", "<w:t>  a  </w:t>"},
        {"blanks after a child come back", "<a><b/>  x</a>", "<a><b/>  x</a>"},
        {"preserved white space is written as it stands", "<w:t xml:space=\"preserve\"> \n </w:t>",
         "<w:t xml:space=\"preserve\"> \n </w:t>"},
        {"CDATA as stored", "<a><![CDATA[<x>]]></a>", "<a><![CDATA[<x>]]></a>"},
        {"a single-quoted value holding a double quote is escaped", "<a v='say \"hi\"' w='a<b'/>",
         "<a v=\"say &quot;hi&quot;\" w=\"a&lt;b\"/>"},
        {"a single-quoted value keeps its apostrophe references", "<a v='it&apos;s'/>", "<a v=\"it&apos;s\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(round_trip(c.xml), c.written);
    }
}

TEST(XmlWriter, ControlBytesThatXmlForbidsAreDropped) {
    const std::string xml = std::string("<a v=\"x\x01y\">p\x0Bq\x1Fr\tz</a>");
    EXPECT_EQ(round_trip(xml), "<a v=\"xy\">pqr\tz</a>");
}

TEST(XmlWriter, StoredTextsAreWrittenExactly) {
    auto parsed = testing::parse_xml("<w:t>  old  </w:t>");
    XML_NODE& text = parsed->document.root().children.front();
    text.name = std::string_view(parsed->document.store_text(nullptr, "new"));
    std::ostringstream out;
    write_xml_node(out, parsed->root(), parsed->bytes);
    EXPECT_EQ(out.str(), "<w:t>new</w:t>");
}

TEST(XmlWriter, SurroundingBlanksStayInsideThePartBytes) {
    const std::string bytes = " \tab\t \nc";
    EXPECT_EQ(text_with_surrounding_blanks(std::string_view(bytes).substr(2, 2), bytes), " \tab\t ");
    EXPECT_EQ(text_with_surrounding_blanks(std::string_view(bytes).substr(7, 1), bytes), "c");
    const std::string elsewhere = "xy";
    EXPECT_EQ(text_with_surrounding_blanks(elsewhere, bytes), "xy");
}

TEST(XmlWriter, ReplacedElementsAreWrittenInTheirPlace) {
    const auto parsed = testing::parse_xml("<a><p>one</p><b><p>two</p></b><p>three</p></a>");
    std::vector<std::string> asked;
    // Each "p" but the last is written as a "q" that holds a copy of the "p" itself, which is
    // asked about again as a descendant and so becomes a "q" once more, down to a fixed depth.
    int depth = 0;
    const XML_ELEMENT_REPLACER replace = [&](const XML_NODE& element) -> std::unique_ptr<XML_NODE> {
        asked.emplace_back(element.name);
        if (element.name != "p" || element.children.front().name == "three" || depth == 2)
            return nullptr;
        ++depth;
        auto stand_in = std::make_unique<XML_NODE>();
        stand_in->name = "q";
        stand_in->children.push_back(element);
        return stand_in;
    };
    std::ostringstream out;
    write_xml_node(out, parsed->root(), parsed->bytes, replace);
    EXPECT_EQ(out.str(), "<a><q><q><p>one</p></q></q><b><p>two</p></b><p>three</p></a>");
    EXPECT_EQ(asked, (std::vector<std::string>{"a", "p", "p", "p", "b", "p", "p"}));
}

// An element "a" with the value in its attribute "v" and the text as its one child, both stored
// outside any part's bytes, as the exports build them.
std::string written_with_stored(std::string_view value, std::string_view text) {
    XML_NODE element;
    element.name = "a";
    element.attributes.push_back({"v", value});
    XML_NODE& child = element.children.emplace_back();
    child.kind = XML_NODE_KIND::text;
    child.name = text;
    std::ostringstream out;
    write_xml_node(out, element, {});
    return out.str();
}

std::string element_with(std::string_view value, std::string_view text) {
    return "<a v=\"" + std::string(value) + "\">" + std::string(text) + "</a>";
}

// Texts and values are held escaped, so only what would break the element or the document is
// touched: the exports' own references (Excel's "_x000D_" and bilingual "&#xa;", a Word text's
// "&amp;") go out unchanged.
TEST(XmlWriter, EachByteGoesOutAsPinned) {
    struct Case {
        const char* name;
        std::string input;
        const char* in_text;
        const char* in_value;
    };
    const Case cases[] = {
        {"ampersand", "&", "&", "&"},
        {"less-than", "<", "<", "&lt;"},
        {"greater-than", ">", ">", ">"},
        {"double quote", "\"", "\"", "&quot;"},
        {"apostrophe", "'", "'", "'"},
        {"tab", "\t", "\t", "\t"},
        {"line feed", "\n", "\n", "\n"},
        {"carriage return", "\r", "\r", "\r"},
        {"NUL", std::string(1, '\0'), "", ""},
        {"U+0001", "\x01", "", ""},
        {"vertical tab", "\x0B", "", ""},
        {"form feed", "\x0C", "", ""},
        {"U+001F", "\x1F", "", ""},
        {"space", " ", " ", " "},
        {"DEL", "\x7F", "\x7F", "\x7F"},
        {"Chinese, UTF-8", "中文", "中文", "中文"},
        {"references held escaped", "&amp;&lt;&gt;&quot;&apos;&#x9;", "&amp;&lt;&gt;&quot;&apos;&#x9;",
         "&amp;&lt;&gt;&quot;&apos;&#x9;"},
        {"Excel's bilingual line break", "&#xa;", "&#xa;", "&#xa;"},
        {"Excel escapes", "_x000D__x005F_", "_x000D__x005F_", "_x000D__x005F_"},
        {"mixed", "a\"b<c\x01" "d\te", "a\"b<cd\te", "a&quot;b&lt;cd\te"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written_with_stored(c.input, c.input), element_with(c.in_value, c.in_text));
    }
}

// Longer than the blocks the writer gathers, with replaced bytes at the start, in the middle and at
// the end, and a part of many elements, which must come out whole and in order.
TEST(XmlWriter, LongTextsAndPartsComeOutWhole) {
    const std::string stretch(70000, 'x');
    const std::string input = "\"\x01" + stretch + "<\x02" + stretch + "\x03\"";
    EXPECT_EQ(written_with_stored(input, input),
              element_with("&quot;" + stretch + "&lt;" + stretch + "&quot;", "\"" + stretch + "<" + stretch + "\""));

    XML_NODE root;
    root.name = "r";
    std::string expected = "<r>";
    std::vector<std::string> numbers;  // the tree holds views of them
    for (int i = 0; i < 20000; ++i) numbers.push_back(std::to_string(i));
    for (const std::string& number : numbers) {
        XML_NODE& element = root.children.emplace_back();
        element.name = "c";
        element.attributes.push_back({"n", number});
        XML_NODE& text = element.children.emplace_back();
        text.kind = XML_NODE_KIND::text;
        text.name = number;
        expected += "<c n=\"" + number + "\">" + number + "</c>";
    }
    expected += "</r>";
    std::ostringstream out;
    write_xml_node(out, root, {});
    EXPECT_EQ(out.str(), expected);
}

}  // namespace
}  // namespace qelt
