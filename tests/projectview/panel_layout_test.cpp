/*
 * Checks the arithmetic and the stored values behind the window layout, without opening a window.
 * Stored numbers are read through a lookup function, limited to their range and turned into
 * percentages, tab numbers or bar positions; the way back turns a bar position into a percentage
 * and collects the values to save. The project kind decides which keys are used, so several tests
 * compare the kinds.
 */
#include "projectview/panel_layout.h"

#include <gtest/gtest.h>

#include <climits>

namespace qelt {
namespace {

// Returns a lookup that holds the table by reference, so the table must outlive it. A key that is
// absent gives no value, which is different from a stored 0.
LAYOUT_LOOKUP table_of(const LAYOUT_VALUES& values) {
    return [&values](std::string_view key) -> std::optional<std::uint32_t> {
        const auto found = values.find(key);
        if (found == values.end()) return std::nullopt;
        return found->second;
    };
}

TEST(PanelLayout, AnEmptyTableGivesTheDefaults) {
    const LAYOUT_VALUES empty;
    const LAYOUT_LOOKUP lookup = table_of(empty);
    struct Case {
        SPLITTER_LAYOUT layout;
        int percent;
    };
    const Case cases[] = {
        {PROJECT_TREE_LAYOUT, 15},
        {work_panel_layout(PROJECT_TRANSLATION), 80},
        {work_panel_layout(PROJECT_PROOFREADING), 60},
        {work_panel_layout(PROJECT_REVISION), 60},
        {EXTRA_PANEL_LAYOUT, 50},
        {AUX_PANEL_LAYOUT, 35},
        {TRANSLATION_VIEW_LAYOUT, 50},
        {TRANSLATION_MAIN_PANEL_LAYOUT, 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout.key);
        EXPECT_EQ(splitter_percent(lookup, c.layout), c.percent);
    }
    // The kinds keep their work panel under different keys, so a width set in a translation
    // project does not change the one in a revision project.
    EXPECT_EQ(work_panel_layout(PROJECT_TRANSLATION).key, "work_panel");
    EXPECT_EQ(work_panel_layout(PROJECT_REVISION).key, "work_panel@revision");
    EXPECT_EQ(selected_tab(lookup, aux_left_tabs()), 0);
    EXPECT_EQ(selected_tab(lookup, aux_right_tabs()), 0);
}

TEST(PanelLayout, StoredValuesAreClampedToTheirRanges) {
    struct Case {
        // Stored without a sign but read as signed: -1 is stored as 4294967295 and must end at 0,
        // not at the upper limit.
        std::uint32_t stored;
        int percent;
        int right_tab;
    };
    const Case cases[] = {
        {150, 100, 3}, {static_cast<std::uint32_t>(-1), 0, 0}, {static_cast<std::uint32_t>(-2), 0, 0},
        {7, 7, 3},     {42, 42, 3},                            {2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::int32_t>(c.stored));
        // The same number goes under a percentage key and a tab key, so one case checks both
        // ranges: 42 is a valid percentage but becomes tab 3, the last one.
        const LAYOUT_VALUES values = {{"aux_panel", c.stored}, {"aux_right_panel#index", c.stored}};
        const LAYOUT_LOOKUP lookup = table_of(values);
        EXPECT_EQ(splitter_percent(lookup, AUX_PANEL_LAYOUT), c.percent);
        const int tab = selected_tab(lookup, aux_right_tabs());
        EXPECT_EQ(tab, c.right_tab);
    }
    const LAYOUT_VALUES seven = {{"aux_right_panel#index", 7}};
    // The clamped number is used directly to index the tab list, so it has to be within it: 7
    // leads to the last tab and, below, -2 to the first.
    EXPECT_EQ(aux_right_tabs().tabs[selected_tab(table_of(seven), aux_right_tabs())], "AI助手");
    const LAYOUT_VALUES minus_two = {{"aux_right_panel#index", static_cast<std::uint32_t>(-2)}};
    EXPECT_EQ(aux_right_tabs().tabs[selected_tab(table_of(minus_two), aux_right_tabs())], "记忆库");
}

TEST(PanelLayout, TabAreaHeightFollowsTheFont) {
    struct Case {
        int font;
        int height;
    };
    // The height is not the font plus a fixed amount: 11, 12 and 16 gain 13, while 22 gains 14.
    const Case cases[] = {{16, 29}, {12, 25}, {22, 36}, {11, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(tab_area_height(c.font), c.height);
    }
}

TEST(PanelLayout, MulDivRoundsHalfAwayFromZero) {
    // 24 * 16 / 11 is 34.9 and gives 35. The halves below go to 1 and -1, away from zero.
    EXPECT_EQ(mul_div(24, 16, 11), 35);
    EXPECT_EQ(mul_div(1, 1, 2), 1);
    EXPECT_EQ(mul_div(-1, 1, 2), -1);
    // The product exceeds an int, so it has to be formed in a wider type before the division
    // brings it back into range.
    EXPECT_EQ(mul_div(100, INT_MAX, 100), INT_MAX);
    // Division by zero answers -1, which a caller cannot tell from a true result of -1 such as the
    // one above.
    EXPECT_EQ(mul_div(5, 5, 0), -1);
}

TEST(PanelLayout, BarPositionsAndSavedPercentages) {
    struct Case {
        int percent;
        int pane_area;
        int min_pane;
        int position;
    };
    // 35 percent of 1597 is 558.95 and rounds to 559. The smallest pane limits both ends, so in
    // 500 the bar stays within 4 and 496. An area of zero or less gives 0, and in an area of 5,
    // too small for two panes of 4, the lower limit wins.
    const Case placed[] = {
        {80, 1000, 0, 800}, {35, 1597, 0, 559}, {0, 500, 4, 4}, {100, 500, 4, 496}, {50, 0, 0, 0}, {50, -8, 0, 0}, {50, 5, 4, 4},
    };
    for (const Case& c : placed) {
        SCOPED_TRACE(::testing::Message() << c.percent << " of " << c.pane_area);
        EXPECT_EQ(splitter_bar_position(c.percent, c.pane_area, c.min_pane), c.position);
    }
    EXPECT_EQ(bar_proportion(250, 1000), splitter_proportion(25));
    // A bar outside the area is held at the ends of the scale, where INT_MAX stands for the whole
    // area.
    EXPECT_EQ(bar_proportion(1200, 1000), INT_MAX);
    EXPECT_EQ(bar_proportion(-3, 1000), 0);
    EXPECT_EQ(bar_proportion(10, 0), 0);
    // The area doubles from 997 to 1994, so the bar moves from 333 to 666; the proportion must be
    // fine enough not to lose a pixel.
    EXPECT_EQ(proportion_bar_position(bar_proportion(333, 997), 1994), 666);
    EXPECT_EQ(splitter_percent_to_save(800, 1000), 80);
    EXPECT_EQ(splitter_percent_to_save(559, 1597), 35);
    // -1 means there is no percentage to save, either because the area is empty or because the bar
    // position is negative.
    EXPECT_EQ(splitter_percent_to_save(10, 0), -1);
    EXPECT_EQ(splitter_percent_to_save(-1, 1000), -1);
}

TEST(PanelLayout, SavingWritesTheKeysOfTheProjectKindOnly) {
    // Stands in for the window: a negative number is a value to be stored, while no value leaves
    // the key out of the result.
    const auto reading = [](std::string_view key) -> std::optional<int> {
        if (key == "aux_right_panel#index") return 3;
        if (key == "view") return -1;
        if (key == "single_llm_view") return std::nullopt;
        return 40;
    };
    const LAYOUT_VALUES translation = layout_to_save(PROJECT_TRANSLATION, reading);
    EXPECT_EQ(translation.size(), 10u);
    EXPECT_FALSE(translation.contains("single_llm_view"));
    // The -1 is kept as its unsigned bit pattern instead of being dropped or clamped when saving.
    EXPECT_EQ(translation.at("view"), 0xFFFFFFFFu);
    EXPECT_EQ(translation.at("aux_right_panel#index"), 3u);
    EXPECT_EQ(translation.at("work_panel"), 40u);
    for (const char* dropped : {"work_panel@revision", "extra_panel", "revision_panel", "suggestion_panel"})
        EXPECT_FALSE(translation.contains(dropped)) << dropped;

    const std::vector<std::string_view> review = layout_keys_to_save(PROJECT_PROOFREADING);
    const std::vector<std::string_view> expected = {
        "view",        "work_panel@revision", "translation_panel", "translation_view", "aux_panel",
        "aux_left_panel#index", "single_mt_view", "single_llm_view", "aux_right_panel#index", "dict_view",
        "assistant_view", "extra_panel", "revision_panel", "suggestion_panel"};
    // Compares whole lists, so the order of the keys counts as well as their presence.
    EXPECT_EQ(review, expected);
}

}  // namespace
}  // namespace qelt
