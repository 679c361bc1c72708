/*
 * Decodes reply bodies into records and encodes the fields of requests. Small readers for one
 * record or string are chained with &&, so the order of the calls is the order on the wire and the
 * first failure stops the rest. On top of them stand two kinds of list: counted lists keep the
 * records read before a failure, while search replies are taken whole or not at all. Single-record
 * readers may leave a record partly filled when they fail, so callers must look at the result.
 */
#include "server/group_records.h"

#include "server/group_frames.h"

#include <cstring>

namespace qelt::server {

namespace {

// Stops quietly at the first record that does not read: a count of 5 with bytes for 3 gives 3
// records. The caller can't tell a list cut short from a complete one, and a reply without a count
// gives an empty list.
template <typename Record, typename ReadOne>
std::vector<Record> read_counted_records(std::string_view reply, ReadOne read_one) {
    BINARY_READER reader(reply);
    std::uint16_t count = 0;
    std::vector<Record> records;
    if (!reader.read_u16(count)) return records;
    for (std::uint16_t i = 0; i < count; ++i) {
        // A new record each time, so that nothing is left over from the one moved away before it.
        Record record;
        if (!read_one(reader, record)) break;
        records.push_back(std::move(record));
    }
    return records;
}

// Takes a double as eight bytes, lowest first, and leaves `value` alone when fewer remain.
bool read_f64(BINARY_READER& reader, double& value) {
    std::string_view bytes;
    if (!reader.read_bytes(8, bytes)) return false;
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
    // Copies the bit pattern as it is; a cast would convert the number, and reading through a
    // double pointer would break the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Takes 8 + 4 + 4 = 16 bytes, the hit size that read_tm_search_reply passes on. Both must change
// together.
bool read_tm_hit(BINARY_READER& reader, REMOTE_TM_HIT& hit) {
    return read_f64(reader, hit.similarity) && reader.read_u32(hit.id) && reader.read_u32(hit.version);
}

// Here the version comes before the id, the other way round from a memory hit. Four words make the
// 16 bytes that read_phrase_search_reply names.
bool read_phrase_hit(BINARY_READER& reader, REMOTE_PHRASE_HIT& hit) {
    return reader.read_u32(hit.length) && reader.read_u32(hit.offset) && reader.read_u32(hit.version) &&
           reader.read_u32(hit.id);
}

// The stamp and, when the reply goes on, the counted hits.
template <typename Hit, typename ReadHit>
bool read_search_reply(std::string_view reply, std::uint32_t& stamp, std::vector<Hit>& hits, std::uint32_t max_count,
                       std::size_t hit_size, ReadHit read_hit) {
    BINARY_READER reader(reply);
    std::uint32_t read_stamp = 0;
    std::uint32_t count = 0;
    if (!reader.read_u32(read_stamp)) return false;
    std::vector<Hit> read;
    // A reply that ends after the stamp is valid and leaves the caller with an empty hit list.
    if (reader.remaining() > 0) {
        // With 40 bytes left and 16 for each hit, a count of 2 passes and 3 is refused before
        // anything is allocated. Bytes after the last hit are ignored.
        if (!reader.read_u32(count) || count > max_count || reader.remaining() / hit_size < count) return false;
        read.resize(count);
        // The results need no test, as the size check covers every hit, provided that hit_size is
        // what read_hit really consumes.
        for (Hit& hit : read) read_hit(reader, hit);
    }
    stamp = read_stamp;
    hits = std::move(read);
    return true;
}

// The note has a u32 length here, unlike the strings in term and memory records. A half-read
// member is dropped by read_counted_records.
bool read_member(BINARY_READER& reader, CGroupMemberInfo& member) {
    return reader.read_u32(member.user_id) && reader.read_u16(member.role) &&
           read_sized_string(reader, member.note, max_group_text) && reader.read_u32(member.value);
}

bool read_user(BINARY_READER& reader, CUserInfo& user) {
    return reader.read_u32(user.id) && read_sized_string(reader, user.name, max_group_text) &&
           read_sized_string(reader, user.nickname, max_group_text);
}

// Reads from the caller's reader directly, not from a copy as read_sized_string does, so after a
// failure the reader may already stand behind the length.
bool read_short_string(BINARY_READER& reader, std::string& text, std::uint32_t max_length) {
    std::uint16_t length = 0;
    std::string_view bytes;
    if (!reader.read_u16(length) || length > max_length || !reader.read_bytes(length, bytes)) return false;
    text.assign(bytes);
    return true;
}

// Source, target and note always follow each other in this order, with one limit for each of them.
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

// Carries neither id nor version, and the flags come first, so it can't be exchanged with
// read_remote_term_record.
bool read_term_transfer_record(BINARY_READER& reader, TERM_TRANSFER_RECORD& record) {
    return reader.read_u16(record.flags) && reader.read_u32(record.creator) &&
           read_texts(reader, record.source, record.target, record.note, max_term_text);
}

bool read_tm_record_body(BINARY_READER& reader, REMOTE_TM_RECORD& record) {
    // 0xFFFF is the most a u16 length can say, so only the remaining bytes limit these strings.
    return reader.read_u32(record.flags) && read_texts(reader, record.source, record.target, record.note, 0xFFFF);
}

// The two leading words are all that sets this apart from the transfer form; the rest is shared,
// so a change to the body reaches both.
bool read_tm_record(BINARY_READER& reader, REMOTE_TM_RECORD& record) {
    return reader.read_u32(record.id) && reader.read_u32(record.version) && read_tm_record_body(reader, record);
}

bool read_tm_search_reply(std::string_view reply, std::uint32_t& stamp, std::vector<REMOTE_TM_HIT>& hits,
                          std::uint32_t max_count) {
    return read_search_reply(reply, stamp, hits, max_count, 16, read_tm_hit);
}

bool read_phrase_search_reply(std::string_view reply, std::uint32_t& stamp, std::vector<REMOTE_PHRASE_HIT>& hits,
                              std::uint32_t max_count) {
    return read_search_reply(reply, stamp, hits, max_count, 16, read_phrase_hit);
}

// Takes 4 + 8 bytes per key, so two keys make 20 bytes; an empty list still sends its zero count.
std::string key_list_fields(const std::vector<REMOTE_RECORD_KEY>& keys) {
    std::string fields;
    append_u32(fields, static_cast<std::uint32_t>(keys.size()));
    for (const auto& [id, version] : keys) {
        append_u32(fields, id);
        append_u32(fields, version);
    }
    return fields;
}

// Writes no count, and lets a caller send a long key list in parts. `end` must not exceed
// keys.size(), as the index is not checked; an empty range gives an empty string.
std::string id_fields(const std::vector<REMOTE_RECORD_KEY>& keys, std::size_t begin, std::size_t end) {
    std::string fields;
    for (std::size_t i = begin; i < end; ++i) append_u32(fields, keys[i].first);
    return fields;
}

std::string filter_fields(std::uint32_t member_filter, std::uint8_t state_filter) {
    std::string fields;
    append_u32(fields, member_filter);
    // Only the two low bits go out: a state filter of 6 is sent as 2.
    fields += static_cast<char>(state_filter & 3);
    return fields;
}

// Always 11 bytes: 4 for the position, 2 for the block size, then the 5 of filter_fields.
std::string block_fields(std::uint32_t position, std::uint16_t block_size, std::uint32_t member_filter,
                         std::uint8_t state_filter) {
    std::string fields;
    append_u32(fields, position);
    append_u16(fields, block_size);
    return fields + filter_fields(member_filter, state_filter);
}

bool read_exact_u32(std::string_view reply, std::uint32_t& value) {
    BINARY_READER reader(reply);
    // The size is tested first, so a reply that is too short or too long leaves `value` unchanged.
    return reply.size() == 4 && reader.read_u32(value);
}

bool read_id_and_version(std::string_view reply, std::uint32_t& id, std::uint32_t& version) {
    BINARY_READER reader(reply);
    // Read into locals first, so the caller gets both values or neither.
    std::uint32_t read_id = 0;
    std::uint32_t read_version = 0;
    if (reply.size() != 8 || !reader.read_u32(read_id) || !reader.read_u32(read_version)) return false;
    id = read_id;
    version = read_version;
    return true;
}

// The role stands between the two strings on the wire, unlike the order of the fields in
// CGroupInfo. Bytes after the note are not looked at, and `group` changes only once everything has
// been read.
bool read_group_record(std::string_view reply, CGroupInfo& group) {
    BINARY_READER reader(reply);
    CGroupInfo read;
    if (!reader.read_u32(read.id) || !read_sized_string(reader, read.name, max_group_text) ||
        !reader.read_u16(read.role) || !read_sized_string(reader, read.note, max_group_text))
        return false;
    group = std::move(read);
    return true;
}

// The count is not held against max_group_ids; a count that is too high simply ends the loop when
// the bytes run out.
std::vector<CGroupMemberInfo> read_member_list(std::string_view reply) {
    return read_counted_records<CGroupMemberInfo>(reply, read_member);
}

std::vector<CUserInfo> read_user_list(std::string_view reply) { return read_counted_records<CUserInfo>(reply, read_user); }

}  // namespace qelt::server
