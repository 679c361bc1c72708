#pragma once
// Byte fixtures written as hexadecimal in tests.

#include <string>
#include <string_view>

namespace qelt::testing {

// The bytes of hex digits in pairs; spaces are only for reading.
inline std::string from_hex(std::string_view hex) {
    std::string digits;
    for (const char c : hex)
        if (c != ' ') digits.push_back(c);
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace qelt::testing
