#pragma once
// The steps every provider request shares: the endpoint address split into host and path, the
// JSON of messages and bodies (members in ascending key order, written compactly), the one
// exchange with the service, and the readers of each form's reply.

#include "llm/llm_engine.h"

#include <picojson.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::llm {

inline constexpr std::string_view no_response_text = "Error get response.";

struct PROVIDER_ENDPOINT {
    bool tls = true;
    std::string host;  // with its port when the address gives one
    std::string path;  // from the first "/" after the host, query included
};

// Splits "https://host[:port]/path" (and "http://" when `allow_plain`); false for any other
// address, or one without a "/" after the host.
bool split_endpoint_url(std::string_view url, bool allow_plain, PROVIDER_ENDPOINT& endpoint);

// [{"content":...,"role":"system"}, ...]: the system prompt first when there is one.
picojson::array message_array(const std::string& system_prompt, const std::vector<LLM_MESSAGE>& messages);

// Sends one request and reads the whole reply body, whatever its status; empty on success, else
// the reason (connection, name, TLS, proxy, read limit, a port that is not a number).
std::string send_provider_request(const PROVIDER_ENDPOINT& endpoint, std::string_view proxy, std::string_view method,
                                  std::string_view body, const std::map<std::string, std::string>& fields,
                                  std::string& reply);

// Parses a reply; false unless it is a JSON object. Nesting deeper than the program allows is
// refused before parsing, so a hostile reply cannot exhaust the stack.
bool parse_reply_object(std::string_view body, picojson::object& object);

// The readers of a reply: true with the answer in `text`; false with the service's error message
// in `text`, or `text` left empty when the reply carries none.
bool read_chat_completion_reply(std::string_view body, std::string& text);
bool read_ollama_reply(std::string_view body, std::string& text);
bool read_tongyi_reply(std::string_view body, std::string& text);
bool read_ernie_reply(std::string_view body, std::string& text);
// The token in `token` (true), or the service's "error_description" in `text`.
bool read_ernie_token_reply(std::string_view body, std::string& token, std::string& text);

// Ends a failed request: the text becomes "Error get response." when still empty.
bool fail_request(std::string& output);

}  // namespace qelt::llm

namespace qelt::llm {

// One POST of a provider form, read with the form's reader.
struct PROVIDER_POST {
    PROVIDER_ENDPOINT endpoint;
    std::string proxy;
    std::map<std::string, std::string> fields;
    picojson::object body;
};
using REPLY_READER = bool (*)(std::string_view body, std::string& text);

// Sends the post and reads the answer into `output` (cleared by the caller); false with the
// service's message or "Error get response.".
bool post_and_read(std::string& output, const PROVIDER_POST& post, REPLY_READER reader);

}  // namespace qelt::llm

namespace qelt::llm {

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
std::string percent_encode(std::string_view text);

}  // namespace qelt::llm
