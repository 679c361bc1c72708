#pragma once
// The fonts of the word tools' rich-text cells.

#include <cstdint>

#include "textcore/rtf_builder.h"

namespace qelt {

// The builder writes in the face and size of the language's font from the font cache.
void set_builder_font(CRtfBuilder& builder, std::uint16_t language);

}  // namespace qelt
