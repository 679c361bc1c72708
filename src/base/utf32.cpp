#include "base/utf32.h"

namespace qelt {

std::string utf32_to_utf8(std::u32string_view text) {
    static constexpr char32_t thresholds[] = {0x80, 0x800, 0x10000, 0x200000, 0x4000000, 0x80000000};
    static constexpr unsigned char lead_marks[] = {0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    std::string out;
    out.reserve(text.size());
    for (const char32_t code : text) {
        int continuation = 0;
        while (continuation < 6 && code >= thresholds[continuation]) ++continuation;
        if (continuation == 6) continue;
        out += static_cast<char>(lead_marks[continuation] | (code >> (6 * continuation)));
        for (int i = continuation - 1; i >= 0; --i) {
            out += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
        }
    }
    return out;
}

}  // namespace qelt
