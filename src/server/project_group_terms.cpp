// The group term-base requests of a project's group client.
#include "server/project_group_client.h"

#include <algorithm>

namespace qelt::server {

namespace {

constexpr std::uint32_t max_listed_terms = 10000;
constexpr std::uint32_t max_found_terms = 4096;
constexpr std::uint32_t max_names = 32;
constexpr std::uint32_t max_name_length = 300;

std::string key_list(const std::vector<REMOTE_RECORD_KEY>& keys) {
    std::string fields;
    append_u32(fields, static_cast<std::uint32_t>(keys.size()));
    for (const auto& [id, version] : keys) {
        append_u32(fields, id);
        append_u32(fields, version);
    }
    return fields;
}

std::string ids_of(const std::vector<REMOTE_RECORD_KEY>& keys, std::size_t begin, std::size_t end) {
    std::string fields;
    for (std::size_t i = begin; i < end; ++i) append_u32(fields, keys[i].first);
    return fields;
}

std::string search_fields(bool confirmed_only, std::string_view text) {
    std::string fields(1, confirmed_only ? '\1' : '\0');
    fields += text;
    return fields;
}

// Terms to the end of a reply or to the first that does not read.
std::vector<REMOTE_TERM_RECORD> read_term_records(std::string_view reply) {
    BINARY_READER reader(reply);
    std::vector<REMOTE_TERM_RECORD> records;
    REMOTE_TERM_RECORD record;
    while (reader.remaining() > 0 && read_remote_term_record(reader, record)) records.push_back(std::move(record));
    return records;
}

// Exactly a u32 id and a u32 version.
bool read_id_and_version(std::string_view reply, std::uint32_t& id, std::uint32_t& version) {
    BINARY_READER reader(reply);
    std::uint32_t read_id = 0;
    std::uint32_t read_version = 0;
    if (reply.size() != 8 || !reader.read_u32(read_id) || !reader.read_u32(read_version)) return false;
    id = read_id;
    version = read_version;
    return true;
}

bool read_exact_u32(std::string_view reply, std::uint32_t& value) {
    BINARY_READER reader(reply);
    return reply.size() == 4 && reader.read_u32(value);
}

}  // namespace

std::shared_ptr<CRemoteDictionayDatabase> CProjectGroupClient::term_cache() const {
    std::lock_guard hold(lock_);
    return term_db_;
}

std::string CProjectGroupClient::group_round_trip(ACCESS access, std::string_view line, std::string_view fields,
                                                  std::string& reply, std::string_view failure, std::stop_token stop) {
    if (access == ACCESS::attach_first) {
        if (std::string error = ensure_attached(); !error.empty()) return error;
    } else if (!is_attached()) {
        return std::string(failure);
    }
    std::string body(line);
    append_u32(body, language_pair());
    body += fields;
    return round_trip(attached_group().id, std::move(body), reply, failure, std::move(stop));
}

std::string CProjectGroupClient::add_term(std::uint32_t& id, std::uint32_t& version, std::string_view source,
                                          std::uint16_t part_of_speech, std::string_view target,
                                          std::string_view note) {
    std::string fields;
    append_sized_bytes(fields, source);
    append_u16(fields, part_of_speech);
    append_sized_bytes(fields, target);
    append_sized_bytes(fields, note);
    std::string reply;
    if (std::string error = group_round_trip(ACCESS::attach_first, "add_term\n", fields, reply, term_add_failed_text);
        !error.empty())
        return error;
    return read_id_and_version(reply, id, version) ? std::string() : std::string(term_add_failed_text);
}

std::string CProjectGroupClient::update_term(std::uint32_t& id, std::uint32_t& version, std::uint16_t part_of_speech,
                                             std::string_view target, std::string_view note) {
    std::string fields;
    append_u32(fields, id);
    append_u16(fields, part_of_speech);
    append_sized_bytes(fields, target);
    append_sized_bytes(fields, note);
    std::string reply;
    if (std::string error =
            group_round_trip(ACCESS::attach_first, "update_term\n", fields, reply, term_update_failed_text);
        !error.empty())
        return error;
    return read_id_and_version(reply, id, version) ? std::string() : std::string(term_update_failed_text);
}

std::string CProjectGroupClient::define_term(std::string_view source, std::string_view target,
                                             std::uint16_t part_of_speech) {
    if (source.size() > max_term_text || target.size() > max_term_text || !is_attached())
        return std::string(term_add_failed_text);
    std::string body = "define_term\n";
    append_u32(body, language_pair());
    append_sized_bytes(body, source);
    append_sized_bytes(body, target);
    append_u16(body, part_of_speech);
    const auto current = connection();
    if (!current || !current->send_request(attached_group().id, std::make_shared<CCorperativeServerRequest>(body), false))
        return std::string(term_add_failed_text);
    return {};
}

std::string CProjectGroupClient::send_key_list(std::string_view line, const std::vector<REMOTE_RECORD_KEY>& keys,
                                               std::string_view failure, std::string& reply) {
    return group_round_trip(ACCESS::attach_first, line, key_list(keys), reply, failure);
}

std::string CProjectGroupClient::confirm_term(const std::vector<REMOTE_RECORD_KEY>& keys) {
    std::string reply;
    if (std::string error = send_key_list("confirm_term\n", keys, term_confirm_failed_text, reply); !error.empty())
        return error;
    return reply == "200" ? std::string() : std::string(term_confirm_failed_text);
}

std::string CProjectGroupClient::remove_dict_record(const std::vector<REMOTE_RECORD_KEY>& keys) {
    std::string reply;
    return send_key_list("remove_dict_record\n", keys, term_remove_failed_text, reply);
}

std::string CProjectGroupClient::clear_dict_record(std::uint32_t member_filter, std::uint8_t state_filter) {
    std::string fields;
    append_u32(fields, member_filter);
    fields += static_cast<char>(state_filter & 3);
    std::string reply;
    return group_round_trip(ACCESS::attach_first, "clear_dict_record\n", fields, reply, term_clear_failed_text);
}

std::string CProjectGroupClient::get_dict_record_list(std::vector<REMOTE_RECORD_KEY>& keys,
                                                      std::uint32_t member_filter, std::int32_t filter_word,
                                                      std::uint32_t limit) {
    std::string fields;
    append_u32(fields, member_filter);
    append_u32(fields, limit);
    std::string reply;
    if (std::string error = group_round_trip(ACCESS::attach_first,
                                             "get_dict_record_list " + std::to_string(filter_word) + "\n", fields,
                                             reply, term_list_failed_text);
        !error.empty())
        return error;
    keys.clear();
    // A list that does not read is an empty one; the request itself worked.
    BINARY_READER reader(reply);
    if (!reply.empty()) read_u32_pair_array(reader, keys, max_listed_terms);
    return {};
}

std::string CProjectGroupClient::get_dict_record(std::shared_ptr<const REMOTE_TERM_RECORD>& record, std::uint32_t id) {
    const auto cache = term_cache();
    if (!cache) return std::string(term_record_failed_text);
    std::string fields;
    append_u32(fields, id);
    std::string reply;
    if (std::string error =
            group_round_trip(ACCESS::attach_first, "get_dict_record\n", fields, reply, term_record_failed_text);
        !error.empty())
        return error;
    if (reply.empty()) {
        record = nullptr;
        return {};
    }
    BINARY_READER reader(reply);
    REMOTE_TERM_RECORD read;
    if (!read_remote_term_record(reader, read)) return std::string(term_record_failed_text);
    record = cache->insert(std::move(read));
    return {};
}

std::string CProjectGroupClient::find_term(std::shared_ptr<const REMOTE_TERM_RECORD>& record, std::uint32_t id,
                                           std::uint32_t version) {
    const auto cache = term_cache();
    if (!cache) return std::string(term_record_failed_text);
    if (auto cached = cache->find_record(id); cached && cached->version == version) {
        record = std::move(cached);
        return {};
    }
    return get_dict_record(record, id);
}

std::string CProjectGroupClient::fetch_term_records(std::vector<REMOTE_RECORD_KEY> keys) {
    const auto cache = term_cache();
    if (!cache) return std::string(term_record_failed_text);
    if (cache->prune(keys) == 0) return {};
    std::string reply;
    if (std::string error = group_round_trip(ACCESS::attach_first, "get_dict_record\n", ids_of(keys, 0, keys.size()),
                                             reply, term_record_failed_text);
        !error.empty())
        return error;
    for (REMOTE_TERM_RECORD& record : read_term_records(reply)) cache->insert(std::move(record));
    return {};
}

std::string CProjectGroupClient::update_term_cache(CRemoteDictionayDatabase& cache,
                                                   const std::vector<REMOTE_RECORD_KEY>& keys, std::stop_token stop) {
    if (!is_attached()) return std::string(term_record_failed_text);
    std::vector<REMOTE_RECORD_KEY> missing = keys;
    cache.prune(missing);
    for (std::size_t begin = 0; begin < missing.size(); begin += term_fetch_batch) {
        const std::size_t end = std::min(begin + term_fetch_batch, missing.size());
        std::string reply;
        if (!group_round_trip(ACCESS::attached_only, "get_dict_record\n", ids_of(missing, begin, end), reply,
                              term_record_failed_text, stop)
                 .empty() ||
            reply.empty())
            return std::string(term_record_failed_text);
        for (REMOTE_TERM_RECORD& record : read_term_records(reply)) cache.insert(std::move(record));
    }
    return {};
}

std::string CProjectGroupClient::collect_term_list(std::vector<REMOTE_RECORD_KEY>& keys, std::string_view text,
                                                   bool confirmed_only) {
    if (text.size() > max_search_text) return std::string(sentence_too_long_text);
    std::string reply;
    if (std::string error = group_round_trip(ACCESS::attached_only, "collect_term_list\n",
                                             search_fields(confirmed_only, text), reply, term_search_failed_text);
        !error.empty())
        return error;
    keys.clear();
    BINARY_READER reader(reply);
    if (!reply.empty() && !read_u32_pair_array(reader, keys, max_found_terms)) return std::string(term_search_failed_text);
    return {};
}

std::string CProjectGroupClient::collect_word_list(std::uint32_t& stamp, std::vector<REMOTE_RECORD_KEY>& keys,
                                                   std::string_view text, bool confirmed_only, std::stop_token stop) {
    if (text.size() > max_search_text) return std::string(sentence_too_long_text);
    std::string reply;
    if (std::string error = group_round_trip(ACCESS::attached_only, "collect_word_list\n",
                                             search_fields(confirmed_only, text), reply, term_base_failed_text, stop);
        !error.empty())
        return error;
    BINARY_READER reader(reply);
    std::uint32_t read_stamp = 0;
    if (!reader.read_u32(read_stamp)) return std::string(term_base_failed_text);
    keys.clear();
    if (reader.remaining() > 0 && !read_u32_pair_array(reader, keys, max_found_terms))
        return std::string(term_base_failed_text);
    stamp = read_stamp;
    return {};
}

std::string CProjectGroupClient::get_last_dict_updated(std::uint32_t& stamp, std::stop_token stop) {
    std::string reply;
    if (std::string error = group_round_trip(ACCESS::attached_only, "get_last_dict_updated\n", {}, reply,
                                             term_base_failed_text, stop);
        !error.empty())
        return error;
    return read_exact_u32(reply, stamp) ? std::string() : std::string(term_base_failed_text);
}

std::string CProjectGroupClient::get_term_statistic(std::uint32_t& count, std::uint32_t member_filter,
                                                    std::uint8_t state_filter) {
    std::string fields;
    append_u32(fields, member_filter);
    fields += static_cast<char>(state_filter & 3);
    std::string reply;
    if (std::string error =
            group_round_trip(ACCESS::attach_first, "get_term_statistic\n", fields, reply, term_search_failed_text);
        !error.empty())
        return error;
    return read_exact_u32(reply, count) ? std::string() : std::string(term_search_failed_text);
}

std::string CProjectGroupClient::download_term(std::vector<TERM_TRANSFER_RECORD>& records,
                                               std::uint32_t member_filter, std::uint8_t state_filter,
                                               std::uint32_t& block_index, std::uint16_t block_size) {
    std::string fields;
    append_u32(fields, block_index);
    append_u16(fields, block_size);
    append_u32(fields, member_filter);
    fields += static_cast<char>(state_filter & 3);
    std::string reply;
    if (std::string error =
            group_round_trip(ACCESS::attach_first, "download_term\n", fields, reply, term_download_failed_text);
        !error.empty())
        return error;
    records.clear();
    BINARY_READER reader(reply);
    if (!reader.read_u32(block_index)) return std::string(term_download_failed_text);
    TERM_TRANSFER_RECORD record;
    while (reader.remaining() > 0 && read_term_transfer_record(reader, record)) records.push_back(std::move(record));
    return {};
}

std::string CProjectGroupClient::upload_term(std::string_view block) {
    std::string reply;
    if (std::string error =
            group_round_trip(ACCESS::attach_first, "upload_term\n", block, reply, term_upload_failed_text);
        !error.empty())
        return error;
    return reply.empty() ? std::string() : std::string(term_upload_failed_text);
}

std::string CProjectGroupClient::read_name_list(std::string_view line, std::vector<std::string>& names,
                                                std::string_view failure, bool empty_is_list) {
    std::string reply;
    if (std::string error = group_round_trip(ACCESS::attach_first, line, {}, reply, failure); !error.empty()) return error;
    names.clear();
    if (reply.empty()) return empty_is_list ? std::string() : std::string(failure);
    BINARY_READER reader(reply);
    if (!read_string_list(reader, names, max_names, max_name_length)) {
        names.clear();
        return empty_is_list ? std::string() : std::string(failure);
    }
    return {};
}

std::string CProjectGroupClient::get_common_dictionary_list(std::vector<std::string>& names) {
    return read_name_list("get_common_dictionary_list\n", names, common_dictionaries_failed_text,
                          false);
}

std::string CProjectGroupClient::get_ref_dict_list(std::vector<std::string>& names) {
    return read_name_list("get_ref_dict_list\n", names, group_settings_failed_text, true);
}

std::string CProjectGroupClient::get_ref_tm_database_list(std::vector<std::string>& names) {
    return read_name_list("get_ref_tm_database_list\n", names, group_settings_failed_text, true);
}

std::string CProjectGroupClient::add_ref_dict(const std::vector<std::string>& names) {
    std::string fields;
    write_string_list(fields, names);
    std::string reply;
    return group_round_trip(ACCESS::attach_first, "add_ref_dict\n", fields, reply, group_dictionary_setting_failed_text);
}

std::string CProjectGroupClient::remove_ref_dict(std::string_view name) {
    std::string reply;
    return group_round_trip(ACCESS::attach_first, "remove_ref_dict\n", name, reply,
                            group_dictionary_setting_failed_text);
}

}  // namespace qelt::server
