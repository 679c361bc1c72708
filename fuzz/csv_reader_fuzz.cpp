// Splits arbitrary bytes into CSV records and fields, and reads them as a bilingual file.

#include "office/csv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> records;
    // The parity of the size sets the flag, so inputs of 4 and 5 bytes take different settings.
    qelt::split_csv_lines(records, text, size % 2 == 0);
    std::vector<std::string> fields;
    for (const std::string_view record : records) qelt::split_csv_record(fields, record);

    // The path is ignored, so "fuzz.csv" need not exist; the empty string returned stands for no
    // error.
    const qelt::TextFileReader reader = [&text](std::string& out, const std::filesystem::path&) {
        out = text;
        return std::string();
    };
    qelt::BILINGUAL_DIRECTION direction;
    direction.choose_direction = [] { return qelt::DIRECTION_CHOICE::target_first; };
    std::vector<qelt::IMPORT_UNIT> units;
    std::string error;
    qelt::read_bilingual_csv_with_notes(units, "fuzz.csv", reader, direction, true, error);
    qelt::read_csv_triples(units, "fuzz.csv", reader);
    std::vector<std::vector<std::string>> lists;
    qelt::read_csv_records(lists, "fuzz.csv", reader);
    return 0;
}
