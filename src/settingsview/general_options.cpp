/*
 * Moves the general options between the settings store and the plain GENERAL_OPTIONS value.
 * Loading and committing both walk general_flags, so a flag's position there is its position in
 * flags. The interval travels as text and is parsed and clamped when it is stored.
 */
#include "settingsview/general_options.h"

#include "base/settings_store.h"
#include "textcore/utf8.h"

#include <algorithm>

namespace qelt {

GENERAL_OPTIONS load_general_options(const CSettingsStore& settings) {
    GENERAL_OPTIONS options;
    for (std::size_t i = 0; i < general_flag_count; ++i)
        options.flags[i] = settings.get_bool(general_flags[i].key, general_flags[i].default_value);
    const int interval = settings.get_int(autosave_interval_key, default_autosave_interval);
    options.interval_text = utf8_view_to_wide(std::to_string(interval));
    return options;
}

std::optional<int> parse_autosave_interval(std::u16string_view text) {
    const std::optional<std::int32_t> number = parse_leading_int32(wide_to_utf8(text));
    if (!number)
        return std::nullopt;
    // A typed 90 gives 60 and a typed 0 gives 1.
    return std::clamp<std::int32_t>(*number, min_autosave_interval, max_autosave_interval);
}

void store_flag(CSettingsStore& settings, const FLAG_OPTION& flag, bool on) {
    if (on == flag.default_value)
        settings.remove_value(flag.key);
    else
        settings.set_value(flag.key, on ? "1" : "0");
}

bool commit_general_options(CSettingsStore& settings, const GENERAL_OPTIONS& loaded, const GENERAL_OPTIONS& shown) {
    if (const std::optional<int> interval = parse_autosave_interval(shown.interval_text))
        settings.set_value(autosave_interval_key, std::to_string(*interval));
    bool editor_changed = false;
    for (std::size_t i = 0; i < general_flag_count; ++i) {
        store_flag(settings, general_flags[i], shown.flags[i]);
        // Compared with what was loaded, not with the default, so only a change made since then
        // counts.
        if (general_flags[i].editor_option && shown.flags[i] != loaded.flags[i])
            editor_changed = true;
    }
    return editor_changed;
}

int initial_font_scale(const std::optional<std::string>& stored, float running_factor) {
    const std::optional<std::int32_t> number = stored ? parse_leading_int32(*stored) : std::nullopt;
    // A stored 0 counts as no value. The running factor is not clamped; the 0.05 keeps a float
    // product just below a whole percent from losing one: 1.25 gives 125.05, cut to 125.
    if (!number || *number == 0)
        return static_cast<int>(running_factor * 100 + 0.05f);
    return std::clamp<std::int32_t>(*number, min_font_scale, max_font_scale);
}

}  // namespace qelt
