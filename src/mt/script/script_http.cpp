// http_get, http_post, https_get, https_post: one request per call, no body and no fields of
// their own; a script passes its parameters in the query. Only a "200 " status counts as success.
#include "mt/script/script_api.h"
#include "mt/script/script_host.h"
#include "script/script_state.h"

#include <mutex>

namespace qelt::mt::script {

namespace {

std::mutex options_lock;
// Callers hold options_lock for as long as they use the reference, since the object behind it is
// shared.
HTTP_CLIENT_OPTIONS& shared_options() {
    static HTTP_CLIENT_OPTIONS options{std::chrono::seconds(5), {}, {}, nullptr};
    return options;
}

// With Tls and Method as template parameters each variant is a plain function that fits
// HOST_FUNCTION. Success gives the script the body alone, failure gives nil and a message.
template <bool Tls, const char* Method>
void request(CScriptState& state, std::span<const std::string_view> args, std::vector<HOST_VALUE>& results) {
    const std::string_view url = args[0];
    const auto slash = url.find('/');
    HTTP_ENDPOINT endpoint;
    if (std::string error = parse_http_url(url.substr(0, slash), endpoint); !error.empty()) {
        results.emplace_back();
        results.emplace_back(std::move(error));
        return;
    }
    endpoint.tls = Tls;
    // A colon marks a port only before the first slash: "host/a:b" gets the default port,
    // "host:8080/a" does not.
    if (url.find(':') == std::string_view::npos || url.find(':') > slash) endpoint.port = Tls ? 443 : 80;
    endpoint.path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
    // A copy of its own: the proxy and stop set next affect this call alone, and options_lock is
    // not held during the request.
    HTTP_CLIENT_OPTIONS options = script_http_options();
    options.proxy = std::string(args[1]);
    options.stop = state.interrupt();

    HTTP_REPLY reply;
    std::string error;
    {
        const CScriptState::CClockPause pause(state);
        error = http_request(endpoint, Method, {}, {}, options, reply);
    }
    if (!error.empty()) {
        results.emplace_back();
        results.emplace_back(std::move(error));
        return;
    }
    if (reply.status_text.starts_with("200 ")) {
        results.emplace_back(std::move(reply.body));
        return;
    }
    results.emplace_back();
    // A "404 Not Found" status gives nil and "Error: 404 Not Found".
    results.emplace_back("Error: " + reply.status_text);
}

// Named arrays, since a string literal cannot be a template argument.
constexpr char get_method[] = "GET";
constexpr char post_method[] = "POST";

}  // namespace

HTTP_CLIENT_OPTIONS script_http_options() {
    // The returned copy is made before the guard lets go of the lock.
    const std::lock_guard guard(options_lock);
    return shared_options();
}

void set_script_http_options(const HTTP_CLIENT_OPTIONS& options) {
    const std::lock_guard guard(options_lock);
    shared_options() = options;
}

void install_http_functions(lua_State* L) {
    // Static because each closure keeps the address of its entry; the loop takes references for
    // the same reason.
    static const HOST_BINDING bindings[] = {
        {"http_get", request<false, get_method>, 1, 1},
        {"http_post", request<false, post_method>, 1, 1},
        {"https_get", request<true, get_method>, 1, 1},
        {"https_post", request<true, post_method>, 1, 1},
    };
    for (const auto& binding : bindings) set_host_global(L, binding);
}

}  // namespace qelt::mt::script
