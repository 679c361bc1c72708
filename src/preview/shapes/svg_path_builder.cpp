/*
 * Turns numbers into path text by appending each one, behind a single blank, to the caller's
 * string; the two formatters run the same overloads on a fresh string, so both routes agree.
 */
#include "preview/shapes/svg_path_builder.h"

#include "preview/number_text.h"

namespace qelt {

std::string format_path_int(int value) {
    std::string text;
    append_path_piece(text, value);
    return text;
}

std::string format_path_number(double value) {
    std::string text;
    append_path_piece(text, value);
    return text;
}

void append_path_piece(std::string& path, std::string_view text) { path += text; }

void append_path_piece(std::string& path, int value) {
    path += ' ';
    append_decimal(path, value);
}

void append_path_piece(std::string& path, double value) {
    path += ' ';
    append_fixed(path, value, 0);
}

}  // namespace qelt
