/*
 * Answers chat requests in two stages: a key pair is exchanged for an access token, which then
 * goes into the query of the message request. The token is kept between requests and dropped when
 * a key changes, when a new fetch starts or when a request made with it fails. One lock guards the
 * settings and the token for short moments, and a second one lets a single fetch run at a time;
 * where both are needed, the fetch lock is taken first.
 */
#include "llm/providers/llm_api.h"
#include "llm/providers/provider_request.h"

namespace qelt::llm {

namespace {

constexpr std::string_view authentication_failed = "Authentication failed.";

// The keys go into the query percent-encoded, so a key holding "&" or "=" cannot change what
// the request asks for.
std::string token_path(std::string_view api_key, std::string_view secret_key) {
    return "/oauth/2.0/token?grant_type=client_credentials&client_id=" + percent_encode(api_key) +
           "&client_secret=" + percent_encode(secret_key);
}

}  // namespace

std::string CErnieAPI::load_settings(std::string_view key, const LLM_VALUE& value) {
    const std::lock_guard guard(lock_);
    std::string* field = field_of(key);
    // An unknown key is ignored and counts as success.
    if (!field) return {};
    const std::string* text = std::get_if<std::string>(&value);
    const std::string new_value = text ? *text : std::string();
    // Compared before the assignment, so storing the same key again keeps the token. A value that
    // is not text counts as empty.
    if ((field == &fields_.api_key || field == &secret_key_) && *field != new_value) access_token_.clear();
    *field = new_value;
    return {};
}

std::string CErnieAPI::check_settings() {
    const std::lock_guard guard(lock_);
    if (fields_.api_key.empty()) return "API_Key未设置。";
    if (secret_key_.empty()) return "Secret_Key未设置。";
    if (fields_.model.empty()) return "未选择模型。";
    if (fields_.endpoint.empty()) return "模型未支持。";
    return {};
}

// The pointer leads into members guarded by lock_, so the caller must hold that lock for as long
// as it uses it.
std::string* CErnieAPI::field_of(std::string_view key) {
    if (key == "API_Key") return &fields_.api_key;
    if (key == "Secret_Key") return &secret_key_;
    if (key == "model") return &fields_.model;
    if (key == "url") return &fields_.endpoint;
    return nullptr;
}

std::string CErnieAPI::access_token() {
    const std::lock_guard guard(lock_);
    return access_token_;
}

// Returns an error text, empty on success. Success does not promise a stored token, so callers
// read it back through access_token.
std::string CErnieAPI::fetch_access_token(std::string& output) {
    std::string api_key, secret_key;
    {
        // The keys are copied in a short scope, so that settings stay reachable while the network
        // request runs.
        const std::lock_guard guard(lock_);
        api_key = fields_.api_key;
        secret_key = secret_key_;
        access_token_.clear();
    }
    if (api_key.empty()) return "API_Key未设置。";
    if (secret_key.empty()) return "Secret_Key未设置。";
    output.clear();
    PROVIDER_ENDPOINT endpoint{true, llm_provider_options().ernie_token_host, token_path(api_key, secret_key)};
    std::string reply, token;
    // An empty result means the request went through; only then is there a reply to read.
    // Otherwise the token stays empty and the general message is returned.
    if (send_provider_request(endpoint, {}, "GET", {}, {}, reply).empty())
        read_ernie_token_reply(reply, token, output);
    if (token.empty()) return output.empty() ? std::string(authentication_failed) : output;
    const std::lock_guard guard(lock_);
    // Keys changed during the fetch make the token useless; the next request fetches again.
    if (fields_.api_key == api_key && secret_key_ == secret_key) access_token_ = token;
    return {};
}

std::string CErnieAPI::current_token(std::string& failure) {
    // Held through the whole fetch: a second caller waits here, then finds the new token on the
    // next line and sends no request of its own.
    const std::lock_guard fetching(fetch_lock_);
    if (std::string token = access_token(); !token.empty()) return token;
    std::string output;
    failure = fetch_access_token(output);
    if (!failure.empty()) return {};
    std::string token = access_token();
    // Keys changed while the token was on its way.
    if (token.empty()) failure = authentication_failed;
    return token;
}

bool CErnieAPI::generate(std::string& output, const std::string& system_prompt,
                         const std::vector<LLM_MESSAGE>& messages) {
    std::string failure;
    const std::string token = current_token(failure);
    if (token.empty()) {
        output = failure;
        return false;
    }
    // A copy, so that a settings change during the request cannot alter it halfway.
    const LLM_API_FIELDS copy = fields();
    output.clear();
    PROVIDER_POST post;
    if (!split_endpoint_url(copy.endpoint, false, post.endpoint)) return fail_request(output);
    post.endpoint.path += "?access_token=" + token;
    post.fields = {{"Content-Type", "application/json"}};
    // The system prompt is left out of the list because it travels in the body's own "system"
    // field.
    post.body["messages"] = picojson::value(message_array({}, messages));
    if (!system_prompt.empty()) post.body["system"] = picojson::value(system_prompt);
    if (post_and_read(output, post, read_ernie_reply)) return true;
    // A refused token is dropped, so that the next request asks for a fresh one.
    const std::lock_guard guard(lock_);
    // Another thread may have stored a newer token meanwhile, so only the one used here is
    // dropped. A missing response says nothing about the token, which then stays.
    if (access_token_ == token && output != no_response_text) access_token_.clear();
    return false;
}

}  // namespace qelt::llm
