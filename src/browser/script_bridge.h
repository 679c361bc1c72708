#pragma once
// The script bridge between the program and its pages. Pages call `cefQuery`, `cefQueryCancel`
// and `setMessageCallback`, defined by a script that every web view runs in its main frame
// before the page; queries reach the program as posted JSON texts, and answers and program-to-
// page messages go back as script calls whose arguments are written here as script literals.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::browser {

// The name under which the view receives the messages the pages post.
inline constexpr std::string_view bridge_message_handler_name = "qeltBridge";

// The script run at the start of every main-frame document.
std::string_view bridge_page_script();

// A value of a program-to-page message. Binary and invalid values reach the page as null.
enum BRIDGE_KIND : std::uint8_t {
    BRIDGE_NULL,
    BRIDGE_BOOL,
    BRIDGE_INT,
    BRIDGE_DOUBLE,
    BRIDGE_STRING,
    BRIDGE_BINARY,
    BRIDGE_DICTIONARY,
    BRIDGE_LIST,
    BRIDGE_INVALID,
};

struct BRIDGE_VALUE {
    BRIDGE_KIND kind = BRIDGE_NULL;
    bool flag = false;
    std::int32_t integer = 0;
    double real = 0;
    std::string bytes{};              // a string's UTF-8 text, or binary bytes
    std::vector<BRIDGE_VALUE> items{};  // a list's elements, or a dictionary's values
    std::vector<std::string> keys{};    // a dictionary's keys, one per value, in order

    static BRIDGE_VALUE boolean(bool value);
    static BRIDGE_VALUE int32(std::int32_t value);
    static BRIDGE_VALUE number(double value);
    static BRIDGE_VALUE string(std::string value);
    static BRIDGE_VALUE binary(std::string value);
    static BRIDGE_VALUE list(std::vector<BRIDGE_VALUE> values);
    static BRIDGE_VALUE dictionary(std::vector<std::pair<std::string, BRIDGE_VALUE>> members);
};

// Script literals. Strings come out in ASCII with every other character escaped, so any text
// (damaged UTF-8 becomes U+FFFD) is one valid literal. Dictionaries become objects whose keys are
// own properties of their name, "__proto__" included.
std::string script_string_literal(std::string_view text);
std::string script_value_literal(const BRIDGE_VALUE& value);
std::string script_list_literal(const std::vector<BRIDGE_VALUE>& values);

// The script that calls the page function registered under `name` with (name, [arguments]); it
// evaluates to true only when the function returned the boolean true.
std::string message_delivery_script(std::string_view name, const std::vector<BRIDGE_VALUE>& arguments);
// The scripts that answer a page's query.
std::string query_success_script(std::int64_t query_id, std::string_view response);
// The script that has the page read its query's answer from the address (a long answer).
std::string query_success_at_script(std::int64_t query_id, std::string_view address);
std::string query_failure_script(std::int64_t query_id, int error_code, std::string_view error_message);

// What a page posted: a new query or the cancelling of one.
struct PAGE_MESSAGE {
    bool cancel = false;
    std::int64_t query_id = 0;
    std::string request;
    bool persistent = false;
};

// Reads a posted text: {"query":id,"request":text,"persistent":flag} or {"cancel":id}, with id a
// positive integer. None for anything else.
std::optional<PAGE_MESSAGE> parse_page_message(std::string_view text);

}  // namespace qelt::browser
