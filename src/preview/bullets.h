#pragma once
// The glyph of a character bullet as the page's CSS "content" shows it.

#include <optional>
#include <string>
#include <string_view>

namespace qelt {

// The bullet character (decoded text of "char") with a few glyphs of the symbol fonts replaced,
// and other characters of a symbol typeface mapped to Unicode; escaped for the page. Empty
// without a character.
std::string bullet_character(std::optional<std::string_view> typeface, std::optional<std::string_view> character);

}  // namespace qelt
