#include "office/xml_document.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {
namespace {

using namespace std::string_literals;

// The blocks this thread took from operator new and has not given back (operator new and
// delete are replaced below), so that a test sees what freeing a tree leaves behind.
thread_local std::ptrdiff_t t_live_blocks = 0;

// A compact picture of a tree: name{attr=value,...}(children) for elements, 'text' for text
// nodes and the raw section for CDATA nodes.
std::string dump(const XML_NODE& node) {
    switch (node.kind) {
    case XML_NODE_KIND::text: return "'" + std::string(node.name) + "'";
    case XML_NODE_KIND::cdata: return std::string(node.name);
    case XML_NODE_KIND::element: break;
    }
    std::string out(node.name);
    if (!node.attributes.empty()) {
        out += '{';
        for (const XML_ATTRIBUTE& attribute : node.attributes) {
            if (out.back() != '{') out += ',';
            out += std::string(attribute.name) + "=" + std::string(attribute.value);
        }
        out += '}';
    }
    if (!node.children.empty()) {
        out += '(';
        for (const XML_NODE& child : node.children) {
            if (out.back() != '(') out += ' ';
            out += dump(child);
        }
        out += ')';
    }
    return out;
}

TEST(ReadXmlNode, EdgeCases) {
    struct Case {
        const char* name;
        std::string input;
        bool ok;
        std::string tree;  // checked when the parse succeeds
    };
    const Case cases[] = {
        {"trailing blanks of a text are trimmed", "<a>  x  </a>", true, "a('  x')"},
        {"preserve keeps all blanks", "<a xml:space=\"preserve\">  x  </a>", true, "a{xml:space=preserve}('  x  ')"},
        {"indentation makes no text nodes", "<a>\n  <b/>\n</a>", true, "a(b)"},
        {"a preserved single blank", "<w:t xml:space=\"preserve\"> </w:t>", true, "w:t{xml:space=preserve}(' ')"},
        {"a single blank without preserve", "<w:t> </w:t>", true, "w:t"},
        {"preserve is inherited", "<a xml:space='preserve'><b> x </b></a>", true, "a{xml:space=preserve}(b(' x '))"},
        {"blanks after a child go even when preserved", "<a xml:space='preserve'><b/>  y</a>", true,
         "a{xml:space=preserve}(b 'y')"},
        {"double and single quotes", "<e a=\"1\" b='2'/>", true, "e{a=1,b=2}"},
        {"quote of the other kind inside a value", "<e a=\"it's\" b='say \"x\"'/>", true, "e{a=it's,b=say \"x\"}"},
        {"blanks around the equals sign", "<e a = \"1\"/>", true, "e{a=1}"},
        {"attribute without a value", "<e flag x=\"1\"/>", true, "e{flag=,x=1}"},
        {"slash taken into an attribute name", "<e a/></e>", true, "e{a/=}"},
        {"slash in an attribute name needs a closing tag", "<e a/>", false, ""},
        {"entities stay undecoded", "<a v=\"&amp;\">x &lt; y</a>", true, "a{v=&amp;}('x &lt; y')"},
        {"CDATA as only content", "<a><![CDATA[1 <&> 2]]></a>", true, "a(<![CDATA[1 <&> 2]]>)"},
        {"CDATA between texts", "<a>x<![CDATA[y]]>z</a>", true, "a('x' <![CDATA[y]]> 'z')"},
        {"CDATA without end", "<a><![CDATA[x</a>", false, ""},
        {"comment inside content", "<a>x<!-- <b/> -->y</a>", true, "a('x' 'y')"},
        {"shortest comment", "<a><!---->x</a>", true, "a('x')"},
        {"comment without end", "<a><!-- x</a>", false, ""},
        {"processing instruction inside content", "<a><?pi data?>x</a>", true, "a('x')"},
        {"declaration and comment before the root", "<?xml version=\"1.0\"?>\n<!-- c -->\n<r/>", true, "r"},
        {"declaration without end", "<?xml version=\"1.0\"", false, ""},
        {"doctype before the root", "<!DOCTYPE html>\n<r/>", true, "r"},
        {"doctype with internal subset", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", true, "r"},
        {"closing name with blanks", "<a></a  >", true, "a"},
        {"closing name differs", "<a></b>", false, ""},
        {"closing name longer", "<a></ab>", false, ""},
        // Closing names followed by enough bytes to be compared a word at a time, and one without.
        {"closing name of two bytes differs in its last", "<ab></ax>        ", false, ""},
        {"closing name of seven bytes differs in its last", "<abcdefg></abcdefx>        ", false, ""},
        {"closing name of eight bytes differs in its last", "<abcdefgh></abcdefgx>        ", false, ""},
        {"closing name of nine bytes differs in its last", "<abcdefghi></abcdefghx>        ", false, ""},
        {"closing name of eight bytes", "<abcdefgh></abcdefgh>        ", true, "abcdefgh"},
        {"closing name near the end of the bytes", "<r><ab></ab></r>", true, "r(ab)"},
        {"input ends inside an element", "<a><b></b>", false, ""},
        {"input ends inside a start tag", "<a x=\"1\"", false, ""},
        {"value without quotes", "<a x=1/>", false, ""},
        {"value without closing quote", "<a x=\"1/>", false, ""},
        {"empty element name", "< />", false, ""},
        {"text before the root", "x<a/>", false, ""},
        {"empty input", "", false, ""},
        {"only white space", " \n\t", false, ""},
        {"byte-order mark is not white space", "\xEF\xBB\xBF<a/>", false, ""},
        {"UTF-16 input", "<\0a\0/\0>\0"s, false, ""},
        {"nested elements and prefixes", "<w:p><w:r><w:t>Hi</w:t></w:r></w:p>", true, "w:p(w:r(w:t('Hi')))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XML_NODE node;
        std::size_t position = 0;
        ASSERT_EQ(read_xml_node(node, c.input, position), c.ok);
        if (c.ok) {
            EXPECT_EQ(dump(node), c.tree);
        }
    }
}

TEST(ReadXmlNode, ViewsPointIntoTheParsedBytes) {
    const std::string bytes = "<a x=\"1\">text</a>";
    XML_NODE node;
    std::size_t position = 0;
    ASSERT_TRUE(read_xml_node(node, bytes, position));
    EXPECT_EQ(position, bytes.size());
    EXPECT_EQ(node.name.data(), bytes.data() + 1);
    EXPECT_EQ(node.attributes[0].value.data(), bytes.data() + 6);
    EXPECT_EQ(node.children.front().name.data(), bytes.data() + 9);
}

TEST(ReadXmlNode, StopsAfterTheRootElement) {
    const std::string bytes = "<a/>  <b/>";
    XML_NODE node;
    std::size_t position = 0;
    ASSERT_TRUE(read_xml_node(node, bytes, position));
    EXPECT_EQ(position, 4u);
}

TEST(ReadXmlNode, NestingBeyondTheLimitFails) {
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i) xml += "<a>";
        for (int i = 0; i < depth; ++i) xml += "</a>";
        return xml;
    };
    XML_NODE deepest_allowed;
    std::size_t position = 0;
    EXPECT_TRUE(read_xml_node(deepest_allowed, nested(kMaxXmlDepth + 1), position));

    XML_NODE too_deep;
    position = 0;
    EXPECT_FALSE(read_xml_node(too_deep, nested(kMaxXmlDepth + 2), position));

    // Far deeper than any stack would take without the limit.
    XML_NODE hostile;
    position = 0;
    EXPECT_FALSE(read_xml_node(hostile, std::string(1000000, '<') , position));
    std::string open_tags;
    for (int i = 0; i < 200000; ++i) open_tags += "<a>";
    position = 0;
    XML_NODE hostile_tags;
    EXPECT_FALSE(read_xml_node(hostile_tags, open_tags, position));
}

TEST(CXmlDocument, SkipsTheByteOrderMark) {
    const std::string bytes = "\xEF\xBB\xBF<?xml version=\"1.0\"?><r><c/></r>";
    CXmlDocument document;
    ASSERT_TRUE(document.parse(bytes));
    EXPECT_EQ(dump(document.root()), "r(c)");
}

// Parts are written back from their trees with names, values and texts as they were read, so
// whatever is not well-formed XML would go out into the export: a whole part is refused for it.
TEST(CXmlDocument, RefusesPartsThatAreNotWellFormed) {
    struct Case {
        const char* name;
        std::string bytes;
        bool parses;
    };
    const Case cases[] = {
        {"sound part", R"(<?xml version="1.0"?><w:t xmlns:w="urn:w" a="1" b='2'>x &amp; y &#x1F600; &#65;</w:t>)", true},
        {"names with digits, dots, dashes and Chinese", "<a.b-c1 xmlns:d_e=\"urn:d\" d_e:f=\"\"><文本/></a.b-c1>", true},
        {"comment and instruction after the root", "<a/>\n<!-- end --><?pi x?>\n", true},
        {"blanks inside tags", "<a  x = \"1\"  ></a >", true},
        {"tab, line feed and carriage return", "<a>\t\r\n</a>", true},
        {"CDATA holding what text may not", "<a><![CDATA[x & <y>]]></a>", true},
        {"'&' in a comment", "<a><!-- x & y --></a>", true},
        {"'&' in a comment and bare in text", "<a><!-- & --><b>x & y</b></a>", false},
        {"'&' in a CDATA section and bare in a value", "<a><![CDATA[&]]><b c=\"&\"/></a>", false},
        {"invalid UTF-8 in a comment", "<a><!-- caf\xE9 --></a>", false},
        {"DOCTYPE before the root", "<!DOCTYPE a><a/>", true},
        // The writer mends these on the way out.
        {"control character", "<a>x\x1By</a>", true},
        {"'<' in a value", "<a b=\"<\"/>", true},
        // Namespaces: in a part whose root declares one, a prefix is declared on its element or
        // one around it; "xml" needs none. A part without any declaration uses none.
        {"prefix declared on the element", R"(<w:a xmlns:w="urn:w" w:b="1"/>)", true},
        {"prefix declared around", R"(<r xmlns:w="urn:w"><w:a><w:b w:c="1"/></w:a></r>)", true},
        {"prefix declared again inside", R"(<r xmlns:w="urn:w"><w:a xmlns:w="urn:v"/></r>)", true},
        {"the xml prefix", R"(<a xml:space="preserve" xml:lang="en"> </a>)", true},
        {"default namespace", R"(<a xmlns="urn:a"><b xmlns=""/></a>)", true},
        {"one local name in two namespaces", R"(<a xmlns:p="urn:p" xmlns:q="urn:q" p:x="1" q:x="2" x="3"/>)", true},
        {"part without namespaces", R"(<w:a b:c="1"><d:e/></w:a>)", true},
        {"undeclared element prefix", R"(<w:a xmlns:v="urn:v"/>)", false},
        {"undeclared attribute prefix", R"(<a xmlns="urn:a" w:b="1"/>)", false},
        {"undeclared prefix inside", R"(<r xmlns:w="urn:w"><w:a><v:b/></w:a></r>)", false},
        {"prefix out of scope after its element", R"(<r xmlns="urn:r"><a xmlns:w="urn:w"/><w:b/></r>)", false},
        {"prefix declared to nothing", R"(<w:a xmlns:w=""/>)", false},
        {"name with two colons", R"(<w:a:b xmlns:w="urn:w"/>)", false},
        {"name starting with a colon", R"(<:a xmlns="urn:a"/>)", false},
        {"name ending with a colon", R"(<a xmlns:b="urn:b" b:="1"/>)", false},
        {"attribute given twice", "<a b=\"1\" b=\"2\"/>", false},
        {"prefixed attribute given twice", R"(<a xmlns:w="urn:w" w:b="1" w:b="2"/>)", false},
        {"namespace declared twice", R"(<a xmlns:w="urn:w" xmlns:w="urn:w"/>)", false},
        {"one attribute under two prefixes", R"(<a xmlns:p="urn:x" xmlns:q="urn:x" p:b="1" q:b="2"/>)", false},
        {"encoded surrogate", "<a>\xED\xA0\x80</a>", false},
        {"invalid UTF-8 in text", "<a>caf\xE9</a>", false},
        {"invalid UTF-8 in a name", "<a\x9E/>", false},
        {"attribute without a value", "<a b/>", false},
        {"attribute without quotes", "<a b=1/>", false},
        {"attributes run together", "<a b=\"1\"c=\"2\"/>", false},
        {"bare '&' in a value", "<a b=\"x & y\"/>", false},
        {"bare '&' in text", "<a>x & y</a>", false},
        {"undeclared entity", "<a>&nbsp;</a>", false},
        {"reference to NUL", "<a>&#0;</a>", false},
        {"reference to a surrogate", "<a>&#xD800;</a>", false},
        {"reference without digits", "<a>&#x;</a>", false},
        {"reference without semicolon", "<a>&amp</a>", false},
        {"name starting with a digit", "<1a/>", false},
        {"name with a quote", "<a\"/>", false},
        {"junk in a closing tag", "<a></a junk>", false},
        {"unclosed element", "<a><b></a>", false},
        {"text after the root", "<a/>x", false},
        {"second root", "<a/><b/>", false},
        {"CDATA as the root", "<![CDATA[x]]>", false},
        {"DOCTYPE inside an element", "<a><!DOCTYPE b></a>", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlDocument document;
        EXPECT_EQ(document.parse(c.bytes), c.parses);
    }
}

TEST(CXmlDocument, MovedDocumentKeepsItsTree) {
    const std::string bytes = "<r><a><b/></a><c>t</c></r>";
    CXmlDocument document;
    ASSERT_TRUE(document.parse(bytes));
    CXmlDocument moved(std::move(document));
    EXPECT_EQ(dump(moved.root()), "r(a(b) c('t'))");
}

TEST(CXmlDocument, CopiedNodeOutlivesItsDocument) {
    const std::string bytes = "<r><a x='1'><b/></a></r>";
    XML_NODE copy;
    {
        CXmlDocument document;
        ASSERT_TRUE(document.parse(bytes));
        copy = document.root().children.front();
    }
    EXPECT_EQ(dump(copy), "a{x=1}(b)");
}

// Children added to a parsed tree are the tree's own and are freed with it, beside those in the
// arena; an attribute added to a parsed element leaves the arena's array as it was.
// A part of empty elements takes tens of times its bytes as nodes: with a budget, a tree that would
// pass it is refused while it has taken no more than the budget; one that fits parses as before.
TEST(CXmlDocument, ATreeThatWouldPassItsBudgetIsRefused) {
    std::string part = "<r>";
    for (int i = 0; i < 100000; ++i) part += "<x/>";
    part += "</r>";
    struct Case {
        const char* name;
        std::uint64_t budget;
        bool parses;
    };
    const Case cases[] = {
        {"a budget of 1 MB", 1 << 20, false},
        {"a budget of 64 MB", 64 << 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInflateBudget budget(0, {0, c.budget, c.budget});
        CXmlDocument document;
        EXPECT_EQ(document.parse(part, false, &budget), c.parses);
        EXPECT_EQ(document.tree_too_large(), !c.parses);
        EXPECT_EQ(budget.overrun(), !c.parses);
        if (c.parses) {
            EXPECT_EQ(document.root().children.size(), 100000u);
        }
    }
    // Without a budget nothing is counted, and a malformed part is no tree too large.
    CXmlDocument unbounded;
    EXPECT_TRUE(unbounded.parse(part));
    CInflateBudget budget(0, {0, 1 << 20, 1 << 20});
    CXmlDocument malformed;
    EXPECT_FALSE(malformed.parse("<a><b></a>", false, &budget));
    EXPECT_FALSE(malformed.tree_too_large());
}

// The nodes and attribute arrays a parse put into the arena: every node below the root, and each
// array with the size word before its entries.
std::size_t arena_bytes_of(const XML_NODE& node) {
    std::size_t bytes = 0;
    if (!node.attributes.empty())
        bytes = sizeof(std::uint32_t) + node.attributes.size() * sizeof(XML_ATTRIBUTE);
    for (const XML_NODE& child : node.children) bytes += sizeof(XML_NODE) + arena_bytes_of(child);
    return bytes;
}

// The arena a parse draws from its budget holds the tree and little more, whatever the part's
// nodes per byte and wherever its nodes stand: many small parts (a presentation's slides) and a
// few large ones (a document's main part) alike. Blocks grown by a fixed factor left up to a
// third of a tree's arena empty.
TEST(CXmlDocument, TheArenaHoldsLittleMoreThanTheTree) {
    const auto repeat = [](std::string_view piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string run = R"(<a:r><a:rPr lang="en-US" sz="1800" b="1"/><a:t>Our market grows</a:t></a:r>)";
    struct Case {
        const char* name;
        std::string part;
    };
    const Case cases[] = {
        {"a few elements", "<p:sld xmlns:p=\"urn:p\"><p:cSld><p:spTree/></p:cSld></p:sld>"},
        {"a slide", "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:txBody>" + repeat(run, 60) + "</p:txBody></p:sld>"},
        {"a slide twice as long", "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\"><p:txBody>" + repeat(run, 120) +
                                      "</p:txBody></p:sld>"},
        {"a main part", "<w xmlns:a=\"urn:a\">" + repeat(run, 40000) + "</w>"},
        {"a long text before dense elements",
         "<r><t>" + std::string(200000, 'x') + "</t>" + repeat("<x/>", 50000) + "</r>"},
        {"empty elements", "<r>" + repeat("<x a=\"1\"/>", 300000) + "</r>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t unlimited = std::uint64_t{1} << 40;
        CInflateBudget budget(0, {0, unlimited, unlimited});
        CXmlDocument document;
        ASSERT_TRUE(document.parse(c.part, false, &budget));
        const std::size_t tree = arena_bytes_of(document.root());
        const std::uint64_t drawn = unlimited - budget.left();
        EXPECT_GE(drawn, tree);
        // A 32nd more for the estimate, a block's bookkeeping, and a large tree's last block
        // filled up to its last huge page.
        const std::uint64_t slack = tree / 32 + 1024 + (tree >= (std::size_t{2} << 20) ? std::size_t{2} << 20 : 0);
        EXPECT_LE(drawn, tree + slack) << "tree " << tree;
    }
}

// Writes what a sink is given in the form `dump` gives a tree, so a streamed element's content can
// be set beside the tree the same bytes make.
class CRecordingSink final : public CXmlContentSink {
public:
    std::string events;
    std::vector<const XML_NODE*> streamed;

    void begin_streamed(const XML_NODE& element, std::string_view bytes) override {
        streamed.push_back(&element);
        events += "[" + std::to_string(element.name.data() - bytes.data()) + "]";
    }
    void start_element(const XML_NODE& element) override {
        separate();
        events += dump(element) + "(";
    }
    void end_element() override {
        if (events.back() == '(') events.pop_back();
        else events += ')';
    }
    void text(std::string_view text, XML_NODE_KIND kind) override {
        separate();
        events += kind == XML_NODE_KIND::text ? "'" + std::string(text) + "'" : std::string(text);
    }
    void end_streamed() override { events += "[end]"; }

private:
    void separate() {
        if (!events.empty() && events.back() != '(' && events.back() != ']') events += ' ';
    }
};

// The children of the root with the streamed name reach the sink as the nodes they would have
// been (texts trimmed as in the tree, CDATA whole, xml:space inherited), and stay in the tree
// without children; the same name deeper down is built as usual.
TEST(CXmlDocument, StreamedChildrenOfTheRootGoToTheSink) {
    const std::string bytes =
        "<r><s a='1'><row n='2'>  <c>x <![CDATA[<y>]]></c><c/></row><!-- note --><p xml:space='preserve'> <q> k </q>"
        "</p></s><t><s><u/></s></t><s/></r>";
    CRecordingSink sink;
    const XML_STREAMED_CONTENT streamed{"s", &sink};
    CXmlDocument document;
    ASSERT_TRUE(document.parse(bytes, false, nullptr, &streamed));
    EXPECT_EQ(dump(document.root()), "r(s{a=1} t(s(u)) s)");
    EXPECT_EQ(sink.events, "[4]row{n=2}(c('x' <![CDATA[<y>]]>) c) p{xml:space=preserve}(' ' q(' k '))[end][134][end]");
    ASSERT_EQ(sink.streamed.size(), 2u);
    EXPECT_EQ(sink.streamed[0], &document.root().children.front());
}

// The content of a streamed element is checked as strictly as a tree: every part refused one way
// is refused the other.
TEST(CXmlDocument, StreamedContentIsCheckedAsStrictlyAsATree) {
    struct Case {
        const char* content;  // inside <r xmlns:w="urn:w"><s>...</s></r>
        bool parses;
    };
    const Case cases[] = {
        {"<w:a w:b='1'>x &amp; y &#65;</w:a>", true},
        {"<a xmlns:v='urn:v'><v:b/></a>", true},
        {"<![CDATA[x & <y>]]>", true},
        {"<v:a/>", false},
        {"<a xmlns:v='urn:v'/><v:b/>", false},
        {"<a b='1' b='2'/>", false},
        {"<a b/>", false},
        {"<a b='x & y'/>", false},
        {"<a>x & y</a>", false},
        {"<a>&nbsp;</a>", false},
        {"<a><b></a>", false},
        {"<a></a junk>", false},
        {"<a><!DOCTYPE b></a>", false},
        {"<1a/>", false},
        {"caf\xE9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string bytes = std::string("<r xmlns:w=\"urn:w\"><s>") + c.content + "</s></r>";
        CXmlDocument tree;
        EXPECT_EQ(tree.parse(bytes), c.parses);
        CRecordingSink sink;
        const XML_STREAMED_CONTENT streamed{"s", &sink};
        CXmlDocument streaming;
        EXPECT_EQ(streaming.parse(bytes, false, nullptr, &streamed), c.parses);
        EXPECT_EQ(sink.events.ends_with("[end]"), c.parses);
    }
    // Nesting is limited inside a streamed element as anywhere.
    std::string deep = "<r><s>";
    for (int i = 0; i < kMaxXmlDepth; ++i) deep += "<a>";
    for (int i = 0; i < kMaxXmlDepth; ++i) deep += "</a>";
    deep += "</s></r>";
    CRecordingSink sink;
    const XML_STREAMED_CONTENT streamed{"s", &sink};
    CXmlDocument document;
    EXPECT_FALSE(document.parse(deep, false, nullptr, &streamed));
}

// A sink that builds from the part's budget refuses the part as a tree would, once a take fails.
TEST(CXmlDocument, ASinkPastTheBudgetRefusesThePartAsTooLarge) {
    class CCountingSink final : public CXmlContentSink {
    public:
        explicit CCountingSink(CInflateBudget& budget) : budget_(budget) {}
        void begin_streamed(const XML_NODE&, std::string_view) override {}
        void start_element(const XML_NODE&) override {
            if (!budget_.take(1024)) throw std::bad_alloc();
        }
        void end_element() override {}
        void text(std::string_view, XML_NODE_KIND) override {}
        void end_streamed() override {}

    private:
        CInflateBudget& budget_;
    };
    std::string part = "<r><s>";
    for (int i = 0; i < 2000; ++i) part += "<x/>";
    part += "</s></r>";
    struct Case {
        std::uint64_t budget;
        bool parses;
    };
    for (const Case& c : {Case{1 << 20, false}, Case{4 << 20, true}}) {
        SCOPED_TRACE(c.budget);
        CInflateBudget budget(0, {0, c.budget, c.budget});
        CCountingSink sink(budget);
        const XML_STREAMED_CONTENT streamed{"s", &sink};
        CXmlDocument document;
        EXPECT_EQ(document.parse(part, false, &budget, &streamed), c.parses);
        EXPECT_EQ(document.tree_too_large(), !c.parses);
    }
}

TEST(CXmlDocument, ParsedTreeTakesNewChildrenAndAttributes) {
    const std::string bytes = "<r><a x='1'/><c/></r>";
    CXmlDocument document;
    ASSERT_TRUE(document.parse(bytes));
    XML_NODE& root = document.root();
    XML_NODE& a = root.children.front();
    XML_NODE copy = a;
    a.attributes.push_back({"y", "2"});
    auto c = std::next(root.children.begin());
    root.children.insert(c, copy)->name = "b";
    root.children.emplace(root.children.begin())->name = "first";
    root.children.emplace(root.children.end())->name = "last";
    root.children.emplace_back().name = "extra";
    root.children.pop_back();
    EXPECT_EQ(dump(root), "r(first a{x=1,y=2} b{x=1} c last)");
    EXPECT_EQ(root.children.size(), 5u);
    EXPECT_EQ(&root.children.back(), &*std::next(root.children.begin(), 4));
    EXPECT_EQ(dump(copy), "a{x=1}");
}

// The names of the children as the list walks them, checked against its size, front and back,
// and against a walk that starts at the last child (which must end there).
std::vector<std::string> child_names(const XML_CHILDREN& children) {
    std::vector<std::string> names;
    for (const XML_NODE& child : children) names.emplace_back(child.name);
    EXPECT_EQ(children.size(), names.size());
    EXPECT_EQ(children.empty(), names.empty());
    if (!names.empty()) {
        EXPECT_EQ(children.front().name, names.front());
        EXPECT_EQ(children.back().name, names.back());
        EXPECT_EQ(std::next(XML_CHILDREN::const_iterator(&children.back())), children.end());
    }
    return names;
}

// Lists of parsed and of added children keep their order through inserts at every place, removals
// from the back down to none and appends after that; a copy and a moved list walk the same.
TEST(XmlChildren, KeepTheirOrderThroughEveryChange) {
    for (const char* part : {"<r/>", "<r><p0/></r>", "<r><p0/><p1/></r>", "<r><p0/><p1/><p2/></r>"}) {
        for (std::size_t place = 0; place <= 3; ++place) {
            SCOPED_TRACE(std::string(part) + " insert at " + std::to_string(place));
            CXmlDocument document;
            ASSERT_TRUE(document.parse(part));
            XML_CHILDREN& children = document.root().children;
            std::vector<std::string> expected = child_names(children);
            if (place > expected.size()) continue;
            children.emplace(std::next(children.begin(), static_cast<std::ptrdiff_t>(place)))->name = "new";
            expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(place), "new");
            EXPECT_EQ(child_names(children), expected);
            children.emplace_back().name = "back";
            expected.push_back("back");
            EXPECT_EQ(child_names(children), expected);
            const XML_CHILDREN copy = children;
            EXPECT_EQ(child_names(copy), expected);
            XML_CHILDREN moved = std::move(children);
            EXPECT_EQ(child_names(moved), expected);
            EXPECT_TRUE(child_names(children).empty());
            while (!expected.empty()) {
                moved.pop_back();
                expected.pop_back();
                EXPECT_EQ(child_names(moved), expected);
            }
            moved.emplace(moved.end())->name = "a";
            moved.emplace(moved.begin())->name = "b";
            EXPECT_EQ(child_names(moved), (std::vector<std::string>{"b", "a"}));
        }
    }
}

// An attribute array grown one entry at a time, from none and from a parsed element's, keeps every
// entry in order; a copy and an assigned range hold the same, an empty range none.
TEST(XmlAttributes, GrowAndCopyEntryByEntry) {
    const std::string bytes = "<r a='0' b='1'/>";
    CXmlDocument document;
    ASSERT_TRUE(document.parse(bytes));
    XML_NODE built;
    for (XML_NODE* node : {&built, &document.root()}) {
        const std::size_t first = node->attributes.size();
        std::vector<std::string> names;
        names.reserve(first + 20);  // the added entries view these strings
        for (const XML_ATTRIBUTE& attribute : node->attributes) names.emplace_back(attribute.name);
        for (int i = 0; i < 20; ++i) {
            names.push_back("n" + std::to_string(i));
            node->attributes.push_back({names.back(), "v"});
        }
        const XML_ATTRIBUTES copy = node->attributes;
        XML_ATTRIBUTES assigned;
        assigned.assign(node->attributes.begin(), node->attributes.end());
        const XML_ATTRIBUTES* const all[] = {&node->attributes, &copy, &assigned};
        for (const XML_ATTRIBUTES* attributes : all) {
            ASSERT_EQ(attributes->size(), first + 20);
            for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ((*attributes)[i].name, names[i]);
        }
        assigned.assign(nullptr, nullptr);
        EXPECT_TRUE(assigned.empty());
        EXPECT_EQ(assigned.begin(), assigned.end());
    }
    EXPECT_EQ(document.root().attributes[1].value, "1");
}

// Freeing a tree releases every child and attribute array a caller added to it, at every depth:
// the walk keeps the siblings it comes back to on a stack of its own and past that stack's depth
// links the children in their parent's place.
TEST(XmlChildren, AFreedTreeReleasesWhatWasAddedAtEveryDepth) {
    constexpr int kLevels = 200;
    std::string xml;
    for (int i = 0; i < kLevels; ++i) xml += "<a><s/>";
    for (int i = 0; i < kLevels; ++i) xml += "<s/></a>";
    XML_NODE added;
    added.children.emplace_back().children.emplace_back().attributes.push_back({"x", "1"});
    const std::ptrdiff_t before = t_live_blocks;
    {
        CXmlDocument document;
        ASSERT_TRUE(document.parse(xml));
        XML_NODE built;
        XML_NODE* parsed_level = &document.root();
        XML_NODE* built_level = &built;
        for (int i = 0; i < kLevels; ++i) {
            for (XML_NODE* level : {parsed_level, built_level}) {
                level->attributes.push_back({"added", "1"});
                level->children.push_back(added);
                level->children.emplace(level->children.begin())->name = "first";
            }
            parsed_level = &*std::next(parsed_level->children.begin(), 2);
            built_level = &built_level->children.emplace_back();
            built_level->name = "b";
        }
        EXPECT_EQ(parsed_level->name, "s");
    }
    EXPECT_EQ(t_live_blocks, before);
}

// A view in eight bytes gives back the bytes it was made from and compares as they do, from
// either side and against every kind of string.
TEST(XmlView, ReadsAsTheBytesItWasMadeFrom) {
    const std::string long_text(100000, 'x');
    const std::string_view cases[] = {"", "w:t", "敏捷的 fox", long_text};
    for (const std::string_view bytes : cases) {
        SCOPED_TRACE(bytes.substr(0, 12));
        const XML_VIEW view = bytes;
        const std::string_view back = view;
        EXPECT_EQ(back.data(), bytes.data());
        EXPECT_EQ(back.size(), bytes.size());
        EXPECT_TRUE(view == bytes && bytes == view && view == std::string(bytes) && std::string(bytes) == view);
        EXPECT_EQ(view != "w:t", bytes != "w:t");
        EXPECT_EQ(view < "w:u", bytes < "w:u");
        const std::size_t second = std::min<std::size_t>(1, bytes.size());
        EXPECT_EQ(view.substr(second), bytes.substr(second));
        EXPECT_EQ(view.ends_with("x"), bytes.ends_with("x"));
        EXPECT_EQ(view.find(':'), bytes.find(':'));
    }
}

// A view of 64 KiB or more keeps its address and length in a record of its own. Trees that hold
// such views as names, texts and attribute values, parsed, read node by node, copied, moved and
// changed, read them back as the bytes they came from and give every record back when freed.
TEST(XmlView, LongViewsReadBackAndAreFreedWithTheirTrees) {
    const std::string longest_short(0xFFFE, 's');
    const std::string shortest_long(0xFFFF, 't');
    EXPECT_FALSE(XML_VIEW(longest_short).is_long());
    EXPECT_TRUE(XML_VIEW(shortest_long).is_long());
    const std::string long_name = "n" + std::string(70000, 'a');
    const std::string cdata = "<![CDATA[" + shortest_long + "]]>";
    const std::string xml = "<r v='" + shortest_long + "' w='" + longest_short + "'><" + long_name + " x='1'>" +
                            shortest_long + "</" + long_name + ">" + cdata + "</r>";
    const auto in_xml = [&](const XML_VIEW& view) {
        return view.data() >= xml.data() && view.data() + view.size() <= xml.data() + xml.size();
    };
    const std::ptrdiff_t before = t_live_blocks;
    {
        CXmlDocument document;
        ASSERT_TRUE(document.parse(xml));
        XML_NODE read;
        std::size_t position = 0;
        ASSERT_TRUE(read_xml_node(read, xml, position));
        for (const XML_NODE* root : {&document.root(), &read}) {
            XML_NODE copy = *root;
            XML_NODE moved = std::move(copy);
            copy = moved;
            for (const XML_NODE* tree : {root, static_cast<const XML_NODE*>(&copy), static_cast<const XML_NODE*>(&moved)}) {
                ASSERT_EQ(tree->attributes.size(), 2u);
                EXPECT_EQ(tree->attributes[0].value, shortest_long);
                EXPECT_EQ(tree->attributes[1].value, longest_short);
                ASSERT_EQ(tree->children.size(), 2u);
                const XML_NODE& element = tree->children.front();
                EXPECT_EQ(element.name, long_name);
                ASSERT_EQ(element.children.size(), 1u);
                EXPECT_EQ(element.children.front().name, shortest_long);
                EXPECT_EQ(tree->children.back().name, cdata);
                EXPECT_TRUE(in_xml(tree->attributes[0].value) && in_xml(element.name) &&
                            in_xml(element.children.front().name) && in_xml(tree->children.back().name));
            }
        }
        XML_NODE& root = document.root();
        root.attributes.push_back({"added", shortest_long});
        root.children.front().name = root.children.back().name;
        root.children.back().name = "short";
        root.children.push_back(read);
        EXPECT_EQ(root.attributes[2].value, shortest_long);
        EXPECT_EQ(root.children.front().name, cdata);
        EXPECT_EQ(root.children.back().children.front().name, long_name);
    }
    EXPECT_EQ(t_live_blocks, before);
}

// Lengths are 32 bits: a view of 4 GiB cannot be made, and a parse refuses bytes that long
// before it reads them. The bytes are a mapping that is never touched.
TEST(XmlView, RefusesFourGibibytes) {
    constexpr std::size_t kTooLong = std::size_t{XML_VIEW::kMaxSize} + 1;
    void* const mapped = mmap(nullptr, kTooLong, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    const std::string_view bytes(static_cast<const char*>(mapped), kTooLong);
    EXPECT_THROW(XML_VIEW{bytes}, std::length_error);
    EXPECT_NO_THROW(XML_VIEW{bytes.substr(1)});
    CXmlDocument document;
    EXPECT_FALSE(document.parse(bytes));
    XML_NODE node;
    std::size_t position = 0;
    EXPECT_FALSE(read_xml_node(node, bytes, position));
    munmap(mapped, kTooLong);
}

TEST(XmlNode, AssignedFromItsOwnDescendant) {
    XML_NODE node;
    std::size_t position = 0;
    ASSERT_TRUE(read_xml_node(node, "<r><a x='1'><b/></a><c/></r>", position));
    node = node.children.front();
    EXPECT_EQ(dump(node), "a{x=1}(b)");
    node = std::move(node.children.front());
    EXPECT_EQ(dump(node), "b");
    node.children.emplace_back().name = "only";
    node.children.pop_back();
    EXPECT_TRUE(node.children.empty());
}

TEST(CXmlDocument, StoreTextOverwritesItsOwnTexts) {
    CXmlDocument document;
    const char* first = document.store_text(nullptr, "short");
    EXPECT_EQ(std::string_view(first, 5), "short");
    const std::string longer(1000, 'x');
    const char* replaced = document.store_text(first, longer);
    EXPECT_EQ(std::string_view(replaced, longer.size()), longer);
    const char* again = document.store_text(replaced, "y");
    EXPECT_EQ(std::string_view(again, 1), "y");

    const std::string outside = "abc";
    const char* separate = document.store_text(outside.data(), "z");
    EXPECT_NE(separate, outside.data());
    EXPECT_EQ(std::string_view(again, 1), "y");
}

TEST(XmlNameEquals, ComparesLengthAndBytes) {
    EXPECT_TRUE(xml_name_equals("", ""));
    EXPECT_FALSE(xml_name_equals("w:p", "w:pPr"));
    EXPECT_FALSE(xml_name_equals("w:pPr", "w:p"));
    EXPECT_TRUE(xml_name_equals("a:gd", "a:gd"));
}

class XmlLookupTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(document_.parse(bytes_)); }

    const std::string bytes_ =
        "<p:sp><p:spPr><a:xfrm/></p:spPr><p:spPr><a:prstGeom><a:avLst/></a:prstGeom></p:spPr>"
        "<a:t>1 &amp; 2</a:t><a:c><![CDATA[1 &amp; 2]]></a:c><a:m>x<b/></a:m><a:e/></p:sp>";
    CXmlDocument document_;
};

TEST_F(XmlLookupTest, FindXmlPathTakesTheFirstMatchWithoutBacktracking) {
    const XML_NODE& root = document_.root();
    EXPECT_EQ(find_xml_path(&root, {}), &root);
    EXPECT_NE(find_xml_path(&root, {"p:spPr", "a:xfrm"}), nullptr);
    // The geometry sits in the second "p:spPr", which the path never tries.
    EXPECT_EQ(find_xml_path(&root, {"p:spPr", "a:prstGeom", "a:avLst"}), nullptr);
    EXPECT_EQ(find_xml_path(&root, {"a:nothing"}), nullptr);
    EXPECT_EQ(find_xml_path(static_cast<const XML_NODE*>(nullptr), {}), nullptr);
    EXPECT_EQ(find_xml_child(root, "a:t")->children.size(), 1u);
    EXPECT_EQ(find_xml_child(root, ""), nullptr);
}

TEST_F(XmlLookupTest, GetXmlTextReadsOnlyASingleTextChild) {
    const XML_NODE& root = document_.root();
    std::string out = "unchanged";
    EXPECT_TRUE(get_xml_text(out, *find_xml_child(root, "a:t"), false));
    EXPECT_EQ(out, "1 & 2");
    EXPECT_TRUE(get_xml_text(out, *find_xml_child(root, "a:c"), false));
    EXPECT_EQ(out, "1 & 2");
    out = "unchanged";
    EXPECT_FALSE(get_xml_text(out, *find_xml_child(root, "a:m"), false));
    EXPECT_FALSE(get_xml_text(out, *find_xml_child(root, "a:e"), false));
    EXPECT_FALSE(get_xml_text(out, root, false));
    EXPECT_EQ(out, "unchanged");
}

// Whole parts refuse an attribute given twice; nodes read one by one keep both.
TEST(FindXmlAttribute, TakesTheLastOfAName) {
    const std::string bytes = "<e a='1' b='2' a='3'/>";
    XML_NODE root;
    std::size_t position = 0;
    ASSERT_TRUE(read_xml_node(root, bytes, position));
    EXPECT_EQ(find_xml_attribute(root, "a")->value, "3");
    EXPECT_EQ(find_xml_attribute(root, "b")->value, "2");
    EXPECT_EQ(find_xml_attribute(root, "c"), nullptr);
}

TEST(CdataContent, StripsTheMarkers) {
    EXPECT_EQ(cdata_content("<![CDATA[x]]>"), "x");
    EXPECT_EQ(cdata_content("<![CDATA[]]>"), "");
    EXPECT_EQ(cdata_content("x"), "");
}

}  // namespace
}  // namespace qelt

void* operator new(std::size_t size) {
    void* const block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    ++qelt::t_live_blocks;
    return block;
}

void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    --qelt::t_live_blocks;
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
