/*
 * Turns styled text into the RTF of one cell. It first numbers the colours in use, then walks the
 * runs in order, writing control words to the builder only where bold or colour changes, and at
 * last lets build_rtf_cell_text fill the output from the builder.
 */
#include "grid/rtf_writer.h"

#include "textcore/utf8.h"

#include <algorithm>

namespace qelt::grid {
namespace {

// The colour numbers a document can switch to with one digit.
constexpr std::size_t max_colors = 9;

class CRtfRunWriter {
public:
    CRtfRunWriter(CRtfBuilder& builder, const STYLED_TEXT& text) : builder_(builder), text_(text) {}

    void write() {
        collect_colors();
        builder_.reset_body();
        // A body opens with a control word, so a leading digit is never read as the size's.
        append_rtf_color(builder_, 0);
        std::size_t at = 0;
        for (const STYLED_RUN& run : text_.runs) {
            // Clamping to at keeps each unit written once: after a run from 0 to 5, one from 3 to
            // 8 starts at 5. Text between runs goes out plain.
            const std::size_t start = std::clamp(run.start, at, text_.text.size());
            const std::size_t end = std::clamp(run.end, start, text_.text.size());
            write_piece(at, start, false, 0);
            write_piece(start, end, run.bold, color_number(run.color));
            at = end;
        }
        write_piece(at, text_.text.size(), false, 0);
    }

private:
    void collect_colors() {
        std::string table;
        for (const STYLED_RUN& run : text_.runs) {
            // Colours past the ninth get no entry, and color_number then gives 0 for them.
            if (!run.color || colors_.size() == max_colors ||
                std::find(colors_.begin(), colors_.end(), *run.color) != colors_.end())
                continue;
            colors_.push_back(*run.color);
            table += "\\red" + std::to_string(run.color->red) + "\\green" + std::to_string(run.color->green) +
                     "\\blue" + std::to_string(run.color->blue) + ';';
        }
        if (!colors_.empty())
            builder_.colour_table = table;
    }

    std::uint32_t color_number(const std::optional<RGB_COLOR>& color) const {
        if (!color)
            return 0;
        const auto found = std::find(colors_.begin(), colors_.end(), *color);
        // Numbers start at 1 because 0 stands for no colour: the second colour collected gets 2.
        return found == colors_.end() ? 0 : static_cast<std::uint32_t>(found - colors_.begin()) + 1;
    }

    void write_piece(std::size_t start, std::size_t end, bool bold, std::uint32_t color) {
        if (start >= end)
            return;
        if (bold != bold_) {
            builder_.set_bold(bold);
            bold_ = bold;
        }
        if (color != color_) {
            append_rtf_color(builder_, color);
            color_ = color;
        }
        builder_.append_text(wide_to_utf8_replacing(std::u16string_view(text_.text).substr(start, end - start)));
    }

    CRtfBuilder& builder_;
    const STYLED_TEXT& text_;
    std::vector<RGB_COLOR> colors_;
    // The style the body was last switched to; it starts as regular and 0, matching the fresh body
    // and the colour word that opens it.
    bool bold_ = false;
    std::uint32_t color_ = 0;
};

}  // namespace

const std::string& write_rtf(CRtfBuilder& builder, const STYLED_TEXT& text, std::string& out) {
    CRtfRunWriter(builder, text).write();
    build_rtf_cell_text(builder, out);
    return out;
}

}  // namespace qelt::grid
