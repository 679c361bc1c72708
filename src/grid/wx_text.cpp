/*
 * Converts text between UTF-16, UTF-8 and wxString, with UTF-8 as the step between wxString and
 * UTF-16 in both directions.
 */
#include "grid/wx_text.h"

#include "textcore/utf8.h"

namespace qelt::grid {

wxString to_wx(std::u16string_view text) {
    return utf8_to_wx(wide_to_utf8_replacing(text));
}

wxString utf8_to_wx(std::string_view text) {
    return wxString::FromUTF8(text.data(), text.size());
}

std::u16string from_wx(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return utf8_to_wide_replacing(std::string_view(utf8.data(), utf8.length()));
}

}  // namespace qelt::grid
