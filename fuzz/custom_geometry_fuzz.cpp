// A custom geometry from the input through the path writer. Input: two signed 16-bit sides of
// the box (little-endian), then the XML of the children of an "a:custGeom" element (guide list
// and path list). Besides the sanitizers' findings, a "nan" or "inf" in the path text is a
// failure: it would reach the page.

#include "office/xml_document.h"
#include "preview/svg_generator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int side(const std::uint8_t* bytes) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return -1;
    const std::string xml =
        "<a:custGeom>" + std::string(reinterpret_cast<const char*>(data) + 4, size - 4) + "</a:custGeom>";
    qelt::CXmlDocument document;
    if (!document.parse(xml)) return -1;
    const std::string path = qelt::CSvgGenerator::custom_geometry_to_path(document.root(), side(data), side(data + 2));
    if (path.find("nan") != std::string::npos || path.find("inf") != std::string::npos) std::abort();
    return 0;
}
