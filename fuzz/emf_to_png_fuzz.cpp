// Arbitrary bytes through the Enhanced Metafile to PNG converter (the metafile library and the SVG
// renderer included).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "preview/image_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> picture(data, data + size);
    qelt::convert_image_to_png(picture);
    return 0;
}
