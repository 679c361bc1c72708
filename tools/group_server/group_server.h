#pragma once
// A stand-in group server for the client tests. It speaks the keyed handshake and the framed
// requests from its own reading of the wire (it shares only the cipher with the client), answers
// requests from scripts, from an in-memory store (store mode) or by echoing them, misbehaves on request in every way a client must
// survive, and prints what it receives so tests can check the bytes:
//   "hello <account> <version in hex> <server name>"   a handshake message it could read
//   "recv handshake <escaped body>"                    every handshake message
//   "recv frame <escaped payload>"                     every request frame
//   "recv body <context> <escaped body>"              the same request without its header
//   "recv keepalive \x00\x00\x00\x00"                   every empty frame (its length word)
//   "closed connection"                                when a client's connection has ended

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qelt::peers {

struct GROUP_SERVER_OPTIONS {
    std::uint16_t port = 0;
    std::string token;                                // keys the handshake
    std::map<std::string, std::uint32_t> members;     // account -> user id; others get "407\n"
    std::set<std::string> signed_out;                 // accounts that get "408\n"
    std::uint32_t server_word = 0x5157;
    // Request bodies and the reply bodies they get, in turn, the last one for good; a body
    // without a script is echoed, or answered by the store in store mode.
    std::map<std::string, std::deque<std::string>> scripts;
    bool store = false;
    std::map<std::uint32_t, std::string> groups;  // of the store: id -> name
    std::map<std::uint32_t, std::uint16_t> roles; // of the store: user id -> role in every group (4 when absent)
    std::vector<std::string> common;              // of the store: common term bases and memories

    // Misbehaviour.
    bool silent_handshake = false;                   // reads the handshake, never answers
    std::optional<std::string> handshake_reply;      // this reply body instead of the judged one
    std::optional<std::uint32_t> handshake_length;   // only this length word as the reply
    bool wrong_context = false;                      // replies carry the context plus one
    bool mute = false;                               // never answers a request
    std::set<std::string> ignored;                   // request bodies it never answers
    int answer_first = -1;                           // answers only this many requests, then none
    std::chrono::milliseconds delay{0};              // before each reply
    bool unsolicited = false;                        // a frame that is no reply before each reply
    std::optional<std::uint32_t> reply_size;         // replies are payloads of this many bytes
    std::chrono::milliseconds keep_alive{0};         // sends empty frames this often
    int hold = 0;                                    // holds this many replies, then sends them last first
    int close_after = -1;                            // closes after this many requests

    // Prints nothing but its port, for benchmarks: a line per request would cost the server and
    // the process reading its output more than the requests themselves.
    bool quiet = false;
};

class CGroupServer {
public:
    CGroupServer(boost::asio::io_context& io_context, GROUP_SERVER_OPTIONS options);
    ~CGroupServer();
    CGroupServer(const CGroupServer&) = delete;
    CGroupServer& operator=(const CGroupServer&) = delete;
    std::uint16_t port() const;

    struct STATE;

private:
    std::shared_ptr<STATE> state_;
};

}  // namespace qelt::peers
