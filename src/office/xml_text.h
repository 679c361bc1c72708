#pragma once
// Escaping and decoding of XML text, and the conversions of attribute text into numbers, shared
// by every reader and writer of documents, memories and dictionaries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelt {

// Decodes the character references of raw XML text into UTF-8. Unless `keep_spaces` is set, the
// blanks and tabs that follow a line break of the source are dropped. Unknown or unterminated
// references stay as they are written; decoding never fails.
std::string xml_unescape(std::string_view text, bool keep_spaces);
// The same decoding over UTF-16 text; references above U+FFFF become surrogate pairs.
std::u16string xml_unescape(std::u16string_view text, bool keep_spaces);

// The raw text with its line ends as XML readers see them: CR LF and a lone CR become LF.
std::string normalize_xml_line_ends(std::string_view text);

// True when the text holds no '&' and no line break, so that decoding gives it back unchanged.
bool is_plain_xml_text(std::string_view text);
bool is_plain_xml_text(std::u16string_view text);

// The decoding appended to `out`, for scanners that gather many decoded texts in one buffer.
void append_xml_unescaped(std::string& out, std::string_view text, bool keep_spaces);
void append_xml_unescaped(std::u16string& out, std::u16string_view text, bool keep_spaces);

// The bytes of a text or attribute view: decoded by `xml_unescape` when they hold a '&', else
// copied unchanged (no blanks are dropped then).
std::string decode_xml_string(std::string_view view, bool keep_spaces);

// Escaping for attribute values and HTML text: quotes, '&', '<' and '>' become entities, tab,
// line feed and carriage return become character references, and the other control bytes, which
// no XML 1.0 document may hold, are dropped.
std::string xml_escape(std::string_view text);
// The same escaping appended to `out`, for writers that gather many texts in one buffer.
void append_xml_escaped(std::string& out, std::string_view text);

// Appends `text` to `out` (anything with an `append` that takes a view) with each byte for which
// `replacement_for` gives a view replaced by that view (an empty one drops the byte); the
// stretches between such bytes go out whole.
template <typename OUTPUT, typename REPLACEMENT_FOR>
void append_replacing_bytes(OUTPUT& out, std::string_view text, REPLACEMENT_FOR replacement_for) {
    std::size_t copied = 0;  // the bytes before it are out
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::optional<std::string_view> replacement = replacement_for(text[i]);
        if (!replacement) continue;
        out.append(text.substr(copied, i - copied));
        out.append(*replacement);
        copied = i + 1;
    }
    out.append(text.substr(copied));
}

// Escaping for element content only: '&', '<' and '>' become entities, everything else is copied.
std::string xml_escape_text(std::string_view text);

// True when the raw attribute value is exactly the literal (an empty literal matches an empty
// value only).
bool attribute_equals(std::string_view value, std::string_view literal);

// The view's bytes as an owned string, undecoded.
std::string view_to_string(std::string_view view);

// Number text of attributes: leading white space is skipped, a sign is accepted, and the number
// ends at the first byte that cannot continue it. No digit, or a value out of the target's range,
// gives no value; nothing is thrown.
std::optional<std::int32_t> parse_int32(std::string_view text);
// The same for an unsigned number, except that a leading minus sign gives the value modulo 2^32
// ("-1" is 4294967295), as C's unsigned conversion does.
std::optional<std::uint32_t> parse_uint32(std::string_view text);
std::optional<double> parse_double(std::string_view text);
std::optional<float> parse_float(std::string_view text);

}  // namespace qelt
