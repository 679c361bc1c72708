#pragma once
// The font of each interface language as the interface page offers it: the installed faces in
// code-unit order (vertical "@" faces left out), and the choice of a language stored as its
// "dfnt<id>" setting at once. Choice 0 is "默认字体"; choice i is face i - 1.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qelt {

class CSettingsStore;

inline constexpr const char16_t* default_font_label = u"默认字体";

std::vector<std::u16string> listed_font_faces(std::vector<std::u16string> faces);
// The choice a stored face name shows: 0 when absent, empty, "默认字体" or not installed.
std::uint32_t stored_font_choice(const std::optional<std::u16string>& stored, const std::vector<std::u16string>& faces);
// Stores the face of `index` (an empty name for 0 or an index beyond the faces) for the language
// when the choice changes; true when it did.
bool choose_font(CSettingsStore& settings, std::uint16_t language, const std::vector<std::u16string>& faces,
                 std::uint32_t& choice, std::uint32_t index);

}  // namespace qelt
