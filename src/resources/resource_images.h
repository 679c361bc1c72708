#pragma once
// The program's own pictures (src/resources/*.png, drawn by make_icons.py), linked into the
// program by the build.

#include <cstdint>
#include <span>

namespace qelt::resources {

// The project tree's icons: a 48 x 24 strip of two 24-pixel images.
std::span<const std::uint8_t> project_tree_png();
// The alignment editor's icons: a 168 x 24 strip of seven 24-pixel images.
std::span<const std::uint8_t> align_editor_png();
// The machine-translation and language-model panels' toolbar: a 216 x 24 strip of nine images.
std::span<const std::uint8_t> engine_toolbar_png();
// The review panel's toolbar: a 120 x 24 strip of five images.
std::span<const std::uint8_t> review_toolbar_png();

}  // namespace qelt::resources
