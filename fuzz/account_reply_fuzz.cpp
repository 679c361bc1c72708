// Feeds arbitrary bytes, cut into arbitrary reads, through the gathering of one account-server
// reply, and checks that it never takes more than it offers room for and ends in a sound state.
#include "server/account_protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using qelt::server::CReplyAssembler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // First byte: which line limit (reply, challenge, result) and whether frames count.
    static constexpr std::size_t limits[] = {1024, 32, 128, 5};
    const std::size_t limit = limits[data[0] & 3];
    const bool framed = (data[0] & 4) == 0;
    CReplyAssembler assembler(limit, framed);
    std::size_t at = 1;
    // Then reads: a length byte and that many bytes (cut to the room the assembler gives).
    while (at < size) {
        const auto state = assembler.state();
        if (state != CReplyAssembler::STATE::reading_line && state != CReplyAssembler::STATE::reading_body) break;
        const std::size_t room = assembler.room();
        if (room == 0 || room > qelt::server::max_frame_body + 1024) std::abort();
        std::size_t length = data[at++];
        length = std::min({length == 0 ? std::size_t{1} : length, size - at, room});
        if (length == 0) break;
        assembler.add(std::string_view(reinterpret_cast<const char*>(data + at), length));
        at += length;
    }
    const std::string& reply = assembler.reply();
    switch (assembler.state()) {
    case CReplyAssembler::STATE::complete:
        if (reply.size() > std::max(limit, qelt::server::max_frame_body)) std::abort();
        break;
    case CReplyAssembler::STATE::damaged:
        if (!reply.empty() || !framed) std::abort();
        break;
    default:
        break;
    }
    return 0;
}
