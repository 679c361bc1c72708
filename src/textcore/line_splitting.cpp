/*
 * Splits text into lines and finds out whether those lines are really paragraphs wrapped at a
 * fixed width. The splitting functions return views into the caller's text, which must outlive
 * them. Both detection functions first ask `looks_wrapped`, which also supplies the mean line
 * length, and then walk the lines, closing a paragraph at an empty line or at a line short against
 * that mean. One returns the joined paragraphs, the other the line ranges, so their closing rules
 * have to stay in step.
 */
#include "textcore/line_splitting.h"

#include "textcore/punctuation_tables.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

#include <cmath>

namespace qelt {

namespace {

bool is_line_break(char c) {
    return c == '\r' || c == '\n';
}

bool ends_sentence(std::string_view line) {
    return sentence_final_chars().find(static_cast<char32_t>(last_char(line))) != std::u32string::npos;
}

// Lines of similar length that mostly do not end sentences read as wrapped paragraphs; `mean`
// receives the average line length.
bool looks_wrapped(const std::vector<std::string_view>& lines, std::size_t& mean) {
    // More than half of the non-empty lines must lie within 0.7 standard deviations of the mean
    // length.
    if (lines.size() < 2 || !(line_length_regularity(lines, &mean, 0.7f) > 0.5f)) return false;
    std::size_t count = 0;
    std::size_t sentence_ends = 0;
    for (const std::string_view line : lines) {
        if (line.empty()) continue;
        ++count;
        if (ends_sentence(line)) ++sentence_ends;
    }
    // Halving rounds down: of 5 non-empty lines, at most 2 may end a sentence.
    return sentence_ends <= count / 2;
}

// A trimmed, non-empty line closes its paragraph when it is short against the mean, or
// somewhat short and ending a sentence.
bool closes_paragraph(std::string_view line, std::size_t mean) {
    const std::size_t length = count_utf8_chars(line.data(), line.size());
    // With a mean of 40, a line of up to 20 characters closes the paragraph by itself; one of 21
    // to 30 does so only when it ends a sentence.
    if (length <= mean / 2) return true;
    return length <= 3 * mean / 4 && ends_sentence(line);
}

}  // namespace

std::size_t split_lines(std::vector<std::string_view>& lines, std::string_view text) {
    lines.clear();
    std::size_t position = 0;
    while (position < text.size()) {
        // A byte loop: find_first_of calls memchr on its set for every byte of the text.
        std::size_t found = position;
        while (found < text.size() && !is_line_break(text[found])) ++found;
        // Text after the last break is a line of its own, but a break at the very end adds no
        // empty line: "a\n" gives just "a".
        if (found == text.size()) {
            lines.push_back(text.substr(position));
            break;
        }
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
        // Compacts in place: `kept` never passes the line being read, and `line` is a copy, so no
        // unread entry is overwritten.
        lines[kept++] = trimmed;
    }
    lines.resize(kept);
    return kept;
}

// Decodes from the start, so the cost grows with the length of the text. The result is 0 for empty
// text, and the last character reached when decoding stops early.
std::uint32_t last_char(std::string_view text) {
    std::uint32_t last = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + position, text.size() - position);
        if (sequence.length == 0) break;
        last = sequence.code;
        position += sequence.length;
    }
    return last;
}

// Returns the share of non-empty lines whose length in characters is close to the mean. Lengths
// 40, 40, 40, 40 and 20 have mean 36 and deviation about 8.9; the 40s are 0.45 deviations away and
// the 20 is 1.8, so a tolerance of 0.7 gives 4/5 = 0.8.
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
    // A single line has no sample deviation, as the divisor below would be 0.
    if (lengths.size() == 1) return 1.0f;

    // The sample standard deviation.
    float squares = 0;
    for (const float length : lengths) squares += (length - average) * (length - average);
    const float deviation = std::sqrt(squares / static_cast<float>(lengths.size() - 1));
    // Lines of equal length have deviation 0; returning here avoids dividing by it.
    if (!(deviation > 0)) return 1.0f;
    std::size_t near = 0;
    for (const float length : lengths) {
        if (std::fabs(length - average) / deviation < tolerance) ++near;
    }
    return static_cast<float>(near) / static_cast<float>(lengths.size());
}

bool detect_wrapped_lines(std::vector<std::string>& paragraphs, const std::vector<std::string_view>& lines) {
    paragraphs.clear();
    std::size_t mean = 0;
    if (!looks_wrapped(lines, mean)) return false;
    std::string paragraph;
    for (const std::string_view untrimmed : lines) {
        const std::string_view line = trim_spaces(untrimmed);
        if (line.empty()) {
            if (!paragraph.empty()) paragraphs.push_back(std::move(paragraph));
            paragraph.clear();
            // An empty line is kept as an empty paragraph of its own, after the one it ends.
            paragraphs.emplace_back();
            continue;
        }
        append_with_space(paragraph, line);
        if (closes_paragraph(line, mean)) {
            paragraphs.push_back(std::move(paragraph));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // paragraph starts.
            paragraph.clear();
        }
    }
    if (!paragraph.empty()) paragraphs.push_back(std::move(paragraph));
    return true;
}

bool detect_wrapped_line_ranges(std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                const std::vector<std::string_view>& lines) {
    ranges.clear();
    std::size_t mean = 0;
    if (!looks_wrapped(lines, mean)) return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = trim_spaces(lines[i]);
        if (line.empty()) {
            if (start < i) ranges.emplace_back(start, i - 1);
            ranges.emplace_back(i, i);
            start = i + 1;
        } else if (closes_paragraph(line, mean)) {
            ranges.emplace_back(start, i);
            start = i + 1;
        }
    }
    // Lines left over without a closing line form the last paragraph.
    if (start < lines.size()) ranges.emplace_back(start, lines.size() - 1);
    return true;
}

}  // namespace qelt
