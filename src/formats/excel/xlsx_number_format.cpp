/*
 * Parses spreadsheet number-format codes into sections and renders numbers and text by them. The
 * constructor walks the code once with a shared position: tokens are gathered up to a ";", flagged
 * by class, and fitted to a date, general, text, fraction, scientific or plain number layout. To
 * render, a caller picks a section with select_section for a number or text_section for text, then
 * passes the value and that section, or its tokens, to format_number_by_section or
 * format_text_by_section. The numeric layouts share render_integer_digits, which maps digits onto
 * placeholders and writes the literals between them. The helpers keep no state between calls.
 */
#include "formats/excel/xlsx_number_format.h"

#include "formats/excel/xlsx_format_tokens.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace qelt {

namespace {

using namespace format_tokens;

// The two signs take several bytes in UTF-8, so they are matched as prefixes; the strchr tables
// below compare single bytes and cannot hold them.
constexpr std::string_view kEuroSign = "\xE2\x82\xAC";
constexpr std::string_view kPoundSign = "\xC2\xA3";

// Bytes of the UTF-8 character whose lead byte is given; a continuation byte gives 0.
std::size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    if ((lead & 0xFC) == 0xF8) return 5;
    if ((lead & 0xFE) == 0xFC) return 6;
    return 0;
}

// The length of a quoted literal or bracket opened at `position`, or 0 when it is not closed.
std::size_t enclosed_length(std::string_view code, std::size_t position, char closing) {
    for (std::size_t k = position + 1; k < code.size(); ++k) {
        // A 0xFF byte ends the search as if the closing character were absent; it cannot occur in
        // valid UTF-8.
        if (static_cast<unsigned char>(code[k]) == 0xFF)
            return 0;
        if (code[k] == closing)
            return k - position + 1;
    }
    return 0;
}

// `end` means the code is used up, `error` that no token starts at the position.
enum class TOKEN_READ { token, end, error };

// Takes the longest token at `position` and moves the position past it. On end or error the
// position and `token` stay as they were. The token is a view into `code`, so it must not outlive
// that text. The tests run in order, and `length == 0` means that none has matched yet.
TOKEN_READ read_format_token(std::string_view code, std::size_t& position, std::string_view& token) {
    if (position >= code.size())
        return TOKEN_READ::end;
    const std::string_view rest = code.substr(position);
    const char c = rest[0];
    std::size_t length = 0;
    if (c == '\\' || c == '*' || c == '_') {
        // An escape takes the whole UTF-8 character after it, so a backslash before a three-byte
        // character gives a token of four bytes. The min keeps a character cut off by the end of
        // the code inside the text, and an escape at the very end stands alone.
        length = rest.size() > 1 ? 1 + std::min(utf8_length(static_cast<unsigned char>(rest[1])), rest.size() - 1) : 1;
    } else if (c == '"' || c == '[') {
        // An unclosed quote or bracket leaves the length at 0. None of the later tests knows these
        // two characters, so the read ends in an error.
        length = enclosed_length(code, position, c == '"' ? '"' : ']');
    }
    // strchr also finds the terminating zero of its table, so a NUL byte in the code has to be
    // excluded by hand.
    if (length == 0 && std::strchr("#?,!&%+-$0123456789{}():;/.@ ", c) != nullptr && c != '\0')
        length = 1;
    if (length == 0 && (rest.starts_with(kEuroSign) || rest.starts_with(kPoundSign)))
        length = rest.starts_with(kEuroSign) ? kEuroSign.size() : kPoundSign.size();
    if (length == 0 && (starts_ignoring_case(rest, "e+") || starts_ignoring_case(rest, "e-")))
        length = 2;
    // This must come before the test for runs of letters, which would take the "G" alone and leave
    // "eneral" behind.
    if (length == 0 && starts_ignoring_case(rest, "general"))
        length = 7;
    if (length == 0 && starts_ignoring_case(rest, "am/pm"))
        length = 5;
    if (length == 0 && starts_ignoring_case(rest, "a/p"))
        length = 3;
    // A run holds one letter in one case: "yyyy" is a single token, while "Mm" gives two.
    if (length == 0 && std::strchr("yYmMdDhHsSgG", c) != nullptr && c != '\0')
        length = std::find_if(rest.begin(), rest.end(), [&](char other) { return other != c; }) - rest.begin();
    if (length == 0)
        return TOKEN_READ::error;
    token = rest.substr(0, length);
    position += length;
    return TOKEN_READ::token;
}

// `no_fit` lets the caller try another reading or stop quietly; `error` makes the constructor mark
// the whole format invalid.
enum class PARSE_RESULT { fits, no_fit, error };

// "[<=100]": an operator and a number; trailing bytes are ignored.
PARSE_RESULT parse_format_condition(std::string_view content, FORMAT_CONDITION& condition) {
    // The two-character operators stand before their one-character prefixes; otherwise "<=100"
    // would match "<" and leave "=100" as the number. The codes are the ones test_format_condition
    // switches on.
    static constexpr std::pair<std::string_view, std::uint32_t> operators[] = {
        {"<=", 2}, {"<>", 5}, {"<", 1}, {">=", 4}, {">", 3}, {"=", 6}};
    std::size_t at = 0;
    for (const auto& [text, op] : operators) {
        if (content.starts_with(text)) {
            condition.op = op;
            at = text.size();
            break;
        }
    }
    if (at == 0)
        return PARSE_RESULT::no_fit;
    const std::size_t start = at;
    const auto is_digit = [&](std::size_t k) { return k < content.size() && content[k] >= '0' && content[k] <= '9'; };
    if (at < content.size() && content[at] == '-')
        ++at;
    while (is_digit(at))
        ++at;
    if (at < content.size() && content[at] == '.') {
        ++at;
        while (is_digit(at))
            ++at;
    }
    // An exponent counts as part of the number only with an explicit sign, and a sign without a
    // digit after it makes the bracket no condition.
    if (at + 1 < content.size() && lower(content[at]) == 'e' && (content[at + 1] == '+' || content[at + 1] == '-')) {
        if (!is_digit(at + 2))
            return PARSE_RESULT::no_fit;
        at += 2;
        while (is_digit(at))
            ++at;
    }
    const std::string_view number = content.substr(start, at - start);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), condition.value);
    // The scanned text must be a complete number within the range of a double. An operator with
    // nothing after it, as in "[>]", is therefore an error and not a different kind of bracket.
    if (error != std::errc() || end != number.data() + number.size())
        return PARSE_RESULT::error;
    return PARSE_RESULT::fits;
}

// Matches a colour name at the start of the content, ignoring case, and returns it in the spelling
// of the code: "[Red]" gives "Red".
std::optional<std::string> parse_format_color(std::string_view content) {
    static constexpr std::string_view colors[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
    for (const std::string_view color : colors)
        if (starts_ignoring_case(content, color))
            return std::string(content.substr(0, color.size()));
    return std::nullopt;
}

// A bracket that is no elapsed-time code: a condition, a colour or a currency; locales and the
// rest are dropped. False when the condition's number cannot be read.
bool apply_format_bracket(std::string_view token, NUMBER_FORMAT_SECTION& section, FORMAT_TOKENS& tokens) {
    const std::string_view content = token.substr(1, token.size() - 2);
    const PARSE_RESULT condition = parse_format_condition(content, section.condition);
    if (condition == PARSE_RESULT::error)
        return false;
    section.has_condition = condition == PARSE_RESULT::fits;
    if (section.has_condition)
        return true;
    section.color = parse_format_color(content);
    if (!section.color && content.starts_with('$')) {
        const std::string_view after = content.substr(1);
        // The symbol runs from the "$" to the first "-", or to the end when there is none. It is
        // stored as a quoted literal so that the renderers print it as plain text: "[$kr-41D]"
        // adds the token "\"kr\"".
        const std::string_view symbol = after.substr(0, after.find('-'));
        tokens.push_back("\"" + std::string(symbol) + "\"");
    }
    return true;
}

// Tells which tokens may stand in a plain number. The exponent marker, "/", ":", "@" and the date
// codes are refused, and parse_scientific_part relies on that to find its exponent. The table
// omits "0" because the placeholder test has already taken it.
bool number_part_accepts(std::string_view token) {
    if (is_placeholder(token) || token.starts_with(kEuroSign) || token.starts_with(kPoundSign))
        return true;
    if (token[0] == '_' || token[0] == '\\' || token[0] == '"' || token[0] == '*')
        return true;
    return token.size() == 1 && std::strchr(",!&%+-$123456789{}() .", token[0]) != nullptr;
}

FORMAT_TOKENS slice(const FORMAT_TOKENS& tokens, std::size_t from, std::size_t to) {
    return {tokens.begin() + static_cast<std::ptrdiff_t>(from), tokens.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Splits [0, end) at its first "." into integer and decimal tokens; true when there is one.
bool split_at_point(const FORMAT_TOKENS& tokens, std::size_t end, FORMAT_TOKENS& integer, FORMAT_TOKENS& decimal) {
    // Only the first point separates the two sides; a later one stays among the decimal tokens and
    // is printed as a literal.
    const auto point = std::find(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(end), ".");
    const auto point_index = static_cast<std::size_t>(point - tokens.begin());
    if (point_index == end) {
        integer = slice(tokens, 0, end);
        return false;
    }
    integer = slice(tokens, 0, point_index);
    decimal = slice(tokens, point_index + 1, end);
    return true;
}

// Fills the part from the tokens, or returns false when a token does not belong in a number or
// there is no placeholder. The position of the last placeholder decides what a comma means: before
// it, grouping; directly after it, scaling.
bool parse_number_part(const FORMAT_TOKENS& tokens, NUMBER_FORMAT_PART& part) {
    if (!std::all_of(tokens.begin(), tokens.end(), [](const std::string& token) { return number_part_accepts(token); }))
        return false;
    part.has_decimal_point = split_at_point(tokens, tokens.size(), part.integer_tokens, part.decimal_tokens);
    // The token count stands for "no placeholder found", since no valid index can equal it.
    std::size_t last = tokens.size();
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (is_placeholder(tokens[k]))
            last = k;
    if (last == tokens.size())
        return false;
    // Commas that follow the last placeholder without a gap scale the number down by 1000 apiece,
    // so "0.0,," shows 1234567 as "1.2".
    for (std::size_t k = last + 1; k < tokens.size() && tokens[k] == ","; ++k)
        part.divisor *= 1000;
    part.grouping = std::find(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(last), ",") !=
                    tokens.begin() + static_cast<std::ptrdiff_t>(last);
    // The factor is 100 however many percent signs there are. A quoted percent sign keeps its
    // quotes in the token, so it does not match and does not scale.
    if (std::find(tokens.begin(), tokens.end(), "%") != tokens.end())
        part.multiplier = 100;
    return true;
}

// The first token that number_part_accepts refuses has to be the exponent marker, with something
// before it. "0.00E+00" gives integer "0", decimals "0", "0" and exponent tokens "0", "0". The
// marker is kept as written, because its letter case and sign are used in rendering.
bool parse_scientific_part(const FORMAT_TOKENS& tokens, SCIENTIFIC_FORMAT_PART& part) {
    const auto refused = std::find_if(tokens.begin(), tokens.end(), [](const std::string& t) { return !number_part_accepts(t); });
    if (refused == tokens.end() || refused == tokens.begin())
        return false;
    const std::string& exponent = *refused;
    if (exponent.size() != 2 || lower(exponent[0]) != 'e' || (exponent[1] != '+' && exponent[1] != '-'))
        return false;
    const auto at = static_cast<std::size_t>(refused - tokens.begin());
    part.exponent_token = exponent;
    part.has_decimal_point = split_at_point(tokens, at, part.integer_tokens, part.decimal_tokens);
    part.exponent_tokens = slice(tokens, at + 1, tokens.size());
    return true;
}

bool is_single_digit(std::string_view token, char lowest) {
    return token.size() == 1 && token[0] >= lowest && token[0] <= '9';
}

// The numerator side: a whole part when a literal and a placeholder stand before the last run of
// placeholders ("# ?/?" gives whole tokens "#" and " ").
void split_numerator_side(const FORMAT_TOKENS& side, FRACTION_FORMAT_PART& part) {
    std::size_t last = side.size();
    for (std::size_t k = 0; k < side.size(); ++k)
        if (is_placeholder(side[k]))
            last = k;
    // Walks back from the last placeholder to the start of its unbroken run. With no placeholder
    // at all, `run` stays at the end and the whole side becomes the numerator.
    std::size_t run = last;
    while (run != side.size() && run > 0 && is_placeholder(side[run - 1]))
        --run;
    // The token just before the run is known to be no placeholder, so the search for a whole part
    // can stop short of it.
    const bool placeholder_before = run != side.size() && run > 1 &&
                                    std::any_of(side.begin(), side.begin() + static_cast<std::ptrdiff_t>(run - 1),
                                                [](const std::string& t) { return is_placeholder(t); });
    if (placeholder_before) {
        part.whole_tokens = slice(side, 0, run);
        part.numerator_tokens = slice(side, run, side.size());
    } else {
        // Without whole tokens the fraction may be improper: "?/?" shows 1.5 as "3/2".
        part.numerator_tokens = side;
    }
}

// Cuts the tokens around the first "/" into whole, numerator, denominator and trailing lists. The
// numerator side is stored before the denominator is looked for, so a `no_fit` can leave the part
// half filled and the caller has to reset it.
PARSE_RESULT parse_fraction_part(const FORMAT_TOKENS& tokens, FRACTION_FORMAT_PART& part) {
    const auto slash = std::find(tokens.begin(), tokens.end(), "/");
    if (slash == tokens.end() || slash == tokens.begin())
        return PARSE_RESULT::no_fit;
    const auto at = static_cast<std::size_t>(slash - tokens.begin());
    split_numerator_side(slice(tokens, 0, at), part);
    const FORMAT_TOKENS side = slice(tokens, at + 1, tokens.size());
    // The denominator starts at a placeholder or at a digit from 1 to 9, so a fixed denominator
    // cannot be zero. The renderer relies on this: zero there means that the denominator has to be
    // computed.
    const auto first = std::find_if(side.begin(), side.end(), [](const std::string& t) {
        return is_placeholder(t) || is_single_digit(t, '1');
    });
    if (first == side.end())
        return PARSE_RESULT::no_fit;
    const auto start = static_cast<std::size_t>(first - side.begin());
    part.pre_denominator_tokens = slice(side, 0, start);
    std::size_t end = start;
    if (is_placeholder(*first)) {
        while (end < side.size() && is_placeholder(side[end]))
            ++end;
        part.denominator_tokens = slice(side, start, end);
    } else {
        // Digits arrive as single tokens: "1" and "6" give 1 * 10 + 6 = 16. The sum is kept in 64
        // bits so that the limit can be tested before the value is narrowed to 32.
        std::int64_t denominator = 0;
        for (; end < side.size() && is_single_digit(side[end], '0'); ++end) {
            denominator = denominator * 10 + (side[end][0] - '0');
            if (denominator > std::numeric_limits<std::int32_t>::max())
                return PARSE_RESULT::error;
        }
        part.fixed_denominator = static_cast<std::int32_t>(denominator);
    }
    // Tokens up to the last later placeholder form the middle, which is rendered as a number
    // without digits; what follows is purely literal and forms the suffix.
    std::size_t middle_end = end;
    for (std::size_t k = end; k < side.size(); ++k)
        if (is_placeholder(side[k]))
            middle_end = k + 1;
    part.middle_tokens = slice(side, end, middle_end);
    part.suffix_tokens = slice(side, middle_end, side.size());
    return PARSE_RESULT::fits;
}

// Gives the section its kind and parts from its tokens and flags.
struct SECTION_FLAGS {
    // Set by "#", "0" and "?" alone; the digits 1 to 9 are literals and leave it clear.
    bool digit = false;
    bool general = false;
    bool date = false;
    // Set only together with `date`, since an elapsed bracket is itself a date code.
    bool elapsed = false;
    bool text = false;
};

// Chooses the layout from the flags, then by trial. Date, general and text exclude one another, so
// a mix of them is an error. `tokens` may be moved from, so the caller must not use it afterwards.
PARSE_RESULT classify_section(NUMBER_FORMAT_SECTION& section, FORMAT_TOKENS&& tokens, const SECTION_FLAGS& flags) {
    if ((flags.date && (flags.general || flags.text)) || (flags.general && flags.text))
        return PARSE_RESULT::error;
    // Dates are tested before digits and fractions, because "ss.00" contains placeholders and
    // "m/d/yy" contains slashes without being a number.
    if (flags.date) {
        section.kind = flags.elapsed ? FORMAT_ELAPSED_TIME : FORMAT_DATE_TIME;
        section.tokens = merge_second_fraction_tokens(tokens);
        return PARSE_RESULT::fits;
    }
    // A section without placeholders, such as a lone quoted word, also becomes text and prints its
    // literals.
    if (flags.general || flags.text || !flags.digit) {
        section.kind = flags.general ? FORMAT_GENERAL : FORMAT_TEXT;
        section.tokens = std::move(tokens);
        return PARSE_RESULT::fits;
    }
    const PARSE_RESULT fraction = parse_fraction_part(tokens, section.fraction);
    // An error is passed on here as well as a fit; only `no_fit` moves on to the other numeric
    // layouts.
    if (fraction != PARSE_RESULT::no_fit) {
        section.kind = FORMAT_FRACTION;
        return fraction;
    }
    // Clears what the failed attempt may have stored, for instance the numerator side of a code
    // whose "/" has no denominator after it.
    section.fraction = {};
    if (parse_scientific_part(tokens, section.scientific)) {
        section.kind = FORMAT_SCIENTIFIC;
        return PARSE_RESULT::fits;
    }
    section.scientific = {};
    if (parse_number_part(tokens, section.number)) {
        section.kind = FORMAT_NUMBER;
        return PARSE_RESULT::fits;
    }
    return PARSE_RESULT::no_fit;
}

// One section, up to its ";" or the end of the code.
PARSE_RESULT parse_format_section(std::string_view code, std::size_t& position, NUMBER_FORMAT_SECTION& section) {
    FORMAT_TOKENS tokens;
    SECTION_FLAGS flags;
    std::string_view token;
    for (;;) {
        const TOKEN_READ read = read_format_token(code, position, token);
        if (read == TOKEN_READ::error)
            return PARSE_RESULT::error;
        // The ";" has been consumed by the read, so the next call starts directly at the following
        // section.
        if (read == TOKEN_READ::end || token == ";")
            break;
        if (is_placeholder(token)) {
            flags.digit = true;
        } else if (is_general_word(token)) {
            // Placeholders, the general word and date codes come before the bracket test, so "[h]"
            // is kept as a token and does not reach apply_format_bracket.
            flags.general = true;
        } else if (is_date_code(token)) {
            flags.date = true;
            flags.elapsed = flags.elapsed || is_elapsed_bracket(token);
        } else if (token == "@") {
            flags.text = true;
        } else if (token[0] == '[') {
            if (!apply_format_bracket(token, section, tokens))
                return PARSE_RESULT::error;
            // The bracket itself is not stored; a currency symbol has already been added as its
            // own token.
            continue;
        }
        tokens.emplace_back(token);
    }
    // A section that leaves no tokens, such as an empty one or one with just a colour, gives
    // `no_fit`, and the constructor stops there with the sections read so far.
    if (tokens.empty())
        return PARSE_RESULT::no_fit;
    return classify_section(section, std::move(tokens), flags);
}

// ---- rendering ----

std::size_t count_placeholders(const FORMAT_TOKENS& tokens) {
    return static_cast<std::size_t>(std::count_if(tokens.begin(), tokens.end(), [](const std::string& t) {
        return is_placeholder(t);
    }));
}

void append_padded(std::string& out, std::string_view digits, std::size_t width) {
    if (digits.size() < width)
        out.append(width - digits.size(), '0');
    out += digits;
}

void render_integer_digits(std::string& out, std::string_view digits, const FORMAT_TOKENS& tokens, bool grouping,
                           bool forced_last) {
    const std::size_t placeholders = count_placeholders(tokens);
    // The digits as if left-padded with zeros to the number of placeholders.
    const std::size_t padding = placeholders > digits.size() ? placeholders - digits.size() : 0;
    const std::size_t length = digits.size() + padding;
    const auto digit = [&](std::size_t i) { return i < padding ? '0' : digits[i - padding]; };
    // A comma follows a digit when the number of digits still to come is a positive multiple of
    // three.
    const auto comma_after = [&](std::size_t i) { return grouping && length - i - 1 > 0 && (length - i - 1) % 3 == 0; };
    const auto first = std::find_if(tokens.begin(), tokens.end(), [](const std::string& t) { return is_placeholder(t); });
    // Leading literals go out before the surplus digits, so "$#" shows 123 as "$123".
    for (auto token = tokens.begin(); token != first; ++token)
        render_format_literal(out, *token);
    std::size_t next = 0;
    bool significant = false;
    // Digits beyond the number of placeholders are written ahead of the first one, so no digit is
    // lost. For 1234567 under "#,##0" there are four placeholders and seven digits: this loop
    // writes "1,23" and the placeholders add "4,567".
    for (; next + placeholders < length; ++next) {
        out += digit(next);
        significant = true;
        if (comma_after(next))
            out += ',';
    }
    for (auto token = first; token != tokens.end(); ++token) {
        if (!is_placeholder(*token)) {
            render_format_literal(out, *token);
            continue;
        }
        const std::size_t i = next++;
        const char c = digit(i);
        // From the first nonzero digit on, zeros are part of the number and must appear under
        // every kind of placeholder.
        if (c != '0' || (forced_last && i + 1 == length))
            significant = true;
        const char kind = (*token)[0];
        if (kind == '0' || significant)
            out += c;
        else if (kind == '?')
            out += ' ';
        if ((significant || kind == '0') && comma_after(i))
            out += ',';
    }
}

// Expects digits without trailing zeros. Once they run out, "0" fills with a zero, "?" with a
// space and "#" with nothing, so 1.5 gives "50" under "00" but "5" under "0#".
void render_decimal_digits(std::string& out, std::string_view digits, const FORMAT_TOKENS& tokens) {
    std::size_t next = 0;
    for (const std::string& token : tokens) {
        if (!is_placeholder(token)) {
            render_format_literal(out, token);
            continue;
        }
        if (next < digits.size())
            out += digits[next++];
        else if (token[0] == '0')
            out += '0';
        else if (token[0] == '?')
            out += ' ';
    }
}

// Leading zeros never show: a "?" moves the digits left and leaves spaces at the end ("1/2 ").
void render_denominator_digits(std::string& out, std::string_view digits, const FORMAT_TOKENS& tokens) {
    std::string padded;
    append_padded(padded, digits, tokens.size());
    std::size_t next = 0;
    bool significant = false;
    for (const std::string& token : tokens) {
        const char kind = token[0];
        if (kind == '?' && !significant)
            while (next < padded.size() && padded[next] == '0')
                ++next;
        const bool past_end = next >= padded.size();
        const char c = past_end ? '0' : padded[next++];
        if (c != '0')
            significant = true;
        const bool shows = significant && !past_end;
        if (kind == '0' || shows)
            out += c;
        else if (kind == '?')
            out += ' ';
    }
}


// The digits of a whole non-negative number held in a double, however large.
std::string whole_digits(double value) {
    char buffer[400];
    // Integers go the short way; only wholes beyond 64 bits need the digits of a double.
    const auto result = value < 0x1p63 ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value))
                                       : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    return std::string(buffer, result.ptr);
}

std::string format_fixed_number(double x, const FORMAT_TOKENS& integer_tokens, bool has_decimal_point,
                                const FORMAT_TOKENS& decimal_tokens, bool grouping) {
    // The placeholders after the point set the precision, so to_chars does the rounding and
    // returns at most that many decimals.
    const std::size_t decimals = count_placeholders(decimal_tokens);
    // The largest double has 309 integer digits; the usual few decimals fit on the stack.
    constexpr std::size_t kStackDigits = 400;
    char stack[kStackDigits];
    std::string heap;
    char* buffer = stack;
    std::size_t capacity = kStackDigits;
    // 320 bytes leave room for 309 integer digits and the point, so to_chars cannot run out of
    // space with either buffer.
    if (decimals + 320 > kStackDigits) {
        heap.resize(decimals + 320);
        buffer = heap.data();
        capacity = heap.size();
    }
    const auto written =
        std::to_chars(buffer, buffer + capacity, std::fabs(x), std::chars_format::fixed, static_cast<int>(decimals));
    const std::string_view fixed(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t point = fixed.find('.');
    const std::string_view integer = fixed.substr(0, point);
    std::string_view decimal = point == std::string_view::npos ? std::string_view() : fixed.substr(point + 1);
    // Trailing zeros are removed so that the placeholders decide whether they show. 1.5 under
    // "0.0#" is written as "1.50", cut to "5", and comes out as "1.5".
    while (!decimal.empty() && decimal.back() == '0')
        decimal.remove_suffix(1);
    std::string out;
    if (x < 0)
        out += '-';
    if (!integer_tokens.empty())
        render_integer_digits(out, integer, integer_tokens, grouping, false);
    else if (integer != "0")
        out += integer;  // ".00" has no place for the integer part, but 1.5 must not show as ".50"
    if (has_decimal_point)
        out += '.';
    if (!decimal_tokens.empty())
        render_decimal_digits(out, decimal, decimal_tokens);
    return out;
}

double power_of_ten(int exponent) {
    // Powers of ten up to 10^22 are exactly representable in a double, so the table adds no
    // rounding error of its own.
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (exponent >= 0 && exponent < static_cast<int>(std::size(exact)))
        return exact[exponent];
    return std::pow(10.0, exponent);
}

// x · 10^e in two steps, so that neither factor leaves the range of a double where the result
// does not (the mantissa of 5e-324 needs 10^323).
double scale_by_ten(double x, int exponent) {
    return x * power_of_ten(exponent / 2) * power_of_ten(exponent - exponent / 2);
}

std::string format_scientific_number(double x, const SCIENTIFIC_FORMAT_PART& part) {
    // Zero has no logarithm: it shows as 0 with exponent 0. A mantissa without integer
    // placeholders is treated as having one, so the exponent stays a multiple of something.
    const int places = std::max<int>(1, static_cast<int>(count_placeholders(part.integer_tokens)));
    int exponent = 0;
    if (x != 0) {
        // The floor of the logarithm gives the exponent for one digit before the point: 12345
        // gives 4 and a mantissa of 1.2345, 0.012 gives -2 and 1.2.
        exponent = static_cast<int>(std::floor(std::log10(std::fabs(x))));
        x = exponent < 0 ? scale_by_ten(x, -exponent) : x / power_of_ten(exponent);
    }
    // Brings the exponent down to a multiple of the integer places. With three places, 12345 has
    // shift 4 % 3 = 1 and becomes 12.345 with exponent 3. For 0.012 the remainder 2 is turned into
    // 3 - 2 = 1, which gives 12 with exponent -3.
    int shift = std::abs(exponent) % places;
    if (shift > 0) {
        if (exponent < 0)
            shift = places - shift;
        x = scale_by_ten(x, shift);
        exponent -= shift;
    }
    std::string out = format_fixed_number(x, part.integer_tokens, part.has_decimal_point, part.decimal_tokens, false);
    out += part.exponent_token[0];
    // A negative exponent shows its minus under both markers; the plus is written only for "E+".
    if (exponent < 0)
        out += '-';
    else if (part.exponent_token[1] == '+')
        out += '+';
    render_integer_digits(out, std::to_string(std::abs(exponent)), part.exponent_tokens, false, false);
    return out;
}

// Numerator and denominator of the best continued-fraction approximation of f whose
// denominator stays within the limit.
std::pair<double, double> approximate_fraction(double f, double limit) {
    // The last two convergents p1/q1 and p2/q2 are carried along, and each step combines them with
    // the next whole term. For 0.14159 and limit 9 they run 0/1, 1/7, 15/106; 106 exceeds the
    // limit, so 1/7 is returned.
    double p2 = 0, p1 = 1, q2 = 1, q1 = 0;
    for (int step = 0; step < 64; ++step) {
        const double a = std::floor(f);
        const double p = a * p1 + p2;
        const double q = a * q1 + q2;
        p2 = p1, p1 = p, q2 = q1, q1 = q;
        const double remainder = f - a;
        // A remainder this small is taken as zero; its reciprocal would be a huge term made mostly
        // of rounding noise.
        if (remainder < 5e-8 || q >= limit)
            break;
        f = 1 / remainder;
    }
    return q1 > limit ? std::pair{p2, q2} : std::pair{p1, q1};
}

std::string format_fraction_number(double x, const FRACTION_FORMAT_PART& part) {
    const bool negative = x < 0;
    const bool has_whole = !part.whole_tokens.empty();
    // The whole part stays a double: it may lie far outside any integer type.
    const double whole = has_whole ? std::trunc(x) : 0;
    const double f = std::fabs(x - whole);
    double numerator = 0;
    double denominator = part.fixed_denominator;
    if (part.fixed_denominator != 0) {
        // A fixed denominator is kept unreduced: 2.25 under "# ?/8" gives the numerator 2 and the
        // text "2 2/8".
        numerator = std::round(denominator * f);
    } else {
        // The limit is the largest number the places can hold, 9 for one and 99 for two. Beyond
        // seven places it stays at 9999999.
        const int places = static_cast<int>(std::min<std::size_t>(part.denominator_tokens.size(), 7));
        std::tie(numerator, denominator) = approximate_fraction(f, power_of_ten(places) - 1);
    }
    // A zero fraction beside a whole part is blanked unless a "0" in the numerator asks for it.
    // The fraction is still rendered, because its length gives the number of spaces: 3 under "#
    // ?/?" becomes "3" and four spaces, one of them the literal.
    const bool blank = has_whole && numerator == 0 &&
                       std::find(part.numerator_tokens.begin(), part.numerator_tokens.end(), "0") ==
                           part.numerator_tokens.end();
    std::string out = negative ? "-" : "";
    // `blank` forces the last digit here, so zero under "# ?/?" shows "0" and not just spaces,
    // while 0.5 drops the zero and shows " 1/2".
    if (has_whole)
        render_integer_digits(out, whole_digits(std::fabs(whole)), part.whole_tokens, false, blank);
    std::string fraction;
    render_integer_digits(fraction, whole_digits(numerator), part.numerator_tokens, false, true);
    fraction += '/';
    for (const std::string& token : part.pre_denominator_tokens)
        render_format_literal(fraction, token);
    if (part.fixed_denominator != 0)
        fraction += std::to_string(part.fixed_denominator);
    else
        render_denominator_digits(fraction, whole_digits(denominator), part.denominator_tokens);
    // Without digits the placeholders see zeros: "0" prints one, "?" gives a space and "#"
    // nothing.
    render_integer_digits(fraction, {}, part.middle_tokens, false, false);
    if (blank)
        out.append(fraction.size(), ' ');
    else
        out += fraction;
    for (const std::string& token : part.suffix_tokens)
        render_format_literal(out, token);
    return out;
}

}  // namespace

// Reads sections until the code ends or one does not fit. Sections read before a failure are kept,
// and only an error clears `valid`, so callers may meet a valid format with no sections.
CXlsxNumberFormat::CXlsxNumberFormat(std::string_view format_code) : code(format_code) {
    std::size_t position = 0;
    while (position < code.size()) {
        NUMBER_FORMAT_SECTION section;
        // The position in the code is stored because format_number_by_section drops the sign by
        // it.
        section.index = sections.size();
        const PARSE_RESULT result = parse_format_section(code, position, section);
        if (result == PARSE_RESULT::error)
            valid = false;
        if (result != PARSE_RESULT::fits)
            break;
        sections.push_back(std::move(section));
    }
}

bool test_format_condition(const FORMAT_CONDITION& condition, double x) {
    const double v = condition.value;
    switch (condition.op) {
    case 1: return x < v;
    case 2: return x <= v;
    case 3: return x > v;
    case 4: return x >= v;
    case 5: return !(x == v);
    case 6: return x == v;
    // An operator code outside the table matches nothing.
    default: return false;
    }
}

// Picks the section for a number; null means that none applies. Without conditions, one section
// takes every number, two split at zero with zero in the first, and three or more send positive,
// negative and zero to the first, second and third.
const NUMBER_FORMAT_SECTION* CXlsxNumberFormat::select_section(double x) const {
    const std::size_t n = sections.size();
    if (n == 0)
        return nullptr;
    const NUMBER_FORMAT_SECTION& first = sections[0];
    if (first.has_condition) {
        if (test_format_condition(first.condition, x))
            return &first;
    } else if (n == 1 || (n == 2 && x >= 0) || (n >= 3 && x > 0)) {
        return &first;
    }
    if (n < 2)
        return nullptr;
    const NUMBER_FORMAT_SECTION& second = sections[1];
    const NUMBER_FORMAT_SECTION* third = n >= 3 ? &sections[2] : nullptr;
    // When the second condition fails, the third section takes the number; without one there is no
    // match.
    if (second.has_condition)
        return test_format_condition(second.condition, x) ? &second : third;
    // After a failed first condition, the second of two sections takes the rest. With a third
    // section it takes negatives only: under "[>100]0;0.0;0.00", -5 uses the second and 50 the
    // third.
    if (x < 0 || (x >= 0 && n == 2 && first.has_condition))
        return &second;
    return third;
}

const NUMBER_FORMAT_SECTION* CXlsxNumberFormat::text_section() const {
    // The fourth section is the one for text whatever its kind; with fewer, the first section of
    // kind text serves, and null means that the format has none.
    if (sections.size() >= 4)
        return &sections[3];
    const auto text = std::find_if(sections.begin(), sections.end(),
                                   [](const NUMBER_FORMAT_SECTION& s) { return s.kind == FORMAT_TEXT; });
    return text != sections.end() ? &*text : nullptr;
}

void render_format_literal(std::string& out, std::string_view token) {
    // A comma has done its work as grouping or scaling, so the token itself prints nothing.
    if (token == ",")
        return;
    if (token.size() >= 2 && token[0] == '_') {
        // "_x" stands for the width of a character and becomes one space whichever character
        // follows; "*x" below prints its character once, without filling.
        out += ' ';
    } else if (token.size() >= 2 && (token[0] == '\\' || token[0] == '*')) {
        out += token.substr(1);
    } else if (!token.empty() && token[0] == '"') {
        out += token.substr(1, token.size() >= 2 ? token.size() - 2 : 0);
    } else {
        out += token;
    }
}

std::string format_text_by_section(std::string_view text, const FORMAT_TOKENS& tokens) {
    std::string out;
    for (const std::string& token : tokens) {
        // Each "@" or general word is replaced by the complete text, so a section with two of them
        // shows it twice.
        if (token == "@" || is_general_word(token))
            out += text;
        else
            render_format_literal(out, token);
    }
    return out;
}

std::string shortest_number_text(double x) {
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // double, so 0.1 gives "0.1".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
    return std::string(buffer, result.ptr);
}

// Returns no text for a number the section cannot show: infinities, NaN, and for date kinds a
// negative serial or one past the last. An empty string is a real result and must be told apart
// from that.
std::optional<std::string> format_number_by_section(double x, const NUMBER_FORMAT_SECTION& section) {
    if (!std::isfinite(x))
        return std::nullopt;
    switch (section.kind) {
    case FORMAT_NUMBER: {
        const NUMBER_FORMAT_PART& part = section.number;
        // In these sections the format itself supplies the sign, so "0;(0)" shows -5 as "(5)" and
        // not "(-5)".
        if (section.index == 1 || (section.index == 0 && section.has_condition))
            x = std::fabs(x);
        x = x / part.divisor * part.multiplier;
        return format_fixed_number(x, part.integer_tokens, part.has_decimal_point, part.decimal_tokens, part.grouping);
    }
    case FORMAT_FRACTION:
        return format_fraction_number(x, section.fraction);
    case FORMAT_SCIENTIFIC:
        return format_scientific_number(x, section.scientific);
    case FORMAT_DATE_TIME:
    case FORMAT_ELAPSED_TIME:
        if (x < 0 || x > kXlsxLastSerial)
            return std::nullopt;
        return section.kind == FORMAT_DATE_TIME ? format_date_time(serial_to_date(x), section.tokens)
                                                : format_elapsed_time(serial_to_date(x), section.tokens);
    case FORMAT_GENERAL:
    case FORMAT_TEXT:
        // Numbers reach text sections too: "@" shows the plain number, and a section of literals
        // shows just those.
        return format_text_by_section(shortest_number_text(x), section.tokens);
    default:
        return std::string();
    }
}

}  // namespace qelt
