// The group translation-memory requests of a project's group client.
#include "server/project_group_client.h"

namespace qelt::server {

namespace {

// Limit handed to the reply readers of both searches, by sentence and by phrase; it is not sent
// with the request.
constexpr std::uint32_t max_hits = 4096;

// Each text carries its own length, so the three can be told apart without a separator. The order
// source, target, note is part of the request format, and update_tm_record puts the record id in
// front of it.
std::string texts_fields(std::string_view source, std::string_view target, std::string_view note) {
    std::string fields;
    append_sized_bytes(fields, source);
    append_sized_bytes(fields, target);
    append_sized_bytes(fields, note);
    return fields;
}

}  // namespace

// The shared pointer is copied under the lock and used after the lock is released. The caller's
// copy keeps the cache alive even if tm_db_ is replaced meanwhile. It may be null, so callers must
// test it.
std::shared_ptr<CRemoteTMDatabase> CProjectGroupClient::memory_cache() const {
    std::lock_guard hold(lock_);
    return tm_db_;
}

std::string CProjectGroupClient::add_ref_tm_database(const std::vector<std::string>& names) {
    std::string fields;
    write_string_list(fields, names);
    return refusable_request("add_ref_tm_database\n", fields, memory_setting_failed_text);
}

// The name is the whole field part, so it goes without a length, whereas add_ref_tm_database sends
// a written list.
std::string CProjectGroupClient::remove_ref_tm_database(std::string_view name) {
    return refusable_request("remove_ref_tm_database\n", name, memory_setting_failed_text);
}

// Passing false makes an empty reply a failure; get_ref_tm_database_list passes true and takes it
// as an empty list.
std::string CProjectGroupClient::get_common_tm_database_list(std::vector<std::string>& names) {
    return read_name_list("get_common_tm_database_list\n", names, common_memories_failed_text, false);
}

// id and version are outputs only: nothing the caller puts in them is sent, and both are read from
// the reply.
std::string CProjectGroupClient::add_tm_record(std::string_view source, std::string_view target, std::string_view note,
                                               std::uint32_t& id, std::uint32_t& version) {
    return checked_request(ACCESS::attach_first, "add_tm_record\n", texts_fields(source, target, note),
                           memory_add_failed_text,
                           [&](std::string_view reply) { return read_id_and_version(reply, id, version); });
}

// id travels both ways: it names the record in the request and is then read back with the version.
// The version passed in is not sent, so the server is not told which version the caller edited.
std::string CProjectGroupClient::update_tm_record(std::uint32_t& id, std::uint32_t& version, std::string_view source,
                                                  std::string_view target, std::string_view note) {
    std::string fields;
    append_u32(fields, id);
    fields += texts_fields(source, target, note);
    return checked_request(ACCESS::attach_first, "update_tm_record\n", fields, memory_update_failed_text,
                           [&](std::string_view reply) { return read_id_and_version(reply, id, version); });
}

// An empty result means only that the connection took the request, since no reply is awaited. A
// client that is not attached gets the failure text instead of being attached first. The size
// limit applies to each text separately, and a text of exactly max_memory_phrase bytes still
// passes.
std::string CProjectGroupClient::add_translation_memory(std::string_view source, std::string_view target) {
    if (source.size() > max_memory_phrase || target.size() > max_memory_phrase)
        return std::string(memory_store_failed_text);
    std::string fields;
    append_sized_bytes(fields, source);
    append_sized_bytes(fields, target);
    return send_unanswered("add_translation_memory\n", fields, memory_store_failed_text);
}

// Only the exact reply "200" counts as success, unlike remove_tm_record, where anything but the
// refusal reply does.
std::string CProjectGroupClient::confirm_tm_record(const std::vector<REMOTE_RECORD_KEY>& keys) {
    return checked_request(ACCESS::attach_first, "confirm_tm_record\n", key_list_fields(keys),
                           memory_confirm_failed_text, [](std::string_view reply) { return reply == "200"; });
}

std::string CProjectGroupClient::remove_tm_record(const std::vector<REMOTE_RECORD_KEY>& keys) {
    return refusable_request("remove_tm_record\n", key_list_fields(keys), memory_remove_failed_text);
}

std::string CProjectGroupClient::clear_tm_record(std::uint32_t member_filter, std::uint8_t state_filter) {
    return refusable_request("clear_tm_record\n", filter_fields(member_filter, state_filter), memory_clear_failed_text);
}

std::string CProjectGroupClient::get_tm_statistic(std::uint32_t& count, std::uint32_t member_filter,
                                                  std::uint8_t state_filter) {
    return checked_request(ACCESS::attach_first, "get_tm_statistic\n", filter_fields(member_filter, state_filter),
                           memory_info_failed_text,
                           [&count](std::string_view reply) { return read_exact_u32(reply, count); });
}

// Mind the argument order: this method takes member_filter before filter_word, while record_list
// wants the filter word first. Both are integers, so a swap would compile without an error.
std::string CProjectGroupClient::get_tm_record_list(std::vector<REMOTE_RECORD_KEY>& keys, std::uint32_t member_filter,
                                                    std::int32_t filter_word, std::uint32_t limit) {
    return record_list("get_tm_record_list", filter_word, member_filter, limit, keys, memory_info_failed_text);
}

std::string CProjectGroupClient::download_tm_records(std::vector<REMOTE_TM_RECORD>& records,
                                                     std::uint32_t member_filter, std::uint8_t state_filter,
                                                     std::uint32_t& position, std::uint16_t block_size) {
    return download_tm_records_later(records, member_filter, state_filter, position, block_size)();
}

// records and position are held by reference until the returned wait is called, so both must
// outlive it. The position is put into the request during this call and handed to read_block when
// the reply is read.
CProjectGroupClient::REQUEST_WAIT CProjectGroupClient::download_tm_records_later(
    std::vector<REMOTE_TM_RECORD>& records, std::uint32_t member_filter, std::uint8_t state_filter,
    std::uint32_t& position, std::uint16_t block_size) {
    return checked_request_later(ACCESS::attach_first, "download_tm_records\n",
                                 block_fields(position, block_size, member_filter, state_filter),
                                 memory_download_failed_text, [&records, &position](std::string_view reply) {
                                     // Cleared only once a reply has arrived: a failed round trip
                                     // leaves the earlier block in place, a reply that cannot be
                                     // read does not.
                                     records.clear();
                                     return read_block(reply, position, records, read_tm_record_body);
                                 });
}

std::string CProjectGroupClient::upload_tm_record(std::string_view block) { return upload_tm_record_later(block)(); }

// Success is an empty reply; any text in it is reported as a failed upload. The block is copied
// into the request body before this returns, so the view need not stay valid until the wait is
// called.
CProjectGroupClient::REQUEST_WAIT CProjectGroupClient::upload_tm_record_later(std::string_view block) {
    return checked_request_later(ACCESS::attach_first, "upload_tm_record\n", block, memory_upload_failed_text,
                                 [](std::string_view reply) { return reply.empty(); });
}

std::string CProjectGroupClient::get_last_tm_updated(std::uint32_t& stamp, std::stop_token stop) {
    return checked_request(ACCESS::attached_only, "get_last_tm_updated\n", {}, memory_info_failed_text,
                           [&stamp](std::string_view reply) { return read_exact_u32(reply, stamp); }, std::move(stop));
}

std::string CProjectGroupClient::search_tm_database(std::uint32_t& stamp, std::vector<REMOTE_TM_HIT>& hits,
                                                    std::string_view sentence, bool confirmed_only, std::uint8_t mode,
                                                    std::stop_token stop) {
    if (sentence.size() > max_memory_sentence) return std::string(sentence_too_long_text);
    // Two leading bytes, then the sentence without a length, running to the end of the body. Only
    // the low two bits of mode are sent: with confirmed_only set and mode 6 the bytes are 1 and 2.
    std::string fields{static_cast<char>(confirmed_only ? 1 : 0), static_cast<char>(mode & 3)};
    fields += sentence;
    return checked_request(ACCESS::attached_only, "search_tm_database\n", fields, memory_info_failed_text,
                           [&](std::string_view reply) { return read_tm_search_reply(reply, stamp, hits, max_hits); },
                           std::move(stop));
}

std::string CProjectGroupClient::search_tm_phrase(std::uint32_t& stamp, std::vector<REMOTE_PHRASE_HIT>& hits,
                                                  std::string_view text, bool confirmed_only, std::stop_token stop) {
    if (text.size() > max_memory_phrase) return std::string(sentence_too_long_text);
    // The parentheses matter: they build one character, the flag, even when it is a zero byte.
    // With braces the 1 would become a character of its own.
    std::string fields(1, static_cast<char>(confirmed_only ? 1 : 0));
    fields += text;
    return checked_request(
        ACCESS::attached_only, "search_tm_phrase\n", fields, memory_info_failed_text,
        [&](std::string_view reply) { return read_phrase_search_reply(reply, stamp, hits, max_hits); }, std::move(stop));
}

// Asks the server even when the cache holds the record. Success can still leave record null, so
// callers must test the pointer as well as the error text.
std::string CProjectGroupClient::get_tm_record(std::uint32_t id, std::shared_ptr<const REMOTE_TM_RECORD>& record) {
    const auto cache = memory_cache();
    if (!cache) return std::string(memory_info_failed_text);
    std::string fields;
    append_u32(fields, id);
    return checked_request(ACCESS::attach_first, "get_tm_record\n", fields, memory_info_failed_text,
                           [&](std::string_view reply) {
                               // An empty reply: the server no longer has the record.
                               REMOTE_TM_RECORD read;
                               BINARY_READER reader(reply);
                               // A record that cannot be read in full is turned down before it
                               // reaches the cache, and the caller's record keeps its old value.
                               if (!reply.empty() && !read_tm_record(reader, read)) return false;
                               record = reply.empty() ? nullptr : cache->insert(std::move(read));
                               return true;
                           });
}

// The keys are taken by value because pruning changes the list.
std::string CProjectGroupClient::fetch_tm_records(std::vector<REMOTE_RECORD_KEY> keys) {
    const auto cache = memory_cache();
    if (!cache) return std::string(memory_info_failed_text);
    return update_cache_from(ACCESS::attach_first, *cache, std::move(keys), {});
}

std::string CProjectGroupClient::update_tm_cache(CRemoteTMDatabase& cache, const std::vector<REMOTE_RECORD_KEY>& keys,
                                                 std::stop_token stop) {
    // Tested before pruning, so a detached client gets the failure text even when the cache
    // already holds every key.
    if (!is_attached()) return std::string(memory_info_failed_text);
    return update_cache_from(ACCESS::attached_only, cache, keys, std::move(stop));
}

std::string CProjectGroupClient::update_cache_from(ACCESS access, CRemoteTMDatabase& cache,
                                                   std::vector<REMOTE_RECORD_KEY> keys, std::stop_token stop) {
    // prune cuts the list down to the records still to be fetched. With none left the call
    // succeeds without a request, and in the attach_first case without attaching.
    if (cache.prune(keys) == 0) return {};
    return fetch_in_batches(access, keys, "get_tm_record\n", memory_fetch_batch, memory_info_failed_text,
                            [&cache](std::string_view reply) {
                                // This callback returns nothing, so a record left out of a reply
                                // raises no error here. Whoever needs a record afterwards must
                                // test the cache lookup.
                                for (REMOTE_TM_RECORD& record : read_records(reply, read_tm_record))
                                    cache.insert(std::move(record));
                            }, std::move(stop));
}

std::string CProjectGroupClient::find_tm_record(std::uint32_t id, std::uint32_t version,
                                                std::shared_ptr<const REMOTE_TM_RECORD>& record) {
    const auto cache = memory_cache();
    if (!cache) return std::string(memory_cache_missing_text);
    // The versions must be equal, not merely recent enough: with version 4 cached, a request for 3
    // or for 5 goes to the server. get_tm_record sends only the id, so the record it returns may
    // have another version than the one asked for.
    if (auto cached = cache->find_record(id); cached && cached->version == version) {
        record = std::move(cached);
        return {};
    }
    return get_tm_record(id, record);
}

// An empty target with no error means that no usable match was found. hit_count is the number of
// search hits, whether or not a text could be taken from them.
std::string CProjectGroupClient::find_exact_tm_match(std::string& target, std::size_t& hit_count,
                                                     std::string_view text) {
    std::uint32_t stamp = 0;
    std::vector<REMOTE_TM_HIT> hits;
    if (std::string error = search_tm_database(stamp, hits, text, reviewed_tm_only(), 1); !error.empty()) return error;
    target.clear();
    hit_count = hits.size();
    if (hits.empty()) return {};
    const auto cache = memory_cache();
    std::vector<REMOTE_RECORD_KEY> keys;
    for (const REMOTE_TM_HIT& hit : hits) keys.emplace_back(hit.id, hit.version);
    if (!cache) return std::string(memory_info_failed_text);
    if (std::string error = fetch_tm_records(std::move(keys)); !error.empty()) return error;
    // Takes the first hit, in reply order, that is cached with a non-empty target. If hits 7 and 9
    // come back and 7 has no target text, the text of 9 is returned and hit_count is 2.
    for (const REMOTE_TM_HIT& hit : hits) {
        // Whatever version the cache holds: the search named the record.
        if (const auto record = cache->find_record(hit.id); record && !record->target.empty()) {
            target = record->target;
            break;
        }
    }
    return {};
}

}  // namespace qelt::server
