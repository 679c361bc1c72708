/*
 * Cuts text into lines and measures lines and characters, without copying any text. The line lists
 * hold views into the caller's bytes, so they last no longer than those bytes. split_trimmed_lines
 * builds on split_lines and then rewrites its list in place.
 */
#include "text/line_splitting.h"

#include "text/spacing.h"
#include "text/utf8.h"

#include <cmath>

namespace qelt {

namespace {

bool is_line_break(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

std::size_t split_lines(std::vector<std::string_view>& lines, std::string_view text) {
    lines.clear();
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t found = text.find_first_of("\r\n", position);
        if (found == std::string_view::npos) {
            lines.push_back(text.substr(position));
            break;
        }
        // With "a\r\n\nb" the first break covers both \r and \n, the second \n yields an empty
        // line, and "b" comes last. A break at the very end adds no empty line after it.
        lines.push_back(text.substr(position, found - position));
        position = found + 1;
        // The other break character right after belongs to the same break.
        if (position < text.size() && is_line_break(text[position]) && text[position] != text[found]) ++position;
    }
    return lines.size();
}

std::size_t split_trimmed_lines(std::vector<std::string_view>& lines, std::string_view text, bool drop_empty) {
    split_lines(lines, text);
    std::size_t kept = 0;
    for (const std::string_view line : lines) {
        const std::string_view trimmed = trim_unicode_spaces(line);
        if (drop_empty && trimmed.empty()) continue;
        // kept never passes the index of the line being read, so no unread entry is overwritten.
        lines[kept++] = trimmed;
    }
    lines.resize(kept);
    return kept;
}

std::uint32_t last_char(std::string_view text) {
    std::uint32_t last = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + position, text.size() - position);
        // A sequence that cannot be decoded ends the walk, and the character before it is the
        // answer, or 0 if there was none.
        if (sequence.length == 0) break;
        last = sequence.code;
        position += sequence.length;
    }
    return last;
}

float line_length_regularity(const std::vector<std::string_view>& lines, std::size_t* mean, float tolerance) {
    std::vector<float> lengths;
    for (const std::string_view line : lines) {
        if (!line.empty()) lengths.push_back(static_cast<float>(count_utf8_chars(line.data(), line.size())));
    }
    if (lengths.empty()) {
        *mean = 0;
        return 1.0f;
    }
    float sum = 0;
    for (const float length : lengths) sum += length;
    const float average = sum / static_cast<float>(lengths.size());
    *mean = static_cast<std::size_t>(average);
    if (lengths.size() == 1) return 1.0f;

    // The sample standard deviation.
    float squares = 0;
    for (const float length : lengths) squares += (length - average) * (length - average);
    // Lengths 10, 10, 10 and 30 average 15 and deviate by sqrt(300 / 3) = 10. At tolerance 1 the
    // three short lines are near (0.5) and the long one is not (1.5), giving 0.75.
    const float deviation = std::sqrt(squares / static_cast<float>(lengths.size() - 1));
    // Equal lengths have no deviation to divide by and count as fully regular.
    if (!(deviation > 0)) return 1.0f;
    std::size_t near = 0;
    for (const float length : lengths) {
        if (std::fabs(length - average) / deviation < tolerance) ++near;
    }
    return static_cast<float>(near) / static_cast<float>(lengths.size());
}

}  // namespace qelt
