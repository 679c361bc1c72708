#pragma once
// The records of groups, members and users that group-server replies carry, and their readers.
// Every length and count is checked against its limit and against the bytes that remain.

#include "base/binary_io.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt::server {

// Longest name, note or nickname and largest id list the client reads from a reply.
inline constexpr std::uint32_t max_group_text = 4096;
inline constexpr std::uint32_t max_group_ids = 4096;

enum GROUP_ROLE : std::uint16_t { GROUP_ADMINISTRATOR = 1, GROUP_LEADER = 2, GROUP_REVIEWER = 3, GROUP_TRANSLATOR = 4 };

struct CGroupInfo {
    std::uint32_t id = 0;  // 0: none
    std::uint16_t role = 0;
    std::string name;
    std::string note;
    bool operator==(const CGroupInfo&) const = default;
};

struct CGroupMemberInfo {
    std::uint32_t user_id = 0;
    std::uint16_t role = 0;
    std::string note;
    std::uint32_t value = 0;  // kept as the server sends it
    bool operator==(const CGroupMemberInfo&) const = default;
};

// A user of a group server. Cached entries are replaced, never changed, so a holder's copy stays
// as it was read.
struct CUserInfo {
    std::uint32_t id = 0;
    std::string name;
    std::string nickname;
    bool operator==(const CUserInfo&) const = default;
};

// (record id, version): how searches and lists name records without sending them.
using REMOTE_RECORD_KEY = std::pair<std::uint32_t, std::uint32_t>;
// Longest source, target or note of a term the client reads.
inline constexpr std::uint32_t max_term_text = 4096;

// One term of a group's term base.
struct REMOTE_TERM_RECORD {
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    std::uint32_t creator = 0;  // user id, 0 for none
    std::uint16_t flags = 0;    // bit 7: confirmed
    std::uint16_t part_of_speech = 0;
    std::string source;
    std::string target;
    std::string note;
    bool operator==(const REMOTE_TERM_RECORD&) const = default;
};

// One term in the download and upload blocks.
struct TERM_TRANSFER_RECORD {
    std::uint16_t flags = 0;  // bits 0-11 part of speech, bit 15 confirmed
    std::uint32_t creator = 0;
    std::string source;
    std::string target;
    std::string note;
    bool operator==(const TERM_TRANSFER_RECORD&) const = default;
};

// One record of a group's translation memory.
struct REMOTE_TM_RECORD {
    std::uint32_t flags = 0;  // bit 31 confirmed, bits 0-30 the creator's user id
    std::string source;
    std::string target;
    std::string note;
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    bool operator==(const REMOTE_TM_RECORD&) const = default;
};

// One memory record in the download and upload blocks; id and version stay 0 there.
using TM_TRANSFER_RECORD = REMOTE_TM_RECORD;

inline constexpr std::uint16_t term_transfer_confirmed = 0x8000;
inline constexpr std::uint16_t term_transfer_kind = 0x0FFF;
inline constexpr std::uint32_t memory_transfer_confirmed = 0x80000000u;
inline constexpr std::uint32_t memory_transfer_member = 0x7FFFFFFFu;

// Record readers; strings are u16 length and bytes. False when the record does not read whole
// (or, for terms, a string is longer than 4096 bytes); the reader has then moved on.
bool read_remote_term_record(BINARY_READER& reader, REMOTE_TERM_RECORD& record);
bool read_term_transfer_record(BINARY_READER& reader, TERM_TRANSFER_RECORD& record);
// The body of a memory record: flags word, source, target, note.
bool read_tm_record_body(BINARY_READER& reader, REMOTE_TM_RECORD& record);

// One hit of a memory sentence search.
struct REMOTE_TM_HIT {
    double similarity = 0;
    std::uint32_t id = 0;
    std::uint32_t version = 0;
    bool operator==(const REMOTE_TM_HIT&) const = default;
};

// One hit of a memory phrase search: where the phrase lies, then the record.
struct REMOTE_PHRASE_HIT {
    std::uint32_t length = 0;
    std::uint32_t offset = 0;
    std::uint32_t version = 0;
    std::uint32_t id = 0;
    bool operator==(const REMOTE_PHRASE_HIT&) const = default;
};

// A record in a fetch reply: u32 id, u32 version, then the body.
bool read_tm_record(BINARY_READER& reader, REMOTE_TM_RECORD& record);
// Search replies: u32 stamp, then (when longer) u32 count and the hits; false when it does not
// read whole or holds more than `max_count` hits. Outputs are written only on success.
bool read_tm_search_reply(std::string_view reply, std::uint32_t& stamp, std::vector<REMOTE_TM_HIT>& hits,
                          std::uint32_t max_count);
bool read_phrase_search_reply(std::string_view reply, std::uint32_t& stamp, std::vector<REMOTE_PHRASE_HIT>& hits,
                              std::uint32_t max_count);

// Request fields: a u32 count and the (id, version) pairs; the ids alone of keys [begin, end).
std::string key_list_fields(const std::vector<REMOTE_RECORD_KEY>& keys);
std::string id_fields(const std::vector<REMOTE_RECORD_KEY>& keys, std::size_t begin, std::size_t end);
// The member filter and the state filter (two bits) of the term-base and memory views.
std::string filter_fields(std::uint32_t member_filter, std::uint8_t state_filter);
// A download block request: where to go on, how many, and the filters.
std::string block_fields(std::uint32_t position, std::uint16_t block_size, std::uint32_t member_filter,
                         std::uint8_t state_filter);

// Records to the end of the reader or to the first that does not read.
template <typename Record>
std::vector<Record> read_records(BINARY_READER& reader, bool (*read_one)(BINARY_READER&, Record&)) {
    std::vector<Record> records;
    Record record;
    while (reader.remaining() > 0 && read_one(reader, record)) records.push_back(std::move(record));
    return records;
}
template <typename Record>
std::vector<Record> read_records(std::string_view reply, bool (*read_one)(BINARY_READER&, Record&)) {
    BINARY_READER reader(reply);
    return read_records(reader, read_one);
}
// A download block: u32 where to go on, then records; false when the reply has no u32.
template <typename Record>
bool read_block(std::string_view reply, std::uint32_t& position, std::vector<Record>& records,
                bool (*read_one)(BINARY_READER&, Record&)) {
    BINARY_READER reader(reply);
    if (!reader.read_u32(position)) return false;
    records = read_records(reader, read_one);
    return true;
}

// Replies of a fixed size: exactly a u32, or exactly a u32 id and a u32 version.
bool read_exact_u32(std::string_view reply, std::uint32_t& value);
bool read_id_and_version(std::string_view reply, std::uint32_t& id, std::uint32_t& version);

// The group record: u32 id, name, u16 role, note (strings u32 length and bytes, at most 4096).
bool read_group_record(std::string_view reply, CGroupInfo& group);
// A u16 count, then as many records as can be read within the limits; the rest is dropped.
std::vector<CGroupMemberInfo> read_member_list(std::string_view reply);
std::vector<CUserInfo> read_user_list(std::string_view reply);

}  // namespace qelt::server
