// Arbitrary bytes opened as a PowerPoint presentation and rendered as its preview page, with the
// page's pictures read through the preview storage. Real presentations make good seeds
// (tests/data/office/corpus).
#include <cstddef>
#include <cstdint>

#include "formats/powerpoint/pptx_format_processor.h"
#include "processor_fuzzing.h"
#include "text/language_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    CPptxFormatProcessor processor(get_language_support(0));
    std::uint32_t options = 0;
    if (fuzzing::open_bytes(processor, data, size, options).empty())
        fuzzing::render_preview(processor, processor.units.size());
    return 0;
}
