/*
 * Formats numbers into a stack buffer with std::to_chars and appends only the written characters,
 * so text already in the caller's string stays. The functions that return a string start from an
 * empty one and go through the appending form.
 */
#include "preview/number_text.h"

#include <charconv>
#include <system_error>

namespace qelt {

void append_decimal(std::string& out, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

void append_hex(std::string& out, std::uint32_t value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    out.append(digits, end);
}

void append_fixed(std::string& out, double value, int decimals) {
    // Wide enough for the largest double in fixed notation (309 digits) and the decimals.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    // When the digits and decimals do not fit the buffer, nothing is appended and `out` keeps its
    // text.
    if (result.ec == std::errc{})
        out.append(digits, result.ptr);
}

void append_shortest(std::string& out, double value) {
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    if (result.ec == std::errc{})
        out.append(digits, result.ptr);
}

std::string decimal_text(std::int64_t value) {
    std::string text;
    append_decimal(text, value);
    return text;
}

std::string fixed_text(double value, int decimals) {
    std::string text;
    append_fixed(text, value, decimals);
    return text;
}

}  // namespace qelt
