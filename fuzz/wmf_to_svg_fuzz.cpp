// Arbitrary bytes through the Windows Metafile to SVG converter.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "preview/wmf_to_svg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> picture(data, data + size);
    qelt::convert_wmf_to_svg(picture);
    return 0;
}
