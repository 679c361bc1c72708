// Reads arbitrary bytes as a legacy ".qtm" memory; every field must be checked against the image
// before it is read, which the address sanitizer watches.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "project/file_imports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::LEGACY_WORDS source_words;
    qelt::LEGACY_WORDS target_words;
    std::vector<qelt::LEGACY_TM_RECORD> records;
    qelt::read_legacy_tm_image(std::string_view(reinterpret_cast<const char*>(data), size), source_words,
                               target_words, records);
    return 0;
}
