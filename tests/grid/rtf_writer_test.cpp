/*
 * Writes styled text with write_rtf, reads it back with read_rtf and expects the same text and
 * runs, while one exact string pins the form of the output. The round-trip cases share a builder
 * and an output string, so anything left over from one case would show in the next. Input that
 * cannot be kept as given comes back normalised: gaps turn into plain runs, ends are cut, and a
 * tenth colour is dropped.
 */
#include "grid/rtf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::grid {
namespace {

constexpr RGB_COLOR writer_grey{128, 128, 128};
constexpr RGB_COLOR red{200, 0, 0};

TEST(RtfWriter, WhatItWritesReadsBackAsTheSameTextAndRuns) {
    struct Case {
        const char* name;
        STYLED_TEXT text;
    };
    // A digit straight after a control word would be read as part of its parameter, so the writer
    // has to put a space between. The emoji takes two units, which makes its text four units long.
    const Case cases[] = {
        {"empty", {u"", {}}},
        {"plain", {u"plain text", {{0, 10, false, {}}}}},
        {"control characters of the format", {u"a\\b{c}", {{0, 6, false, {}}}}},
        {"a leading digit after the size", {u"2 apples", {{0, 8, false, {}}}}},
        {"bold Chinese between plain", {u"ab中文cd", {{0, 2, false, {}}, {2, 4, true, {}}, {4, 6, false, {}}}}},
        {"bold first", {u"粗体x", {{0, 2, true, {}}, {2, 3, false, {}}}}},
        {"paragraphs inside bold", {u"一\n二\n三", {{0, 5, true, {}}}}},
        {"colours", {u"灰红黑", {{0, 1, false, writer_grey}, {1, 2, true, red}, {2, 3, false, {}}}}},
        {"a character outside the basic plane", {u"x\U0001F600y", {{0, 4, false, {}}}}},
    };
    CRtfBuilder builder;
    std::string out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const STYLED_TEXT read = read_rtf(write_rtf(builder, c.text, out));
        EXPECT_EQ(read.text, c.text.text);
        EXPECT_EQ(read.runs, c.text.runs);
    }
}

TEST(RtfWriter, WritesTheCellBuildersForm) {
    CRtfBuilder builder;
    builder.set_font("Noto Sans", 1, 24);
    std::string out;
    write_rtf(builder, {u"a中\nb", {{0, 1, false, {}}, {1, 4, true, {}}}}, out);
    // \par needs its space too, or the b would join the control word. Bold is not switched off
    // because the closing brace ends it.
    EXPECT_EQ(out,
              "{\\rtf1\\cpg65001{\\fonttbl{\\f0\\fnil\\fcharset1 Noto Sans;}}\n"
              "{\\colortbl; \\red128\\green128\\blue128;}\n"
              "\\f0\\fs24\\cf0 a\\b \xE4\xB8\xAD\\par b}");
}

TEST(RtfWriter, TextOutsideTheRunsIsPlainAndRunsPastTheEndAreCut) {
    CRtfBuilder builder;
    std::string out;
    const STYLED_TEXT read = read_rtf(write_rtf(builder, {u"abcdef", {{2, 4, true, {}}, {5, 40, true, {}}}}, out));
    EXPECT_EQ(read.text, u"abcdef");
    const std::vector<STYLED_RUN> expected = {
        {0, 2, false, {}}, {2, 4, true, {}}, {4, 5, false, {}}, {5, 6, true, {}}};
    EXPECT_EQ(read.runs, expected);
}

TEST(RtfWriter, ColoursBeyondTheNinthAreWrittenInTheTextColour) {
    STYLED_TEXT text;
    // Ten different colours, one per unit, so index 8 is the ninth and index 9 the first without a
    // table entry.
    for (std::uint8_t i = 0; i < 10; ++i) {
        text.text.push_back(static_cast<char16_t>(u'a' + i));
        text.runs.push_back({i, i + 1u, false, RGB_COLOR{i, 1, 2}});
    }
    CRtfBuilder builder;
    std::string out;
    const STYLED_TEXT read = read_rtf(write_rtf(builder, text, out));
    ASSERT_EQ(read.runs.size(), 10u);
    EXPECT_EQ(read.runs[8].color, (RGB_COLOR{8, 1, 2}));
    EXPECT_EQ(read.runs[9].color, std::nullopt);
}

}  // namespace
}  // namespace qelt::grid
