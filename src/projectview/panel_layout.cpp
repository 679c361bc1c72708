/*
 * Converts the project window's splitter and tab positions between pixels, percentages, splitter
 * proportions and the stored layout table. On opening, a stored percentage is clamped, scaled to a
 * proportion of INT_MAX and then fitted to the pane area. On saving, a bar position becomes a
 * percentage again, and layout_to_save collects the values under the keys that belong to the
 * project kind.
 */
#include "projectview/panel_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace qelt {

// Review projects use their own key, so their bar position is kept apart from that of other
// projects.
SPLITTER_LAYOUT work_panel_layout(PROJECT_KIND kind) {
    if (is_review_project(kind)) return {"work_panel@revision", 60};
    return {"work_panel", 80};
}

const TAB_SET_LAYOUT& aux_left_tabs() {
    // The stored value is a position in this list, so reordering the names changes which tab a
    // saved layout selects.
    static const TAB_SET_LAYOUT tabs{"aux_left_panel#index", {"机器翻译", "大语言模型"}};
    return tabs;
}

const TAB_SET_LAYOUT& aux_right_tabs() {
    static const TAB_SET_LAYOUT tabs{"aux_right_panel#index", {"记忆库", "片段搜索", "词典", "AI助手"}};
    return tabs;
}

namespace {

// The table keeps unsigned values; the windows store -1 for a collapsed bar.
std::optional<int> stored_int(const LAYOUT_LOOKUP& lookup, std::string_view key) {
    const std::optional<std::uint32_t> value = lookup(key);
    if (!value) return std::nullopt;
    // The signed cast restores negative values: 4294967295 comes back as -1.
    return static_cast<int>(static_cast<std::int32_t>(*value));
}

}  // namespace

int splitter_percent(const LAYOUT_LOOKUP& lookup, const SPLITTER_LAYOUT& layout) {
    // The default serves only a missing key; a stored -1 is clamped to 0.
    return std::clamp(stored_int(lookup, layout.key).value_or(layout.default_percent), 0, 100);
}

int selected_tab(const LAYOUT_LOOKUP& lookup, const TAB_SET_LAYOUT& tabs) {
    const int last = static_cast<int>(tabs.tabs.size()) - 1;
    // An empty tab set makes `last` -1, and the inner max keeps the clamp's upper bound from
    // falling below its lower one.
    return std::clamp(stored_int(lookup, tabs.key).value_or(0), 0, std::max(last, 0));
}

int mul_div(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 1 / 2 gives 3,
    // and -5 * 1 / 2 gives -3. The 64-bit product holds any two ints.
    const std::int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const std::int64_t quotient = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -quotient : quotient);
}

int splitter_proportion(int percent) {
    return mul_div(std::clamp(percent, 0, 100), INT_MAX, 100);
}

int bar_proportion(int bar_position, int pane_area) {
    if (pane_area <= 0) return 0;
    return std::clamp(mul_div(std::clamp(bar_position, 0, pane_area), INT_MAX, pane_area), 0, INT_MAX);
}

int proportion_bar_position(int proportion, int pane_area, int min_pane) {
    if (pane_area <= 0) return 0;
    const int position = mul_div(proportion, pane_area, INT_MAX);
    // A pane area smaller than two minimum panes gives the first pane its minimum.
    const int low = std::min(min_pane, pane_area);
    // For an area of 80 and a minimum of 50, both bounds become 50, leaving the second pane 30.
    return std::clamp(position, low, std::max(pane_area - min_pane, low));
}

int splitter_bar_position(int percent, int pane_area, int min_pane) {
    return proportion_bar_position(splitter_proportion(percent), pane_area, min_pane);
}

int splitter_percent_to_save(int bar_position, int pane_area) {
    // No percentage can be worked out here, so -1 is returned, which splitter_percent later reads
    // as 0.
    if (pane_area <= 0 || bar_position < 0) return -1;
    return mul_div(bar_position, 100, pane_area);
}

int tab_area_height(int font_height) {
    // The area grows by half of what the scaled height gains over 24: a font height of 11 gives
    // 24, and 22 gives 36.
    return (mul_div(24, font_height, 11) - 24) / 2 + 24;
}

std::vector<std::string_view> layout_keys_to_save(PROJECT_KIND kind) {
    std::vector<std::string_view> keys = {
        PROJECT_TREE_LAYOUT.key,     work_panel_layout(kind).key, TRANSLATION_MAIN_PANEL_LAYOUT.key,
        TRANSLATION_VIEW_LAYOUT.key, AUX_PANEL_LAYOUT.key,        aux_left_tabs().key,
        SINGLE_MT_VIEW_LAYOUT.key,   SINGLE_LLM_VIEW_LAYOUT.key,  aux_right_tabs().key,
        DICTIONARY_VIEW_LAYOUT.key,  ASSISTANT_VIEW_LAYOUT.key,
    };
    if (is_review_project(kind))
        keys.insert(keys.end(), {EXTRA_PANEL_LAYOUT.key, REVISION_PANEL_LAYOUT.key, SUGGESTION_PANEL_LAYOUT.key});
    return keys;
}

LAYOUT_VALUES layout_to_save(PROJECT_KIND kind, const LAYOUT_READING& reading) {
    LAYOUT_VALUES values;
    for (const std::string_view key : layout_keys_to_save(kind)) {
        // A key without a reading is left out instead of being saved with a default. A negative
        // value wraps to unsigned, which stored_int undoes.
        if (const std::optional<int> value = reading(key)) values.emplace(key, static_cast<std::uint32_t>(*value));
    }
    return values;
}

}  // namespace qelt
