#pragma once
// An Enhanced Metafile drawn into a PNG inside the calling process. Only the converter program
// calls this: the metafile and SVG libraries underneath can abort on damaged files, so the
// preview never runs them in its own process (see image_conversion.h).

#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

// Replaces the metafile's bytes with a PNG file of the frame's size; one of the conversion's
// error texts, empty on success, with the bytes unchanged on failure.
std::string draw_emf_as_png(std::vector<std::uint8_t>& picture);

}  // namespace qelt
