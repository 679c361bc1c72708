/*
 * Derives the interface fonts from the toolkit's default GUI font and a scale, and builds
 * per-language fonts on first request. A request goes from language_font to the published cache,
 * then to its table, and on a miss to make_font, which reads the face name from the settings. One
 * mutex covers the font tables and the layout table; the default fonts need no lock because they
 * are set in the constructor and not changed afterwards. The settings store is held by reference
 * and must outlive the cache.
 */
#include "grid/font_cache.h"

#include "grid/wx_text.h"

#include <wx/dcscreen.h>
#include <wx/fontenum.h>
#include <wx/settings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace qelt::grid {
namespace {

// Reads a decimal integer the way the C library does (leading blanks and a sign, trailing text
// ignored); 0 for text without digits and for numbers outside int.
int read_leading_integer(std::string_view text) {
    // from_chars accepts neither blanks nor a plus sign, so both are skipped by hand; a minus sign
    // it reads itself. For example " +150%" gives 150, and a number too large for int ends in the
    // error branch as 0.
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    int value = 0;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    if (error != std::errc() || end == first)
        return 0;
    return value;
}

int pixel_height(const wxFont& font) {
    return std::abs(font.GetPixelSize().GetHeight());
}

std::unique_ptr<CFontCache> g_font_cache;

}  // namespace

int font_scale_percent(const std::optional<std::string>& setting, int screen_dpi) {
    const int percent = setting ? read_leading_integer(*setting) : 0;
    // Zero means no usable setting, so the screen decides. Other values are clamped: "50" gives
    // 100 even on a 120 dpi screen, and "500" gives 200.
    if (percent == 0)
        return screen_dpi <= 96 ? 100 : 120;
    return std::clamp(percent, 100, 200);
}

CFontCache::CFontCache(const CSettingsStore& settings, int screen_dpi, const std::filesystem::path& layout_file)
    : settings_(settings), layout_file_(layout_file.empty() ? layout_file_path() : layout_file) {
    scale_ = static_cast<float>(font_scale_percent(settings.get_value("font_scale"), screen_dpi)) * 0.01f;
    const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    base_height_ = pixel_height(base);
    // The cast drops the fraction: a base height of 17 at 150 percent is 25.5 and is kept as 25.
    scaled_height_ = static_cast<int>(static_cast<float>(base_height_) * scale_);
    default_font_ = base;
    // A fractional point size keeps the scaled size exact where pixel sizes would round twice.
    default_font_.SetFractionalPointSize(base.GetFractionalPointSize() * scale_);
    bold_default_font_ = default_font_.Bold();
    layout_.load(layout_file_);
}

// Starts from a copy of the default font, so the scaled size carries over whatever the face. A
// missing name gives null, while an empty name is valid and gives the default face in the
// requested weight.
std::unique_ptr<wxFont> CFontCache::make_font(std::uint16_t font_id, bool bold) const {
    const std::optional<std::u16string> face = settings_.get_default_font_name(font_id);
    if (!face)
        return nullptr;
    auto font = std::make_unique<wxFont>(default_font_);
    font->SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    if (!face->empty()) {
        const wxString name = to_wx(*face);
        // A face that is not installed keeps the default face at the scaled size.
        if (wxFontEnumerator::IsValidFacename(name))
            font->SetFaceName(name);
    }
    if (!font->IsOk())
        return nullptr;
    return font;
}

// A null result is stored too, so later calls for the id skip the settings and serve the default
// font until put_font replaces the entry. The reference stays usable after the lock is released,
// because each font is a separate heap object that later insertions do not move.
const wxFont& CFontCache::get_font(std::uint16_t font_id) {
    std::lock_guard guard(lock_);
    auto found = fonts_.find(font_id);
    if (found == fonts_.end())
        found = fonts_.emplace(font_id, make_font(font_id, false)).first;
    return found->second ? *found->second : default_font_;
}

const wxFont& CFontCache::get_bold_font(std::uint16_t font_id) {
    std::lock_guard guard(lock_);
    auto found = bold_fonts_.find(font_id);
    if (found != bold_fonts_.end())
        return found->second ? *found->second : default_font_;
    // Without a face name nothing is stored: a name chosen later is picked up by the next call.
    if (!settings_.get_default_font_name(font_id))
        return default_font_;
    found = bold_fonts_.emplace(font_id, make_font(font_id, true)).first;
    return found->second ? *found->second : default_font_;
}

// The old fonts are moved aside before the new ones are copied in, so the argument may itself be a
// font this cache handed out. Null entries hold nothing to keep and are simply overwritten.
void CFontCache::put_font(std::uint16_t font_id, const wxFont& font) {
    std::lock_guard guard(lock_);
    // Fonts handed out before stay alive: their holders keep them for the whole run.
    for (auto* table : {&fonts_, &bold_fonts_})
        if (const auto found = table->find(font_id); found != table->end() && found->second)
            replaced_fonts_.push_back(std::move(found->second));
    fonts_[font_id] = std::make_unique<wxFont>(font);
    bold_fonts_[font_id] = std::make_unique<wxFont>(font.Bold());
}

std::optional<std::uint32_t> CFontCache::get_layout_value(std::string_view name) const {
    std::lock_guard guard(lock_);
    return layout_.get_value(name);
}

void CFontCache::set_layout_value(std::string_view name, std::uint32_t value) {
    std::lock_guard guard(lock_);
    layout_.set_value(name, value);
}

std::string CFontCache::save_layout() const {
    std::lock_guard guard(lock_);
    return layout_.save(layout_file_);
}

std::string CFontCache::reset_layout() {
    std::lock_guard guard(lock_);
    return layout_.reset(layout_file_);
}

// The new table is built outside the lock, and the one in memory is exchanged after the file has
// been written, so a failed save leaves the current values in use.
std::string CFontCache::replace_layout(const std::map<std::string, std::uint32_t, std::less<>>& values) {
    CWindowLayout replacement;
    for (const auto& [name, value] : values) replacement.set_value(name, value);
    std::lock_guard guard(lock_);
    std::string error = replacement.save(layout_file_);
    if (error.empty()) layout_ = std::move(replacement);
    return error;
}

CFontCache& create_font_cache(const CSettingsStore& settings) {
    // The old cache goes first, so references taken from it end here, and font_cache() returns
    // null while the new one is being built.
    g_font_cache.reset();
    g_font_cache = std::make_unique<CFontCache>(settings, wxScreenDC().GetPPI().GetWidth());
    return *g_font_cache;
}

CFontCache* font_cache() {
    return g_font_cache.get();
}

void destroy_font_cache() {
    g_font_cache.reset();
}

namespace {

const wxFont& system_font() {
    // Fetched once, at the first call without a cache, so the toolkit must be running by then.
    // This font is unscaled and does not depend on the cache's lifetime.
    static const wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return font;
}

}  // namespace

const wxFont& interface_font() {
    const CFontCache* cache = font_cache();
    return cache ? cache->default_font() : system_font();
}

const wxFont& language_font(std::uint16_t language) {
    CFontCache* cache = font_cache();
    return cache ? cache->get_font(language) : system_font();
}

}  // namespace qelt::grid
