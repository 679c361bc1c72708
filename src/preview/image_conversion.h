#pragma once
// Enhanced Metafile pictures as PNG for the preview pages, drawn at the size of the metafile's
// frame without any window library: the metafile becomes SVG, which is drawn into an image.
// The libraries that do this abort the process on some damaged files, so the drawing runs in a
// short-lived converter program with limits on its memory and time.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

inline constexpr std::string_view kErrorCreateStream = "Error create stream.";
inline constexpr std::string_view kErrorLoadImage = "Error load image.";
inline constexpr std::string_view kErrorSaveStream = "Error save stream.";

// The converter program reports these errors as its exit codes 1, 2 and 3.
inline constexpr std::string_view kConversionErrors[] = {kErrorLoadImage, kErrorCreateStream, kErrorSaveStream};

// The converter program, beside the running executable.
inline constexpr const char* kEmfConverterProgram = "qelt_emf_to_png";

// The longer side of a converted picture, in pixels; larger frames are drawn smaller, keeping
// their aspect ratio.
inline constexpr int kMaxConvertedSide = 4096;

// Replaces the metafile's bytes with a PNG file; an error text, empty on success, with the bytes
// unchanged on failure: input that is not an EMF, whose frame is empty or inverted, or that makes
// the converter crash or overrun its limits, does not load.
std::string convert_image_to_png(std::vector<std::uint8_t>& picture);

}  // namespace qelt
