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

}  // namespace
}  // namespace qelt
