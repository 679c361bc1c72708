#pragma once
// Path data of the preset shapes: command pieces joined with the coordinates just computed. The
// builder adds nothing but the blank in front of each number; the pieces carry their own blanks
// and letters.

#include <string>
#include <string_view>

namespace qelt {

// " " and the integer in decimal.
std::string format_path_int(int value);
// " " and the double rounded to a whole number, exact halves to even, "-0" kept, never an
// exponent; inf and nan are written as such.
std::string format_path_number(double value);

void append_path_piece(std::string& path, std::string_view text);
void append_path_piece(std::string& path, int value);
void append_path_piece(std::string& path, double value);

// Texts are copied, ints written as by format_path_int, doubles as by format_path_number. Other
// number types do not convert silently: the form of every number is chosen at the call site.
template <typename... Pieces>
std::string make_svg_path(const Pieces&... pieces) {
    std::string path;
    (append_path_piece(path, pieces), ...);
    return path;
}

}  // namespace qelt
