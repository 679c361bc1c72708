// Reads arbitrary bytes as the name text of a style code, as a user types it between braces, and
// checks that what the parser accepts is written back to a text that reads the same; also writes
// the text of an arbitrary code value and reads it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "project/tag_code.h"

namespace {

// A written text names a code that writes the same text again.
void check_written_text(const std::string& text) {
    const qelt::TAG_CODE code = qelt::parse_tag_code(text);
    if (code == 0 || qelt::tag_offset(code) != 0 || qelt::tag_code_to_text(code) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const qelt::TAG_CODE code = qelt::parse_tag_code(text);
    if (code != 0) {
        if ((code & qelt::TAG_VALID_BIT) == 0 || qelt::tag_offset(code) != 0) std::abort();
        const std::string written = qelt::tag_code_to_text(code);
        if (written.empty()) std::abort();
        check_written_text(written);
    }

    if (size >= sizeof(qelt::TAG_CODE)) {
        qelt::TAG_CODE value;
        std::memcpy(&value, data, sizeof value);
        const std::string written = qelt::tag_code_to_text(value);
        if (!written.empty()) check_written_text(written);
    }
    return 0;
}
