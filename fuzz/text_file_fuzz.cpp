// Decodes arbitrary bytes as a text file and guesses the column separator of its lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/text_file.h"

// The lines handed to the guess are views into the decoded text, not copies, so that string has to
// stay alive and unchanged until the guess returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = qelt::decode_text_bytes(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        // "a\n\nb" gives "a", "" and "b", but "a\n" gives only "a", because an empty rest ends the
        // loop.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    std::string separator;
    bool last_occurrence = false;
    qelt::guess_field_separator(separator, last_occurrence, lines);
    return 0;
}
