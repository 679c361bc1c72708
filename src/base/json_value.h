#pragma once
// The program's own small JSON value: the stored settings, dictionary lists handed back by
// scripts, the machine-translation settings and the start page's recent files.

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qelt {

enum JSON_KIND : std::uint32_t {
    JSON_NULL = 0,
    JSON_STRING = 1,
    JSON_INTEGER = 2,
    JSON_REAL = 3,
    JSON_OBJECT = 4,
    JSON_ARRAY = 5,
    JSON_BOOL = 6,
    JSON_UNSET = 7,  // a placeholder of the array reader; never written
};

// Deeper nesting of arrays and objects makes parse fail instead of exhausting the stack.
inline constexpr int json_max_depth = 512;

class CJsonValue {
public:
    using Object = std::map<std::string, CJsonValue>;
    using Array = std::vector<CJsonValue>;

    CJsonValue() = default;
    explicit CJsonValue(std::string text);
    explicit CJsonValue(const char* text) : CJsonValue(std::string(text)) {}
    explicit CJsonValue(std::int32_t number);
    explicit CJsonValue(double number);
    explicit CJsonValue(bool flag);
    explicit CJsonValue(Object members);
    explicit CJsonValue(Array elements);
    CJsonValue(const CJsonValue& other);
    CJsonValue(CJsonValue&& other) noexcept;
    CJsonValue& operator=(const CJsonValue& other);
    CJsonValue& operator=(CJsonValue&& other) noexcept;
    ~CJsonValue();

    JSON_KIND kind() const { return kind_; }

    // Makes the value an empty payload of `kind` (the empty string, 0, 0.0, {}, [], false);
    // a value of that kind already is emptied. JSON_UNSET changes nothing.
    void set_type(JSON_KIND kind);
    void set_bool(bool flag);
    void reset();  // the value becomes null

    // Views for readers: a value of another kind gives the empty string, object or array, 0,
    // 0.0 or false.
    const std::string& string() const;
    const Object& object() const;
    const Array& array() const;
    std::int32_t integer() const;
    double real() const;
    bool boolean() const;

    // The payload for filling the value in place; null when the value is of another kind.
    std::string* string_payload();
    Object* object_payload();
    Array* array_payload();

    // Reads one value from the text, tolerantly: much that it does not understand is skipped.
    // False for text shorter than two bytes, a NUL in the first two bytes, a broken null, a
    // byte that cannot begin a value, or nesting deeper than json_max_depth; part of a
    // structure may have been read by then. Text of whitespace only leaves the value as it was.
    bool parse(std::string_view text);

    // Writes the value; `level` counts the indentation of the pretty form in tabs.
    void write(std::ostream& out, unsigned& level, bool pretty, bool escape_slash) const;
    static void write_object(std::ostream& out, const Object& members, unsigned& level, bool pretty,
                             bool escape_slash);
    static void write_array(std::ostream& out, const Array& elements, unsigned& level, bool pretty,
                            bool escape_slash);

    bool operator==(const CJsonValue& other) const;

private:
    friend class JsonReader;

    std::variant<std::monostate, std::string, std::int32_t, double, std::unique_ptr<Object>,
                 std::unique_ptr<Array>, bool>
        payload_;
    JSON_KIND kind_ = JSON_NULL;
};

// The empty object that CJsonValue::object() shows for a value that is not an object.
const CJsonValue::Object& json_empty_object();

// The body of a JSON string for `text`, without the enclosing quotation marks.
std::string escape_json_string(std::string_view text, bool escape_slash);
// "\u00" and two lower-case hexadecimal digits.
std::string escape_json_control_char(unsigned char byte);

}  // namespace qelt
