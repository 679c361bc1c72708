#pragma once
// Enhanced Metafile pictures as PNG for the preview pages, drawn at the size of the metafile's
// frame without any window library: the metafile becomes SVG, which is drawn into an image.

#include <cstdint>
#include <string>
#include <vector>

namespace qelt {

inline constexpr std::string_view kErrorCreateStream = "Error create stream.";
inline constexpr std::string_view kErrorLoadImage = "Error load image.";
inline constexpr std::string_view kErrorSaveStream = "Error save stream.";

// The longer side of a converted picture, in pixels; larger frames are drawn smaller, keeping
// their aspect ratio.
inline constexpr int kMaxConvertedSide = 4096;

// Replaces the metafile's bytes with a PNG file; an error text, empty on success, with the bytes
// unchanged on failure: input that is not an EMF, or whose frame is empty or inverted, does not
// load.
std::string convert_image_to_png(std::vector<std::uint8_t>& picture);

}  // namespace qelt
