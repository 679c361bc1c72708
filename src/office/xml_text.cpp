#include "office/xml_text.h"

#include "textcore/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace qelt {

namespace {

// The longest numeric references that decode: "&#x" + 4 hex digits, "&#" + 5 decimal digits.
constexpr std::size_t kMaxHexDigits = 4;
constexpr std::size_t kMaxDecimalDigits = 5;

// Digits are read from text units, so a UTF-16 unit is looked at whole, never truncated.
template <typename Char>
int hex_digit_value(Char c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

template <typename Char>
int decimal_digit_value(Char c) {
    return c >= '0' && c <= '9' ? static_cast<int>(c - '0') : -1;
}

// A numeric reference whose digits start at `digits`: at most `max_digits` digits, then ';'.
// Returns the length of the whole reference from the ampersand, 0 when it is not one.
template <typename Char, typename DigitValue>
std::size_t read_numeric_reference(std::basic_string_view<Char> text, std::size_t amp, std::size_t digits,
                                   std::size_t max_digits, std::uint32_t base, DigitValue digit_value,
                                   std::uint32_t& value) {
    value = 0;
    std::size_t i = digits;
    for (; i < text.size() && i - digits < max_digits; ++i) {
        const int d = digit_value(text[i]);
        if (d < 0) break;
        value = value * base + static_cast<std::uint32_t>(d);
    }
    if (i >= text.size() || text[i] != ';') return 0;
    return i + 1 - amp;
}

template <typename Char>
bool equals_ascii(std::basic_string_view<Char> text, std::string_view ascii) {
    return std::equal(text.begin(), text.end(), ascii.begin(), ascii.end(),
                      [](Char a, char b) { return a == static_cast<Char>(b); });
}

// An entity name, chosen by where its semicolon stands. Returns the reference's length, 0 when
// the text names no entity.
template <typename Char>
std::size_t read_named_reference(std::basic_string_view<Char> text, std::size_t amp, char& decoded) {
    struct Entity {
        std::string_view name;
        char character;
    };
    static constexpr Entity kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''},
    };
    for (std::size_t length = 3; length <= 5; ++length) {
        const std::size_t semicolon = amp + length;
        if (semicolon >= text.size()) return 0;
        if (text[semicolon] != ';') continue;
        const std::basic_string_view<Char> name = text.substr(amp + 1, length - 1);
        for (const Entity& entity : kEntities) {
            if (equals_ascii(name, entity.name)) {
                decoded = entity.character;
                return length + 1;
            }
        }
        return 0;
    }
    return 0;
}

void append_code_point(std::string& out, std::uint32_t value) { append_utf8(out, value); }

// Decimal references reach U+1869F, which takes a surrogate pair; surrogates and zero are
// written as they come.
void append_code_point(std::u16string& out, std::uint32_t value) {
    if (value <= 0xFFFF) {
        out += static_cast<char16_t>(value);
        return;
    }
    value -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (value >> 10));
    out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
}

// Decodes the reference at `amp` into `out`; returns its length, 0 when there is none.
template <typename Char>
std::size_t decode_reference(std::basic_string_view<Char> text, std::size_t amp, std::basic_string<Char>& out) {
    std::uint32_t value = 0;
    if (amp + 1 < text.size() && text[amp + 1] == '#') {
        std::size_t length = 0;
        if (amp + 2 < text.size() && text[amp + 2] == 'x') {
            length = read_numeric_reference(text, amp, amp + 3, kMaxHexDigits, 16, hex_digit_value<Char>, value);
        }
        if (length == 0) {
            length = read_numeric_reference(text, amp, amp + 2, kMaxDecimalDigits, 10, decimal_digit_value<Char>,
                                            value);
        }
        if (length != 0) {
            // A reference is decoded, not validated.
            append_code_point(out, value);
            return length;
        }
    }
    char decoded = 0;
    const std::size_t length = read_named_reference(text, amp, decoded);
    if (length != 0) out += static_cast<Char>(decoded);
    return length;
}

template <typename Char>
bool is_line_break(Char c) {
    return c == '\r' || c == '\n';
}

template <typename Char>
bool is_plain(Char c) {
    return c != '&' && !is_line_break(c);
}

// The length of the run at the start that holds neither references nor line breaks.
template <typename Char>
std::size_t plain_prefix_length(std::basic_string_view<Char> text) {
    std::size_t length = 0;
    while (length < text.size() && is_plain(text[length])) ++length;
    return length;
}

// Whether any of the eight bytes is zero.
bool has_zero_byte(std::uint64_t bytes) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    return ((bytes - kOnes) & ~bytes & (kOnes << 7)) != 0;
}

// Bytes eight at a time up to the eight that hold the first "&" or line break.
std::size_t plain_prefix_length(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t length = 0;
    for (; text.size() - length >= 8; length += 8) {
        std::uint64_t bytes;
        std::memcpy(&bytes, text.data() + length, 8);
        if (has_zero_byte(bytes ^ (kOnes * '&')) || has_zero_byte(bytes ^ (kOnes * '\n')) ||
            has_zero_byte(bytes ^ (kOnes * '\r')))
            break;
    }
    while (length < text.size() && is_plain(text[length])) ++length;
    return length;
}

template <typename Char>
void append_unescaped(std::basic_string<Char>& out, std::basic_string_view<Char> text, bool keep_spaces) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs without references or line breaks are copied whole: they are most of any text.
        const std::size_t plain_end = i + plain_prefix_length(text.substr(i));
        out.append(text.data() + i, plain_end - i);
        i = plain_end;
        if (i == text.size()) break;
        const Char c = text[i];
        if (is_line_break(c)) {
            out += c;
            ++i;
            // A dropped blank does not count as text, so a whole indentation goes.
            while (!keep_spaces && i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
            continue;
        }
        const std::size_t length = decode_reference(text, i, out);
        if (length == 0) out += c;
        i += length == 0 ? 1 : length;
    }
}

bool is_number_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The number text after leading white space and a '+' (which std::from_chars does not take).
std::string_view number_start(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_number_space(text[i])) ++i;
    if (i < text.size() && text[i] == '+') {
        // A '+' followed by another sign is not a number.
        if (i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '+')) return {};
        ++i;
    }
    return text.substr(i);
}

template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
    const std::string_view number = number_start(text);
    Number value{};
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        // A sign followed by "inf" or "nan" is a number to from_chars; attributes never mean that.
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

}  // namespace

std::string xml_unescape(std::string_view text, bool keep_spaces) {
    std::string out;
    out.reserve(text.size());  // decoding never lengthens a text
    append_unescaped(out, text, keep_spaces);
    return out;
}

std::u16string xml_unescape(std::u16string_view text, bool keep_spaces) {
    std::u16string out;
    out.reserve(text.size());
    append_unescaped(out, text, keep_spaces);
    return out;
}

bool is_plain_xml_text(std::string_view text) { return plain_prefix_length(text) == text.size(); }

bool is_plain_xml_text(std::u16string_view text) { return plain_prefix_length(text) == text.size(); }

void append_xml_unescaped(std::string& out, std::string_view text, bool keep_spaces) {
    append_unescaped(out, text, keep_spaces);
}

void append_xml_unescaped(std::u16string& out, std::u16string_view text, bool keep_spaces) {
    append_unescaped(out, text, keep_spaces);
}

std::string normalize_xml_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::string decode_xml_string(std::string_view view, bool keep_spaces) {
    if (view.find('&') == std::string_view::npos) return std::string(view);
    return xml_unescape(view, keep_spaces);
}

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_xml_escaped(out, text);
    return out;
}

void append_xml_escaped(std::string& out, std::string_view text) {
    append_replacing_bytes(out, text, [](char c) -> std::optional<std::string_view> {
        switch (c) {
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '\'': return "&apos;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '\t': return "&#x9;";
        case '\n': return "&#xa;";
        case '\r': return "&#xd;";
        default:
            // Other control bytes cannot be written in XML 1.0, not even as references.
            if (static_cast<unsigned char>(c) < 0x20) return std::string_view();
            return std::nullopt;
        }
    });
}

std::string xml_escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
    return out;
}

bool attribute_equals(std::string_view value, std::string_view literal) { return value == literal; }

std::string view_to_string(std::string_view view) { return std::string(view); }

std::optional<std::int32_t> parse_int32(std::string_view text) { return parse_number<std::int32_t>(text); }

std::optional<std::uint32_t> parse_uint32(std::string_view text) {
    std::string_view number = number_start(text);
    const bool negative = number.starts_with('-');
    if (negative) number.remove_prefix(1);
    std::uint32_t magnitude = 0;
    if (std::from_chars(number.data(), number.data() + number.size(), magnitude).ec != std::errc()) return std::nullopt;
    return negative ? 0u - magnitude : magnitude;
}

std::optional<double> parse_double(std::string_view text) { return parse_number<double>(text); }

std::optional<float> parse_float(std::string_view text) { return parse_number<float>(text); }

}  // namespace qelt
