#pragma once
// The one font cache of the process: the interface font enlarged by the user's font scale, its
// bold twin, and per font id (a language id) a regular and a bold font of the face chosen for
// that language. It also owns the window-layout table and serialises every use of it. Windows
// take fonts from here and never build their own for language text.

#include "base/settings_store.h"
#include "base/window_layout.h"

#include <wx/font.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::grid {

// The font scale in percent from the "font_scale" setting: a decimal number (leading blanks and
// a sign allowed, trailing text ignored) clamped into 100..200; absent, unreadable, out of range
// or 0 gives 100 on screens of 96 dpi or less and 120 above.
int font_scale_percent(const std::optional<std::string>& setting, int screen_dpi);

class CFontCache {
public:
    // Builds the default fonts from the toolkit's default interface font and reads "layout.cfg"
    // from layout_file (the kept user data folder's when empty).
    CFontCache(const CSettingsStore& settings, int screen_dpi, const std::filesystem::path& layout_file = {});
    CFontCache(const CFontCache&) = delete;
    CFontCache& operator=(const CFontCache&) = delete;

    // The regular font of a font id, or the default font when the id has no face of its own.
    const wxFont& get_font(std::uint16_t font_id);
    // The bold font of a font id; the regular default font when the id has no face name.
    const wxFont& get_bold_font(std::uint16_t font_id);

    // Serves a font for an id from now on in place of the one its face setting gives, its bold
    // twin with it: a size no setting can choose, for the tests of the windows that follow it.
    void put_font(std::uint16_t font_id, const wxFont& font);

    const wxFont& default_font() const { return default_font_; }
    const wxFont& bold_default_font() const { return bold_default_font_; }
    float scale() const { return scale_; }
    // The pixel height of the unscaled interface font, for layout computations.
    int base_height() const { return base_height_; }
    // The pixel height of the scaled default font.
    int scaled_height() const { return scaled_height_; }

    // The window-layout table, under the cache's lock.
    std::optional<std::uint32_t> get_layout_value(std::string_view name) const;
    void set_layout_value(std::string_view name, std::uint32_t value);
    // Writes the table; the error text, empty on success.
    std::string save_layout() const;
    // Empties the table and removes its file; the error text, empty on success.
    std::string reset_layout();
    // Replaces the whole table and writes it; on failure the table stays as it was. The error
    // text, empty on success.
    std::string replace_layout(const std::map<std::string, std::uint32_t, std::less<>>& values);

private:
    // A font of the id's chosen face at the scaled size; null when the id has no face name.
    std::unique_ptr<wxFont> make_font(std::uint16_t font_id, bool bold) const;

    const CSettingsStore& settings_;
    mutable std::mutex lock_;
    // An entry without a font stands for the default font.
    std::map<std::uint16_t, std::unique_ptr<wxFont>> fonts_;
    std::map<std::uint16_t, std::unique_ptr<wxFont>> bold_fonts_;
    std::vector<std::unique_ptr<wxFont>> replaced_fonts_;
    float scale_ = 1.0f;
    int base_height_ = 0;
    int scaled_height_ = 0;
    wxFont default_font_;
    wxFont bold_default_font_;
    std::filesystem::path layout_file_;
    CWindowLayout layout_;
};

// Builds the process's font cache (after the settings are loaded and the toolkit has started,
// before the first window) and publishes it; a previous cache is destroyed.
CFontCache& create_font_cache(const CSettingsStore& settings);
// The published cache; null before create_font_cache and after destroy_font_cache.
CFontCache* font_cache();
// Destroys the published cache at exit; fonts handed out stay valid until then.
void destroy_font_cache();

// The published cache's interface font, or the toolkit's default interface font without a cache.
const wxFont& interface_font();
// The published cache's font of a language (a font id), or the toolkit's default interface font
// without a cache.
const wxFont& language_font(std::uint16_t language);

}  // namespace qelt::grid
