#pragma once
// The one text layout of the grid's cells, used for measuring and for painting so that a row is
// exactly as tall as what it paints: lines end at line feeds; with wrapping, lines break after
// spaces, around CJK characters, and inside a word only when the word alone is wider than the
// line. Tab stops are every four space widths from the line's start.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace qelt::grid {

struct TEXT_LAYOUT;

// How wide text is in one font and style; the window implements it on its device context.
class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // The advance of each UTF-16 unit of text in the style (0 regular, 1 bold); the second unit
    // of a surrogate pair advances 0.
    virtual void measure(std::u16string_view text, std::uint8_t style, std::vector<int>& advances) const = 0;
    virtual int line_height() const = 0;
    // The text laid out in the regular style, as layout_text lays it out; a measurer may keep
    // the layouts it made.
    virtual std::shared_ptr<const TEXT_LAYOUT> layout(std::u16string_view text, int width, bool wrap) const;
};

struct TEXT_LINE {
    std::size_t start = 0;  // first unit
    std::size_t end = 0;    // one past the last unit shown (trailing spaces and breaks excluded)
    int width = 0;
};

struct TEXT_LAYOUT {
    std::vector<TEXT_LINE> lines;  // at least one, also for an empty text
    std::vector<int> x;            // each unit's left edge, from its line's start
    int line_height = 0;
    int height() const { return static_cast<int>(lines.size()) * line_height; }
};

// styles: one style per unit, or empty for all regular. A width below 1 or wrap off keeps
// every paragraph on one line.
TEXT_LAYOUT layout_text(std::u16string_view text, const std::vector<std::uint8_t>& styles, int width, bool wrap,
                        const ITextMeasurer& measurer);

// True for the characters a line may break before or after without a space (CJK scripts).
bool is_cjk_unit(char16_t unit);

}  // namespace qelt::grid
