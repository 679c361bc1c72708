#pragma once
// The numbers of the project window's layout: splitter percentages and selected tabs read from
// the window-layout table with their defaults and ranges, the tab strip's height for a font, and
// the values that "保存布局" writes back. Pure arithmetic, so the windows only place what it says.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/project_file.h"

namespace qelt {

// A splitter panel's layout key and the percentage of its first pane when the key is absent.
struct SPLITTER_LAYOUT {
    std::string_view key;
    int default_percent;
};

inline constexpr SPLITTER_LAYOUT PROJECT_TREE_LAYOUT{"view", 15};
inline constexpr SPLITTER_LAYOUT TRANSLATION_MAIN_PANEL_LAYOUT{"translation_panel", 85};
inline constexpr SPLITTER_LAYOUT TRANSLATION_VIEW_LAYOUT{"translation_view", 50};
inline constexpr SPLITTER_LAYOUT AUX_PANEL_LAYOUT{"aux_panel", 35};
inline constexpr SPLITTER_LAYOUT EXTRA_PANEL_LAYOUT{"extra_panel", 50};
inline constexpr SPLITTER_LAYOUT REVISION_PANEL_LAYOUT{"revision_panel", 42};
inline constexpr SPLITTER_LAYOUT SUGGESTION_PANEL_LAYOUT{"suggestion_panel", 50};
inline constexpr SPLITTER_LAYOUT DICTIONARY_VIEW_LAYOUT{"dict_view", 10};
inline constexpr SPLITTER_LAYOUT ASSISTANT_VIEW_LAYOUT{"assistant_view", 10};
inline constexpr SPLITTER_LAYOUT SINGLE_MT_VIEW_LAYOUT{"single_mt_view", 15};
inline constexpr SPLITTER_LAYOUT SINGLE_LLM_VIEW_LAYOUT{"single_llm_view", 15};

// The work panel divides the main panel from the lower area; review projects keep their own key.
SPLITTER_LAYOUT work_panel_layout(PROJECT_KIND kind);

// A tabbed side panel's key, its tab texts in order and the tab selected when the key is absent.
struct TAB_SET_LAYOUT {
    std::string_view key;
    std::vector<std::string_view> tabs;
};

const TAB_SET_LAYOUT& aux_left_tabs();   // "机器翻译", "大语言模型"
const TAB_SET_LAYOUT& aux_right_tabs();  // "记忆库", "片段搜索", "词典", "AI助手"

// What the table holds under a key, if anything.
using LAYOUT_LOOKUP = std::function<std::optional<std::uint32_t>(std::string_view key)>;

// The stored percentage read as a signed number (a saved -1 reads as 0) and clamped to 0..100;
// the default when absent.
int splitter_percent(const LAYOUT_LOOKUP& lookup, const SPLITTER_LAYOUT& layout);
// The stored tab index clamped to the set's range; 0 when absent.
int selected_tab(const LAYOUT_LOOKUP& lookup, const TAB_SET_LAYOUT& tabs);

// a × b / c rounded half away from zero, computed in 64 bits; -1 when c is 0.
int mul_div(int a, int b, int c);

// A splitter keeps its bar as a share of INT_MAX of the pane area, so resizing the window keeps
// the bar's share; these turn a percentage or a dragged bar into that share and back.
int splitter_proportion(int percent);
int bar_proportion(int bar_position, int pane_area);
// The bar's pixel position for a share of a pane area, kept inside the area less the minimum size
// of each pane; 0 when the area is not positive.
int proportion_bar_position(int proportion, int pane_area, int min_pane = 0);
int splitter_bar_position(int percent, int pane_area, int min_pane = 0);
// The percentage saved for a live bar: -1 when the pane area is not positive or the bar has no
// position (a negative one).
int splitter_percent_to_save(int bar_position, int pane_area);

// The height of a tab strip whose font is font_height pixels high.
int tab_area_height(int font_height);

// The value to save under a key: a splitter's percentage or a tab index; none leaves the key out.
using LAYOUT_READING = std::function<std::optional<int>(std::string_view key)>;
using LAYOUT_VALUES = std::map<std::string, std::uint32_t, std::less<>>;

// The whole table that "保存布局" writes for a window of the kind, in the order the keys are
// read: review-only keys are written only for review projects and keys of other kinds are
// dropped. Negative values are stored as their 32-bit pattern.
std::vector<std::string_view> layout_keys_to_save(PROJECT_KIND kind);
LAYOUT_VALUES layout_to_save(PROJECT_KIND kind, const LAYOUT_READING& reading);

}  // namespace qelt
