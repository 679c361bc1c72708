// Reply bytes in arbitrary segments through the HTTP client's reader, from a server on 127.0.0.1
// that writes them and closes. The first input byte chooses the segment length.
#include "base/http_client.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A local server thread plays the remote side: it accepts one connection, reads some of the
// request, sends the input in pieces and shuts the socket down, while the main thread runs the
// client against it. The listener is shared by all runs and lives until the process ends. The
// acceptor is built from the io_context, so that member has to come first.
struct SERVER {
    asio::io_context io_context;
    tcp::acceptor acceptor{io_context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
};

SERVER& server() {
    static SERVER instance;
    return instance;
}

void answer(std::string_view bytes, std::size_t segment) {
    tcp::socket socket(server().io_context);
    server().acceptor.accept(socket);
    char request[4096];
    boost::system::error_code error;
    socket.read_some(asio::buffer(request), error);
    // The last piece may be shorter, as substr stops at the end; an error from the read or a write
    // ends the loop.
    for (std::size_t at = 0; at < bytes.size() && !error; at += segment) {
        asio::write(socket, asio::buffer(bytes.substr(at, segment)), error);
        std::this_thread::yield();
    }
    socket.shutdown(tcp::socket::shutdown_both, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The added 1 keeps the step above zero, without which the loop would not advance: byte 0
    // gives 1, 63 gives 64, 64 gives 1 again.
    const std::size_t segment = 1 + data[0] % 64;
    std::thread peer([&] { answer(reply, segment); });
    qelt::HTTP_ENDPOINT endpoint{false, "127.0.0.1", server().acceptor.local_endpoint().port(), "/"};
    qelt::HTTP_REPLY result;
    qelt::http_get(endpoint, {std::chrono::milliseconds(500), {}, {}}, result);
    // The thread uses reply and segment by reference, so it must finish before they go out of
    // scope.
    peer.join();
    return 0;
}
