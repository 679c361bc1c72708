/*
 * Builds the scripts that carry values and answers to a page, and reads the texts the page posts.
 * Values are written by append_value, which recurses through lists and dictionaries and sends text
 * through append_string_literal; the script builders wrap those literals in a guarded call to a
 * function that page_script defines. In the other direction parse_page_message checks a posted
 * JSON text member by member and returns nothing unless the required ones fit. No state is kept
 * between calls.
 */
#include "browser/script_bridge.h"

#include "base/json_value.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qelt::browser {

namespace {

// Runs before the page's own scripts, in the main frame only. Queries wait in `pending` until
// the program answers them; a persistent query stays until it fails or is cancelled. A message
// name keeps the first function registered for it for the life of the page.
constexpr std::string_view page_script = R"js((function () {
  "use strict";
  if (typeof window.cefQuery === "function") return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var bridge = handlers ? handlers.qeltBridge : undefined;
  var pending = new Map();
  var callbacks = new Map();
  var nextId = 1;
  function post(message) {
    if (bridge) bridge.postMessage(JSON.stringify(message));
  }
  function define(name, fn) {
    Object.defineProperty(window, name, { value: fn, writable: false, configurable: false, enumerable: false });
  }
  define("cefQuery", function (query) {
    if (query === null || typeof query !== "object" || typeof query.request !== "string")
      throw new TypeError("cefQuery needs an object with a request text");
    var id = nextId++;
    var persistent = query.persistent === true;
    pending.set(id, { persistent: persistent, onSuccess: query.onSuccess, onFailure: query.onFailure });
    post({ query: id, request: query.request, persistent: persistent });
    return id;
  });
  define("cefQueryCancel", function (id) {
    if (pending.delete(id)) post({ cancel: id });
  });
  define("setMessageCallback", function (name, fn) {
    if (arguments.length !== 2 || typeof name !== "string" || typeof fn !== "function") return;
    if (!callbacks.has(name)) callbacks.set(name, fn);
  });
  define("__qeltQueryAnswer", function (id, succeeded, first, second) {
    var query = pending.get(id);
    if (!query) return;
    if (!succeeded || !query.persistent) pending.delete(id);
    var handler = succeeded ? query.onSuccess : query.onFailure;
    if (typeof handler !== "function") return;
    if (succeeded) handler(first);
    else handler(first, second);
  });
  // A long answer waits under an address of the client scheme, read once.
  define("__qeltQueryAnswerAt", function (id, address) {
    var request = new XMLHttpRequest();
    var failed = function () { window.__qeltQueryAnswer(id, false, -1, "The answer could not be read"); };
    request.open("GET", address);
    request.onload = function () {
      if (request.status === 200) window.__qeltQueryAnswer(id, true, request.responseText);
      else failed();
    };
    request.onerror = failed;
    request.send();
  });
  define("__qeltDeliver", function (name, args) {
    var fn = callbacks.get(name);
    if (!fn) return false;
    try {
      return fn(name, args) === true;
    } catch (e) {
      return false;
    }
  });
})();
)js";

void append_hex4(std::string& out, std::uint32_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 15];
}

void append_code_point(std::string& out, std::uint32_t code) {
    if (code < 0x10000) {
        append_hex4(out, code);
        return;
    }
    code -= 0x10000;
    append_hex4(out, 0xD800 + (code >> 10));
    append_hex4(out, 0xDC00 + (code & 0x3FF));
}

// Quotes, backslashes and control characters would end or break the literal, so they are escaped;
// other ASCII is copied as it is. Everything beyond ASCII goes through append_code_point.
void append_string_literal(std::string& out, std::string_view text) {
    out += '"';
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) append_hex4(out, byte);
                else out += static_cast<char>(byte);
            }
            ++at;
            continue;
        }
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + at, text.size() - at);
        // A damaged sequence costs one byte and yields one U+FFFD, so the loop advances even when
        // the decoder reports length 0, and decoding resumes at the very next byte.
        if (sequence.length == 0 || sequence.length > 4 || sequence.code > 0x10FFFF) {
            append_hex4(out, 0xFFFD);
            ++at;
            continue;
        }
        append_code_point(out, sequence.code);
        at += sequence.length;
    }
    out += '"';
}

// NaN and the infinities are written as the script's own names, which JSON does not have. For the
// rest, to_chars gives the shortest text that reads back as the same double, with a point in every
// locale; the longest takes 24 characters, so the buffer suffices and the error result is not
// checked.
void append_number(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr);
}

// Declared ahead because lists and dictionaries call it for their elements, to the full depth of
// the nesting.
void append_value(std::string& out, const BRIDGE_VALUE& value);

void append_list(std::string& out, const std::vector<BRIDGE_VALUE>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) out += ',';
        append_value(out, values[i]);
    }
    out += ']';
}

// Computed keys make every key an own property, where a plain "__proto__" key would set the
// object's prototype instead.
void append_dictionary(std::string& out, const BRIDGE_VALUE& value) {
    out += '{';
    // The two vectors are public and may differ in length; the surplus is left out, so three keys
    // with two items give two members.
    const std::size_t count = std::min(value.keys.size(), value.items.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) out += ',';
        out += '[';
        append_string_literal(out, value.keys[i]);
        out += "]:";
        append_value(out, value.items[i]);
    }
    out += '}';
}

// Kinds without a script form write null rather than nothing, so the list 1, binary, 2 becomes
// [1,null,2] and later elements keep their positions.
void append_value(std::string& out, const BRIDGE_VALUE& value) {
    switch (value.kind) {
    case BRIDGE_BOOL: out += value.flag ? "true" : "false"; break;
    case BRIDGE_INT: out += std::to_string(value.integer); break;
    case BRIDGE_DOUBLE: append_number(out, value.real); break;
    case BRIDGE_STRING: append_string_literal(out, value.bytes); break;
    case BRIDGE_DICTIONARY: append_dictionary(out, value); break;
    case BRIDGE_LIST: append_list(out, value.items); break;
    case BRIDGE_NULL:
    case BRIDGE_BINARY:
    case BRIDGE_INVALID: out += "null"; break;
    }
}

// A positive id that a page gave its query.
std::optional<std::int64_t> read_query_id(const CJsonValue& value) {
    // The kind is checked before the number is read. Zero and negative ids are refused; the page
    // script counts its own from 1.
    if (value.kind() != JSON_INTEGER || value.integer() <= 0) return std::nullopt;
    return value.integer();
}

// Calls the page's answer function with the query id and the rest of the arguments.
std::string query_answer_script(std::int64_t query_id, const std::string& arguments) {
    // The typeof test makes the script evaluate to false, instead of throwing, in a document
    // without the bridge. The arguments are pasted in unescaped, so they must already be literals:
    // id 7 with true,"ok" calls __qeltQueryAnswer(7,true,"ok").
    return "(typeof window.__qeltQueryAnswer === \"function\" && window.__qeltQueryAnswer(" + std::to_string(query_id) +
           "," + arguments + "))";
}

}  // namespace

std::string_view bridge_page_script() { return page_script; }

BRIDGE_VALUE BRIDGE_VALUE::boolean(bool value) { return {.kind = BRIDGE_BOOL, .flag = value}; }

BRIDGE_VALUE BRIDGE_VALUE::int32(std::int32_t value) { return {.kind = BRIDGE_INT, .integer = value}; }

BRIDGE_VALUE BRIDGE_VALUE::number(double value) { return {.kind = BRIDGE_DOUBLE, .real = value}; }

BRIDGE_VALUE BRIDGE_VALUE::string(std::string value) { return {.kind = BRIDGE_STRING, .bytes = std::move(value)}; }

BRIDGE_VALUE BRIDGE_VALUE::binary(std::string value) { return {.kind = BRIDGE_BINARY, .bytes = std::move(value)}; }

BRIDGE_VALUE BRIDGE_VALUE::list(std::vector<BRIDGE_VALUE> values) {
    return {.kind = BRIDGE_LIST, .items = std::move(values)};
}

BRIDGE_VALUE BRIDGE_VALUE::dictionary(std::vector<std::pair<std::string, BRIDGE_VALUE>> members) {
    BRIDGE_VALUE result;
    result.kind = BRIDGE_DICTIONARY;
    // Key and value are appended together, so the same index finds both. Duplicate keys are kept
    // and written out in order; in the page's object the last one wins.
    for (auto& [key, value] : members) {
        result.keys.push_back(std::move(key));
        result.items.push_back(std::move(value));
    }
    return result;
}

std::string script_string_literal(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes make the string grow beyond it.
    out.reserve(text.size() + 2);
    append_string_literal(out, text);
    return out;
}

std::string script_value_literal(const BRIDGE_VALUE& value) {
    std::string out;
    append_value(out, value);
    return out;
}

std::string script_list_literal(const std::vector<BRIDGE_VALUE>& values) {
    std::string out;
    append_list(out, values);
    return out;
}

// The name is escaped like any other text. The name "open" with the one integer 1 ends in
// __qeltDeliver("open",[1]), and a list without arguments is still passed as [].
std::string message_delivery_script(std::string_view name, const std::vector<BRIDGE_VALUE>& arguments) {
    std::string script = "(typeof window.__qeltDeliver === \"function\" && window.__qeltDeliver(";
    append_string_literal(script, name);
    script += ',';
    append_list(script, arguments);
    script += "))";
    return script;
}

std::string query_success_script(std::int64_t query_id, std::string_view response) {
    return query_answer_script(query_id, "true," + script_string_literal(response));
}

// Carries only the address; the page fetches the text and then calls __qeltQueryAnswer itself,
// with a failure if the fetch does not return status 200.
std::string query_success_at_script(std::int64_t query_id, std::string_view address) {
    return "(typeof window.__qeltQueryAnswerAt === \"function\" && window.__qeltQueryAnswerAt(" +
           std::to_string(query_id) + "," + script_string_literal(address) + "))";
}

std::string query_failure_script(std::int64_t query_id, int error_code, std::string_view error_message) {
    return query_answer_script(query_id, "false," + std::to_string(error_code) + "," + script_string_literal(error_message));
}

std::optional<PAGE_MESSAGE> parse_page_message(std::string_view text) {
    CJsonValue message;
    if (!message.parse(text) || message.kind() != JSON_OBJECT) return std::nullopt;
    const CJsonValue::Object& members = message.object();
    PAGE_MESSAGE result;
    // Looked for first, so an object with both a cancel and a query member counts as a cancel. A
    // bad cancel id rejects the whole text instead of falling through to the query.
    if (const auto cancel = members.find("cancel"); cancel != members.end()) {
        const auto id = read_query_id(cancel->second);
        if (!id) return std::nullopt;
        result.cancel = true;
        result.query_id = *id;
        return result;
    }
    const auto query = members.find("query");
    const auto request = members.find("request");
    if (query == members.end() || request == members.end() || request->second.kind() != JSON_STRING)
        return std::nullopt;
    const auto id = read_query_id(query->second);
    if (!id) return std::nullopt;
    result.query_id = *id;
    result.request = request->second.string();
    // Optional: when it is absent or not a boolean, such as the number 1, the query is a one-time
    // query.
    if (const auto persistent = members.find("persistent"); persistent != members.end())
        result.persistent = persistent->second.kind() == JSON_BOOL && persistent->second.boolean();
    return result;
}

}  // namespace qelt::browser
