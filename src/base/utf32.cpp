/*
 * Appends each value's bytes in turn; the reservation fits ASCII, and longer forms grow the
 * string.
 */
#include "base/utf32.h"

#include "textcore/utf8.h"

namespace qelt {

std::string utf32_to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char32_t code : text) append_utf8(out, code);
    return out;
}

}  // namespace qelt
