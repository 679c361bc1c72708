#pragma once
// The small HTTP(S) server that the test peers share: it listens on 127.0.0.1, reads one request
// per connection, asks its handler for the reply and writes it. With a certificate and key it
// speaks TLS. It runs on the caller's io_context.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace qelt::peers {

struct HTTP_REQUEST {
    std::string method;
    std::string target;
    std::map<std::string, std::string> fields;  // names in lower case
    std::string body;
    std::string raw;  // the request as received: head (as the parser keeps it) and body
};

struct HTTP_REPLY {
    unsigned status = 200;
    std::string body;
    std::string content_type = "text/plain; charset=utf-8";
    std::chrono::milliseconds delay{0};  // how long the server waits before it answers
    std::optional<std::string> raw;      // written as they stand instead of the reply above
};

using HTTP_HANDLER = std::function<HTTP_REPLY(const HTTP_REQUEST&)>;

struct TLS_FILES {
    std::string certificate_chain;  // PEM
    std::string private_key;        // PEM
};

class CHttpServer {
public:
    // Listens on 127.0.0.1 and `port` (0: a free port); with `tls`, every connection speaks TLS.
    CHttpServer(boost::asio::io_context& io_context, std::uint16_t port, HTTP_HANDLER handler,
                const TLS_FILES* tls = nullptr);
    ~CHttpServer();
    CHttpServer(const CHttpServer&) = delete;
    CHttpServer& operator=(const CHttpServer&) = delete;

    std::uint16_t port() const;

    // What the connections share with the listener; it lives while any of them runs.
    struct STATE;

private:
    std::shared_ptr<STATE> state_;
};

// Writes the text with every byte outside printable ASCII (and "\") as \xHH, so that a peer's
// record of what it received is one line per item.
std::string escape_bytes(std::string_view bytes);
// The reverse, for switches that carry bytes: \n, \r, \t, \\ and \xHH.
std::string unescape_bytes(std::string_view text);

// A switch value "name<separator>value" split at the first separator; without one, all is name.
std::pair<std::string, std::string> split_pair(std::string_view text, char separator);

// The fields of a request target's query ("/p?a=1&b=%20x"), percent escapes and '+' decoded.
std::map<std::string, std::string> query_of(std::string_view target);

}  // namespace qelt::peers
