// Feeds arbitrary bytes to every reader of what a group server sends: the handshake reply, the
// reply matching, the body codecs with their limits and the group, member and user records.
#include "server/group_connection.h"
#include "server/group_frames.h"
#include "server/group_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qelt::server;
using qelt::BINARY_READER;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    static const GROUP_KEY key = derive_group_key("0123456789");
    static CCorperativeServerConnection connection({"team", "127.0.0.1", 9001, "alice", "0123456789", 0}, {}, nullptr);
    switch (data[0] % 6) {
    case 0: {
        const HANDSHAKE_RESULT result = read_handshake_reply(bytes, key, "alice");
        if (result.error.empty() && (bytes.size() <= 8 || bytes.size() % 8 != 0)) std::abort();
        break;
    }
    case 1:
        if (connection.dispatch_reply(bytes) != (bytes.size() >= 8)) std::abort();
        break;
    case 2: {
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
    default:
        for (const CUserInfo& user : read_user_list(bytes))
            if (user.name.size() > max_group_text || user.nickname.size() > max_group_text) std::abort();
        break;
    }
    return 0;
}
