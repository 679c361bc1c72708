#pragma once
// The one TCP connection to the account server: connecting, the command exchange (one line out,
// one text line or framed reply back), the four steps of the sign-in and the keep-alive write.
// Every step has a deadline; a step that fails or runs late drops the socket and throws
// std::system_error out of the operation, which the client turns into its own texts.
//
// The connection has no thread: each operation runs its steps on the calling thread. Operations
// must not overlap (the client runs them all on its worker); is_open() may be asked from any
// thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qelt::server {

struct ACCOUNT_TIMEOUTS {
    std::int64_t timeout_ms = 5000;          // each ordinary step
    std::int64_t connect_timeout_ms = 2000;  // all connection attempts together
};

// Longest lines of the protocol, line feed included.
inline constexpr std::size_t max_reply_line = 1024;
inline constexpr std::size_t max_challenge_line = 32;
inline constexpr std::size_t max_result_line = 128;

// The reply of an exchange when the connection was not open; nothing was sent.
inline constexpr std::string_view server_disconnected_reply = "Server disconnected.";
// The sign-in's result until the server's result line arrives.
inline constexpr std::string_view cannot_connect_text = "无法连接服务器。";

class CQELTClientConnection {
public:
    CQELTClientConnection(std::string host, std::uint16_t port, ACCOUNT_TIMEOUTS timeouts = {});
    ~CQELTClientConnection();
    CQELTClientConnection(const CQELTClientConnection&) = delete;
    CQELTClientConnection& operator=(const CQELTClientConnection&) = delete;

    // Opens the connection unless it is open. Name resolution has no deadline; the connection
    // attempts to all resolved addresses together have connect_timeout_ms.
    void connect();
    // Shuts the socket down and closes it; the connection is then no longer open.
    void close();
    bool is_open() const;

    // Writes the command (already ended by "\n") and reads one reply into `reply`: a text line
    // less its final line feed, or the body of a framed reply. "Server disconnected." when the
    // connection is not open. A framed reply with a wrong check byte gives an empty reply and
    // closes the connection without an error.
    const std::string& send_command(std::string_view command, std::string& reply);

    // The sign-in dialogue: connects, sends "login <name>", reads the challenge line, sends the
    // line that `answer` makes of it, and returns the server's result line. `answer` returns an
    // empty line when it cannot make one; the dialogue then ends with "无法连接服务器。".
    // `answer` may throw (a challenge that is not a number) like any failed step.
    std::string login(std::string_view account_name, const std::function<std::string(std::string_view)>& answer);

    // Writes one "\n" when the connection is open; no reply is read.
    void keep_alive();

private:
    // The socket with its event loop and deadlines. It lives in the .cpp, so that the many files
    // that include this header do not compile the networking library's headers.
    struct IO;

    void write_all(std::string_view bytes);
    // Reads one reply or line through the assembler; every phase has its own deadline.
    void read_reply(class CReplyAssembler& assembler);

    std::string host_;
    std::uint16_t port_;
    std::unique_ptr<IO> io_;
    std::string send_buffer_;
    ACCOUNT_TIMEOUTS timeouts_;
};

}  // namespace qelt::server
