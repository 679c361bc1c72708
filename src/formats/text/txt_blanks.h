#pragma once
// Blank bytes of plain text (space, tab, LF and CR) and the walks over the bytes between them. A
// unit's text is its span with blank runs made single spaces, so positions in a unit's text map
// back to the document by counting the non-blank bytes, which that change leaves alone.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qelt {

inline bool is_blank_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::size_t count_non_blank_bytes(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !is_blank_byte(c); }));
}

inline bool has_non_blank_byte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return !is_blank_byte(c); });
}

// The offset just behind the count-th non-blank byte from `from`, or the end of the text when
// fewer follow; `from` itself when count is 0.
inline std::size_t step_over_non_blank_bytes(std::string_view text, std::size_t from, std::size_t count) {
    std::size_t position = from;
    while (count > 0 && position < text.size()) {
        if (!is_blank_byte(text[position]))
            --count;
        ++position;
    }
    return position;
}

inline std::size_t skip_blank_bytes(std::string_view text, std::size_t from) {
    while (from < text.size() && is_blank_byte(text[from]))
        ++from;
    return from;
}

namespace txt_blanks_detail {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

inline std::uint64_t load_word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether a byte of the word is below 0x20, as tab, line feed and carriage return are.
inline bool has_control_byte(std::uint64_t word) { return ((word - kEveryByte * 0x20) & ~word & kHighBits) != 0; }

// The high bit of every byte of the word that is a space, and of no other.
inline std::uint64_t space_bytes(std::uint64_t word) {
    const std::uint64_t other = word ^ (kEveryByte * ' ');
    return ~(((other & ~kHighBits) + ~kHighBits) | other | ~kHighBits);
}

}  // namespace txt_blanks_detail

// Whether the text has no blank at either end and no blank but single spaces inside.
inline bool has_normal_blanks(std::string_view text) {
    using namespace txt_blanks_detail;
    if (text.empty() || is_blank_byte(text.front()) || is_blank_byte(text.back()))
        return text.empty();
    // Eight bytes at a time: a sentence rarely holds a control byte, so most words need only the
    // test for two spaces side by side, within the word and across its end. The last byte is no
    // blank, so a space always has a byte behind it.
    std::size_t i = 0;
    for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
        const std::uint64_t word = load_word(text.data() + i);
        if (has_control_byte(word))
            break;
        const std::uint64_t spaces = space_bytes(word);
        if ((spaces & (spaces >> 8)) != 0 || (text[i + 7] == ' ' && text[i + 8] == ' '))
            return false;
    }
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r' || (c == ' ' && text[i + 1] == ' '))
            return false;
    }
    return true;
}

// The text with each run of blanks made one space and none at either end: the text itself when it
// is normal already (most sentences are), else `buffer` filled with it.
inline std::string_view normalized_blanks(std::string_view text, std::string& buffer) {
    if (has_normal_blanks(text))
        return text;
    buffer.clear();
    std::size_t from = skip_blank_bytes(text, 0);
    while (from < text.size()) {
        std::size_t to = from;
        while (to < text.size() && !is_blank_byte(text[to]))
            ++to;
        if (!buffer.empty())
            buffer += ' ';
        buffer.append(text.substr(from, to - from));
        from = skip_blank_bytes(text, to);
    }
    return buffer;
}

inline std::string normalize_blanks(std::string_view text) {
    std::string buffer;
    return std::string(normalized_blanks(text, buffer));
}

}  // namespace qelt
