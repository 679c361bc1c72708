// Walks an arbitrary pattern over an arbitrary text and checks the walk against the engine's own
// iterator: the walk passes over text where no match can start, and must find the same matches,
// groups, prefixes and suffixes wherever the iterator finishes. The first byte holds the options
// (bit 0 ignores case, bit 1 reads the text as raw UTF-16 units, lone surrogates and all); the
// pattern runs to the first line end, the text is the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "textcore/regex_engine.h"
#include "textcore/regex_text.h"
#include "textcore/utf8.h"

namespace {

using WALK = std::vector<std::tuple<std::ptrdiff_t, std::ptrdiff_t, bool>>;

template <typename MATCH>
void add_match(WALK& walk, const MATCH& match, std::size_t groups, const char16_t* text) {
    const auto add = [&](const auto& group) {
        walk.emplace_back(group.first - text, group.second - group.first, group.matched);
    };
    for (std::size_t group = 0; group < groups; ++group) add(match[static_cast<int>(group)]);
    add(match.prefix());
    add(match.suffix());
}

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
    WALK expected;
    try {
        const char16_t* begin = text.data();
        const boost::u32regex_iterator<const char16_t*> end;
        for (boost::u32regex_iterator<const char16_t*> it(begin, begin + text.size(), regex.engine().expression);
             it != end; ++it) {
            if ((*it)[0].length() != 0) add_match(expected, *it, it->size(), begin);
        }
    } catch (const std::exception&) {
        // Where the iterator gives up, the walk may find the true answer: nothing to compare.
        return 0;
    }
    WALK walked;
    const std::string error = qelt::for_each_text_match(
        regex, text, [&](const qelt::TEXT_MATCH& match) { add_match(walked, match, match.size(), text.data()); });
    if (!error.empty() || walked != expected) std::abort();
    return 0;
}
