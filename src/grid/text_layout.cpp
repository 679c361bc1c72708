/*
 * Turns a text into lines and a left edge for each unit, using widths that the caller's measurer
 * supplies. layout_text measures the whole text first, then hands each stretch between line feeds
 * to one CLineBreaker, which places units from left to right and goes back to the last allowed
 * break when one no longer fits. A line's width is read back from the stored positions, so its
 * units must be placed before it is finished.
 */
#include "grid/text_layout.h"

#include <algorithm>

namespace qelt::grid {
namespace {

constexpr int tab_characters = 4;

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x3000;
}

bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Per-unit advances of the whole text, each run of one style measured at once; tabs get their
// width during layout.
std::vector<int> unit_advances(std::u16string_view text, const std::vector<std::uint8_t>& styles,
                               const ITextMeasurer& measurer) {
    std::vector<int> advances(text.size(), 0);
    std::vector<int> piece;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::uint8_t style = styles.empty() ? 0 : styles[start];
        std::size_t end = start + 1;
        while (end < text.size() && (styles.empty() ? 0 : styles[end]) == style)
            ++end;
        measurer.measure(text.substr(start, end - start), style, piece);
        // Units the measurer gave no entry for keep advance 0, and entries beyond the run are
        // dropped.
        for (std::size_t i = 0; i < piece.size() && start + i < end; ++i)
            advances[start + i] = piece[i];
        start = end;
    }
    return advances;
}

class CLineBreaker {
public:
    CLineBreaker(std::u16string_view text, const std::vector<int>& advances, int tab_width, int width, bool wrap,
                 TEXT_LAYOUT& layout)
        : text_(text), advances_(advances), tab_width_(tab_width), width_(wrap && width >= 1 ? width : 0),
          layout_(layout) {}

    void paragraph(std::size_t start, std::size_t end) {
        std::size_t line_start = start;
        std::size_t i = start;
        int x = 0;
        std::size_t last_break = start;  // a break may come before this unit
        while (i < end) {
            const char16_t c = text_[i];
            // With tab_width_ 40, a tab at x 25 advances 15, and one already on the stop at 40
            // advances the full 40.
            const int advance = c == u'\t' ? tab_width_ - x % tab_width_ : advances_[i];
            // Spaces may hang over the edge and a surrogate pair is not split. The first unit of a
            // line is placed however wide it is; otherwise the loop would never move on.
            const bool overflows = width_ > 0 && x + advance > width_ && i > line_start && !is_space(c) &&
                                   !is_low_surrogate(c);
            if (overflows) {
                const std::size_t cut = last_break > line_start ? last_break : i;
                finish_line(line_start, cut);
                line_start = cut;
                while (line_start < end && text_[line_start] == u' ')
                    ++line_start;
                // Units after the cut are placed again from x 0. At width 30 with advances of 10,
                // "ab cd" overflows at c (30 + 10), is cut after the space, and c starts the
                // second line.
                i = line_start;
                x = 0;
                last_break = line_start;
                continue;
            }
            layout_.x[i] = x;
            x += advance;
            ++i;
            if (i < end && breaks_between(c, text_[i]))
                last_break = i;
        }
        finish_line(line_start, end);
    }

private:
    static bool breaks_between(char16_t before, char16_t after) {
        if (is_low_surrogate(after))
            return false;
        return is_space(before) || is_cjk_unit(before) || is_cjk_unit(after);
    }

    void finish_line(std::size_t start, std::size_t end) {
        std::size_t shown = end;
        while (shown > start && is_space(text_[shown - 1]) && text_[shown - 1] != u'\t')
            --shown;
        int width = 0;
        if (shown > start) {
            const std::size_t last = shown - 1;
            // A tab at the end counts only up to its left edge, as its real width depended on x
            // and is not in advances_.
            const int advance = text_[last] == u'\t' ? 0 : advances_[last];
            width = layout_.x[last] + advance;
            // The second unit of a pair has no advance of its own; its first carries the width.
            if (is_low_surrogate(text_[last]) && last > start)
                width = layout_.x[last - 1] + advances_[last - 1];
        }
        layout_.lines.push_back({start, shown, width});
    }

    std::u16string_view text_;
    const std::vector<int>& advances_;
    int tab_width_;
    int width_;
    TEXT_LAYOUT& layout_;
};

}  // namespace

std::shared_ptr<const TEXT_LAYOUT> ITextMeasurer::layout(std::u16string_view text, int width, bool wrap) const {
    return std::make_shared<const TEXT_LAYOUT>(layout_text(text, {}, width, wrap, *this));
}

bool is_cjk_unit(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0xD840 && c <= 0xD87F);  // first units of the supplementary ideographs
}

TEXT_LAYOUT layout_text(std::u16string_view text, const std::vector<std::uint8_t>& styles, int width, bool wrap,
                        const ITextMeasurer& measurer) {
    TEXT_LAYOUT layout;
    layout.line_height = measurer.line_height();
    layout.x.assign(text.size(), 0);
    const std::vector<int> advances = unit_advances(text, styles, measurer);
    std::vector<int> space;
    // Tab stops use the regular style's space even in bold text. The minimum of 1 keeps the modulo
    // in paragraph from dividing by zero.
    measurer.measure(u" ", 0, space);
    const int tab_width = std::max(1, tab_characters * (space.empty() ? 1 : space[0]));
    CLineBreaker breaker(text, advances, tab_width, width, wrap, layout);
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos)
            end = text.size();
        const std::size_t shown_end = end > start && text[end - 1] == u'\r' ? end - 1 : end;
        breaker.paragraph(start, shown_end);
        // A text ending in a line feed goes round once more with an empty stretch, so "a\n" gives
        // two lines and an empty text one.
        if (end == text.size())
            break;
        start = end + 1;
    }
    return layout;
}

}  // namespace qelt::grid
