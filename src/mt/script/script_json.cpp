// json_decode and json_encode_text. They work on the interpreter's own values and buffers and
// hold no C++ objects, so the errors they raise unwind nothing of the host.
#include "mt/script/script_api.h"

#include <lua5.4/lua.hpp>

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace qelt::mt::script {

namespace {

// Every level is one recursive call on the host's stack.
constexpr int max_json_depth = 200;
constexpr std::size_t max_number_token = 127;

// Cursor shared by the reading functions: each starts at `position` and leaves it just after what
// it consumed. `end` is one past the last character.
struct JSON_READER {
    const char* position;
    const char* end;
    bool null_as_empty;
    int depth;
};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void skip_space(JSON_READER& reader) {
    while (reader.position < reader.end && is_json_space(*reader.position)) ++reader.position;
}

// Zero stands for the end of the text. It matches no character the readers look for, so running
// out of input leads to their error branches.
char peek(const JSON_READER& reader) { return reader.position < reader.end ? *reader.position : '\0'; }

bool starts_with(const JSON_READER& reader, const char* word, std::size_t size) {
    return static_cast<std::size_t>(reader.end - reader.position) >= size &&
           std::equal(word, word + size, reader.position);
}

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

// The fixed "C" locale keeps the point as decimal mark; under a locale with a decimal comma,
// strtod would read "1.5" as 1. The locale object is made once and kept.
double parse_real(const char* text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text, nullptr, c_locale);
}

// Digits after an optional sign, as far as they go, held to the 32-bit range.
lua_Integer parse_bounded_integer(const char* begin, const char* end) {
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
    long long value = 0;
    for (; begin < end && *begin >= '0' && *begin <= '9'; ++begin) {
        value = value * 10 + (*begin - '0');
        // Capping after each digit keeps `value` from overflowing on long input. The cap is one
        // above INT32_MAX so that -2147483648 can be reached; a positive value is brought down to
        // 2147483647 at the end.
        if (value > 2147483648LL) value = 2147483648LL;
    }
    if (negative) return -value;
    return value > INT32_MAX ? INT32_MAX : value;
}

// Takes the whole run of number characters without checking their order, then picks the type: "12"
// becomes an integer, "1.0" and "1e3" become floats.
void read_number(lua_State* L, JSON_READER& reader) {
    const char* begin = reader.position;
    bool real = false;
    while (reader.position < reader.end && is_number_char(*reader.position)) {
        const char c = *reader.position++;
        real = real || c == '.' || c == 'e' || c == 'E';
    }
    if (!real) {
        lua_pushinteger(L, parse_bounded_integer(begin, reader.position));
        return;
    }
    char token[max_number_token + 1];
    const std::size_t size = std::min<std::size_t>(reader.position - begin, max_number_token);
    std::copy(begin, begin + size, token);
    token[size] = '\0';
    lua_pushnumber(L, parse_real(token));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at `at`, which must lie before `limit`; -1 when they do not.
long read_hex4(const char* at, const char* limit) {
    if (limit - at < 4) return -1;
    long value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(at[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Writes a code point in one to four bytes; the first byte's high bits tell the length and each
// later byte carries six bits. 0xE9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void add_utf8(luaL_Buffer& buffer, unsigned long code) {
    if (code < 0x80) {
        luaL_addchar(&buffer, static_cast<char>(code));
    } else if (code < 0x800) {
        luaL_addchar(&buffer, static_cast<char>(0xC0 | (code >> 6)));
        luaL_addchar(&buffer, static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        luaL_addchar(&buffer, static_cast<char>(0xE0 | (code >> 12)));
        luaL_addchar(&buffer, static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        luaL_addchar(&buffer, static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        luaL_addchar(&buffer, static_cast<char>(0xF0 | (code >> 18)));
        luaL_addchar(&buffer, static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        luaL_addchar(&buffer, static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        luaL_addchar(&buffer, static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Decodes one escape after a backslash at `at` (the backslash excluded); returns the position
// after it, or null when the escape is invalid.
const char* decode_escape(luaL_Buffer& buffer, const char* at, const char* closing) {
    // `at` lies before `closing`, as the scan in read_string steps over the character behind a
    // backslash.
    const char c = *at;
    switch (c) {
    case '"':
    case '/':
    case '\\':
        luaL_addchar(&buffer, c);
        return at + 1;
    case 'b':
        luaL_addchar(&buffer, '\b');
        return at + 1;
    case 'f':
        luaL_addchar(&buffer, '\f');
        return at + 1;
    case 'n':
        luaL_addchar(&buffer, '\n');
        return at + 1;
    case 'r':
        luaL_addchar(&buffer, '\r');
        return at + 1;
    case 't':
        luaL_addchar(&buffer, '\t');
        return at + 1;
    case 'u':
        break;
    default:
        return nullptr;
    }
    const long unit = read_hex4(at + 1, closing);
    if (unit < 0) return nullptr;
    const char* next = at + 5;
    // The second half needs six more characters before the closing quote: a backslash, u and four
    // digits. D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF && closing - next >= 6 && next[0] == '\\' && next[1] == 'u') {
        const long low = read_hex4(next + 2, closing);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            add_utf8(buffer, 0x10000 + ((static_cast<unsigned long>(unit) - 0xD800) << 10) + (low - 0xDC00));
            return next + 6;
        }
    }
    // Without a matching low half the unit is encoded by itself, and the next escape is left to
    // the caller's loop, which raises if its digits are bad.
    add_utf8(buffer, static_cast<unsigned long>(unit));
    return next;
}

void read_string(lua_State* L, JSON_READER& reader) {
    luaL_checkstack(L, 1, "Out of stack space");
    const char* begin = ++reader.position;
    // Finds the closing quote before decoding. A backslash skips two characters so that an escaped
    // quote does not end the string; one at the very end can carry `closing` past the end, hence
    // the >= below.
    const char* closing = begin;
    while (closing < reader.end && *closing != '"') closing += *closing == '\\' ? 2 : 1;
    if (closing >= reader.end) luaL_error(L, "syntax error");
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    for (const char* at = begin; at < closing;) {
        if (*at != '\\') {
            luaL_addchar(&buffer, *at++);
            continue;
        }
        at = decode_escape(buffer, at + 1, closing);
        if (!at) luaL_error(L, "invalid escape character");
    }
    luaL_pushresult(&buffer);
    reader.position = closing + 1;
}

void read_value(lua_State* L, JSON_READER& reader);

void read_array(lua_State* L, JSON_READER& reader) {
    luaL_checkstack(L, 2, "Out of stack space");
    ++reader.position;
    lua_newtable(L);
    // A bracket where a value is due stores nil, which leaves the slot unset: "[]" gives an empty
    // table and "[1,]" a table with one entry. A null read as nil leaves a gap, since the index
    // still advances.
    for (lua_Integer index = 1;; ++index) {
        skip_space(reader);
        if (peek(reader) == ']')
            lua_pushnil(L);
        else
            read_value(L, reader);
        lua_rawseti(L, -2, index);
        skip_space(reader);
        if (peek(reader) != ',') break;
        ++reader.position;
    }
    skip_space(reader);
    if (peek(reader) != ']') luaL_error(L, "array does not end with ']'");
    ++reader.position;
}

void read_object(lua_State* L, JSON_READER& reader) {
    // Table, key and value are on the stack together; the nested readers reserve their own slots.
    luaL_checkstack(L, 3, "Out of stack space");
    ++reader.position;
    lua_newtable(L);
    skip_space(reader);
    if (peek(reader) != '}') {
        for (;;) {
            skip_space(reader);
            // Unlike in arrays, a comma must be followed by another key, so a closing brace right
            // after it raises here.
            if (peek(reader) != '"') luaL_error(L, "syntax error");
            read_string(L, reader);
            skip_space(reader);
            if (peek(reader) != ':') luaL_error(L, "object lacks separator ':'");
            ++reader.position;
            skip_space(reader);
            read_value(L, reader);
            // A later duplicate key replaces the earlier value. A nil value leaves the key absent.
            lua_rawset(L, -3);
            skip_space(reader);
            if (peek(reader) != ',') break;
            ++reader.position;
        }
    }
    skip_space(reader);
    if (peek(reader) != '}') luaL_error(L, "objects does not end with '}'");
    ++reader.position;
}

void read_value(lua_State* L, JSON_READER& reader) {
    skip_space(reader);
    luaL_checkstack(L, 1, "Out of stack space");
    if (starts_with(reader, "false", 5)) {
        lua_pushboolean(L, 0);
        reader.position += 5;
        return;
    }
    if (starts_with(reader, "true", 4)) {
        lua_pushboolean(L, 1);
        reader.position += 4;
        return;
    }
    if (starts_with(reader, "null", 4)) {
        if (reader.null_as_empty)
            lua_pushliteral(L, "");
        else
            lua_pushnil(L);
        reader.position += 4;
        return;
    }
    const char c = peek(reader);
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') return read_number(L, reader);
    if (c == '"') return read_string(L, reader);
    if (c != '[' && c != '{') luaL_error(L, "syntax error");
    // Arrays and objects alone count, since they recurse: 200 open levels pass and the 201st
    // raises. An error skips the decrement below, but the reader ends with the call.
    if (++reader.depth > max_json_depth) luaL_error(L, "JSON nested too deeply");
    if (c == '[')
        read_array(L, reader);
    else
        read_object(L, reader);
    --reader.depth;
}

// Returns the first value in the text without looking at what follows it. The argument stays in
// slot 1 during the read, which keeps the characters behind the reader alive.
int json_decode(lua_State* L) {
    static const char* const modes[] = {"nil", "empty-string", nullptr};
    std::size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const bool null_as_empty = luaL_checkoption(L, 2, "nil", modes) == 1;
    JSON_READER reader{text, text + size, null_as_empty, 0};
    read_value(L, reader);
    return 1;
}

void add_escape(luaL_Buffer& buffer, unsigned long unit) {
    static constexpr char digits[] = "0123456789abcdef";
    luaL_addchar(&buffer, '\\');
    luaL_addchar(&buffer, 'u');
    for (int shift = 12; shift >= 0; shift -= 4) luaL_addchar(&buffer, digits[(unit >> shift) & 15]);
}

// Zero means there is no short form; the caller then writes a control character as four hex digits
// and copies other ASCII characters, the slash included, as they are.
char short_escape(unsigned char c) {
    switch (c) {
    case '\b':
        return 'b';
    case '\t':
        return 't';
    case '\n':
        return 'n';
    case '\f':
        return 'f';
    case '\r':
        return 'r';
    case '"':
        return '"';
    case '\\':
        return '\\';
    default:
        return 0;
    }
}

// Builds a quoted JSON string in pure ASCII: UTF-8 sequences are decoded and written as hex
// escapes.
int json_encode_text(lua_State* L) {
    std::size_t size = 0;
    const auto* text = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 1, &size));
    const unsigned char* end = text + size;
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    luaL_addchar(&buffer, '"');
    while (text < end) {
        const unsigned char c = *text++;
        if (const char escape = short_escape(c)) {
            luaL_addchar(&buffer, '\\');
            luaL_addchar(&buffer, escape);
            continue;
        }
        if (c < 0x20) {
            add_escape(buffer, c);
            continue;
        }
        if (c < 0x80) {
            luaL_addchar(&buffer, static_cast<char>(c));
            continue;
        }
        // The lead byte's high bits give the number of bytes to follow. Zero means a stray
        // continuation byte or an invalid lead, which is dropped, as is a sequence cut off by the
        // end of the text.
        const int continuation = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        if (continuation == 0) continue;
        if (end - text < continuation) break;
        // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07. C3 A9 gives (3 << 6) |
        // 0x29 = 0xE9.
        unsigned long code = c & (0x3F >> continuation);
        for (int i = 0; i < continuation; ++i) code = (code << 6) | (*text++ & 0x3F);
        if (code > 0xFFFF) {
            // Splits into a surrogate pair, the reverse of decode_escape: 0x1F600 - 0x10000 =
            // 0xF600, which gives 0xD800 + 0x3D and 0xDC00 + 0x200.
            code -= 0x10000;
            add_escape(buffer, 0xD800 + (code >> 10));
            add_escape(buffer, 0xDC00 + (code & 0x3FF));
        } else {
            add_escape(buffer, code);
        }
    }
    luaL_addchar(&buffer, '"');
    luaL_pushresult(&buffer);
    return 1;
}

}  // namespace

void install_json_functions(lua_State* L) {
    // Registered directly rather than through set_host_global, as json_decode returns tables,
    // which HOST_VALUE cannot hold.
    lua_register(L, "json_decode", json_decode);
    lua_register(L, "json_encode_text", json_encode_text);
}

}  // namespace qelt::mt::script
