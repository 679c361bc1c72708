// Feeds arbitrary bytes to every reader of what a group server sends: the handshake reply, the
// reply matching, the body codecs with their limits, the group, member and user records, the
// term and memory records and the search replies.
#include "server/group_connection.h"
#include "server/group_frames.h"
#include "server/group_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qelt::server;
using qelt::BINARY_READER;

// One reader, or a group of related ones, is chosen by the first byte and gets the remaining bytes
// as a server's message. Beyond surviving the input, the readers must keep promises: when one
// reports success, its result has to respect the limit it was given, and a breach aborts. A failed
// read is not held to the limits. The key and the connection are static, so they are made once and
// reused by later inputs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    static const GROUP_KEY key = derive_group_key("0123456789");
    // The connection is never started here; replies are handed to it directly, without a socket.
    static CCorperativeServerConnection connection({"team", "127.0.0.1", 9001, "alice", "0123456789", 0}, {}, nullptr);
    switch (data[0] % 8) {
    case 0: {
        const HANDSHAKE_RESULT result = read_handshake_reply(bytes, key, "alice");
        // An accepted handshake must be longer than 8 bytes and a multiple of 8: 16 bytes may
        // pass, while 8 or 12 must give an error.
        if (result.error.empty() && (bytes.size() <= 8 || bytes.size() % 8 != 0)) std::abort();
        break;
    }
    case 1:
        // The result must be true exactly when there are at least 8 bytes, whatever they hold; 7
        // bytes must give false.
        if (connection.dispatch_reply(bytes) != (bytes.size() >= 8)) std::abort();
        break;
    case 2: {
        // The four codecs share this reader, so each goes on where the one before it stopped, even
        // after a failure.
        BINARY_READER reader(bytes);
        std::vector<std::string> strings;
        if (read_string_list(reader, strings, 100, 64) && strings.size() > 100) std::abort();
        std::vector<std::uint32_t> words;
        if (read_u32_array(reader, words, 4096) && words.size() > 4096) std::abort();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        if (read_u32_pair_array(reader, pairs, 100) && pairs.size() > 100) std::abort();
        std::string text;
        if (read_sized_string(reader, text, 16) && text.size() > 16) std::abort();
        break;
    }
    case 3: {
        CGroupInfo group;
        if (read_group_record(bytes, group) && (group.name.size() > max_group_text || group.note.size() > max_group_text))
            std::abort();
        break;
    }
    case 4:
        for (const CGroupMemberInfo& member : read_member_list(bytes))
            if (member.note.size() > max_group_text) std::abort();
        break;
    case 5: {
        std::uint32_t stamp = 0;
        std::vector<REMOTE_TM_HIT> hits;
        // Both search readers get the full bytes from the start, unlike the codecs above, and 4096
        // caps the number of hits.
        if (read_tm_search_reply(bytes, stamp, hits, 4096) && hits.size() > 4096) std::abort();
        std::vector<REMOTE_PHRASE_HIT> phrases;
        if (read_phrase_search_reply(bytes, stamp, phrases, 4096) && phrases.size() > 4096) std::abort();
        break;
    }
    case 6: {
        std::uint32_t position = 0;
        std::vector<TERM_TRANSFER_RECORD> terms;
        // The block reader advances its own position, while the two record readers below take the
        // same bytes from the beginning.
        read_block(bytes, position, terms, read_term_transfer_record);
        for (const REMOTE_TERM_RECORD& term : read_records(bytes, read_remote_term_record))
            if (term.source.size() > max_term_text || term.note.size() > max_term_text) std::abort();
        read_records(bytes, read_tm_record);
        break;
    }
    default:
        for (const CUserInfo& user : read_user_list(bytes))
            if (user.name.size() > max_group_text || user.nickname.size() > max_group_text) std::abort();
        break;
    }
    return 0;
}
