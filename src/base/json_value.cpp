/*
 * Parses, copies, compares and writes JSON values. CJsonValue::parse lets a JsonReader walk the
 * text; its parse handles one value and calls parse_array and parse_object, which call parse again
 * for their elements, all sharing one position, end state and depth count. The reader is lenient:
 * it skips much that is malformed instead of failing. A value keeps kind_ and payload_ in step,
 * with objects and arrays behind unique_ptr, and its accessors return empty defaults for the wrong
 * kind. Writing recurses the same way, through write_container.
 */
#include "base/json_value.h"

#include "base/startup_patterns.h"
#include "base/utf32.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace qelt {

namespace {

constexpr int end_of_input = -1;

bool is_json_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The test for c >= 0 keeps end_of_input from being cast to a char and looked up.
bool is_hex_digit(int c) {
    return c >= 0 && json_hex_digits.find(static_cast<char>(c)) != std::string_view::npos;
}

// Relies on the first ten entries of json_hex_digits being the decimal digits in order.
bool is_decimal_digit(int c) {
    return c >= json_hex_digits[0] && c <= json_hex_digits[9];
}

const std::string& empty_string() {
    static const std::string empty;
    return empty;
}

const CJsonValue::Array& empty_array() {
    static const CJsonValue::Array empty;
    return empty;
}

}  // namespace

// The reader takes bytes one at a time with the effects of a standard input stream: a read
// past the end puts it into its end state for good, and bytes taken can be put back until then.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool parse(CJsonValue& value);
    bool too_deep() const { return too_deep_; }

private:
    // Returns the byte as 0 to 255, so that 0xFF cannot be mistaken for end_of_input.
    int get() {
        if (ended_ || position_ == text_.size()) {
            ended_ = true;
            return end_of_input;
        }
        return static_cast<unsigned char>(text_[position_++]);
    }
    void put_back() {
        if (!ended_ && position_ > 0) --position_;
    }
    // Unlike get, looking past the end does not set the end state, so a byte read just before can
    // still be put back.
    int peek() const {
        return ended_ || position_ == text_.size() ? end_of_input : static_cast<unsigned char>(text_[position_]);
    }
    // Too deep nesting counts as the end, which makes the loops of all enclosing containers stop
    // at once.
    bool at_end() const { return ended_ || too_deep_; }

    // The value that follows is a literal when the next bytes are `rest`.
    bool literal_follows(std::string_view rest) {
        for (const char expected : rest) {
            if (get() != static_cast<unsigned char>(expected)) return false;
        }
        return true;
    }
    int skip_spaces() {
        int c = get();
        while (is_json_space(c)) c = get();
        return c;
    }
    // Skips to the comma or the closing byte after an element; true at the comma.
    bool skip_to_separator(int c, char closing) {
        // c starts as the element's first byte, already consumed. When it is itself the separator,
        // as in {"a":,"b":1}, it ends the element at once; otherwise the rest is read on up to the
        // separator.
        while (!at_end()) {
            if (c == ',') return true;
            if (c == closing) return false;
            c = get();
        }
        return false;
    }

    void parse_string(std::string& target);
    void parse_unicode_escape(std::string& buffer);
    void parse_number(CJsonValue& value);
    void parse_array(CJsonValue::Array& elements);
    void parse_object(CJsonValue::Object& members);
    bool enter();
    void leave() { --depth_; }

    std::string_view text_;
    std::size_t position_ = 0;
    bool ended_ = false;
    int depth_ = 0;
    bool too_deep_ = false;
};

// On refusal the depth stays as it was, so leave is called only after enter returned true. The
// flag is not cleared and fails the whole parse.
bool JsonReader::enter() {
    if (depth_ == json_max_depth) {
        too_deep_ = true;
        return false;
    }
    ++depth_;
    return true;
}

bool JsonReader::parse(CJsonValue& value) {
    // A text needs at least two bytes; 7 alone is refused. The end is tested before put_back,
    // because put_back does nothing once the end was met.
    const int first = get();
    const int second = get();
    if (second == end_of_input) return false;
    put_back();
    put_back();
    if (first == 0 || second == 0) return false;

    while (!at_end()) {
        const int c = get();
        if (c == end_of_input) break;
        switch (c) {
        case '"':
            value.set_type(JSON_STRING);
            parse_string(std::get<std::string>(value.payload_));
            return true;
        case '{':
            if (!enter()) return false;
            // set_type comes first: it installs an empty object, without which object_payload
            // would be null.
            value.set_type(JSON_OBJECT);
            parse_object(*value.object_payload());
            leave();
            return !too_deep_;
        case '[':
            if (!enter()) return false;
            value.set_type(JSON_ARRAY);
            parse_array(*value.array_payload());
            leave();
            return !too_deep_;
        case 'n':
            if (!literal_follows("ull")) return false;
            value.reset();
            return true;
        case 't':
        case 'f': {
            // A broken true or false is skipped up to its first wrong byte, and the scan goes on.
            const bool flag = c == 't';
            if (literal_follows(flag ? "rue" : "alse")) {
                value.set_bool(flag);
                return true;
            }
            continue;
        }
        default:
            break;
        }
        if (c == '-' || is_decimal_digit(c)) {
            put_back();
            parse_number(value);
            return true;
        }
        if (!is_json_space(c)) return false;
    }
    // Reached when the text ran out without a value, which is left unchanged.
    return !too_deep_;
}

void JsonReader::parse_string(std::string& target) {
    std::string buffer;
    while (!at_end()) {
        const int c = get();
        if (c == end_of_input) return;  // no closing quotation mark: the target keeps its text
        if (c == '"') {
            target = std::move(buffer);
            return;
        }
        if (c != '\\') {
            buffer += static_cast<char>(c);
            continue;
        }
        switch (const int e = get()) {
        case '"':
        case '\\':
        case '/':
            buffer += static_cast<char>(e);
            break;
        case 'b': buffer += '\b'; break;
        case 'f': buffer += '\f'; break;
        case 'n': buffer += '\n'; break;
        case 'r': buffer += '\r'; break;
        case 't': buffer += '\t'; break;
        case 'u': parse_unicode_escape(buffer); break;
        default: break;  // an unknown escape drops both bytes
        }
    }
}

// Each escape stands for itself: surrogate halves are not paired.
void JsonReader::parse_unicode_escape(std::string& buffer) {
    char field[4] = {' ', ' ', ' ', ' '};
    bool spoilt = false;
    for (char& slot : field) {
        const int c = get();
        if (c == end_of_input) break;
        if (is_hex_digit(c)) {
            slot = static_cast<char>(c);
        } else {
            spoilt = true;
        }
    }
    if (spoilt) return;
    const char* digits_end = std::find(field, field + 4, ' ');
    std::uint32_t code = 0;
    std::from_chars(field, digits_end, code, 16);
    buffer += utf32_to_utf8(std::u32string(1, static_cast<char32_t>(code)));
}

void JsonReader::parse_number(CJsonValue& value) {
    // Two zeros at the start give 0 at once, and what follows the first is left to the caller; a
    // single zero, as in 0.5, is put back and read as part of the number.
    if (peek() == '0') {
        get();
        if (peek() == '0') {
            value.set_type(JSON_INTEGER);
            return;
        }
        put_back();
    }
    std::string text;
    bool fraction = false;
    bool exponent = false;
    for (;;) {
        const int c = get();
        if (c == end_of_input) break;
        // Minus signs after the first byte and second points are dropped: 1.5.2 is read as 1.52,
        // 1-2 as 12.
        if (c == '-') {
            if (text.empty()) text += '-';
        } else if (is_decimal_digit(c)) {
            text += static_cast<char>(c);
        } else if (c == '.') {
            if (!fraction && !exponent) text += '.';
            fraction = true;
        } else if (c == 'e' || c == 'E') {
            if (exponent) continue;
            exponent = true;
            text += static_cast<char>(c);
            // The sign of an exponent must be taken here, because a later '-' is dropped and a '+'
            // ends the number.
            const int sign = peek();
            if (sign == '-' || sign == '+') text += static_cast<char>(get());
        } else {
            put_back();
            break;
        }
    }

    const char* first = text.data();
    const char* last = text.data() + text.size();
    // A point or an exponent makes a real, even when the value is whole: 2.0 is JSON_REAL, 2 is
    // JSON_INTEGER.
    if (fraction || exponent) {
        double number = 0;
        std::from_chars(first, last, number);
        value = CJsonValue(number);
        return;
    }
    // Numbers beyond the 32-bit range keep the nearest value that fits.
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    // from_chars leaves number at 0 on overflow, so the sign of the text decides which end of the
    // range to use. The clamp below brings 3000000000, which still fits 64 bits, to 2147483647.
    if (error == std::errc::result_out_of_range) {
        number = text.starts_with('-') ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    number = std::clamp<std::int64_t>(number, std::numeric_limits<std::int32_t>::min(),
                                      std::numeric_limits<std::int32_t>::max());
    value = CJsonValue(static_cast<std::int32_t>(number));
}

void JsonReader::parse_array(CJsonValue::Array& elements) {
    while (!at_end()) {
        const int c = get();
        if (c == ']' || c == end_of_input) return;
        // A comma where an element should start adds one, so [1,,2] has three; a comma right
        // before the closing bracket adds none.
        if (c == ',') {
            elements.emplace_back();
            continue;
        }
        if (is_json_space(c)) continue;
        put_back();
        CJsonValue& element = elements.emplace_back();
        // Marked JSON_UNSET so that a failed parse can be told from a null: null sets JSON_NULL
        // and stays, a value that was never set is taken off again.
        element.payload_ = std::monostate{};
        element.kind_ = JSON_UNSET;
        parse(element);
        if (element.kind() == JSON_UNSET) elements.pop_back();
        if (!skip_to_separator(c, ']')) return;
    }
}

void JsonReader::parse_object(CJsonValue::Object& members) {
    std::string key;
    while (!at_end()) {
        const int c = get();
        if (c == '}' || c == end_of_input) return;
        if (c != '"') continue;  // whitespace, commas and unquoted words are skipped
        parse_string(key);
        if (skip_spaces() != ':') continue;
        const int first = skip_spaces();
        put_back();
        // A repeated key parses into the value already there, so a later valid one replaces it.
        parse(members[key]);
        if (!skip_to_separator(first, '}')) return;
    }
}

CJsonValue::CJsonValue(std::string text) : payload_(std::move(text)), kind_(JSON_STRING) {}
CJsonValue::CJsonValue(std::int32_t number) : payload_(number), kind_(JSON_INTEGER) {}
CJsonValue::CJsonValue(double number) : payload_(number), kind_(JSON_REAL) {}
CJsonValue::CJsonValue(bool flag) : payload_(flag), kind_(JSON_BOOL) {}
CJsonValue::CJsonValue(Object members)
    : payload_(std::make_unique<Object>(std::move(members))), kind_(JSON_OBJECT) {}
CJsonValue::CJsonValue(Array elements)
    : payload_(std::make_unique<Array>(std::move(elements))), kind_(JSON_ARRAY) {}

// Objects and arrays are copied in depth, each level through this constructor again, so the copy
// shares nothing with the original.
CJsonValue::CJsonValue(const CJsonValue& other) : kind_(other.kind_) {
    switch (other.kind_) {
    case JSON_OBJECT: payload_ = std::make_unique<Object>(other.object()); break;
    case JSON_ARRAY: payload_ = std::make_unique<Array>(other.array()); break;
    case JSON_STRING: payload_ = other.string(); break;
    case JSON_INTEGER: payload_ = other.integer(); break;
    case JSON_REAL: payload_ = other.real(); break;
    case JSON_BOOL: payload_ = other.boolean(); break;
    default: break;
    }
}

CJsonValue::CJsonValue(CJsonValue&& other) noexcept
    : payload_(std::move(other.payload_)), kind_(other.kind_) {
    // A moved-from unique_ptr is null but still held by the variant; resetting makes the source a
    // proper null, so object() and array() do not dereference a null pointer.
    other.reset();
}

CJsonValue& CJsonValue::operator=(const CJsonValue& other) {
    // The full copy exists before the old payload is released, so a value can be assigned from one
    // of its own elements.
    if (this != &other) *this = CJsonValue(other);
    return *this;
}

CJsonValue& CJsonValue::operator=(CJsonValue&& other) noexcept {
    if (this == &other) return *this;
    payload_ = std::move(other.payload_);
    kind_ = other.kind_;
    other.reset();
    return *this;
}

CJsonValue::~CJsonValue() = default;

// Except for JSON_UNSET, which changes nothing, the value starts empty or zero even when it
// already had that kind.
void CJsonValue::set_type(JSON_KIND kind) {
    switch (kind) {
    case JSON_NULL: reset(); return;
    case JSON_STRING: *this = CJsonValue(std::string()); return;
    case JSON_INTEGER: *this = CJsonValue(std::int32_t{0}); return;
    case JSON_REAL: *this = CJsonValue(0.0); return;
    case JSON_OBJECT: *this = CJsonValue(Object()); return;
    case JSON_ARRAY: *this = CJsonValue(Array()); return;
    case JSON_BOOL: set_bool(false); return;
    case JSON_UNSET: return;
    }
}

void CJsonValue::set_bool(bool flag) {
    payload_ = flag;
    kind_ = JSON_BOOL;
}

void CJsonValue::reset() {
    payload_ = std::monostate{};
    kind_ = JSON_NULL;
}

const std::string& CJsonValue::string() const {
    const auto* text = std::get_if<std::string>(&payload_);
    return text != nullptr ? *text : empty_string();
}

const CJsonValue::Object& CJsonValue::object() const {
    const auto* members = std::get_if<std::unique_ptr<Object>>(&payload_);
    return members != nullptr ? **members : json_empty_object();
}

const CJsonValue::Array& CJsonValue::array() const {
    const auto* elements = std::get_if<std::unique_ptr<Array>>(&payload_);
    return elements != nullptr ? **elements : empty_array();
}

std::int32_t CJsonValue::integer() const {
    const auto* number = std::get_if<std::int32_t>(&payload_);
    return number != nullptr ? *number : 0;
}

// Nothing is converted: an integer value gives 0.0 here, as a real one gives 0 from integer().
double CJsonValue::real() const {
    const auto* number = std::get_if<double>(&payload_);
    return number != nullptr ? *number : 0.0;
}

bool CJsonValue::boolean() const {
    const auto* flag = std::get_if<bool>(&payload_);
    return flag != nullptr && *flag;
}

std::string* CJsonValue::string_payload() {
    return std::get_if<std::string>(&payload_);
}

CJsonValue::Object* CJsonValue::object_payload() {
    auto* members = std::get_if<std::unique_ptr<Object>>(&payload_);
    return members != nullptr ? members->get() : nullptr;
}

CJsonValue::Array* CJsonValue::array_payload() {
    auto* elements = std::get_if<std::unique_ptr<Array>>(&payload_);
    return elements != nullptr ? elements->get() : nullptr;
}

// Only the first value is read; text after it is not looked at. On false the value may hold what
// was parsed so far.
bool CJsonValue::parse(std::string_view text) {
    JsonReader reader(text);
    return reader.parse(*this) && !reader.too_deep();
}

// level is shared by reference through the recursion and is back at its old value when the call
// ends. A real is printed with the precision set on the stream.
void CJsonValue::write(std::ostream& out, unsigned& level, bool pretty, bool escape_slash) const {
    switch (kind_) {
    case JSON_NULL: out << "null"; break;
    case JSON_BOOL: out << (boolean() ? "true" : "false"); break;
    case JSON_INTEGER: out << integer(); break;
    case JSON_REAL: out << real(); break;
    case JSON_STRING: out << '"' << escape_json_string(string(), escape_slash) << '"'; break;
    case JSON_OBJECT: write_object(out, object(), level, pretty, escape_slash); break;
    case JSON_ARRAY: write_array(out, array(), level, pretty, escape_slash); break;
    case JSON_UNSET: break;
    }
}

namespace {

void write_tabs(std::ostream& out, unsigned level) {
    for (unsigned i = 0; i < level; ++i) out << '\t';
}

// The frame shared by objects and arrays: brackets, separators and the pretty form's layout.
template <typename Items, typename WriteItem>
void write_container(std::ostream& out, const Items& items, char open, char close, unsigned& level,
                     bool pretty, WriteItem write_item) {
    // In the pretty form each item starts on a line of its own, one tab deeper than the brackets;
    // an empty container still gets its line breaks, with an empty line between the brackets.
    out << open;
    if (pretty) {
        out << '\n';
        ++level;
    }
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            out << ',';
            if (pretty) out << '\n';
        }
        first = false;
        if (pretty) write_tabs(out, level);
        write_item(item);
    }
    // The level drops before the tabs are written, so that the closing bracket lines up with the
    // line that opened it.
    if (pretty) {
        --level;
        out << '\n';
        write_tabs(out, level);
    }
    out << close;
}

}  // namespace

void CJsonValue::write_object(std::ostream& out, const Object& members, unsigned& level, bool pretty,
                              bool escape_slash) {
    write_container(out, members, '{', '}', level, pretty, [&](const auto& member) {
        out << '"' << escape_json_string(member.first, escape_slash) << '"' << (pretty ? " : " : ":");
        member.second.write(out, level, pretty, escape_slash);
    });
}

void CJsonValue::write_array(std::ostream& out, const Array& elements, unsigned& level, bool pretty,
                             bool escape_slash) {
    write_container(out, elements, '[', ']', level, pretty,
                    [&](const CJsonValue& element) { element.write(out, level, pretty, escape_slash); });
}

bool CJsonValue::operator==(const CJsonValue& other) const {
    // Kinds must match first, so integer 1 and real 1.0 differ; containers compare element by
    // element through this operator.
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case JSON_STRING: return string() == other.string();
    case JSON_INTEGER: return integer() == other.integer();
    case JSON_REAL: return real() == other.real();
    case JSON_OBJECT: return object() == other.object();
    case JSON_ARRAY: return array() == other.array();
    case JSON_BOOL: return boolean() == other.boolean();
    default: return true;
    }
}

const CJsonValue::Object& json_empty_object() {
    static const CJsonValue::Object empty;
    return empty;
}

std::string escape_json_string(std::string_view text, bool escape_slash) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += escape_slash ? "\\/" : "/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Without the cast, bytes of UTF-8 text from 0x80 up would be negative where char is
            // signed and be escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += escape_json_control_char(static_cast<unsigned char>(c));
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string escape_json_control_char(unsigned char byte) {
    static constexpr char hex[] = "0123456789abcdef";
    return {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 15]};
}

}  // namespace qelt
