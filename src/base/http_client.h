#pragma once
// The one HTTP(S) client of the program: one request per call, on a connection of its own that
// is closed when the call returns. HTTPS trusts the system's certificate store and, when given,
// one more CA file, and checks the server's name. Every step (resolving and connecting, the proxy
// tunnel, the TLS handshake, writing, reading) has the same deadline, counted anew for each step.
// Through an HTTP proxy, plain requests go to the proxy with the absolute address; HTTPS opens a
// tunnel with CONNECT first and fails unless the proxy answers 200.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace qelt {

struct HTTP_ENDPOINT {
    bool tls = false;
    std::string host;
    std::uint16_t port = 80;
    std::string path = "/";
};

// Reads "http://host[:port]/path" or "https://host[:port]/path"; without a scheme the text is
// "host[:port]" and plain HTTP. Empty on success, else why the address cannot be used.
std::string parse_http_url(std::string_view url, HTTP_ENDPOINT& endpoint);

struct HTTP_CLIENT_OPTIONS {
    std::chrono::milliseconds deadline{0};  // of each step; 0: none
    std::filesystem::path ca_file;          // trusted beside the system store; empty: none
    std::string proxy;                      // "host[:port]" (port 8080 when none); empty: direct
    // Raised by another thread, it ends the request within a twentieth of a second with
    // "网络请求已取消", so that a program closing does not wait out a slow server's deadline.
    const std::atomic<bool>* stop = nullptr;
};

struct HTTP_REPLY {
    unsigned status = 0;
    std::string status_text;                    // the status line after the version, as sent: "200 OK"
    std::map<std::string, std::string> fields;  // names in lower case
    std::string body;
};

// Sends one request and reads the whole reply, whatever its status. The header fields go out in
// byte order of their names after "Host" (the host name without its port); a body gets its
// "Content-Length". Empty on success, else a Chinese error text with the reason; `reply` is
// written only on success.
std::string http_request(const HTTP_ENDPOINT& endpoint, std::string_view method, std::string_view body,
                         const std::map<std::string, std::string>& fields, const HTTP_CLIENT_OPTIONS& options,
                         HTTP_REPLY& reply);

// A GET with no body and no extra fields.
std::string http_get(const HTTP_ENDPOINT& endpoint, const HTTP_CLIENT_OPTIONS& options, HTTP_REPLY& reply);

}  // namespace qelt
