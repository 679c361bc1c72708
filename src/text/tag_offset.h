#pragma once
// The byte offset that an inline tag code carries in its low bits. Text code (width
// conversion) moves tags with their characters and the document code builds whole codes
// (project/tag_code.h); both read the offset through this one mask.

#include <cstdint>

namespace qelt {

// A tag code's byte offset into its UTF-8 text; the bits above identify the tag.
inline constexpr std::uint32_t TAG_OFFSET_MASK = 0x0003FFFFu;

}  // namespace qelt
