// Reads arbitrary bytes as the RTF document of a rich-text cell and lays the result out.

#include "grid/rtf_reader.h"
#include "grid/text_layout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// Fixed widths keep the layout independent of fonts: a UTF-16 unit is 9 wide in style 1 and 7
// otherwise, so three units of style 0 give 7, 7, 7.
class CFixedMeasurer : public qelt::grid::ITextMeasurer {
public:
    void measure(std::u16string_view text, std::uint8_t style, std::vector<int>& advances) const override {
        advances.assign(text.size(), style == 1 ? 9 : 7);
    }
    int line_height() const override { return 14; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view rtf(reinterpret_cast<const char*>(data), size);
    const qelt::grid::STYLED_TEXT styled = qelt::grid::read_rtf(rtf);
    // A run may be empty but must lie within the text; this is checked before the layout.
    for (const qelt::grid::STYLED_RUN& run : styled.runs)
        if (run.start > run.end || run.end > styled.text.size())
            __builtin_trap();
    const CFixedMeasurer measurer;
    // The width is 0 to 199, so it can be narrower than one unit: size 403 gives 3.
    const qelt::grid::TEXT_LAYOUT layout =
        qelt::grid::layout_text(styled.text, styled.unit_styles(), static_cast<int>(size % 200), true, measurer);
    // Even an empty text must yield a line.
    if (layout.lines.empty())
        __builtin_trap();
    return 0;
}
