#pragma once
// The project window's find in the shown document: the next unit whose source, translation or
// note matches becomes current with its translation open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "textcore/regex_text.h"

namespace qelt {

class CSentenceEditorView;

// Commits the open editors first (a refusal ends the find, its message already shown) and
// searches from the current unit (the first when none). Empty when found or refused, else the
// message to show.
std::string search_content(CSentenceEditorView& view, std::uint32_t flags, std::u16string_view pattern,
                           const std::optional<TEXT_REGEX>& expression);

}  // namespace qelt
