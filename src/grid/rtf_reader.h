#pragma once
// Reads the small RTF documents of rich-text cells into text with styled runs: bold on and off,
// colours from the colour table, paragraphs, Unicode escapes and escaped characters. Groups of
// other destinations (font table, style sheet, pictures) are skipped. Text bytes are taken as
// UTF-8 under code page 65001 and as Latin-1 otherwise. Damaged input yields what was read.

#include "grid/grid_geometry.h"

#include <cstdint>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::grid {

struct STYLED_RUN {
    std::size_t start = 0;
    std::size_t end = 0;
    bool bold = false;
    std::optional<RGB_COLOR> color;  // none: the cell's text colour
    bool operator==(const STYLED_RUN&) const = default;
};

struct STYLED_TEXT {
    std::u16string text;  // paragraphs separated by line feeds
    std::vector<STYLED_RUN> runs;
    // One style per unit for the text layout: 1 bold, 0 regular.
    std::vector<std::uint8_t> unit_styles() const;
};

STYLED_TEXT read_rtf(std::string_view rtf);

}  // namespace qelt::grid
