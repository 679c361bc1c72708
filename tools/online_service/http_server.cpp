/*
 * Serves HTTP, plain or over TLS, with coroutines on the caller's io_context, and holds the text
 * helpers for switches, printed records and query strings. The constructor binds the port and
 * spawns an accept loop, which starts a detached coroutine for each accepted connection; that
 * coroutine parses the request, calls the handler and writes its reply. Loop and connections share
 * one STATE through shared_ptr, so a connection still at work can outlast the CHttpServer object.
 * Nothing is accepted by the loop until the io_context runs.
 */
#include "online_service/http_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cctype>
#include <sstream>

namespace qelt::peers {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;

struct CHttpServer::STATE {
    // The acceptor is bound and listening once this returns, so port() works before the io_context
    // runs; a port that cannot be bound throws here.
    STATE(asio::io_context& io, std::uint16_t port, HTTP_HANDLER h)
        : acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), port)), handler(std::move(h)) {}
    tcp::acceptor acceptor;
    HTTP_HANDLER handler;
    // Null for a plain server; accept_loop picks the connection coroutine by it.
    std::unique_ptr<asio::ssl::context> tls;
};

namespace {

// Works on a socket or a TLS stream alike. Read and write errors, and what the handler throws,
// pass to the caller, which drops the connection without a further reply.
template <typename Stream>
asio::awaitable<void> serve_one(Stream& stream, const HTTP_HANDLER& handler) {
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> request;
    co_await http::async_read(stream, buffer, request, asio::use_awaitable);
    HTTP_REQUEST seen{std::string(request.method_string()), std::string(request.target()), {}, request.body(), {}};
    for (const auto& field : request) {
        std::string name(field.name_string());
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A repeated field keeps its last value here; the raw text below still has them all.
        seen.fields[name] = std::string(field.value());
    }
    std::ostringstream head;
    head << request.base();
    seen.raw = head.str() + request.body();
    // The handler runs on the io_context's thread and holds up other connections there, so a slow
    // answer belongs in reply.delay, where the timer suspends this coroutine alone.
    const HTTP_REPLY reply = handler(seen);
    if (reply.delay.count() > 0) {
        asio::steady_timer wait(co_await asio::this_coro::executor, reply.delay);
        co_await wait.async_wait(asio::use_awaitable);
    }
    // No status line or length is added, so a case may be malformed HTTP; the close that follows
    // marks its end.
    if (reply.raw) {
        co_await asio::async_write(stream, asio::buffer(*reply.raw), asio::use_awaitable);
        co_return;
    }
    http::response<http::string_body> response(static_cast<http::status>(reply.status), request.version());
    response.set(http::field::content_type, reply.content_type);
    response.keep_alive(false);
    response.body() = reply.body;
    // Derives Content-Length from the body, so it must follow the body's assignment.
    response.prepare_payload();
    co_await http::async_write(stream, response, asio::use_awaitable);
}

// Holds the state by value because serve_one keeps a reference to its handler across suspensions.
asio::awaitable<void> serve_plain(tcp::socket socket, std::shared_ptr<CHttpServer::STATE> state) {
    try {
        co_await serve_one(socket, state->handler);
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_send, ignored);
    } catch (const std::exception&) {
        // A client that goes away or sends nonsense ends its own connection only.
    }
}

asio::awaitable<void> serve_tls(tcp::socket socket, std::shared_ptr<CHttpServer::STATE> state) {
    try {
        asio::ssl::stream<tcp::socket> stream(std::move(socket), *state->tls);
        co_await stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        co_await serve_one(stream, state->handler);
        boost::system::error_code ignored;
        stream.lowest_layer().shutdown(tcp::socket::shutdown_send, ignored);
    } catch (const std::exception&) {
        // A failed handshake (a client that refuses the certificate) ends this connection only.
    }
}

asio::awaitable<void> accept_loop(std::shared_ptr<CHttpServer::STATE> state) {
    for (;;) {
        boost::system::error_code error;
        tcp::socket socket = co_await state->acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
        // Closing the acceptor aborts the pending accept; the is_open check also catches a close
        // that came after an accept had succeeded but before this resumed.
        if (error == asio::error::operation_aborted || !state->acceptor.is_open()) co_return;
        if (error) continue;
        const auto executor = socket.get_executor();
        if (state->tls)
            asio::co_spawn(executor, serve_tls(std::move(socket), state), asio::detached);
        else
            asio::co_spawn(executor, serve_plain(std::move(socket), state), asio::detached);
    }
}

std::string url_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign: "%41" gives "A", while a trailing
        // "%4" stays as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

}  // namespace

CHttpServer::CHttpServer(asio::io_context& io_context, std::uint16_t port, HTTP_HANDLER handler, const TLS_FILES* tls)
    : state_(std::make_shared<STATE>(io_context, port, std::move(handler))) {
    // The files are loaded before the loop is spawned, and the pointer is not kept; a file that
    // cannot be loaded throws.
    if (tls) {
        state_->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        state_->tls->use_certificate_chain_file(tls->certificate_chain);
        state_->tls->use_private_key_file(tls->private_key, asio::ssl::context::pem);
    }
    asio::co_spawn(io_context, accept_loop(state_), asio::detached);
}

// Ends the accept loop, not the connections already open.
CHttpServer::~CHttpServer() {
    boost::system::error_code ignored;
    state_->acceptor.close(ignored);
}

std::uint16_t CHttpServer::port() const { return state_->acceptor.local_endpoint().port(); }

// For example, "ann:7:3" at ':' gives "ann" and "7:3", which a caller can split again.
std::pair<std::string, std::string> split_pair(std::string_view text, char separator) {
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, at)), std::string(text.substr(at + 1))};
}

std::string escape_bytes(std::string_view bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5c, so unescape_bytes restores the exact bytes; a
        // newline becomes \x0a.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
            continue;
        }
        text += "\\x";
        text += hex[byte >> 4];
        text += hex[byte & 0x0F];
    }
    return text;
}

std::string unescape_bytes(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the end stands for itself.
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char kind = text[++i];
        if (kind == 'n') bytes += '\n';
        else if (kind == 'r') bytes += '\r';
        else if (kind == 't') bytes += '\t';
        else if (kind == 'x' && i + 2 < text.size()) {
            // "\x3d" gives "=". With fewer than two characters left, the last branch keeps the
            // "x": "\x4" gives "x4".
            bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else bytes += kind;
    }
    return bytes;
}

std::map<std::string, std::string> query_of(std::string_view target) {
    std::map<std::string, std::string> query;
    const auto mark = target.find('?');
    if (mark == std::string_view::npos) return query;
    std::string_view rest = target.substr(mark + 1);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const auto equals = pair.find('=');
        // Only the value is decoded, and a later pair of the same name replaces the earlier. A
        // pair without '=' gets an empty value: "?a&b=1+2" gives "a" as "" and "b" as "1 2".
        query[std::string(pair.substr(0, equals))] =
            equals == std::string_view::npos ? "" : url_decode(pair.substr(equals + 1));
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    return query;
}

}  // namespace qelt::peers
