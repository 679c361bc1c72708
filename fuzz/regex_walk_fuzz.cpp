// Walks an arbitrary pattern over an arbitrary text and checks the walk against the engine's own
// iterator with the pattern as written: the walk passes over text where no match can start and
// runs a rewritten form of the pattern, and must find the same matches, groups, prefixes and
// suffixes wherever the iterator finishes. The first byte holds the options
// (bit 0 ignores case, bit 1 reads the text as raw UTF-16 units, lone surrogates and all); the
// pattern runs to the first line end, the text is the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "testing/regex_walk.h"
#include "textcore/regex_text.h"
#include "textcore/utf8.h"

namespace {

std::u16string raw_units(std::string_view bytes) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool ignore_case = (data[0] & 1) != 0;
    const bool raw = (data[0] & 2) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t line_end = rest.find('\n');
    if (line_end == std::string_view::npos) return 0;
    const std::u16string pattern = qelt::utf8_to_wide_replacing(rest.substr(0, line_end));
    const std::string_view text_bytes = rest.substr(line_end + 1);
    const std::u16string text = raw ? raw_units(text_bytes) : qelt::utf8_to_wide_replacing(text_bytes);

    qelt::TEXT_REGEX regex;
    if (!qelt::compile_text_regex(pattern, regex, ignore_case).empty()) return 0;
    // The expression the search runs may be a rewritten form of the pattern; the engine must
    // take the pattern as written too.
    const auto written = qelt::testing::written_expression(pattern, ignore_case);
    if (!written) std::abort();
    const qelt::testing::REGEX_WALK expected = qelt::testing::engine_walk(*written, text);
    // Where the iterator gives up, the walk may find the true answer: nothing to compare.
    if (expected.gave_up) return 0;
    const qelt::testing::REGEX_WALK walked = qelt::testing::text_walk(regex, text);
    if (walked.gave_up || walked.matches != expected.matches) std::abort();
    return 0;
}
