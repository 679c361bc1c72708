// Arbitrary bytes opened as a Word document and rendered as its preview page, with the page's
// pictures read through the preview storage.
#include <cstddef>
#include <cstdint>

#include "formats/word/docx_format_processor.h"
#include "processor_fuzzing.h"
#include "text/language_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    CDocxFormatProcessor processor(get_language_support(0));
    std::uint32_t options = 0;
    if (fuzzing::open_bytes(processor, data, size, options).empty())
        fuzzing::render_preview(processor, processor.units.size());
    return 0;
}
