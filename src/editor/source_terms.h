#pragma once
// The parsed terms of the current unit against the source editor's display text, in which style
// codes stand as "{name}" markers: the display ranges coloured as terms, and what the dictionary
// popup shows for the place under the mouse.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/tag_display.h"
#include "project/project_term_matcher.h"

namespace qelt {

// A byte offset of the unit's text as a display position: past every marker standing at or
// before it.
std::size_t display_position(const std::vector<TAG_SPAN>& tags, std::size_t offset);
// A display position as a byte offset of the unit's text; inside a marker, the marker's place.
std::size_t unit_text_offset(const std::vector<TAG_SPAN>& tags, std::size_t position);

// [start, end) in display positions.
struct DISPLAY_RANGE {
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const DISPLAY_RANGE&) const = default;
};
// The display ranges of the matched spans that have at least one entry marked as a term, in the
// parse's order.
std::vector<DISPLAY_RANGE> term_mark_ranges(const CProjectTermMatcher& terms, const std::vector<TAG_SPAN>& tags);

// What the popup shows for one place of the unit's text.
struct HOVER_CONTENT {
    TERM_SPAN span;  // the tokens shown, first and last
    std::u16string title;
    // The distinct translations of the span's entries (at most the popup's limit); empty when the
    // entries give none, and then nothing is shown.
    std::vector<std::u16string> items;
    // The dictionary entry of each item; null for an item that is the token itself.
    std::vector<const DICTIONARY_ENTRY*> entries;
};
// The parsed span covering the token at the offset (a span of the chosen cover first, else the
// longest match) with its entries' translations; where no span covers a number, address or code
// token, that token as title and single item; nothing elsewhere.
std::optional<HOVER_CONTENT> hover_content(const CProjectTermMatcher& terms, std::string_view text, std::size_t offset);

}  // namespace qelt
