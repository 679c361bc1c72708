#pragma once
// A stand-in account server for tests and for running the program on one machine. It speaks the
// account protocol (challenge sign-in, the seven commands, framed raw-deflate definitions,
// keep-alive lines), misbehaves on request in every way a client must survive, and prints what
// it receives ("recv <escaped line>") so tests can check it.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qelt::peers {

struct ACCOUNT_SERVER_OPTIONS {
    std::uint16_t port = 0;
    std::map<std::string, std::string> accounts;  // name -> password
    std::optional<std::string> challenge;          // the challenge line without its line feed; else random
    std::string refusal = "账号或密码错误。";       // result line of a refused sign-in
    // Replies by command line (without its line feed): text lines, and bodies sent framed.
    std::map<std::string, std::string> replies;
    std::map<std::string, std::string> framed;      // deflated before framing
    std::map<std::string, std::string> raw_framed;  // framed as they are
    std::string server_list;

    // Misbehaviour.
    bool mute_login = false;      // accepts, reads, never sends the challenge
    bool mute_commands = false;   // signs in, then never answers a command
    std::chrono::milliseconds delay{0};  // before each command's reply
    int segments = 1;                     // a framed reply goes out in this many pieces...
    std::chrono::milliseconds segment_pause{0};  // ...with this pause between them
    bool bad_check = false;       // framed replies carry a wrong check byte
    bool close_in_body = false;   // a framed reply stops half-way and the connection closes
    bool long_line = false;       // commands are answered with 1025 bytes without a line feed
    bool long_challenge = false;  // the challenge line is longer than 32 bytes
    bool long_result = false;     // the result line is longer than 128 bytes
    int close_after = -1;         // the connection closes after this many answered commands
};

class CAccountServer {
public:
    CAccountServer(boost::asio::io_context& io_context, ACCOUNT_SERVER_OPTIONS options);
    ~CAccountServer();
    std::uint16_t port() const;

    // What the connections share with the listener; it lives while any of them runs.
    struct STATE;

private:
    std::shared_ptr<STATE> state_;
};

}  // namespace qelt::peers
