// Feeds a group-server connection's frame reader a byte stream cut into arbitrary segments, over
// a real loopback socket after a handshake this harness answers as a server would. The input's
// first byte tells how many of the next bytes are segment sizes (used in turn); the rest is the
// stream. One request waits for a reply meanwhile: whatever the stream holds, the reader must not
// break, the connection must end once the stream does, and the request must be completed.
#include "server/group_connection.h"
#include "server/group_frames.h"

#include "base/binary_io.h"
#include "base/des.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

namespace asio = boost::asio;
using namespace qelt::server;
using namespace std::chrono_literals;

constexpr std::string_view token = "0123456789";
constexpr std::string_view account = "alice";

// The accepting reply: server word, user id and the account enciphered in whole blocks.
std::string handshake_reply() {
    std::string body;
    qelt::append_u32(body, 0x5157);
    qelt::append_u32(body, 42);
    std::string check(account);
    check.resize((check.size() + 7) / 8 * 8, '\0');
    const GROUP_KEY key = derive_group_key(token);
    qelt::encrypt_blocks(reinterpret_cast<std::uint8_t*>(check.data()), check.size(), key.data());
    return group_frame(body + check);
}

// The fuzzer's timer signal interrupts blocking socket calls; an interrupted call is made again
// for what it has not done yet. False on any other error.
bool read_exactly(asio::ip::tcp::socket& socket, char* data, std::size_t size) {
    boost::system::error_code error;
    do {
        const std::size_t got = asio::read(socket, asio::buffer(data, size), error);
        data += got;
        size -= got;
    } while (error == asio::error::interrupted);
    return !error;
}

bool write_all(asio::ip::tcp::socket& socket, std::string_view bytes, boost::system::error_code& error) {
    do {
        const std::size_t put = asio::write(socket, asio::buffer(bytes.data(), bytes.size()), error);
        bytes.remove_prefix(put);
    } while (error == asio::error::interrupted);
    return !error;
}

void accept_retrying(asio::ip::tcp::acceptor& acceptor, asio::ip::tcp::socket& socket) {
    boost::system::error_code error;
    do {
        acceptor.accept(socket, error);
    } while (error == asio::error::interrupted);
    if (error) std::abort();
}

// Reads the client's handshake message off the socket.
bool read_handshake(asio::ip::tcp::socket& socket) {
    std::array<char, 4> length_bytes{};
    if (!read_exactly(socket, length_bytes.data(), length_bytes.size())) return false;
    std::uint32_t length = 0;
    qelt::BINARY_READER(std::string_view(length_bytes.data(), 4)).read_u32(length);
    if (length > 4096) return false;
    std::string body(length, '\0');
    return read_exactly(socket, body.data(), body.size());
}

GROUP_SERVER_TIMING fuzz_timing() {
    GROUP_SERVER_TIMING timing;
    timing.connect_limit = 2s;
    timing.ready_wait = 2s;
    timing.request_limit = 60s;
    return timing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t size_count = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::uint8_t* sizes = data + 1;
    const std::string_view stream(reinterpret_cast<const char*>(data + 1 + size_count), size - 1 - size_count);

    static asio::io_context io;
    static asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    auto connection = std::make_unique<CCorperativeServerConnection>(
        GROUP_SERVER_ENDPOINT{"team", "127.0.0.1", acceptor.local_endpoint().port(), std::string(account),
                              std::string(token), 0},
        fuzz_timing(), nullptr);
    if (!connection->start().empty()) std::abort();
    asio::ip::tcp::socket socket(io);
    accept_retrying(acceptor, socket);
    socket.set_option(asio::ip::tcp::no_delay(true));
    boost::system::error_code error;
    if (!read_handshake(socket) || !write_all(socket, handshake_reply(), error)) std::abort();
    if (!connection->wait_until_ready(2000ms).empty()) std::abort();

    const auto request = std::make_shared<CCorperativeServerRequest>("get_last_dict_updated\n");
    if (!connection->send_request(0, request, true)) std::abort();
    for (std::size_t at = 0, turn = 0; at < stream.size() && !error; ++turn) {
        const std::size_t segment = size_count == 0 ? stream.size() : std::max<std::size_t>(1, sizes[turn % size_count]);
        const std::string_view piece = stream.substr(at, segment);
        write_all(socket, piece, error);
        at += piece.size();
        // Lets the reader take each segment on its own now and then.
        if (turn % 4 == 3) std::this_thread::yield();
    }
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, error);
    socket.close(error);

    // The stream has ended, so the connection must end soon after.
    for (int i = 0; i < 2000 && connection->is_usable(); ++i) std::this_thread::sleep_for(1ms);
    if (connection->is_usable()) std::abort();
    connection.reset();
    if (request->wait(0ms) == request_unanswered_text) std::abort();
    return 0;
}
