/*
 * Turns a list of font faces into the choice numbers the font grid works with and writes a changed
 * choice to the settings; the same face vector must serve every call, because a choice is only a
 * position in it.
 */
#include "settingsview/interface_fonts.h"

#include "base/settings_store.h"

#include <algorithm>

namespace qelt {

std::vector<std::u16string> listed_font_faces(std::vector<std::u16string> faces) {
    std::erase_if(faces, [](const std::u16string& face) { return !face.empty() && face.front() == u'@'; });
    std::sort(faces.begin(), faces.end());
    return faces;
}

std::uint32_t stored_font_choice(const std::optional<std::u16string>& stored, const std::vector<std::u16string>& faces) {
    if (!stored || stored->empty() || *stored == default_font_label)
        return 0;
    const auto found = std::find(faces.begin(), faces.end(), *stored);
    // The added 1 keeps 0 for the default: the second face, at offset 1, is choice 2.
    return found == faces.end() ? 0 : static_cast<std::uint32_t>(found - faces.begin()) + 1;
}

bool choose_font(CSettingsStore& settings, std::uint16_t language, const std::vector<std::u16string>& faces,
                 std::uint32_t& choice, std::uint32_t index) {
    if (index == choice)
        return false;
    const std::u16string face = index == 0 || index > faces.size() ? std::u16string() : faces[index - 1];
    settings.set_default_font_name(language, face);
    choice = index;
    return true;
}

}  // namespace qelt
