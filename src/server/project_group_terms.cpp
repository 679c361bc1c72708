// The group term-base requests of a project's group client.
#include "server/project_group_client.h"

namespace qelt::server {

namespace {

// Limit for the reader in record_list, which serves the memory key list as well as the term one.
constexpr std::uint32_t max_listed_terms = 10000;
// Shared by collect_term_list and collect_word_list, and like the other limits here applied to the
// reply, not sent.
constexpr std::uint32_t max_found_terms = 4096;
constexpr std::uint32_t max_names = 32;
constexpr std::uint32_t max_name_length = 300;

// One flag byte, then the text without a length, so the text must stay the last field of the
// request.
std::string search_fields(bool confirmed_only, std::string_view text) {
    std::string fields(1, confirmed_only ? '\1' : '\0');
    fields += text;
    return fields;
}

}  // namespace

// Same rule as memory_cache: the pointer is copied under the lock, stays valid for the caller and
// may be null.
std::shared_ptr<CRemoteDictionayDatabase> CProjectGroupClient::term_cache() const {
    std::lock_guard hold(lock_);
    return term_db_;
}

std::string CProjectGroupClient::group_round_trip(ACCESS access, std::string_view line, std::string_view fields,
                                                  std::string& reply, std::string_view failure, std::stop_token stop) {
    return group_round_trip_later(access, line, fields, failure, std::move(stop))(reply);
}

// Common path of the requests that expect a reply. It settles whether the client is attached, puts
// the language pair between the request line and the fields, and returns a callable that delivers
// the reply. A refusal also comes back as a callable, so callers handle both cases in one way.
CCorperativeServerConnection::REPLY_WAIT CProjectGroupClient::group_round_trip_later(ACCESS access,
                                                                                   std::string_view line,
                                                                                   std::string_view fields,
                                                                                   std::string_view failure,
                                                                                   std::stop_token stop) {
    std::string refusal;
    // With attach_first the error is the text from ensure_attached; with attached_only nothing is
    // attached and the caller's own failure text is used.
    if (access == ACCESS::attach_first)
        refusal = ensure_attached();
    else if (!is_attached())
        refusal = failure;
    // The refusal is captured by value because the callable outlives this function. It leaves the
    // reply string untouched.
    if (!refusal.empty()) return [refusal](std::string&) { return refusal; };
    // The body is the request line, four bytes of language pair, then the fields. For
    // "add_term\n", which is 9 bytes long, the fields start at offset 13. send_unanswered builds
    // the same layout, so a change here must be made there too.
    std::string body(line);
    append_u32(body, language_pair());
    body += fields;
    // The group id is read only now, after ensure_attached has had its turn; read earlier, it
    // could belong to the state before attaching.
    return round_trip_later(attached_group().id, std::move(body), failure, std::move(stop));
}

// Calls the wait at once, so the accept function and what it captures by reference are needed only
// until this returns.
std::string CProjectGroupClient::checked_request(ACCESS access, std::string_view line, std::string_view fields,
                                                 std::string_view failure,
                                                 const std::function<bool(std::string_view reply)>& accept,
                                                 std::stop_token stop) {
    return checked_request_later(access, line, fields, failure, accept, std::move(stop))();
}

// accept runs inside the returned callable, on the thread that calls it, and only if the round
// trip gave no error. Whatever it captures by reference must therefore live until then. A false
// from it becomes the failure text.
CProjectGroupClient::REQUEST_WAIT CProjectGroupClient::checked_request_later(
    ACCESS access, std::string_view line, std::string_view fields, std::string_view failure,
    std::function<bool(std::string_view reply)> accept, std::stop_token stop) {
    // group_round_trip_later runs here, while the capture is being set up, not when the wait is
    // called. The failure text is copied into a string because the view may be gone by the time
    // the callable runs.
    return [wait = group_round_trip_later(access, line, fields, failure, std::move(stop)), accept = std::move(accept),
            failure = std::string(failure)] {
        std::string reply;
        if (std::string error = wait(reply); !error.empty()) return error;
        return accept(reply) ? std::string() : failure;
    };
}

// For requests that can be refused but whose reply is otherwise of no interest: anything except
// group_refusal_reply, an empty reply included, is success.
std::string CProjectGroupClient::refusable_request(std::string_view line, std::string_view fields,
                                                   std::string_view failure) {
    return checked_request(ACCESS::attach_first, line, fields, failure,
                           [](std::string_view reply) { return reply != group_refusal_reply; });
}

// The filter word goes as decimal text in the request line, while the member filter and the limit
// follow as binary fields. A verb of "get_dict_record_list" with filter word -1 gives
// "get_dict_record_list -1\n".
std::string CProjectGroupClient::record_list(std::string_view verb, std::int32_t filter_word,
                                             std::uint32_t member_filter, std::uint32_t limit,
                                             std::vector<REMOTE_RECORD_KEY>& keys, std::string_view failure) {
    std::string fields;
    append_u32(fields, member_filter);
    append_u32(fields, limit);
    // The joined line is a temporary seen through a view. That holds because checked_request waits
    // for the reply before this statement ends; a deferred call must not rely on it beyond its own
    // start.
    return checked_request(ACCESS::attach_first, std::string(verb) + " " + std::to_string(filter_word) + "\n", fields,
                           failure, [&keys](std::string_view reply) {
                               // An empty reply stands for an empty list, so keys from an earlier
                               // call must go before the reply is looked at.
                               keys.clear();
                               BINARY_READER reader(reply);
                               if (!reply.empty()) read_u32_pair_array(reader, keys, max_listed_terms);
                               return true;
                           });
}

// The part of speech sits between source and target here, whereas define_term sends it last. The
// two layouts are not interchangeable. id and version are filled from the reply.
std::string CProjectGroupClient::add_term(std::uint32_t& id, std::uint32_t& version, std::string_view source,
                                          std::uint16_t part_of_speech, std::string_view target,
                                          std::string_view note) {
    std::string fields;
    append_sized_bytes(fields, source);
    append_u16(fields, part_of_speech);
    append_sized_bytes(fields, target);
    append_sized_bytes(fields, note);
    return checked_request(ACCESS::attach_first, "add_term\n", fields, term_add_failed_text,
                           [&](std::string_view reply) { return read_id_and_version(reply, id, version); });
}

// The source text is not a parameter, so this call cannot change it. The id is sent and read back
// with the new version; the version passed in is not sent.
std::string CProjectGroupClient::update_term(std::uint32_t& id, std::uint32_t& version, std::uint16_t part_of_speech,
                                             std::string_view target, std::string_view note) {
    std::string fields;
    append_u32(fields, id);
    append_u16(fields, part_of_speech);
    append_sized_bytes(fields, target);
    append_sized_bytes(fields, note);
    return checked_request(ACCESS::attach_first, "update_term\n", fields, term_update_failed_text,
                           [&](std::string_view reply) { return read_id_and_version(reply, id, version); });
}

// The quick way to add a term: no note, no reply and no id for the caller. Each text is measured
// in bytes on its own, and one of exactly max_term_text bytes passes.
std::string CProjectGroupClient::define_term(std::string_view source, std::string_view target,
                                             std::uint16_t part_of_speech) {
    if (source.size() > max_term_text || target.size() > max_term_text) return std::string(term_add_failed_text);
    std::string fields;
    append_sized_bytes(fields, source);
    append_sized_bytes(fields, target);
    append_u16(fields, part_of_speech);
    return send_unanswered("define_term\n", fields, term_add_failed_text);
}

// Hands the request to the connection and does not wait, so an empty result says nothing about
// what the server did with it. It never attaches; a detached client gets the failure text.
std::string CProjectGroupClient::send_unanswered(std::string_view line, std::string_view fields,
                                                 std::string_view failure) {
    if (!is_attached()) return std::string(failure);
    std::string body(line);
    append_u32(body, language_pair());
    body += fields;
    // Kept in a local so that the null test and the send use the same connection.
    const auto current = connection();
    if (!current ||
        !current->send_request(attached_group().id, std::make_shared<CCorperativeServerRequest>(std::move(body)), false))
        return std::string(failure);
    return {};
}

// Strict like confirm_tm_record: any reply other than "200" is a failure.
std::string CProjectGroupClient::confirm_term(const std::vector<REMOTE_RECORD_KEY>& keys) {
    return checked_request(ACCESS::attach_first, "confirm_term\n", key_list_fields(keys), term_confirm_failed_text,
                           [](std::string_view reply) { return reply == "200"; });
}

std::string CProjectGroupClient::remove_dict_record(const std::vector<REMOTE_RECORD_KEY>& keys) {
    return refusable_request("remove_dict_record\n", key_list_fields(keys), term_remove_failed_text);
}

std::string CProjectGroupClient::clear_dict_record(std::uint32_t member_filter, std::uint8_t state_filter) {
    return refusable_request("clear_dict_record\n", filter_fields(member_filter, state_filter), term_clear_failed_text);
}

// record_list takes the filter word before the member filter, the reverse of this signature.
std::string CProjectGroupClient::get_dict_record_list(std::vector<REMOTE_RECORD_KEY>& keys,
                                                      std::uint32_t member_filter, std::int32_t filter_word,
                                                      std::uint32_t limit) {
    return record_list("get_dict_record_list", filter_word, member_filter, limit, keys, term_list_failed_text);
}

// Goes to the server even for a cached term and stores what comes back. On success record may be
// null, so the error text alone does not show that a term was found.
std::string CProjectGroupClient::get_dict_record(std::shared_ptr<const REMOTE_TERM_RECORD>& record, std::uint32_t id) {
    const auto cache = term_cache();
    if (!cache) return std::string(term_record_failed_text);
    std::string fields;
    append_u32(fields, id);
    return checked_request(ACCESS::attach_first, "get_dict_record\n", fields, term_record_failed_text,
                           [&](std::string_view reply) {
                               // An empty reply: the server has no such term.
                               REMOTE_TERM_RECORD read;
                               BINARY_READER reader(reply);
                               // An unreadable reply stops here, before the cache or the caller's
                               // record is changed.
                               if (!reply.empty() && !read_remote_term_record(reader, read)) return false;
                               record = reply.empty() ? nullptr : cache->insert(std::move(read));
                               return true;
                           });
}

std::string CProjectGroupClient::find_term(std::shared_ptr<const REMOTE_TERM_RECORD>& record, std::uint32_t id,
                                           std::uint32_t version) {
    const auto cache = term_cache();
    if (!cache) return std::string(term_record_failed_text);
    // The cached term is used only if its version equals the one asked for. Otherwise the term is
    // requested by id alone, and the result is not compared with the version again.
    if (auto cached = cache->find_record(id); cached && cached->version == version) {
        record = std::move(cached);
        return {};
    }
    return get_dict_record(record, id);
}

// Sends the ids in one request, where update_term_cache splits them into batches. The list is a
// copy because prune removes from it the keys that need no fetching.
std::string CProjectGroupClient::fetch_term_records(std::vector<REMOTE_RECORD_KEY> keys) {
    const auto cache = term_cache();
    if (!cache) return std::string(term_record_failed_text);
    if (cache->prune(keys) == 0) return {};
    // The range covers the whole list as it stands after pruning.
    return checked_request(ACCESS::attach_first, "get_dict_record\n", id_fields(keys, 0, keys.size()),
                           term_record_failed_text, [&cache](std::string_view reply) {
                               for (REMOTE_TERM_RECORD& record : read_records(reply, read_remote_term_record))
                                   cache->insert(std::move(record));
                               // Success whatever the reply held: a term missing from it shows up
                               // only when it is looked up in the cache.
                               return true;
                           });
}

std::string CProjectGroupClient::update_term_cache(CRemoteDictionayDatabase& cache,
                                                   const std::vector<REMOTE_RECORD_KEY>& keys, std::stop_token stop) {
    // Comes before the pruning, so a detached client fails even if nothing would have to be
    // fetched.
    if (!is_attached()) return std::string(term_record_failed_text);
    // The caller's list is const and prune shortens the one it is given, so it works on a copy.
    std::vector<REMOTE_RECORD_KEY> missing = keys;
    cache.prune(missing);
    return fetch_in_batches(ACCESS::attached_only, missing, "get_dict_record\n", term_fetch_batch,
                            term_record_failed_text, [&cache](std::string_view reply) {
                                for (REMOTE_TERM_RECORD& record : read_records(reply, read_remote_term_record))
                                    cache.insert(std::move(record));
                            }, std::move(stop));
}

// Needs an attached client and does not attach one. An empty reply is success with no keys; a list
// that cannot be read is a failure, and the earlier keys are gone by then.
std::string CProjectGroupClient::collect_term_list(std::vector<REMOTE_RECORD_KEY>& keys, std::string_view text,
                                                   bool confirmed_only) {
    if (text.size() > max_search_text) return std::string(sentence_too_long_text);
    return checked_request(ACCESS::attached_only, "collect_term_list\n", search_fields(confirmed_only, text),
                           term_search_failed_text, [&keys](std::string_view reply) {
                               keys.clear();
                               BINARY_READER reader(reply);
                               return reply.empty() || read_u32_pair_array(reader, keys, max_found_terms);
                           });
}

// The reply is a stamp followed by an optional key list. A reply of just the four stamp bytes is a
// valid answer with no keys.
std::string CProjectGroupClient::collect_word_list(std::uint32_t& stamp, std::vector<REMOTE_RECORD_KEY>& keys,
                                                   std::string_view text, bool confirmed_only, std::stop_token stop) {
    if (text.size() > max_search_text) return std::string(sentence_too_long_text);
    return checked_request(ACCESS::attached_only, "collect_word_list\n", search_fields(confirmed_only, text),
                           term_base_failed_text, [&](std::string_view reply) {
                               BINARY_READER reader(reply);
                               std::uint32_t read_stamp = 0;
                               // The stamp is required, so an empty reply fails here, whereas
                               // collect_term_list accepts one.
                               if (!reader.read_u32(read_stamp)) return false;
                               keys.clear();
                               if (reader.remaining() > 0 && !read_u32_pair_array(reader, keys, max_found_terms))
                                   return false;
                               // Stored last, so a reply that fails to read leaves the caller's
                               // stamp as it was, although the keys have been cleared. A new stamp
                               // is thus never paired with an unread list.
                               stamp = read_stamp;
                               return true;
                           }, std::move(stop));
}

// Sends no fields beyond the language pair that each request carries.
std::string CProjectGroupClient::get_last_dict_updated(std::uint32_t& stamp, std::stop_token stop) {
    return checked_request(ACCESS::attached_only, "get_last_dict_updated\n", {}, term_base_failed_text,
                           [&stamp](std::string_view reply) { return read_exact_u32(reply, stamp); }, std::move(stop));
}

std::string CProjectGroupClient::get_term_statistic(std::uint32_t& count, std::uint32_t member_filter,
                                                    std::uint8_t state_filter) {
    return checked_request(ACCESS::attach_first, "get_term_statistic\n", filter_fields(member_filter, state_filter),
                           term_search_failed_text,
                           [&count](std::string_view reply) { return read_exact_u32(reply, count); });
}

std::string CProjectGroupClient::download_term(std::vector<TERM_TRANSFER_RECORD>& records,
                                               std::uint32_t member_filter, std::uint8_t state_filter,
                                               std::uint32_t& block_index, std::uint16_t block_size) {
    return download_term_later(records, member_filter, state_filter, block_index, block_size)();
}

// The caller must keep records and block_index alive until the returned wait has been called, as
// the reply is read into them only then. download_term does both steps at once.
CProjectGroupClient::REQUEST_WAIT CProjectGroupClient::download_term_later(std::vector<TERM_TRANSFER_RECORD>& records,
                                                                           std::uint32_t member_filter,
                                                                           std::uint8_t state_filter,
                                                                           std::uint32_t& block_index,
                                                                           std::uint16_t block_size) {
    return checked_request_later(ACCESS::attach_first, "download_term\n",
                                 block_fields(block_index, block_size, member_filter, state_filter),
                                 term_download_failed_text, [&records, &block_index](std::string_view reply) {
                                     records.clear();
                                     return read_block(reply, block_index, records, read_term_transfer_record);
                                 });
}

std::string CProjectGroupClient::upload_term(std::string_view block) { return upload_term_later(block)(); }

// An empty reply is the only success. The block is copied before this returns, so its buffer may
// be reused while the wait is pending.
CProjectGroupClient::REQUEST_WAIT CProjectGroupClient::upload_term_later(std::string_view block) {
    return checked_request_later(ACCESS::attach_first, "upload_term\n", block, term_upload_failed_text,
                                 [](std::string_view reply) { return reply.empty(); });
}

// Reads a list of names from a request without fields. empty_is_list decides what a reply without
// a usable list means: success with no names, or the failure text.
std::string CProjectGroupClient::read_name_list(std::string_view line, std::vector<std::string>& names,
                                                std::string_view failure, bool empty_is_list) {
    return checked_request(ACCESS::attach_first, line, {}, failure, [&](std::string_view reply) {
        names.clear();
        BINARY_READER reader(reply);
        if (!reply.empty() && read_string_list(reader, names, max_names, max_name_length)) return true;
        // Drops names that a failed read may have left behind, so the caller gets a whole list or
        // none.
        names.clear();
        return empty_is_list;
    });
}

std::string CProjectGroupClient::get_common_dictionary_list(std::vector<std::string>& names) {
    return read_name_list("get_common_dictionary_list\n", names, common_dictionaries_failed_text, false);
}

// Passing true makes an empty reply mean that there are no reference dictionaries, not that the
// request failed.
std::string CProjectGroupClient::get_ref_dict_list(std::vector<std::string>& names) {
    return read_name_list("get_ref_dict_list\n", names, group_settings_failed_text, true);
}

std::string CProjectGroupClient::get_ref_tm_database_list(std::vector<std::string>& names) {
    return read_name_list("get_ref_tm_database_list\n", names, group_settings_failed_text, true);
}

std::string CProjectGroupClient::add_ref_dict(const std::vector<std::string>& names) {
    std::string fields;
    write_string_list(fields, names);
    return refusable_request("add_ref_dict\n", fields, group_dictionary_setting_failed_text);
}

// The bare name fills the rest of the body, so no length is needed.
std::string CProjectGroupClient::remove_ref_dict(std::string_view name) {
    return refusable_request("remove_ref_dict\n", name, group_dictionary_setting_failed_text);
}

}  // namespace qelt::server
