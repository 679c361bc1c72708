#pragma once
// Conversion of text in a legacy character set to UTF-8 through iconv.

#include <cstddef>
#include <string>
#include <string_view>

namespace qelt {

// Converts `bytes` in `charset` (an iconv name) to UTF-8; a sequence that cannot be decoded
// becomes U+FFFD and the conversion goes on after `unit` bytes, so nothing after a bad byte is
// lost. False, with `out` empty, when iconv does not know the character set.
bool convert_to_utf8(std::string& out, std::string_view bytes, const char* charset, std::size_t unit);

}  // namespace qelt
