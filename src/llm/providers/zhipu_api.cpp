/*
 * Sends chat-completions requests that carry a token signed anew for each one. generate works on a
 * copy of the settings, extends the endpoint's path and puts the result of make_token into the
 * Authorization field; the shared request helpers then send the post and read the reply. The clock
 * comes from the provider options when one is set there.
 */
#include "llm/providers/llm_api.h"
#include "llm/providers/provider_request.h"

#include "base/base64.h"
#include "base/hmac_sha256.h"

#include <ctime>

namespace qelt::llm {

namespace {

std::uint32_t calendar_now() {
    const auto clock = llm_provider_options().calendar_seconds;
    return clock ? clock() : static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

// The key is cut at its first dot; anything after it, further dots included, is the signing secret
// and never enters the token itself.
std::string CZhiPuAPI::make_token(std::uint32_t now, std::int32_t lifetime) {
    const std::string key = fields().api_key;
    const auto dot = key.find('.');
    if (dot == std::string::npos) return {};
    const std::uint32_t expiry = now + static_cast<std::uint32_t>(lifetime);
    picojson::object header, payload;
    header["alg"] = picojson::value("HS256");
    header["sign_type"] = picojson::value("SIGN");
    payload["api_key"] = picojson::value(key.substr(0, dot));
    // Widened to 64 bits before the multiplication, since milliseconds overflow 32 bits. With
    // `now` 1000 and `lifetime` 3000 this gives "4000000".
    payload["exp"] = picojson::value(std::to_string(std::uint64_t{expiry} * 1000));
    payload["timestamp"] = picojson::value(std::to_string(std::uint64_t{now} * 1000));
    const std::string signing_input =
        encode_base64url(picojson::value(header).serialize()) + "." + encode_base64url(picojson::value(payload).serialize());
    return signing_input + "." + encode_base64url(hmac_sha256(std::string_view(key).substr(dot + 1), signing_input));
}

bool CZhiPuAPI::generate(std::string& output, const std::string& system_prompt,
                         const std::vector<LLM_MESSAGE>& messages) {
    const LLM_API_FIELDS copy = fields();
    output.clear();
    PROVIDER_POST post;
    if (!split_endpoint_url(copy.endpoint, false, post.endpoint)) return fail_request(output);
    post.endpoint.path += "/chat/completions";
    post.fields = {{"Accept", "application/json"},
                   {"Authorization", make_token(calendar_now(), token_lifetime)},
                   {"Content-Type", "application/json; charset=UTF-8"}};
    post.body["messages"] = picojson::value(message_array(system_prompt, messages));
    post.body["model"] = picojson::value(copy.model);
    return post_and_read(output, post, read_chat_completion_reply);
}

}  // namespace qelt::llm
