/*
 * Checks how text is appended to a list of formatted runs, either as a stretch of a cell's source
 * text or as a translation with formatting codes. A table supplies run boundaries, text and codes;
 * each row builds a fresh list, which is flattened into one string and compared. The boundaries
 * point at property nodes of a parsed document, so that document has to stay alive while the runs
 * are built. A last test appends twice to one list, because the second stretch takes up the
 * formatting the first one ended with.
 */
#include "formats/excel/xlsx_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// Run properties of the source: 0 bold, 1 italic with a size, 2 a baseline alignment.
constexpr std::string_view kProperties =
    "<x><rPr><b/></rPr><rPr><i/><sz val=\"9\"/></rPr><rPr><vertAlign val=\"baseline\"/></rPr></x>";

// The offset is or-ed into the code beside its kind, so it must fit in the bits that the kind
// leaves free.
TAG_CODE opening(TAG_CODE kind, std::uint32_t offset, std::uint32_t number = 0) {
    return tag_with_number(kind | offset, number);
}
TAG_CODE closing(TAG_CODE kind, std::uint32_t offset) { return kind | TAG_CLOSING_BIT | offset; }

// Runs as "{properties}text" joined by "|"; a property is its name, with "=value" when it has one.
std::string describe(const XLSX_RUN_LIST& runs) {
    std::string text;
    for (const XLSX_RUN& run : runs) {
        std::string properties;
        for (const XML_NODE& property : run.properties) {
            properties += (properties.empty() ? "" : ",") + std::string(property.name);
            for (const XML_ATTRIBUTE& attribute : property.attributes)
                properties += "=" + std::string(attribute.value);
        }
        // A run adds at least "{}", so text is empty only before the first one. An empty run
        // therefore still shows, as the last part of "{}abc|{b=true}" does.
        text += (text.empty() ? "" : "|") + ("{" + properties + "}") + run.text;
    }
    return text;
}

struct RunCase {
    const char* name;
    // The second number indexes the rPr elements of kProperties: {4, 1} starts the italic, size 9
    // run at offset 4.
    std::vector<std::pair<std::uint32_t, int>> boundaries;  // offset, source properties
    std::string_view text;
    std::vector<TAG_CODE> tags;  // a translation's codes; none with `source` set
    bool source;                 // appends source text [from, to) instead of a translation
    std::size_t from, to;
    const char* expected;
};

TEST(XlsxRuns, TextsAreCutAtBoundariesAndCodes) {
    CXmlDocument document;
    ASSERT_TRUE(document.parse(kProperties));
    // Pointers into the document's own nodes, in the order of kProperties, so the numbers in the
    // cases select them directly.
    std::vector<const XML_NODE*> properties;
    for (const XML_NODE& child : document.root().children)
        properties.push_back(&child);
    // Style numbers depend on whether a boundary sits at offset 0. With boundaries at 0 and 4,
    // number 1 means the one at 4; with a single boundary at 2, number 1 means that one. A code at
    // or past the end of the text leaves an empty last run, while two codes at one offset inside
    // it make a single cut. For source text, [2, 7) of "Bold Ital" is "ld It": the boundary at 0
    // lies before the stretch and is not applied, so "ld " has no properties, and the boundary at
    // 5 starts "It".
    const RunCase cases[] = {
        {"a translation opens with the unit's first source run", {{0, 0}}, "Bonjour", {}, false, 0, 0, "{b}Bonjour"},
        {"bold on and off in a plain cell", {}, "one two three", {opening(TAG_BOLD, 4), closing(TAG_BOLD, 7)}, false, 0, 0,
         "{}one |{b=true}two|{} three"},
        {"a closing code without its property only cuts the run", {}, "ab", {closing(TAG_BOLD, 1)}, false, 0, 0, "{}a|{}b"},
        {"two codes at one offset leave no empty run", {}, "abcd", {opening(TAG_BOLD, 2), opening(TAG_ITALIC, 2)}, false, 0, 0,
         "{}ab|{b=true,i=true}cd"},
        {"a style code without its boundary changes nothing", {{3, 1}}, "abcdef", {opening(TAG_STYLE, 2, 5)}, false, 0, 0,
         "{}abcdef"},
        {"superscript replaces an alignment", {{0, 2}}, "x2", {opening(TAG_SUPERSCRIPT, 1)}, false, 0, 0,
         "{vertAlign=baseline}x|{vertAlign=superscript}2"},
        {"subscript, underline and strike are added, and taken off again", {}, "abcd",
         {opening(TAG_SUBSCRIPT, 1), opening(TAG_UNDERLINE, 2), opening(TAG_STRIKE, 3), closing(TAG_SUBSCRIPT, 4)}, false, 0, 0,
         "{}a|{vertAlign=subscript}b|{vertAlign=subscript,u=true}c|{vertAlign=subscript,u=true,strike=true}d|"
         "{u=true,strike=true}"},
        {"a code past the end adds the rest of the text", {}, "abc", {opening(TAG_BOLD, 10)}, false, 0, 0, "{}abc|{b=true}"},
        {"an empty translation still opens with the first run", {{0, 0}}, "", {}, false, 0, 0, "{b}"},
        {"style codes count the opening boundary from 0", {{0, 0}, {4, 1}}, "Gras italique", {opening(TAG_STYLE, 5, 1)},
         false, 0, 0, "{b}Gras |{i,sz=9}italique"},
        {"style codes count from 1 without an opening boundary", {{2, 1}}, "ab", {opening(TAG_STYLE, 0, 1)}, false, 0, 0,
         "{i,sz=9}ab"},
        {"other codes only cut the run", {{0, 0}}, "ab", {opening(TAG_FONT, 1, 1)}, false, 0, 0, "{b}a|{b}b"},
        {"source text keeps its runs", {{0, 0}, {5, 1}}, "Bold Ital", {}, true, 0, 9, "{b}Bold |{i,sz=9}Ital"},
        {"source text before the first boundary inside continues the last run", {{0, 0}, {5, 1}}, "Bold Ital", {}, true,
         2, 7, "{}ld |{i,sz=9}It"},
        {"source text is cut at its end", {{0, 0}}, "abc", {}, true, 1, 50, "{}bc"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<XLSX_RUN_BOUNDARY> boundaries;
        for (const auto& [offset, index] : c.boundaries)
            boundaries.push_back({offset, properties[static_cast<std::size_t>(index)]});
        XLSX_RUN_LIST runs;
        if (c.source)
            append_source_runs(runs, c.text, boundaries, c.from, c.to);
        else
            append_translated_runs(runs, boundaries, c.text, c.tags);
        EXPECT_EQ(describe(runs), c.expected);
    }
}

TEST(XlsxRuns, StretchesOfOneCellFollowEachOther) {
    CXmlDocument document;
    ASSERT_TRUE(document.parse(kProperties));
    const XML_NODE* bold = &document.root().children.front();
    const std::vector<XLSX_RUN_BOUNDARY> source = {{0, bold}};
    XLSX_RUN_LIST runs;
    // The first six characters are "Gras. " with the blank, in bold. The translation that follows
    // has no boundaries of its own, so it continues in bold and its code at 0 adds italic.
    append_source_runs(runs, "Gras. Encore.", source, 0, 6);
    append_translated_runs(runs, {}, "Again.", {opening(TAG_ITALIC, 0)});
    EXPECT_EQ(describe(runs), "{b}Gras. |{b,i=true}Again.");
}

}  // namespace
}  // namespace qelt
