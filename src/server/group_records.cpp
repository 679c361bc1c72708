#include "server/group_records.h"

#include "server/group_frames.h"

namespace qelt::server {

namespace {

template <typename Record, typename ReadOne>
std::vector<Record> read_counted_records(std::string_view reply, ReadOne read_one) {
    BINARY_READER reader(reply);
    std::uint16_t count = 0;
    std::vector<Record> records;
    if (!reader.read_u16(count)) return records;
    for (std::uint16_t i = 0; i < count; ++i) {
        Record record;
        if (!read_one(reader, record)) break;
        records.push_back(std::move(record));
    }
    return records;
}

bool read_member(BINARY_READER& reader, CGroupMemberInfo& member) {
    return reader.read_u32(member.user_id) && reader.read_u16(member.role) &&
           read_sized_string(reader, member.note, max_group_text) && reader.read_u32(member.value);
}

bool read_user(BINARY_READER& reader, CUserInfo& user) {
    return reader.read_u32(user.id) && read_sized_string(reader, user.name, max_group_text) &&
           read_sized_string(reader, user.nickname, max_group_text);
}

bool read_short_string(BINARY_READER& reader, std::string& text, std::uint32_t max_length) {
    std::uint16_t length = 0;
    std::string_view bytes;
    if (!reader.read_u16(length) || length > max_length || !reader.read_bytes(length, bytes)) return false;
    text.assign(bytes);
    return true;
}

bool read_texts(BINARY_READER& reader, std::string& source, std::string& target, std::string& note,
                std::uint32_t max_length) {
    return read_short_string(reader, source, max_length) && read_short_string(reader, target, max_length) &&
           read_short_string(reader, note, max_length);
}

}  // namespace

bool read_remote_term_record(BINARY_READER& reader, REMOTE_TERM_RECORD& record) {
    return reader.read_u32(record.id) && reader.read_u32(record.version) && reader.read_u32(record.creator) &&
           reader.read_u16(record.flags) && reader.read_u16(record.part_of_speech) &&
           read_texts(reader, record.source, record.target, record.note, max_term_text);
}

bool read_term_transfer_record(BINARY_READER& reader, TERM_TRANSFER_RECORD& record) {
    return reader.read_u16(record.flags) && reader.read_u32(record.creator) &&
           read_texts(reader, record.source, record.target, record.note, max_term_text);
}

bool read_tm_record_body(BINARY_READER& reader, REMOTE_TM_RECORD& record) {
    return reader.read_u32(record.flags) && read_texts(reader, record.source, record.target, record.note, 0xFFFF);
}

bool read_group_record(std::string_view reply, CGroupInfo& group) {
    BINARY_READER reader(reply);
    CGroupInfo read;
    if (!reader.read_u32(read.id) || !read_sized_string(reader, read.name, max_group_text) ||
        !reader.read_u16(read.role) || !read_sized_string(reader, read.note, max_group_text))
        return false;
    group = std::move(read);
    return true;
}

std::vector<CGroupMemberInfo> read_member_list(std::string_view reply) {
    return read_counted_records<CGroupMemberInfo>(reply, read_member);
}

std::vector<CUserInfo> read_user_list(std::string_view reply) { return read_counted_records<CUserInfo>(reply, read_user); }

}  // namespace qelt::server
