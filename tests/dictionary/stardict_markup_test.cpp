// The HTML of XDXF and type-k entries: elements, inline groups and the two phonetic conversions.
#include "dictionary/stardict_markup.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

struct Case {
    const char* data;
    const char* html;
};

// Quotes in a colour value are escaped, so they can't end the style attribute. A "c" without a
// colour leaves just its text, and "rref" leaves nothing. Text inside "ex" loses the space before
// the next element.
TEST(StarDictMarkup, XdxfElementsAndText) {
    const Case cases[] = {
        // Text between nodes is escaped; an element left open is not a node, so it is text too.
        {"<k>cat</k>\nA small <animal> & pet",
         "<span class='key_phrase'>cat</span><br><span><br/>A small </span><span>&lt;animal&gt; &amp; pet</span>"},
        {"<k>a</k>/b", "<span class='key_phrase'>a</span><br><br><span>/b</span>"},
        {"<c c=\"red\">hot</c>", "<span style='color:red;'>hot</span>"},
        {"<c>plain</c>", "plain"},
        {"<c c=\"red' onclick='x\">hot</c>", "<span style='color:red&apos; onclick=&apos;x;'>hot</span>"},
        {"<ex>an <abr>ex.</abr></ex>", "<span class='example'>an<span class='abr'>ex.</span></span>"},
        {"<kref>dog</kref><iref>x</iref><rref>sound.wav</rref>", "<span class='kref'>dog</span><span class='iref'>x</span>"},
        {"<blockquote><co>note</co></blockquote>", "<div class='blockquote'>note</div>"},
        {"<tr a=\"1\">t</tr><br/>", "<tr>t</tr><br/>"},
    };
    for (const Case& c : cases) EXPECT_EQ(render_xdxf(c.data), c.html) << c.data;
}

// An unknown element passes its children through, an element without text gives nothing, and data
// that isn't XML gives an empty string. "CB" text goes through the phonetic conversion, where A
// becomes æ, and "JX" text through the inline groups.
TEST(StarDictMarkup, TypeKElements) {
    const Case cases[] = {
        {"<单词原型>A &amp; B</单词原型>", "<span style='font-size:120%;font-weight:bold;'>A &amp; B</span><br>"},
        {"<CB>kAt</CB>", "<span style='color:blue'>[k\xC3\xA6t]</span><br>"},
        {"<基本词义><YX>go</YX><JX>&b{went}</JX></基本词义>",
         "<div><span style='font-size:120%;font-weight:bold;'>go</span><br><div><b>went</b></div></div>"},
        {"<YX><a/><b/></YX>", ""},
        {"<单词词性>n.</单词词性>", "<i>n.</i>&nbsp;"},
        {"<other><LS>x</LS></other>", "<span style='color:#01259A;'>x</span><br>"},
        {"not xml", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(render_type_k_entry(c.data), c.html) << c.data;
}

// A group is "&", a letter or sign, and braces, and groups nest. An unknown letter leaves the
// group as plain escaped text, a missing brace is closed at the end of the text and a brace too
// many is kept as it stands.
TEST(StarDictMarkup, InlineGroups) {
    const Case cases[] = {
        {"&b{bold} rest", "<b>bold</b> rest"},
        {"&b{a&I{b}c}d", "<b>a<i>b</i>c</b>d"},
        {"&L{line}x", "<span style='color:#008080;'>line</span><br>x"},
        {"&X{kAt}", "<span style='color:blue;'>k\xC3\xA6t</span><br>"},
        {"&2{\"}", "<span style='color:blue;'>\xC5\x82</span><br>"},
        {"&q{x} &", "&amp;q{x} &amp;"},
        {"&b{open", "<b>open</b>"},
        {"a}b <'\">", "a}b &lt;&apos;&quot;&gt;"},
        {"&+{2}&-{i}", "<sup>2</sup><sub>i</sub>"},
    };
    for (const Case& c : cases) EXPECT_EQ(render_type_k_markup(c.data), c.html) << c.data;
}

TEST(StarDictMarkup, PhoneticConversions) {
    EXPECT_EQ(convert_phonetic_letters("5AN\xE4\xB8\xAD"), "'\xC3\xA6\xC5\x8B\xE4\xB8\xAD");
    // The last character converts too; a malformed sequence ends the conversion.
    EXPECT_EQ(convert_phonetic_code_points("ab\""), "ab\xC5\x82");
    // One code point may give two letters. When a bad byte or a cut sequence stops the conversion,
    // the letters made so far are kept and the rest is dropped, "z" included.
    EXPECT_EQ(convert_phonetic_code_points("\xE2\x80\x98x"), "KHx");
    EXPECT_EQ(convert_phonetic_code_points("!\xFFz"), "I");
    EXPECT_EQ(convert_phonetic_code_points("!\xE2\x80"), "I");
}

}  // namespace
}  // namespace qelt
