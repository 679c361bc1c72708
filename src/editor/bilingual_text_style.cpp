/*
 * Chooses font, wrapping and renderer by column id: each lookup tests the source id, then the
 * target id, and lets any other id fall to the note's settings. The constructor puts the fonts
 * into the renderers, and attach gives the grid callbacks that return pointers to those renderers.
 * The style object must therefore outlive the grid's use of them and must not move.
 */
#include "editor/bilingual_text_style.h"

#include "grid/font_cache.h"
#include "project/project_file.h"
#include "text/language_support.h"

#include <wx/settings.h>

#include <algorithm>

namespace qelt {
namespace {

// A null support, as before the project has loaded it, wraps by words.
int wrap_for(const CLanguageSupport* support) {
    return !support || support->uses_spaces_between_words() ? grid::WRAP_WORD : grid::WRAP_CHAR;
}

}  // namespace

CBilingualTextStyle::CBilingualTextStyle(const CProjectFile& project, BILINGUAL_COLUMNS columns)
    : project_(project),
      columns_(columns),
      grid_font_(grid::interface_font()),
      source_font_(grid::language_font(project.source_language)),
      target_font_(grid::language_font(project.target_language)) {
    source_renderer_.set_font(source_font_);
    target_renderer_.set_font(target_font_);
    note_renderer_.set_font(grid_font_);
}

const wxFont& CBilingualTextStyle::font_of(std::uint32_t column_id) const {
    if (column_id == columns_.source)
        return source_font_;
    return column_id == columns_.target ? target_font_ : grid_font_;
}

int CBilingualTextStyle::wrap_of(std::uint32_t column_id) const {
    if (column_id == columns_.source)
        return wrap_for(project_.source_language_support);
    if (column_id == columns_.target)
        return wrap_for(project_.target_language_support);
    return grid::WRAP_WORD;
}

void CBilingualTextStyle::attach(grid::CScintillaTextGrid& grid) {
    grid.get_renderer = [this](std::uint32_t id) -> grid::CScintillaRenderer* {
        if (id == columns_.source)
            return &source_renderer_;
        return id == columns_.target ? &target_renderer_ : &note_renderer_;
    };
    // Goes through wrap_of instead of storing a mode, so support loaded after attach still counts.
    grid.wrap_mode = [this](std::uint32_t id) { return wrap_of(id); };
    // Cell margins and the smallest row follow the tallest of the three fonts.
    const int height = std::max({source_renderer_.get_line_height(), target_renderer_.get_line_height(),
                                 note_renderer_.get_line_height()});
    // Line heights of 18, 22 and 16 give 22 here.
    grid.model().set_metrics_height(height);
}

}  // namespace qelt
