#pragma once
// UTF-8 encoding of 32-bit code values in the long forms of up to six bytes.

#include <string>
#include <string_view>

namespace qelt {

// Encodes each value in one to six bytes; values from 0x80000000 up have no encoding and are
// left out. Surrogate code points are encoded like any other value.
std::string utf32_to_utf8(std::u32string_view text);

}  // namespace qelt
