#pragma once
// A text measurer for the model tests: 10 pixels a unit, 20 for CJK, 12 in bold; the second
// unit of a surrogate pair advances nothing; lines are 16 pixels.

#include "grid/text_layout.h"

namespace qelt::grid::testing {

class CFakeTextMeasurer : public ITextMeasurer {
public:
    void measure(std::u16string_view text, std::uint8_t style, std::vector<int>& advances) const override {
        advances.clear();
        for (const char16_t c : text) {
            if (c >= 0xDC00 && c <= 0xDFFF)
                advances.push_back(0);
            else if (is_cjk_unit(c))
                advances.push_back(20);
            else
                advances.push_back(style == 1 ? 12 : 10);
        }
    }
    int line_height() const override { return 16; }
};

}  // namespace qelt::grid::testing
