#pragma once
// Writes text with styled runs back as a rich-text cell document in the cell builders' own form,
// so a cell that was edited reads and paints as the builders' cells do.

#include "grid/rtf_reader.h"
#include "textcore/rtf_builder.h"

#include <string>

namespace qelt::grid {

// The builder keeps its font; its body is replaced, and its colour table too when runs carry
// colours (in the order they first appear; past the ninth they are written in the text colour).
// Returns out, which holds the whole document.
const std::string& write_rtf(CRtfBuilder& builder, const STYLED_TEXT& text, std::string& out);

}  // namespace qelt::grid
