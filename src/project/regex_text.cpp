/*
 * Converts UTF-8 to UTF-16, escaping regex operators unit by unit: a.b becomes a\.b.
 */
#include "project/regex_text.h"

#include "text/utf8.h"

namespace qelt {

std::u16string escape_regex_text(std::string_view text) {
    static constexpr std::u16string_view kSpecial = u"$()*+.?[\\]^{|}";
    const std::u16string wide = utf8_view_to_wide(text);
    std::u16string escaped;
    // Enough even when every unit needs a backslash.
    escaped.reserve(wide.size() * 2);
    for (const char16_t unit : wide) {
        if (kSpecial.find(unit) != std::u16string_view::npos) escaped.push_back(u'\\');
        escaped.push_back(unit);
    }
    return escaped;
}

}  // namespace qelt
