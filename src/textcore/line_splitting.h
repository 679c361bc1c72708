#pragma once
// The one way text is cut into lines, and the recognition of hard-wrapped paragraphs: lines of
// similar length that mostly do not end sentences, rejoined into paragraphs.
//
// Lines are views into the caller's text, which must outlive them. Every function empties its
// output first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

// Cuts at CR, LF, CR LF and LF CR. A text ending in a line break gives no empty last line; an
// empty text gives no line. Returns the number of lines.
std::size_t split_lines(std::vector<std::string_view>& lines, std::string_view text);
// The same lines trimmed of Unicode whitespace; with drop_empty, lines empty after trimming are left out.
std::size_t split_trimmed_lines(std::vector<std::string_view>& lines, std::string_view text, bool drop_empty);

// The last complete character of the text, walking from its start and stopping at a malformed
// or cut-off sequence; 0 when there is none.
std::uint32_t last_char(std::string_view text);

// The share of the non-empty lines whose length (in characters) lies less than `tolerance`
// standard deviations from the average; `mean` receives the average length, truncated. 1.0 when
// there are fewer than two lengths or they do not vary.
float line_length_regularity(const std::vector<std::string_view>& lines, std::size_t* mean, float tolerance);

// Whether the lines look hard-wrapped: of regular length, and mostly not ending a sentence. When
// they do, `paragraphs` receives the rejoined paragraphs, with an empty string for each blank line.
bool detect_wrapped_lines(std::vector<std::string>& paragraphs, const std::vector<std::string_view>& lines);
// The same decision, giving each paragraph as its first and last line index (both inclusive);
// a blank line is a range of its own.
bool detect_wrapped_line_ranges(std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                const std::vector<std::string_view>& lines);

}  // namespace qelt
