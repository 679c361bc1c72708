#pragma once
// Text at the edge of the windows: the program's UTF-16 and UTF-8 text as wxString and back.

#include <wx/string.h>

#include <string>
#include <string_view>

namespace qelt::grid {

wxString to_wx(std::u16string_view text);
wxString utf8_to_wx(std::string_view text);
std::u16string from_wx(const wxString& text);

}  // namespace qelt::grid
