// Entry data of the two structured StarDict types and the phonetic conversions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dictionary/stardict_dictionary.h"
#include "dictionary/stardict_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    qelt::render_xdxf(text);
    qelt::render_type_k_entry(text);
    qelt::render_type_k_markup(text);
    qelt::render_stardict_line_breaks(text);
    qelt::convert_phonetic_letters(text);
    qelt::convert_phonetic_code_points(text);
    return 0;
}
