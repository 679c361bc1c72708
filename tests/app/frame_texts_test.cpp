/*
 * Checks the texts and sizes the main frame shows: window title, version line, project file
 * filters and the width of the first status bar field. Expectations are literal values, so nothing
 * here opens a window.
 */
#include "app/frame_texts.h"

#include <gtest/gtest.h>

namespace qelt::app {
namespace {

TEST(FrameTexts, Title) {
    struct Case {
        bool has_view;
        PROJECT_KIND kind;
        const char* path;
        const char* title;
    };
    // The title uses the file name without its last extension, so "v1.2.qpa" gives "v1.2". Without
    // a view, kind and path are ignored.
    const Case cases[] = {
        {true, PROJECT_TRANSLATION, "", "翻译项目 - 无标题"},
        {true, PROJECT_TRANSLATION, "/work/a.qpr", "翻译项目 - a"},
        {true, PROJECT_PROOFREADING, "/work/manual.qpp", "审校项目 - manual"},
        {true, PROJECT_REVISION, "/work/v1.2.qpa", "修订项目 - v1.2"},
        {true, PROJECT_ALIGNMENT, "/work/pair", "对齐项目 - pair"},
        {false, PROJECT_TRANSLATION, "/work/a.qpr", "OrvaneCAT 2025 - https://www.orvanecat.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(window_title(c.has_view, c.kind, c.path), c.title);
    }
}

TEST(FrameTexts, VersionLine) {
    EXPECT_EQ(version_line(), "OrvaneCAT v2025.5.2");
    // The digits are read as hex: 0x2026, then 0x1A as "1a", then 0x0F as "f" without a leading
    // zero.
    EXPECT_EQ(version_line(0x20261A0F), "OrvaneCAT v2026.1a.f");
}

TEST(FrameTexts, Filters) {
    EXPECT_STREQ(open_project_filters().front().pattern, "*.QPR");
    EXPECT_EQ(open_project_filters().size(), 5u);
    EXPECT_STREQ(save_project_filter(PROJECT_ALIGNMENT).pattern, "*.QPR");
    EXPECT_STREQ(save_project_filter(PROJECT_PROOFREADING).description, "审校项目(*.qpp)");
    EXPECT_STREQ(save_project_filter(PROJECT_REVISION).pattern, "*.QPA");
}

TEST(FrameTexts, StatusBarParts) {
    EXPECT_EQ(status_first_part_width(1000, 16), 808);
    // 1000 - 12 * 16 is 808; at 192 nothing is left, and below that the width stays 0 instead of
    // going negative.
    EXPECT_EQ(status_first_part_width(192, 16), 0);
    EXPECT_EQ(status_first_part_width(100, 16), 0);
}

}  // namespace
}  // namespace qelt::app
