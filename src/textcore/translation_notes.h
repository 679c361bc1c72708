#pragma once
// Dictionary translations carry notes for the reader ("bank (finance) [n.]"); what goes into a
// target or a completion list is the bare translation.

#include <string>
#include <string_view>

namespace qelt {

// The translation without its "(...)", "<...>", "[...]" and "{...}" notes (an unclosed note runs
// to the end), with "\x" standing for x, trimmed of spaces, tabs, CR and LF. A text of fewer
// than two characters is returned as it is.
std::string strip_translation_notes(std::string_view text);
std::u16string strip_translation_notes(std::u16string_view text);
// The same without the exception for short texts: "(" gives the empty text. What a term's
// translation leaves for a prompt.
std::string strip_bracketed_text(std::string_view text);

}  // namespace qelt
