#include "wordtoolsview/rtf_fonts.h"

#include "grid/font_cache.h"

namespace qelt {

void set_builder_font(CRtfBuilder& builder, std::uint16_t language) {
    grid::CFontCache* fonts = grid::font_cache();
    if (fonts == nullptr) return;
    const wxFont& font = fonts->get_font(language);
    // The character set is the default one: the text itself is written as UTF-8.
    builder.set_font(font.GetFaceName().utf8_string(), 1, static_cast<unsigned>(font.GetPointSize() * 2));
}

}  // namespace qelt
