#pragma once
// Number texts of the preview pages, written with std::to_chars so that no locale and no stream
// state can change a page: decimal and lower-case hexadecimal integers, and fixed-point numbers
// with a given count of decimals (correctly rounded, exact halves to the even digit).

#include <cstdint>
#include <string>

namespace qelt {

void append_decimal(std::string& out, std::int64_t value);
void append_hex(std::string& out, std::uint32_t value);
// "{:.Nf}" of the value; inf, -inf and nan for values that are not finite.
void append_fixed(std::string& out, double value, int decimals);
// "{}" of the value: the shortest text that reads back as the same double ("12.5", "50").
void append_shortest(std::string& out, double value);

std::string decimal_text(std::int64_t value);
std::string fixed_text(double value, int decimals);

}  // namespace qelt
