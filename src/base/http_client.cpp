/*
 * Sends one HTTP or HTTPS request and blocks until the reply is read. http_request gives each call
 * its own io_context, starts run_request on it as a coroutine and runs the context on the calling
 * thread. run_request resolves the name, connects, opens a proxy tunnel and does the TLS handshake
 * where the endpoint needs them, and exchange then writes the request and reads the reply over
 * either kind of stream. A failed step throws inside the coroutine; the completion handler turns
 * the exception into the returned text. The deadline must be set again before each step.
 */
#include "base/http_client.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <iostream>
#include <stdexcept>

namespace qelt {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

constexpr std::uint64_t max_body = 64u << 20;
constexpr std::size_t max_status_line = 8192;

std::string lower(std::string_view text) {
    std::string copy(text);
    for (char& c : copy) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return copy;
}

// A stream's expiry stays in force for later operations until it is set again, so each step on a
// stream calls this before it starts. A zero or negative deadline also clears an earlier one.
void arm(beast::tcp_stream& stream, std::chrono::milliseconds deadline) {
    if (deadline.count() > 0)
        stream.expires_after(deadline);
    else
        stream.expires_never();
}

constexpr std::uint16_t default_proxy_port = 8080;

std::string host_and_port(const HTTP_ENDPOINT& endpoint) {
    return endpoint.host + ":" + std::to_string(endpoint.port);
}

template <typename Stream>
asio::awaitable<HTTP_REPLY> exchange(Stream& stream, const HTTP_ENDPOINT& endpoint, std::string_view method,
                                     std::string_view body, const std::map<std::string, std::string>& fields,
                                     std::chrono::milliseconds deadline, bool absolute_target) {
    const std::string path = endpoint.path.empty() ? "/" : endpoint.path;
    http::request<http::string_body> request;
    request.method_string(method);
    // A proxy needs the whole address to know where to forward a plain request; a server reached
    // directly or through a tunnel gets only the path.
    request.target(absolute_target ? "http://" + host_and_port(endpoint) + path : path);
    request.version(11);
    request.set(http::field::host, endpoint.host);
    for (const auto& [name, value] : fields) request.insert(name, value);
    // With an empty body no Content-Length is added, whatever the method.
    if (!body.empty()) {
        request.body() = body;
        request.content_length(body.size());
    }
    arm(beast::get_lowest_layer(stream), deadline);
    co_await http::async_write(stream, request, asio::use_awaitable);

    http::response_parser<http::string_body> parser;
    parser.body_limit(max_body);
    arm(beast::get_lowest_layer(stream), deadline);
    // The parser keeps the reason but not whether a space came before it, which callers tell
    // apart, so the status line is taken from the bytes before they are parsed.
    std::string received;
    const std::size_t line_end = co_await asio::async_read_until(stream, asio::dynamic_buffer(received, max_status_line),
                                                                 "\r\n", asio::use_awaitable);
    // line_end counts the line break too: "HTTP/1.1 200 OK" gives 17, and 15 bytes are kept. Bytes
    // after the line may already be in received.
    const std::string status_line = received.substr(0, line_end - 2);
    // Some servers end the line right after the code; the parser only frames the reply, so it is
    // given the empty reason it insists on.
    if (std::count(status_line.begin(), status_line.end(), ' ') == 1) received.insert(line_end - 2, " ");
    beast::flat_buffer buffer;
    // What was read for the status line has left the stream, so the parser must get it first from
    // the buffer or it would miss the start of the reply.
    buffer.commit(asio::buffer_copy(buffer.prepare(received.size()), asio::buffer(received)));
    co_await http::async_read(stream, buffer, parser, asio::use_awaitable);
    auto& response = parser.get();
    HTTP_REPLY reply;
    reply.status = response.result_int();
    const auto space = status_line.find(' ');
    reply.status_text = space == std::string::npos ? std::string() : status_line.substr(space + 1);
    // A field sent more than once keeps its last value.
    for (const auto& field : response) reply.fields[lower(field.name_string())] = std::string(field.value());
    reply.body = std::move(response.body());
    co_return reply;
}

// Asks the proxy for a tunnel to the endpoint; throws unless the proxy's status begins with 200.
asio::awaitable<void> open_tunnel(beast::tcp_stream& stream, const HTTP_ENDPOINT& endpoint,
                                  std::chrono::milliseconds deadline) {
    const std::string target = host_and_port(endpoint);
    const std::string request = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
    arm(stream, deadline);
    co_await asio::async_write(stream, asio::buffer(request), asio::use_awaitable);
    std::string answer;
    arm(stream, deadline);
    co_await asio::async_read_until(stream, asio::dynamic_buffer(answer, 16384), "\r\n\r\n", asio::use_awaitable);
    const auto space = answer.find(' ');
    if (space == std::string::npos || answer.compare(space + 1, 3, "200") != 0)
        throw std::runtime_error("代理服务器拒绝了连接：" + answer.substr(0, answer.find('\r')));
}

asio::awaitable<tcp::resolver::results_type> resolve(const HTTP_ENDPOINT& endpoint, std::chrono::milliseconds deadline) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    // Resolving has no deadline of its own, so a timer cancels it. Cancelling the timer also runs
    // the callback, but with an error, and then the lookup is left alone.
    asio::steady_timer timer(executor);
    if (deadline.count() > 0) {
        timer.expires_after(deadline);
        timer.async_wait([&resolver](const boost::system::error_code& error) {
            if (!error) resolver.cancel();
        });
    }
    auto endpoints = co_await resolver.async_resolve(endpoint.host, std::to_string(endpoint.port), asio::use_awaitable);
    timer.cancel();
    co_return endpoints;
}

// The arguments are references and views that the coroutine uses across its suspensions, so they
// must outlive it; http_request sees to this by not returning before the coroutine is done or
// destroyed.
asio::awaitable<HTTP_REPLY> run_request(const HTTP_ENDPOINT& endpoint, const HTTP_ENDPOINT* proxy,
                                        std::string_view method, std::string_view body,
                                        const std::map<std::string, std::string>& fields,
                                        const HTTP_CLIENT_OPTIONS& options) {
    // With a proxy only the proxy's name is resolved here; the endpoint's name goes to the proxy
    // as text.
    const auto endpoints = co_await resolve(proxy ? *proxy : endpoint, options.deadline);
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    arm(stream, options.deadline);
    co_await stream.async_connect(endpoints, asio::use_awaitable);
    stream.socket().set_option(tcp::no_delay(true));
    if (!endpoint.tls)
        co_return co_await exchange(stream, endpoint, method, body, fields, options.deadline, proxy != nullptr);
    // The tunnel comes before TLS so that the handshake runs with the endpoint and its certificate
    // is the one checked.
    if (proxy) co_await open_tunnel(stream, endpoint, options.deadline);

    asio::ssl::context context(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    context.set_default_verify_paths();
    if (!options.ca_file.empty()) context.load_verify_file(options.ca_file.string());
    context.set_verify_mode(asio::ssl::verify_peer);
    beast::ssl_stream<beast::tcp_stream> secure(std::move(stream), context);
    // Tells the server which name is wanted, so that one serving several names can pick the right
    // certificate.
    if (!SSL_set_tlsext_host_name(secure.native_handle(), endpoint.host.c_str()))
        throw boost::system::system_error(asio::error::invalid_argument);
    // verify_peer checks the chain only; this ties the certificate to the host asked for.
    secure.set_verify_callback(asio::ssl::host_name_verification(endpoint.host));
    arm(beast::get_lowest_layer(secure), options.deadline);
    co_await secure.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    co_return co_await exchange(secure, endpoint, method, body, fields, options.deadline, false);
}

// The reason of a failed request in the user's words. What the libraries said, with their file and
// line, means nothing to a translator: it goes to the error output for whoever looks into it.
std::string plain_failure_reason(const std::exception& failure) {
    const auto* system = dynamic_cast<const boost::system::system_error*>(&failure);
    if (system == nullptr) return failure.what();  // the program's own texts, such as a proxy's refusal
    std::clog << "network request failed: " << failure.what() << '\n';
    const boost::system::error_code code = system->code();
    if (code == asio::error::connection_refused) return "服务器拒绝连接";
    // operation_aborted belongs here because the timer in resolve ends a lookup with it.
    if (code == beast::error::timeout || code == asio::error::timed_out || code == asio::error::operation_aborted)
        return "连接超时";
    if (code == asio::error::host_not_found || code == asio::error::host_not_found_try_again ||
        code == asio::error::no_data || code == asio::error::service_not_found)
        return "找不到服务器";
    if (code == asio::error::network_unreachable || code == asio::error::host_unreachable) return "网络不通";
    if (code == asio::error::connection_reset || code == asio::error::eof || code == asio::ssl::error::stream_truncated)
        return "服务器断开了连接";
    // For TLS errors the value is a packed OpenSSL code; ERR_GET_REASON takes the reason out of
    // it, which sets a refused certificate apart from other handshake failures.
    if (code.category() == asio::error::get_ssl_category())
        return ERR_GET_REASON(static_cast<unsigned long>(code.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED
                   ? "服务器的证书未通过验证"
                   : "无法建立安全连接";
    return "网络错误";
}

constexpr auto stop_poll = std::chrono::milliseconds(50);

// Runs the request to its end, or until `stop` is raised; false when it was stopped.
bool run_unless_stopped(asio::io_context& io_context, const std::atomic<bool>* stop) {
    if (stop == nullptr) {
        io_context.run();
        return true;
    }
    // The context counts as stopped once it runs out of work, which is when the request has
    // finished. The flag is read before each slice, so one raised beforehand ends the call before
    // anything is sent.
    while (!io_context.stopped()) {
        if (stop->load()) return false;
        io_context.run_for(stop_poll);
    }
    return true;
}

// Neither ':' nor '[' passes, so IPv6 literals are refused as host names.
bool is_host_byte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

std::string parse_http_url(std::string_view url, HTTP_ENDPOINT& endpoint) {
    // Filled first and moved to endpoint at the end, so a refused address leaves the caller's
    // value as it was.
    HTTP_ENDPOINT parsed;
    std::string_view rest = url;
    if (rest.starts_with("https://")) {
        parsed.tls = true;
        parsed.port = 443;
        rest.remove_prefix(8);
    } else if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else if (rest.find("://") != std::string_view::npos) {
        return "不支持的网址：" + std::string(url);
    }
    // The path is cut off before the port is looked for; a colon in the path would otherwise be
    // taken for one.
    const auto slash = rest.find('/');
    if (slash != std::string_view::npos) {
        parsed.path = std::string(rest.substr(slash));
        rest = rest.substr(0, slash);
    }
    const auto colon = rest.find(':');
    const std::string_view host = rest.substr(0, colon);
    if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_byte)) return "网址的主机名不正确：" + std::string(url);
    parsed.host = host;
    if (colon != std::string_view::npos) {
        const std::string_view port = rest.substr(colon + 1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first byte that is no digit, so "80x" is caught by end; "host:"
        // is caught by the empty port and 70000 by the range.
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return "网址的端口不正确：" + std::string(url);
        parsed.port = static_cast<std::uint16_t>(value);
    }
    endpoint = std::move(parsed);
    return {};
}

std::string http_request(const HTTP_ENDPOINT& endpoint, std::string_view method, std::string_view body,
                         const std::map<std::string, std::string>& fields, const HTTP_CLIENT_OPTIONS& options,
                         HTTP_REPLY& reply) {
    HTTP_ENDPOINT proxy;
    if (!options.proxy.empty()) {
        if (std::string error = parse_http_url(options.proxy, proxy); !error.empty()) return error;
        // Only a text without any colon gets 8080; one with a scheme contains a colon and keeps
        // the port parse_http_url gave it.
        if (options.proxy.find(':') == std::string::npos) proxy.port = default_proxy_port;
    }
    // Declared after proxy and so destroyed before it: when the request is stopped, the suspended
    // coroutine goes with the context while the proxy it points to still exists.
    asio::io_context io_context;
    std::string error;
    asio::co_spawn(io_context,
                   run_request(endpoint, options.proxy.empty() ? nullptr : &proxy, method, body, fields, options),
                   [&](std::exception_ptr failure, HTTP_REPLY answer) {
                       if (!failure) {
                           reply = std::move(answer);
                           return;
                       }
                       try {
                           std::rethrow_exception(failure);
                       } catch (const std::exception& e) {
                           error = "网络请求失败（" + endpoint.host + ":" + std::to_string(endpoint.port) + "）：" +
                                   plain_failure_reason(e);
                       }
                   });
    try {
        if (!run_unless_stopped(io_context, options.stop)) return "网络请求已取消";
    } catch (const std::exception& e) {
        error = std::string("网络请求失败：") + plain_failure_reason(e);
    }
    return error;
}

std::string http_get(const HTTP_ENDPOINT& endpoint, const HTTP_CLIENT_OPTIONS& options, HTTP_REPLY& reply) {
    return http_request(endpoint, "GET", {}, {}, options, reply);
}

}  // namespace qelt
