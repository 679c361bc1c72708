#pragma once
// The fonts, renderers and wrapping of a bilingual grid's three styled-text columns. Source and
// target take their languages' fonts and wrap by characters where the language writes no spaces
// between words; the note takes the grid's own font and wraps by words.

#include "grid/scintilla_text_grid.h"

#include <wx/font.h>

#include <cstdint>

namespace qelt {

class CProjectFile;

struct BILINGUAL_COLUMNS {
    std::uint32_t source;
    std::uint32_t target;
    std::uint32_t note;
};

class CBilingualTextStyle {
public:
    CBilingualTextStyle(const CProjectFile& project, BILINGUAL_COLUMNS columns);

    const wxFont& grid_font() const { return grid_font_; }
    const wxFont& source_font() const { return source_font_; }
    const wxFont& target_font() const { return target_font_; }
    // The font of one of the three columns; the grid's font for any other.
    const wxFont& font_of(std::uint32_t column_id) const;
    // The languages' support is read at each call: the project loads it after the grid is made.
    int wrap_of(std::uint32_t column_id) const;

    // Gives the grid its renderers and wrapping, and rows no lower than the tallest of the three fonts.
    void attach(grid::CScintillaTextGrid& grid);

private:
    const CProjectFile& project_;
    BILINGUAL_COLUMNS columns_;
    wxFont grid_font_;
    wxFont source_font_;
    wxFont target_font_;
    grid::CScintillaRenderer source_renderer_;
    grid::CScintillaRenderer target_renderer_;
    grid::CScintillaRenderer note_renderer_;
};

}  // namespace qelt
