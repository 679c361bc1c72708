#pragma once
// The records of groups, members and users that group-server replies carry, and their readers.
// Every length and count is checked against its limit and against the bytes that remain.

#include "base/binary_io.h"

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

// Record readers; strings are u16 length and bytes. False when the record does not read whole
// (or, for terms, a string is longer than 4096 bytes); the reader has then moved on.
bool read_remote_term_record(BINARY_READER& reader, REMOTE_TERM_RECORD& record);
bool read_term_transfer_record(BINARY_READER& reader, TERM_TRANSFER_RECORD& record);
// The body of a memory record: flags word, source, target, note.
bool read_tm_record_body(BINARY_READER& reader, REMOTE_TM_RECORD& record);

// The group record: u32 id, name, u16 role, note (strings u32 length and bytes, at most 4096).
bool read_group_record(std::string_view reply, CGroupInfo& group);
// A u16 count, then as many records as can be read within the limits; the rest is dropped.
std::vector<CGroupMemberInfo> read_member_list(std::string_view reply);
std::vector<CUserInfo> read_user_list(std::string_view reply);

}  // namespace qelt::server
