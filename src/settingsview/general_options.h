#pragma once
// The application-wide options of the general page of the software settings, apart from the page:
// how each flag is read and stored, the autosave interval, and the commit that tells whether the
// open editors must read their options again.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

class CSettingsStore;

// A flag key reads as its default when absent and as false only for "0"; it is stored so that
// the key is absent while the flag has its default.
struct FLAG_OPTION {
    const char* key;
    bool default_value;
    bool editor_option;  // read again by open editors on the editor-settings notice
};

enum GENERAL_FLAG : std::size_t {
    FLAG_AUTOSAVE,
    FLAG_DICT_POPUP,
    FLAG_AUTO_TRANSLATE,
    FLAG_TRANSLATION_SELECTION,
    FLAG_AUTO_COMPLETION,
    FLAG_SORT_PHRASE_SEARCH,
    FLAG_SHOW_FREQ_SYMBOL,
    general_flag_count
};
inline constexpr std::array<FLAG_OPTION, general_flag_count> general_flags = {{
    {"autosave", false, false},
    {"dict_popup", true, false},
    {"auto_translate", false, false},
    {"translation_selection", true, true},
    {"auto_completion", true, true},
    {"sort_phrase_search", false, true},
    {"show_freq_symbol", false, false},
}};

inline constexpr const char* autosave_interval_key = "autosave_timer";
inline constexpr int default_autosave_interval = 5;
inline constexpr int min_autosave_interval = 1;
inline constexpr int max_autosave_interval = 60;

// What the page shows: the flags in the order above and the text of the interval field.
struct GENERAL_OPTIONS {
    std::array<bool, general_flag_count> flags{};
    std::u16string interval_text;
    bool operator==(const GENERAL_OPTIONS&) const = default;
};

GENERAL_OPTIONS load_general_options(const CSettingsStore& settings);
// The interval a typed text asks for, clamped to 1..60; none when the text has no number (then
// the stored interval stays).
std::optional<int> parse_autosave_interval(std::u16string_view text);
// Stores every option as shown; true when an editor option differs from what the page loaded.
bool commit_general_options(CSettingsStore& settings, const GENERAL_OPTIONS& loaded, const GENERAL_OPTIONS& shown);
// Stores one flag in the form that leaves the key absent at its default.
void store_flag(CSettingsStore& settings, const FLAG_OPTION& flag, bool on);

// The font scale (percent) the interface page opens with: the stored "font_scale" read as a
// number at its start and clamped to 100..200; without one, the scale the fonts run at now.
inline constexpr const char* font_scale_key = "font_scale";
inline constexpr int min_font_scale = 100;
inline constexpr int max_font_scale = 200;
int initial_font_scale(const std::optional<std::string>& stored, float running_factor);

}  // namespace qelt
