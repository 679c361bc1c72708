// Decodes arbitrary bytes as the raw text of a shared string, and checks that the escapes written
// for any decoded text read back as that text.

#include "office/excel/xlsx_cells.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool keep_spaces : {false, true}) {
        for (const bool cdata : {false, true}) {
            const std::string text = qelt::decode_cell_text(bytes, keep_spaces, cdata);
            if (qelt::decode_excel_escapes(qelt::encode_excel_escapes(text)) != text) std::abort();
        }
    }
    if (qelt::decode_excel_escapes(qelt::encode_excel_escapes(bytes)) != bytes) std::abort();
    return 0;
}
