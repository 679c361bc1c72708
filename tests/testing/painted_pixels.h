#pragma once
// How much of a picture another program drew is visible: for tests that hand SVG to a real
// renderer and must tell a drawing from text that draws nothing.

#include <filesystem>

namespace qelt::testing {

// Pixels of the PNG file with any coverage; 0 when the file is no PNG.
int painted_pixels(const std::filesystem::path& png);

}  // namespace qelt::testing
