// A number-format code, a double and a text from the input: parsing, the choice of section for
// the number, and every section rendering the number and the text; the text also as an ISO date.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "formats/excel/xlsx_cell_display.h"
#include "formats/excel/xlsx_number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    if (size < sizeof(double))
        return 0;
    double x = 0;
    std::memcpy(&x, data, sizeof x);
    const std::string_view rest(reinterpret_cast<const char*>(data) + sizeof x, size - sizeof x);
    const std::size_t split = rest.find('\0');
    const std::string_view code = rest.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

    const CXlsxNumberFormat format(code);
    if (const NUMBER_FORMAT_SECTION* section = format.select_section(x))
        format_number_by_section(x, *section);
    for (const NUMBER_FORMAT_SECTION& section : format.sections) {
        format_number_by_section(x, section);
        format_text_by_section(text, section.tokens);
    }
    if (const NUMBER_FORMAT_SECTION* section = format.text_section())
        format_text_by_section(text, section->tokens);
    parse_iso_date_time(text);
    return 0;
}
