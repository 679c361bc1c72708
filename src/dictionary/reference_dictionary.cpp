/*
 * Supplies what a kind of dictionary falls back on when it overrides nothing, and the conversions
 * between text and lookup addresses. By default no request is made and no resource is served. A
 * dictionary's description is fixed at construction except for its flags, which live in an atomic
 * so that they can be switched while other threads read them. Both escaping functions share one
 * test for bytes an address cannot carry and differ in what they let through besides; unescape_url
 * reverses the two-digit form.
 */
#include "dictionary/reference_dictionary.h"

namespace qelt {

namespace {

bool is_unsafe_url_byte(unsigned char byte) {
    // Control bytes, the space, 0x7F and everything above it: a UTF-8 character outside ASCII is
    // therefore escaped byte by byte.
    if (byte <= 0x20 || byte > 0x7E) return true;
    switch (byte) {
    case '"': case '#': case '$': case '%': case '&': case '+': case ',':
    case ';': case '<': case '=': case '>': case '?': case '@':
    case '[': case '\\': case ']': case '^': case '`': case '{': case '|': case '}':
        return true;
    default:
        return false;
    }
}

int hex_digit_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<REFERENCE_DICTIONARY_REQUEST> CReferenceDictionary::make_request(std::string_view, std::uint16_t,
                                                                               std::string_view) {
    return std::nullopt;
}

std::optional<REFERENCE_DICTIONARY_RESOURCE> CReferenceDictionary::get_resource(std::uint16_t, std::string_view) {
    return std::nullopt;
}

REFERENCE_DICTIONARY_INFO CReferenceDictionary::info() const {
    // The flags inside info_ stay as constructed, so the current ones are put into the copy.
    REFERENCE_DICTIONARY_INFO copy = info_;
    copy.flags = flags();
    return copy;
}

void CReferenceDictionary::set_disabled(bool disabled) {
    if (disabled)
        flags_.fetch_or(REFERENCE_DICTIONARY_DISABLED, std::memory_order_relaxed);
    else
        flags_.fetch_and(static_cast<std::uint16_t>(~REFERENCE_DICTIONARY_DISABLED), std::memory_order_relaxed);
}

std::optional<std::string> escape_url_browser_mode(std::string_view text, std::size_t limit) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string escaped;
    bool copying = false;  // past the first "#" or "?": the query and the fragment go as they are
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        copying = copying || ch == '#' || ch == '?';
        // For example, "a b#c d" becomes "a%20b#c d": the second space lies past the "#" and is
        // copied.
        if (copying || ch == '%' || !is_unsafe_url_byte(byte)) {
            escaped += ch;
        } else {
            escaped += '%';
            escaped += digits[byte >> 4];
            escaped += digits[byte & 15];
        }
        // Tested after each input byte, so at most limit - 1 bytes are returned; with a limit of 1
        // only empty text passes.
        if (escaped.size() >= limit) return std::nullopt;
    }
    return escaped;
}

std::string escape_url_bytes(std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (!is_unsafe_url_byte(byte)) {
            escaped += ch;
            continue;
        }
        escaped += '%';
        escaped += digits[byte >> 4];
        escaped += digits[byte & 15];
    }
    return escaped;
}

std::optional<std::string> unescape_url(std::string_view text, std::size_t limit) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char byte = text[at];
        if (byte == '%') {
            if (text.size() - at < 3) return std::nullopt;
            const int high = hex_digit_value(text[at + 1]);
            const int low = hex_digit_value(text[at + 2]);
            // "%4a" gives 4 and 10, which make 0x4A; two zero digits are refused so that the
            // result never contains a zero byte.
            if (high < 0 || low < 0 || (high | low) == 0) return std::nullopt;
            byte = static_cast<char>(high << 4 | low);
            at += 2;
        }
        bytes += byte;
        if (bytes.size() >= limit) return std::nullopt;
    }
    return bytes;
}

}  // namespace qelt
