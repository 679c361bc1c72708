/*
 * Runs iconv over the input in a loop that enlarges the output buffer when it fills up and puts a
 * replacement character where decoding fails.
 */
#include "textcore/charset_conversion.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace qelt {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace

bool convert_to_utf8(std::string& out, std::string_view bytes, const char* charset, std::size_t unit) {
    out.clear();
    iconv_t cd = iconv_open("UTF-8", charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;

    std::string buffer(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::size_t used = 0;
    while (in_left > 0) {
        char* out_ptr = buffer.data() + used;
        std::size_t out_left = buffer.size() - used;
        const std::size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
        used = buffer.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) break;
        // iconv has already moved `in` and `in_left` past what it converted, so the next round
        // goes on from there into the larger buffer.
        if (errno == E2BIG) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // EILSEQ: an invalid sequence; EINVAL: a sequence cut off by the end of the input.
        const std::size_t skip = errno == EINVAL ? in_left : std::min(unit, in_left);
        // The buffer holds at least 16 bytes, so doubling it once makes room for the three bytes.
        if (buffer.size() - used < kReplacementCharacter.size()) buffer.resize(buffer.size() * 2);
        std::copy(kReplacementCharacter.begin(), kReplacementCharacter.end(), buffer.begin() + used);
        used += kReplacementCharacter.size();
        in += skip;
        in_left -= skip;
        // Puts the converter back in its initial shift state, so a bad sequence in a stateful
        // character set does not affect what follows.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    buffer.resize(used);
    out = std::move(buffer);
    return true;
}

}  // namespace qelt
