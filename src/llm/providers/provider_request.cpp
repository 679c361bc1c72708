/*
 * Turns a provider's address, settings and JSON body into one HTTP exchange and picks the answer
 * out of the reply. post_and_read drives the path: it serializes the body, send_provider_request
 * works out host, port and proxy and makes the exchange, and the form's reader then writes the
 * answer or the service's own message into the output. The readers share parse_reply_object, which
 * measures nesting before the parser recurses. fail_request supplies a general text when a failure
 * left the output empty, so the output has to start empty.
 */
#include "llm/providers/provider_request.h"

#include "llm/providers/llm_api.h"

#include "base/http_client.h"

#include <cctype>
#include <charconv>
#include <exception>

namespace qelt::llm {

namespace {

constexpr std::string_view https_scheme = "https://";
constexpr std::string_view http_scheme = "http://";
// The host starts at byte 8 at the latest, so the path is looked for from there in both schemes.
constexpr std::size_t path_search_start = 8;
constexpr int max_reply_depth = 512;

// Counts open brackets in one pass without recursion: 512 open levels pass, the 513th opening
// bracket fails. Brackets inside strings are not counted, and whether "[" pairs with "]" is left
// to the parser.
bool nesting_within_limit(std::string_view body) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (in_string) {
            // Skips the escaped byte, so the quote in "a\"[" does not end the string and the
            // bracket after it stays uncounted.
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            if (++depth > max_reply_depth) return false;
        } else if (c == ']' || c == '}') --depth;
    }
    return true;
}

// The pointer refers into `object` and is valid only while that object lives. Null means the name
// is absent; a JSON null gives a pointer.
const picojson::value* member(const picojson::object& object, const char* name) {
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &found->second;
}

// The string at `name`, when the member is one.
const std::string* string_member(const picojson::object& object, const char* name) {
    const picojson::value* value = member(object, name);
    return value && value->is<std::string>() ? &value->get<std::string>() : nullptr;
}

const picojson::object* object_member(const picojson::object& object, const char* name) {
    const picojson::value* value = member(object, name);
    return value && value->is<picojson::object>() ? &value->get<picojson::object>() : nullptr;
}

// Splits "host[:port]"; false when the port is not a decimal number of 16 bits.
bool split_host(std::string_view text, std::uint16_t default_port, std::string& host, std::uint16_t& port) {
    // "h:8443" gives port 8443 and "h" the default. "h:", "h:80x" and "h:70000" fail: no digits, a
    // leftover byte, and a value beyond 16 bits.
    const auto colon = text.find(':');
    host = std::string(text.substr(0, colon));
    port = default_port;
    if (colon == std::string_view::npos) return true;
    const std::string_view digits = text.substr(colon + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
}

}  // namespace

bool split_endpoint_url(std::string_view url, bool allow_plain, PROVIDER_ENDPOINT& endpoint) {
    std::size_t host_start = 0;
    if (url.size() >= https_scheme.size() && url.starts_with(https_scheme)) {
        endpoint.tls = true;
        host_start = https_scheme.size();
    } else if (allow_plain && url.size() >= http_scheme.size() && url.starts_with(http_scheme)) {
        endpoint.tls = false;
        host_start = http_scheme.size();
    } else {
        return false;
    }
    const auto slash = url.find('/', path_search_start);
    if (slash == std::string_view::npos) return false;
    endpoint.host = std::string(url.substr(host_start, slash - host_start));
    endpoint.path = std::string(url.substr(slash));
    return true;
}

picojson::array message_array(const std::string& system_prompt, const std::vector<LLM_MESSAGE>& messages) {
    picojson::array array;
    const auto add = [&array](const std::string& role, const std::string& content) {
        picojson::object message;
        message["role"] = picojson::value(role);
        message["content"] = picojson::value(content);
        array.emplace_back(std::move(message));
    };
    if (!system_prompt.empty()) add("system", system_prompt);
    for (const LLM_MESSAGE& message : messages) add(message.role, message.content);
    return array;
}

std::string send_provider_request(const PROVIDER_ENDPOINT& endpoint, std::string_view proxy, std::string_view method,
                                  std::string_view body, const std::map<std::string, std::string>& fields,
                                  std::string& reply) {
    HTTP_ENDPOINT target;
    target.tls = endpoint.tls;
    target.path = endpoint.path.empty() ? "/" : endpoint.path;
    // The scheme only chooses the default port; a port written in the address wins.
    if (!split_host(endpoint.host, endpoint.tls ? 443 : 80, target.host, target.port)) return "bad port";
    const LLM_PROVIDER_OPTIONS options = llm_provider_options();
    // The values are matched by position, so they must follow the member order of
    // HTTP_CLIENT_OPTIONS.
    HTTP_CLIENT_OPTIONS client{options.read_limit, options.ca_file, std::string(proxy)};
    if (!proxy.empty()) {
        // The client takes the same form; only the port's digits are checked here.
        std::string proxy_host;
        std::uint16_t proxy_port = 0;
        if (!split_host(proxy, 8080, proxy_host, proxy_port)) return "bad proxy port";
    }
    // Exceptions become error text here, so callers have a single failure channel to test. `reply`
    // is assigned only on success.
    try {
        HTTP_REPLY answer;
        if (std::string error = http_request(target, method, body, fields, client, answer); !error.empty())
            return error;
        reply = std::move(answer.body);
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

bool parse_reply_object(std::string_view body, picojson::object& object) {
    if (!nesting_within_limit(body)) return false;
    picojson::value value;
    std::string error;
    try {
        picojson::parse(value, body.begin(), body.end(), &error);
    } catch (const std::exception&) {
        // A number beyond the range of a double.
        return false;
    }
    // Syntax errors arrive in `error`, while a well-formed array or bare number is caught by the
    // type check. `object` stays untouched on every failure.
    if (!error.empty() || !value.is<picojson::object>()) return false;
    object = std::move(value.get<picojson::object>());
    return true;
}

bool read_chat_completion_reply(std::string_view body, std::string& text) {
    picojson::object reply;
    if (!parse_reply_object(body, reply)) return false;
    // Only an object counts as an error, so a reply with "error": null goes on to its choices.
    if (const picojson::object* error = object_member(reply, "error")) {
        if (const std::string* message = string_member(*error, "message")) text = *message;
        return false;
    }
    const picojson::value* choices = member(reply, "choices");
    // The emptiness test must come before front(), which is undefined on an empty array.
    if (!choices || !choices->is<picojson::array>() || choices->get<picojson::array>().empty()) return false;
    const picojson::value& first = choices->get<picojson::array>().front();
    if (!first.is<picojson::object>()) return false;
    const picojson::object* message = object_member(first.get<picojson::object>(), "message");
    const std::string* content = message ? string_member(*message, "content") : nullptr;
    // A missing or null content fails with `text` unchanged, but an empty string is a valid, empty
    // answer.
    if (!content) return false;
    text = *content;
    return true;
}

// Reads no error member, so a failure leaves `text` as it was and post_and_read ends with the
// general text.
bool read_ollama_reply(std::string_view body, std::string& text) {
    picojson::object reply;
    if (!parse_reply_object(body, reply)) return false;
    const picojson::object* message = object_member(reply, "message");
    const std::string* content = message ? string_member(*message, "content") : nullptr;
    if (!content) return false;
    text = *content;
    return true;
}

bool read_tongyi_reply(std::string_view body, std::string& text) {
    picojson::object reply;
    if (!parse_reply_object(body, reply)) return false;
    // Once "output" is an object it decides the result: without a "text" string the read fails and
    // "message" is not consulted.
    if (const picojson::object* output = object_member(reply, "output")) {
        const std::string* answer = string_member(*output, "text");
        if (!answer) return false;
        text = *answer;
        return true;
    }
    if (const std::string* message = string_member(reply, "message")) text = *message;
    return false;
}

bool read_ernie_reply(std::string_view body, std::string& text) {
    picojson::object reply;
    if (!parse_reply_object(body, reply)) return false;
    // A "result" string wins even when "error_msg" is present too.
    if (const std::string* result = string_member(reply, "result")) {
        text = *result;
        return true;
    }
    if (const std::string* message = string_member(reply, "error_msg")) text = *message;
    return false;
}

bool read_ernie_token_reply(std::string_view body, std::string& token, std::string& text) {
    picojson::object reply;
    if (!parse_reply_object(body, reply)) return false;
    // The token and the failure text have separate outputs, so an error description cannot be
    // taken for a token.
    if (const std::string* found = string_member(reply, "access_token")) {
        token = *found;
        return true;
    }
    if (const std::string* description = string_member(reply, "error_description")) text = *description;
    return false;
}

bool fail_request(std::string& output) {
    if (output.empty()) output = no_response_text;
    return false;
}

}  // namespace qelt::llm

namespace qelt::llm {

bool post_and_read(std::string& output, const PROVIDER_POST& post, REPLY_READER reader) {
    std::string reply;
    const std::string body = picojson::value(post.body).serialize();
    // The transport reason is only tested for being empty; the user sees the general text instead
    // of it.
    if (!send_provider_request(post.endpoint, post.proxy, "POST", body, post.fields, reply).empty())
        return fail_request(output);
    if (reader(reply, output)) return true;
    return fail_request(output);
}

}  // namespace qelt::llm

namespace qelt::llm {

std::string percent_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Plain char may be negative, which isalnum does not accept and which would index outside
        // `hex`. As an unsigned byte, "/" (0x2F) splits into 2 and 15 and becomes "%2F".
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
            continue;
        }
        out += '%';
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

}  // namespace qelt::llm
