// qelt_llm_provider: a language-model service for the tests of the online providers. It answers
// in each provider's request form and checks what the form requires of the request.
//
// It listens on 127.0.0.1 and prints "port <n> http" and, with a certificate, "port <n> https".
// Every request is printed whole as "recv <escaped>".
//
// Forms, by the request's path:
//   .../oauth/2.0/token             the token service: client_id and client_secret must be the
//                                   --ernie-key and --ernie-secret; gives "token-<n>"
//   /ernie/...                      "access_token" in the query must be the last token given
//   /zhipu/.../chat/completions     "Authorization" must be a token signed with the secret of
//                                   --zhipu-key (id.secret) whose "exp" lies ahead
//   /ollama/...  /tongyi/...        those services' forms
//   anything else                   the chat-completions form
// The answer is "<model>|<role>:<content>|..." over the messages received (and the "system"
// member, for ERNIE).
//
// Switches (byte values accept \n, \r, \t, \\ and \xHH):
//   --case PATH=BYTES          the raw reply to a request for PATH (the target before '?'); the
//                              connection closes after it. "silent" answers nothing (repeatable)
//   --fail-after N             answers N requests in the forms above, then refuses every further one
//                              with status 429 and {"error": {"message": "请求过于频繁，请稍后再试。"}}
//   --ernie-key K --ernie-secret S --zhipu-key ID.SECRET
//   --tls-cert FILE --tls-key FILE

#include "online_service/http_server.h"

#include "base/base64.h"
#include "base/hmac_sha256.h"

#include <nlohmann/json.hpp>

#include <boost/asio/io_context.hpp>

#include <charconv>
#include <chrono>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace {

using namespace qelt::peers;
using json = nlohmann::json;

struct OPTIONS {
    std::map<std::string, std::string> cases;
    std::string ernie_key;
    std::string ernie_secret;
    std::string zhipu_key;
    std::optional<TLS_FILES> tls;
    std::optional<int> fail_after;
};

std::mutex state_lock;
int tokens_given = 0;
std::string last_token;
int requests_answered = 0;

void print(std::string_view prefix, std::string_view bytes) {
    const std::lock_guard guard(state_lock);
    std::cout << prefix << ' ' << escape_bytes(bytes) << std::endl;
}

HTTP_REPLY json_reply(unsigned status, const json& body) { return {status, body.dump(), "application/json", {}, {}}; }

// "<model>|role:content|..." for the messages of a chat body.
std::string answer_of(const json& body) {
    std::string answer = body.value("model", std::string("-"));
    const json& messages = body.contains("input") ? body["input"]["messages"] : body["messages"];
    if (body.contains("system")) answer += "|system:" + body["system"].get<std::string>();
    for (const json& message : messages)
        answer += "|" + message["role"].get<std::string>() + ":" + message["content"].get<std::string>();
    return answer;
}

json chat_completion(const std::string& content) {
    return {{"choices", json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", content}}}}})}};
}

// Empty when the token is one the key signed and has not expired, else why not.
std::string check_zhipu_token(const OPTIONS& options, const std::string& token) {
    const auto dot = options.zhipu_key.find('.');
    const std::string id = options.zhipu_key.substr(0, dot), secret = options.zhipu_key.substr(dot + 1);
    const auto first = token.find('.'), second = token.rfind('.');
    if (first == std::string::npos || first == second) return "malformed token";
    if (qelt::decode_base64url(token.substr(0, first)) != R"({"alg":"HS256","sign_type":"SIGN"})") return "bad header";
    if (qelt::encode_base64url(qelt::hmac_sha256(secret, token.substr(0, second))) != token.substr(second + 1))
        return "bad signature";
    const json payload =
        json::parse(qelt::decode_base64url(token.substr(first + 1, second - first - 1)).value_or(""), nullptr, false);
    if (!payload.is_object() || payload.value("api_key", "") != id) return "unknown api key";
    if (!payload["exp"].is_string() || !payload["timestamp"].is_string()) return "bad claims";
    const auto now_ms = std::uint64_t(std::time(nullptr)) * 1000;
    if (std::stoull(payload["exp"].get<std::string>()) <= now_ms) return "token expired";
    return {};
}

HTTP_REPLY answer(const OPTIONS& options, const HTTP_REQUEST& request) {
    const std::string path = request.target.substr(0, request.target.find('?'));
    if (const auto found = options.cases.find(path); found != options.cases.end()) {
        if (found->second == "silent") return {200, "", "text/plain", std::chrono::hours(1), {}};
        return {200, "", "text/plain", {}, found->second};
    }
    if (options.fail_after) {
        const std::lock_guard guard(state_lock);
        if (requests_answered >= *options.fail_after)
            return json_reply(429, {{"error", {{"message", "请求过于频繁，请稍后再试。"}}}});
        ++requests_answered;
    }
    const auto query = query_of(request.target);
    const auto value = [&query](const char* name) {
        const auto found = query.find(name);
        return found == query.end() ? std::string() : found->second;
    };
    if (path.ends_with("/oauth/2.0/token")) {
        if (value("client_id") != options.ernie_key || value("client_secret") != options.ernie_secret)
            return json_reply(401, {{"error", "invalid_client"}, {"error_description", "unknown client id"}});
        const std::lock_guard guard(state_lock);
        last_token = "token-" + std::to_string(++tokens_given);
        return json_reply(200, {{"access_token", last_token}, {"expires_in", 2592000}});
    }
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) return json_reply(400, {{"error", {{"message", "body is not a JSON object"}}}});
    if (path.starts_with("/ernie/")) {
        const std::lock_guard guard(state_lock);
        if (last_token.empty() || value("access_token") != last_token)
            return json_reply(200, {{"error_code", 111}, {"error_msg", "Access token expired"}});
        return json_reply(200, {{"result", answer_of(body)}});
    }
    if (path.starts_with("/zhipu/")) {
        const auto authorization = request.fields.find("authorization");
        const std::string refusal = check_zhipu_token(options, authorization == request.fields.end() ? "" : authorization->second);
        if (!refusal.empty()) return json_reply(401, {{"error", {{"code", "1001"}, {"message", refusal}}}});
        return json_reply(200, chat_completion(answer_of(body)));
    }
    if (path.starts_with("/ollama/"))
        return json_reply(200, {{"message", {{"role", "assistant"}, {"content", answer_of(body)}}}, {"done", true}});
    if (path.starts_with("/tongyi/")) return json_reply(200, {{"output", {{"text", answer_of(body)}}}});
    return json_reply(200, chat_completion(answer_of(body)));
}

}  // namespace

int main(int argc, char** argv) {
    OPTIONS options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "qelt_llm_provider: " << name << " needs a value\n";
            return 2;
        }
        const std::string value = unescape_bytes(argv[++i]);
        if (name == "--case") {
            const auto equals = value.find('=');
            options.cases[value.substr(0, equals)] = value.substr(equals + 1);
        } else if (name == "--fail-after") {
            int count = -1;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
            if (error != std::errc() || end != value.data() + value.size() || count < 0) {
                std::cerr << "qelt_llm_provider: --fail-after needs a count\n";
                return 2;
            }
            options.fail_after = count;
        } else if (name == "--ernie-key") {
            options.ernie_key = value;
        } else if (name == "--ernie-secret") {
            options.ernie_secret = value;
        } else if (name == "--zhipu-key") {
            options.zhipu_key = value;
        } else if (name == "--tls-cert") {
            options.tls.emplace().certificate_chain = value;
        } else if (name == "--tls-key") {
            options.tls.value().private_key = value;
        } else {
            std::cerr << "qelt_llm_provider: unknown switch " << name << '\n';
            return 2;
        }
    }
    try {
        boost::asio::io_context io_context;
        const auto handler = [&options](const HTTP_REQUEST& request) {
            print("recv", request.raw);
            try {
                return answer(options, request);
            } catch (const std::exception& error) {
                return json_reply(400, {{"error", {{"message", std::string("bad request: ") + error.what()}}}});
            }
        };
        CHttpServer plain(io_context, 0, handler);
        std::optional<CHttpServer> secure;
        if (options.tls) secure.emplace(io_context, 0, handler, &*options.tls);
        std::cout << "port " << plain.port() << " http" << std::endl;
        if (secure) std::cout << "port " << secure->port() << " https" << std::endl;
        io_context.run();
    } catch (const std::exception& error) {
        std::cerr << "qelt_llm_provider: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
