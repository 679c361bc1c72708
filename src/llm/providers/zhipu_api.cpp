#include "llm/providers/llm_api.h"
#include "llm/providers/provider_request.h"

#include "base/base64.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <ctime>

namespace qelt::llm {

namespace {

std::string base64url(std::string_view bytes) {
    std::string text = encode_base64({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return text;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &size);
    return std::string(reinterpret_cast<const char*>(digest), size);
}

std::uint32_t calendar_now() {
    const auto clock = llm_provider_options().calendar_seconds;
    return clock ? clock() : static_cast<std::uint32_t>(std::time(nullptr));
}

}  // namespace

std::string CZhiPuAPI::make_token(std::uint32_t now, std::int32_t lifetime) {
    const std::string key = fields().api_key;
    const auto dot = key.find('.');
    if (dot == std::string::npos) return {};
    const std::uint32_t expiry = now + static_cast<std::uint32_t>(lifetime);
    picojson::object header, payload;
    header["alg"] = picojson::value("HS256");
    header["sign_type"] = picojson::value("SIGN");
    payload["api_key"] = picojson::value(key.substr(0, dot));
    payload["exp"] = picojson::value(std::to_string(std::uint64_t{expiry} * 1000));
    payload["timestamp"] = picojson::value(std::to_string(std::uint64_t{now} * 1000));
    const std::string signing_input =
        base64url(picojson::value(header).serialize()) + "." + base64url(picojson::value(payload).serialize());
    return signing_input + "." + base64url(hmac_sha256(std::string_view(key).substr(dot + 1), signing_input));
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
