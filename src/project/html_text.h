#pragma once
// Plain text shown inside HTML pages (previews, dictionary entries).

#include <string>
#include <string_view>

namespace qelt {

// The UTF-8 text as HTML text: line breaks become "<br/>" (CR LF and LF CR count once), spaces that
// HTML would collapse (at a line start or beside another space) become "&nbsp;", the five markup
// characters become entities and other control bytes character references.
std::string text_to_html(std::string_view text);

}  // namespace qelt
