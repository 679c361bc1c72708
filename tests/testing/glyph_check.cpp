/*
 * Walks a window and its children, takes the label of each control and checks it character by
 * character against the fonts Pango picks, starting from the control's own font. The label walk
 * relies on missing_glyphs, which creates its context and fontset anew on each call and releases
 * them before it returns.
 */
#include "testing/glyph_check.h"

#include <pango/pangocairo.h>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/fontutil.h>
#include <wx/window.h>

namespace qelt::testing {

namespace {

void collect_labels(wxWindow& window, std::vector<std::string>& lines) {
    if (auto* control = dynamic_cast<wxControl*>(&window)) {
        // GetLabelText drops the mnemonic markers, which are not drawn as characters.
        const wxString label = control->GetLabelText();
        if (!label.empty() && !missing_glyphs(control->GetFont(), label).empty())
            lines.push_back(label.utf8_string());
    }
    for (wxWindow* child : window.GetChildren())
        collect_labels(*child, lines);
}

}  // namespace

std::u32string missing_glyphs(const wxFont& font, const wxString& text) {
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    // The interface is Chinese: its fallback order is the one a Chinese desktop uses.
    PangoFontset* fonts = pango_font_map_load_fontset(map, context, font.GetNativeFontInfo()->description,
                                                      pango_language_from_string("zh-cn"));
    std::u32string missing;
    for (const wxUniChar c : text) {
        const gunichar code = static_cast<gunichar>(c.GetValue());
        if (code < 0x20 || g_unichar_isspace(code))
            continue;
        // The fontset hands over a reference, released at the end of the loop body. It may pick a
        // font that lacks the character, hence the second check.
        PangoFont* chosen = fonts ? pango_fontset_get_font(fonts, code) : nullptr;
        if (!chosen || !pango_font_has_char(chosen, code))
            missing.push_back(static_cast<char32_t>(code));
        if (chosen)
            g_object_unref(chosen);
    }
    if (fonts)
        g_object_unref(fonts);
    g_object_unref(context);
    return missing;
}

std::vector<std::string> labels_missing_glyphs(wxWindow& window) {
    std::vector<std::string> lines;
    collect_labels(window, lines);
    return lines;
}

}  // namespace qelt::testing
