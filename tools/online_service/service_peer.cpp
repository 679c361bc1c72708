// qelt_online_service_peer: a translation service, a table of raw replies and an HTTP proxy for
// the tests of the HTTP(S) client and the engine scripts.
//
// It listens on 127.0.0.1 and prints "port <n> http", "port <n> proxy" and, with a certificate,
// "port <n> https". Every request an origin port receives is printed whole as "recv <escaped>";
// every request head the proxy receives as "proxy <escaped>".
//
// Switches (byte values accept \n, \r, \t, \\ and \xHH):
//   --case PATH=BYTES       the raw reply to a request for PATH (the target before '?'); the
//                           connection closes after it. "silent" answers nothing (repeatable)
//   --secret TEXT           the key of "/translate", which answers {"result": ...} when its
//                           "sign" is the HMAC-SHA256 of "q" under the key, else {"error": ...}
//   --proxy-status N        the proxy's answer to CONNECT (200 opens the tunnel)
//   --tls-cert FILE --tls-key FILE

#include "online_service/http_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace qelt::peers;

struct OPTIONS {
    std::map<std::string, std::string> cases;
    std::string secret;
    int proxy_status = 200;
    std::optional<TLS_FILES> tls;
};

std::mutex print_lock;

void print(std::string_view prefix, std::string_view bytes) {
    const std::lock_guard guard(print_lock);
    std::cout << prefix << ' ' << escape_bytes(bytes) << std::endl;
}

std::string hmac_hex(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), digest, &size);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < size; ++i) (text += digits[digest[i] >> 4]) += digits[digest[i] & 15];
    return text;
}

std::string json_reply(std::string_view body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + std::string(body);
}

// The raw reply to a request for `target`, or none for a silent case.
std::optional<std::string> answer(const OPTIONS& options, std::string_view target) {
    const std::string path(target.substr(0, target.find('?')));
    if (const auto found = options.cases.find(path); found != options.cases.end()) {
        if (found->second == "silent") return std::nullopt;
        return found->second;
    }
    if (path == "/translate") {
        auto query = query_of(target);
        const auto q = query.find("q");
        const auto sign = query.find("sign");
        if (q == query.end() || sign == query.end() || sign->second != hmac_hex(options.secret, q->second))
            return json_reply("{\"error\": \"bad signature\"}");
        return json_reply("{\"result\": \"<" + q->second + ">\", \"from\": \"" + query["from"] + "\"}");
    }
    return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
}

// Reads one request head and, with a "Content-Length", its body.
template <typename Stream>
std::string read_request(Stream& stream) {
    std::string data;
    const std::size_t head = asio::read_until(stream, asio::dynamic_buffer(data), "\r\n\r\n");
    std::size_t length = 0;
    const auto field = data.find("Content-Length: ");
    if (field != std::string::npos && field < head) length = std::stoul(data.substr(field + 16));
    if (data.size() < head + length) asio::read(stream, asio::dynamic_buffer(data), asio::transfer_exactly(head + length - data.size()));
    return data;
}

std::string target_of(std::string_view request) {
    const auto first = request.find(' ');
    const auto second = request.find(' ', first + 1);
    return std::string(request.substr(first + 1, second - first - 1));
}

template <typename Stream>
void serve_origin(Stream& stream, const OPTIONS& options) {
    const std::string request = read_request(stream);
    print("recv", request);
    const auto reply = answer(options, target_of(request));
    if (!reply) {
        // Holds the connection until the client gives up.
        char byte;
        boost::system::error_code ignored;
        stream.read_some(asio::buffer(&byte, 1), ignored);
        return;
    }
    asio::write(stream, asio::buffer(*reply));
}

void relay(tcp::socket& from, tcp::socket& to) {
    char buffer[16384];
    boost::system::error_code error;
    for (;;) {
        const std::size_t size = from.read_some(asio::buffer(buffer), error);
        if (error) break;
        asio::write(to, asio::buffer(buffer, size), error);
        if (error) break;
    }
    to.shutdown(tcp::socket::shutdown_send, error);
}

void serve_proxy(tcp::socket socket, const OPTIONS& options) {
    std::string head;
    asio::read_until(socket, asio::dynamic_buffer(head), "\r\n\r\n");
    print("proxy", head);
    if (!head.starts_with("CONNECT ")) {
        // A plain request with the absolute address: answered as the origin would.
        std::string target = target_of(head);
        const auto path = target.find('/', target.find("//") + 2);
        const auto reply = answer(options, path == std::string::npos ? "/" : target.substr(path));
        if (reply) asio::write(socket, asio::buffer(*reply));
        return;
    }
    if (options.proxy_status != 200) {
        asio::write(socket, asio::buffer("HTTP/1.1 " + std::to_string(options.proxy_status) +
                                         " Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n"));
        return;
    }
    const std::string address = target_of(head);
    const auto colon = address.rfind(':');
    tcp::resolver resolver(socket.get_executor());
    tcp::socket upstream(socket.get_executor());
    asio::connect(upstream, resolver.resolve(address.substr(0, colon), address.substr(colon + 1)));
    asio::write(socket, asio::buffer(std::string("HTTP/1.1 200 Connection established\r\n\r\n")));
    std::thread back([&] { relay(upstream, socket); });
    relay(socket, upstream);
    back.join();
}

void accept_loop(tcp::acceptor& acceptor, const std::function<void(tcp::socket)>& serve) {
    for (;;) {
        tcp::socket socket(acceptor.get_executor());
        acceptor.accept(socket);
        std::thread([serve, socket = std::move(socket)]() mutable {
            try {
                serve(std::move(socket));
            } catch (const std::exception&) {
                // A client that went away ends only its own connection.
            }
        }).detach();
    }
}

}  // namespace

int main(int argc, char** argv) {
    OPTIONS options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "qelt_online_service_peer: " << name << " needs a value\n";
            return 2;
        }
        const std::string value = unescape_bytes(argv[++i]);
        if (name == "--case") {
            const auto equals = value.find('=');
            options.cases[value.substr(0, equals)] = value.substr(equals + 1);
        } else if (name == "--secret") {
            options.secret = value;
        } else if (name == "--proxy-status") {
            options.proxy_status = std::stoi(value);
        } else if (name == "--tls-cert") {
            options.tls.emplace().certificate_chain = value;
        } else if (name == "--tls-key") {
            options.tls.value().private_key = value;
        } else {
            std::cerr << "qelt_online_service_peer: unknown switch " << name << '\n';
            return 2;
        }
    }
    try {
        asio::io_context io_context;
        const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
        tcp::acceptor http(io_context, local), proxy(io_context, local);
        std::optional<tcp::acceptor> https;
        std::optional<asio::ssl::context> tls_context;
        if (options.tls) {
            https.emplace(io_context, local);
            tls_context.emplace(asio::ssl::context::tls_server);
            tls_context->use_certificate_chain_file(options.tls->certificate_chain);
            tls_context->use_private_key_file(options.tls->private_key, asio::ssl::context::pem);
        }
        std::cout << "port " << http.local_endpoint().port() << " http" << std::endl;
        std::cout << "port " << proxy.local_endpoint().port() << " proxy" << std::endl;
        if (https) std::cout << "port " << https->local_endpoint().port() << " https" << std::endl;

        std::thread plain([&] { accept_loop(http, [&](tcp::socket socket) { serve_origin(socket, options); }); });
        std::thread proxied([&] { accept_loop(proxy, [&](tcp::socket socket) { serve_proxy(std::move(socket), options); }); });
        if (https) {
            accept_loop(*https, [&](tcp::socket socket) {
                asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls_context);
                stream.handshake(asio::ssl::stream_base::server);
                serve_origin(stream, options);
                boost::system::error_code ignored;
                stream.shutdown(ignored);
            });
        }
        plain.join();
        proxied.join();
    } catch (const std::exception& error) {
        std::cerr << "qelt_online_service_peer: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
