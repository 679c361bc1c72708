// Arbitrary bytes as a workbook through the preview page (which must never hold a script tag but
// the template's own), the element ranges and hit tests of its units, and both bilingual readers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "formats/excel/xlsx_bilingual.h"
#include "formats/excel/xlsx_format_processor.h"
#include "processor_fuzzing.h"
#include "text/language_support.h"

namespace {

// Counts overlapping matches too, since the search resumes one byte after the last hit: "aa" is
// found twice in "aaa".
std::size_t count(const std::string& text, std::string_view part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

// The bilingual readers take a path, so the bytes go through a temporary file. The process id in
// its name keeps fuzzers running side by side from overwriting each other's file.
void read_bilingual(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    const std::string path = "/tmp/qelt-fuzz-xlsx-bilingual-" + std::to_string(::getpid()) + ".xlsx";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the readers open it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    BILINGUAL_DIRECTION direction;
    // Both callbacks give fixed answers, so the outcome depends on the input bytes alone.
    direction.detect_languages = [](const std::vector<TEXT_PAIR>&) { return std::pair<LANGUAGE_ID, LANGUAGE_ID>{0, 0}; };
    direction.choose_direction = [] { return DIRECTION_CHOICE::target_first; };
    std::string error;
    std::vector<TEXT_PAIR> pairs;
    read_bilingual_xlsx_file(pairs, path, direction, error);
    std::vector<IMPORT_UNIT> records;
    read_bilingual_xlsx_records(records, path, direction, error);
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qelt;
    CXlsxFormatProcessor processor(get_language_support(0));
    std::uint32_t options = 0;
    // The result is not looked at: the preview is requested after a failed open as well, and the
    // check below accepts an empty page.
    fuzzing::open_bytes(processor, data, size, options);
    const std::string page = processor.get_preview_html(0);
    // The tags are matched without their closing bracket, so one with attributes counts too. Cell
    // text reaching the page unescaped could raise either count to 2.
    if (!page.empty() && (count(page, "<script") != 1 || count(page, "</style") != 1))
        std::abort();
    for (int unit = 0; unit < static_cast<int>(processor.units.size()) && unit < 16; ++unit) {
        const std::string id = processor.get_unit_element_id(unit);
        // The id is cut at its first ':' or '~', so "a:b" is looked up as "a"; an id with neither
        // is passed whole. The unit number doubles as the offset.
        processor.find_unit_at(id.substr(0, id.find_first_of(":~")), unit);
    }
    read_bilingual(data, size);
    return 0;
}
