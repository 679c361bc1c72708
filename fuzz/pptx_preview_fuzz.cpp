// Arbitrary bytes opened as a PowerPoint presentation and rendered as its preview page, with the
// page's pictures read through the preview storage. Real presentations make good seeds
// (tests/data/office/corpus).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/pptx_format_processor.h"
#include "processor_fuzzing.h"
#include "text/language_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    CPptxFormatProcessor processor(get_language_support(0));
    std::uint32_t options = 0;
    if (!fuzzing::open_bytes(processor, data, size, options).empty())
        return 0;
    const std::string page = processor.get_preview_html(0);
    const std::string_view source = "<img src='";
    for (std::size_t image = page.find(source); image != std::string::npos; image = page.find(source, image + 1)) {
        const std::size_t start = image + source.size();
        std::vector<std::uint8_t> picture;
        processor.preview_storage->read_file(picture, page.substr(start, page.find('\'', start) - start), 0);
    }
    for (int i = 0; i < static_cast<int>(processor.units.size()); ++i) processor.get_unit_element_id(i);
    return 0;
}
