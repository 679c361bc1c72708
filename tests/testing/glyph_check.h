#pragma once
// Whether the fonts a window's text is drawn with have a glyph for every character of it, so that
// a screenshot never hides empty boxes: Pango picks the font for each character as it does when it
// draws (its fallback fonts included) and is asked whether that font covers the character.

#include <string>
#include <vector>

#include <wx/string.h>

class wxFont;
class wxWindow;

namespace qelt::testing {

// The characters of the text (white space and control characters aside) that the font Pango
// chooses for them, starting from the given font, has no glyph for.
std::u32string missing_glyphs(const wxFont& font, const wxString& text);

// The labels of the window's controls, its own and those of every child window, that have a
// character without a glyph, as "label" lines; empty when every label can be drawn.
std::vector<std::string> labels_missing_glyphs(wxWindow& window);

}  // namespace qelt::testing
