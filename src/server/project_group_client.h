#pragma once
// A project's client of its group server: it takes the shared connection of the server the
// project is bound to, attaches the project to its group, and reads and changes groups, members
// and users. Every request blocks its caller for at most the request wait, so windows call these
// from a worker and take the answer as a posted message.

#include "server/group_caches.h"
#include "server/group_records.h"
#include "server/group_registry.h"

#include "platform/message_sink.h"
#include "project/group_lookup_cache.h"
#include "project/project_group_binding.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qelt {
class CProjectFile;
}

namespace qelt::server {

inline constexpr std::string_view group_attach_failed_text = "无法连接项目组。";
inline constexpr std::string_view group_not_in_group_text = "当前用户不是项目组的成员。";
inline constexpr std::string_view group_out_of_sync_text = "项目组无法同步，请重新连接项目组。";
inline constexpr std::string_view group_info_failed_text = "无法获取项目组信息。";
inline constexpr std::string_view group_add_member_failed_text = "无法添加项目组成员。";
inline constexpr std::string_view group_remove_member_failed_text = "无法删除项目组成员。";
inline constexpr std::string_view group_comment_failed_text = "无法修改项目组信息。";
inline constexpr std::string_view group_member_info_failed_text = "无法设置成员信息。";
inline constexpr std::string_view group_nickname_taken_text = "已存在同名用户。";
inline constexpr std::string_view group_nickname_failed_text = "无法设置用户昵称。";
inline constexpr std::string_view group_user_list_failed_text = "无法获取用户列表。";
inline constexpr std::string_view term_add_failed_text = "无法添加术语。";
inline constexpr std::string_view term_update_failed_text = "无法修改术语。";
inline constexpr std::string_view term_confirm_failed_text = "无法核准术语。";
inline constexpr std::string_view term_remove_failed_text = "无法删除术语。";
inline constexpr std::string_view term_clear_failed_text = "无法清除术语。";
inline constexpr std::string_view term_list_failed_text = "无法获取词语列表。";
inline constexpr std::string_view term_record_failed_text = "无法获取词语信息。";
inline constexpr std::string_view term_search_failed_text = "无法获取术语信息。";
inline constexpr std::string_view term_base_failed_text = "无法获取词典信息。";
inline constexpr std::string_view term_download_failed_text = "无法下载术语。";
inline constexpr std::string_view term_upload_failed_text = "上传术语出错。";
inline constexpr std::string_view common_dictionaries_failed_text = "无法获取词典列表。";
inline constexpr std::string_view group_settings_failed_text = "无法获取设置信息。";
inline constexpr std::string_view group_dictionary_setting_failed_text = "无法设置词典信息。";
inline constexpr std::string_view sentence_too_long_text = "句子太长。";
inline constexpr std::string_view memory_setting_failed_text = "无法设置记忆库信息。";
inline constexpr std::string_view common_memories_failed_text = "无法获取记忆库列表。";
inline constexpr std::string_view memory_add_failed_text = "无法添加记忆库记录。";
inline constexpr std::string_view memory_update_failed_text = "无法修改记忆库。";
inline constexpr std::string_view memory_store_failed_text = "无法添加记忆库。";
inline constexpr std::string_view memory_confirm_failed_text = "无法核准记忆库。";
inline constexpr std::string_view memory_remove_failed_text = "无法删除记录。";
inline constexpr std::string_view memory_clear_failed_text = "无法清除记忆库。";
inline constexpr std::string_view memory_info_failed_text = "无法获取记忆库信息。";
inline constexpr std::string_view memory_cache_missing_text = "无法获记忆库信息。";
inline constexpr std::string_view memory_download_failed_text = "无法下载记忆库。";
inline constexpr std::string_view memory_upload_failed_text = "上传记忆库出错。";

// What the group server answers a change the user's role does not allow.
inline constexpr std::string_view group_refusal_reply = "403";

// Longest text a term search carries.
inline constexpr std::size_t max_search_text = 65536;
// Most ids the background fetch of terms puts into one request, and any fetch of memory records.
inline constexpr std::size_t term_fetch_batch = 100;
inline constexpr std::size_t memory_fetch_batch = 20;
// Longest sentence, phrase and stored text of the memory requests.
inline constexpr std::size_t max_memory_sentence = 0x6000;
inline constexpr std::size_t max_memory_phrase = 0x3000;

// What the project's group binding says when the client connects or attaches.
struct GROUP_BINDING {
    std::string server_name;
    std::string server_address;  // empty: the account server's
    std::string group_name;
    std::uint16_t source_language = 0;
    std::uint16_t target_language = 0;
    // Bit 0x1000 allows unconfirmed group terms, 0x2000 unconfirmed group memory records.
    std::uint32_t options = 0x2000;
};

// A memory match (similarity) or phrase (length and offset) with a copy of its record.
struct REMOTE_TM_MATCH {
    double similarity = 0;
    std::uint32_t length = 0;
    std::uint32_t offset = 0;
    REMOTE_TM_RECORD record;
    bool operator==(const REMOTE_TM_MATCH&) const = default;
};

class CProjectGroupClient final : public IProjectGroupClient {
public:
    // Waits for the answer of a request already sent and gives what its blocking form returns;
    // not calling it drops the answer.
    using REQUEST_WAIT = std::function<std::string()>;

    // Starts the two background workers.
    CProjectGroupClient(CCorperativeServerRegistry& registry, std::function<GROUP_BINDING()> binding);
    // Stops the workers; a request they wait for ends at once, so this never waits for the server.
    ~CProjectGroupClient() override;
    CProjectGroupClient(const CProjectGroupClient&) = delete;
    CProjectGroupClient& operator=(const CProjectGroupClient&) = delete;

    // Takes the connection of the binding's server; empty, or the connection's text.
    std::string connect() override;
    // With `announce`, the workers drop their answers and queued jobs too.
    void disconnect(bool announce) override;
    bool is_connected() const override;
    bool is_attached() const override;
    // The attached group; id 0 when none.
    CGroupInfo attached_group() const;
    // Keeps the connection but lets the next request attach again by the binding's group name.
    void forget_group();
    std::uint32_t attach_stamp() const;
    // Source language in the low half, target in the high half, as of the last attach; the
    // term-base and memory requests carry it.
    std::uint32_t language_pair() const;
    // A manual reconnect accepts whatever stamp the server reports next.
    void clear_attach_stamp();

    std::uint32_t get_current_user_id() const;
    std::uint32_t find_user_id(std::string_view name) const;
    // From the connection's user cache; 0 is the current user.
    std::shared_ptr<const CUserInfo> get_user_info(std::uint32_t user_id) const;
    std::optional<std::string> user_display_name(std::uint32_t user_id) const override;

    // Each returns empty on success, else the text for the user.
    std::string ensure_attached() override;
    std::string get_group_id_list(std::vector<std::uint32_t>& ids);
    std::string get_group_list(std::vector<CGroupInfo>& groups);
    std::string get_group_info(std::uint32_t group_id, CGroupInfo& group);
    std::string get_group_info_by_name(std::string_view name, CGroupInfo& group);
    std::string get_group_member(std::uint32_t group_id, std::vector<CGroupMemberInfo>& members);
    std::string get_group_members(std::vector<CGroupMemberInfo>& members);
    std::string add_group_member(std::uint32_t group_id, const std::vector<std::uint32_t>& user_ids);
    std::string remove_group_member(std::uint32_t group_id, std::uint32_t user_id);
    // Sent without waiting for an answer.
    std::string set_group_comment(std::uint32_t group_id, std::string_view comment);
    std::string set_member_info(std::uint32_t group_id, std::uint32_t user_id, std::uint16_t role,
                                std::string_view note);
    // The cached record of the current user takes the nickname the server accepted.
    std::string set_nickname(std::string_view nickname);
    std::string get_user_list(std::uint32_t group_id, std::vector<std::uint32_t>& user_ids);
    // The cached user, else asks the server; null when that fails.
    std::shared_ptr<const CUserInfo> request_user_info(std::uint32_t user_id);
    // Asks the server, in one request, for the users the cache lacks. Only a failed connect is
    // an error: callers read the cache afterwards and show what is there.
    std::string fetch_user_infos(std::vector<std::uint32_t> user_ids);

    // Background lookups. A job is a name, optionally a line feed and a text: "get_sentence_info",
    // "search_tm_phrase", "clear_dict_cache", "clear_tm_cache", "server_connected",
    // "server_disconnected". A new lookup replaces the queued ones of its name. Never waits.
    void post_job(std::uint32_t id, std::string text) override;
    // Where the ready messages go; none by default.
    void set_notify_sink(std::shared_ptr<platform::IMessageSink> sink) override;
    // The project forbids unconfirmed group terms (memory records) in lookups.
    bool reviewed_terms_only() const;
    bool reviewed_tm_only() const;
    // Copies of the answers the workers keep for a text; empty when none.
    std::vector<REMOTE_TERM_RECORD> cached_terms(std::string_view text);
    std::vector<REMOTE_TM_MATCH> cached_tm_matches(std::string_view text);
    std::vector<REMOTE_TM_MATCH> cached_tm_phrases(std::string_view text);
    std::vector<GROUP_TM_RESULT> find_cached_tm_matches(std::string_view text) override;
    std::vector<GROUP_TM_RESULT> find_cached_tm_phrases(std::string_view text) override;
    // Each cached term of the sentence as an entry flagged 0x1000, its note telling the creator and
    // whether it is unconfirmed.
    void add_cached_group_terms(CDynamicDictionaryDatabase& dictionary, std::string_view sentence) override;
    // Attached: the terms of the sentence straight from the server, in any version the cache holds.
    bool lookup_group_terms(CDynamicDictionaryDatabase& dictionary, std::string_view sentence) override;

    // The group term base. Requests marked "attached" fail with their own text unless the client
    // is attached already; the others attach first. `stop` ends a worker's wait early.
    std::shared_ptr<CRemoteDictionayDatabase> term_cache() const;
    std::string add_term(std::uint32_t& id, std::uint32_t& version, std::string_view source,
                         std::uint16_t part_of_speech, std::string_view target, std::string_view note);
    std::string update_term(std::uint32_t& id, std::uint32_t& version, std::uint16_t part_of_speech,
                            std::string_view target, std::string_view note);
    // Attached; sent without waiting for an answer.
    std::string define_term(std::string_view source, std::string_view target, std::uint16_t part_of_speech) override;
    std::string confirm_term(const std::vector<REMOTE_RECORD_KEY>& keys);
    std::string remove_dict_record(const std::vector<REMOTE_RECORD_KEY>& keys);
    std::string clear_dict_record(std::uint32_t member_filter, std::uint8_t state_filter);
    std::string get_dict_record_list(std::vector<REMOTE_RECORD_KEY>& keys, std::uint32_t member_filter,
                                     std::int32_t filter_word, std::uint32_t limit);
    // Null `record` and success when the server has no such term.
    std::string get_dict_record(std::shared_ptr<const REMOTE_TERM_RECORD>& record, std::uint32_t id);
    std::string find_term(std::shared_ptr<const REMOTE_TERM_RECORD>& record, std::uint32_t id, std::uint32_t version);
    // Fetches, in one request, the terms the cache lacks in their versions.
    std::string fetch_term_records(std::vector<REMOTE_RECORD_KEY> keys);
    // Attached: fetches into `cache`, in requests of at most 100 ids, what it lacks.
    std::string update_term_cache(CRemoteDictionayDatabase& cache, const std::vector<REMOTE_RECORD_KEY>& keys,
                                  std::stop_token stop = {});
    // Attached: the terms that occur in `text`.
    std::string collect_term_list(std::vector<REMOTE_RECORD_KEY>& keys, std::string_view text, bool confirmed_only);
    std::string collect_word_list(std::uint32_t& stamp, std::vector<REMOTE_RECORD_KEY>& keys, std::string_view text,
                                  bool confirmed_only, std::stop_token stop = {});
    std::string get_last_dict_updated(std::uint32_t& stamp, std::stop_token stop = {});
    std::string get_term_statistic(std::uint32_t& count, std::uint32_t member_filter, std::uint8_t state_filter);
    std::string download_term(std::vector<TERM_TRANSFER_RECORD>& records, std::uint32_t member_filter,
                              std::uint8_t state_filter, std::uint32_t& block_index, std::uint16_t block_size);
    // The same block asked for now: the wait fills `records` and `block_index`, which must outlast it.
    REQUEST_WAIT download_term_later(std::vector<TERM_TRANSFER_RECORD>& records, std::uint32_t member_filter,
                                     std::uint8_t state_filter, std::uint32_t& block_index, std::uint16_t block_size);
    std::string upload_term(std::string_view block);
    // The same chunk sent now; the wait gives what upload_term would.
    REQUEST_WAIT upload_term_later(std::string_view block);
    std::string get_common_dictionary_list(std::vector<std::string>& names);
    std::string get_ref_dict_list(std::vector<std::string>& names);
    std::string get_ref_tm_database_list(std::vector<std::string>& names);
    std::string add_ref_dict(const std::vector<std::string>& names);
    std::string remove_ref_dict(std::string_view name);

    // The group translation memory, in the same two kinds as the term base.
    std::shared_ptr<CRemoteTMDatabase> memory_cache() const;
    std::string add_ref_tm_database(const std::vector<std::string>& names);
    std::string remove_ref_tm_database(std::string_view name);
    std::string get_common_tm_database_list(std::vector<std::string>& names);
    std::string add_tm_record(std::string_view source, std::string_view target, std::string_view note,
                              std::uint32_t& id, std::uint32_t& version);
    std::string update_tm_record(std::uint32_t& id, std::uint32_t& version, std::string_view source,
                                 std::string_view target, std::string_view note);
    // Attached; sent without waiting for an answer.
    std::string add_translation_memory(std::string_view source, std::string_view target) override;
    std::string confirm_tm_record(const std::vector<REMOTE_RECORD_KEY>& keys);
    std::string remove_tm_record(const std::vector<REMOTE_RECORD_KEY>& keys);
    std::string clear_tm_record(std::uint32_t member_filter, std::uint8_t state_filter);
    std::string get_tm_statistic(std::uint32_t& count, std::uint32_t member_filter, std::uint8_t state_filter);
    std::string get_tm_record_list(std::vector<REMOTE_RECORD_KEY>& keys, std::uint32_t member_filter,
                                   std::int32_t filter_word, std::uint32_t limit);
    std::string download_tm_records(std::vector<REMOTE_TM_RECORD>& records, std::uint32_t member_filter,
                                    std::uint8_t state_filter, std::uint32_t& position, std::uint16_t block_size);
    // The same block asked for now: the wait fills `records` and `position`, which must outlast it.
    REQUEST_WAIT download_tm_records_later(std::vector<REMOTE_TM_RECORD>& records, std::uint32_t member_filter,
                                           std::uint8_t state_filter, std::uint32_t& position,
                                           std::uint16_t block_size);
    std::string upload_tm_record(std::string_view block);
    REQUEST_WAIT upload_tm_record_later(std::string_view block);
    std::string get_last_tm_updated(std::uint32_t& stamp, std::stop_token stop = {});
    // Attached: mode 0 similar sentences, 1 exact ones.
    std::string search_tm_database(std::uint32_t& stamp, std::vector<REMOTE_TM_HIT>& hits, std::string_view sentence,
                                   bool confirmed_only, std::uint8_t mode, std::stop_token stop = {});
    std::string search_tm_phrase(std::uint32_t& stamp, std::vector<REMOTE_PHRASE_HIT>& hits, std::string_view text,
                                 bool confirmed_only, std::stop_token stop = {});
    // Null `record` and success when the server has no such record.
    std::string get_tm_record(std::uint32_t id, std::shared_ptr<const REMOTE_TM_RECORD>& record);
    std::string fetch_tm_records(std::vector<REMOTE_RECORD_KEY> keys);
    std::string update_tm_cache(CRemoteTMDatabase& cache, const std::vector<REMOTE_RECORD_KEY>& keys,
                                std::stop_token stop = {});
    std::string find_tm_record(std::uint32_t id, std::uint32_t version, std::shared_ptr<const REMOTE_TM_RECORD>& record);
    // Attached: an exact search of the group memory, then the records of its hits.
    std::string find_exact_tm_match(std::string& target, std::size_t& hit_count, std::string_view text) override;

private:
    enum class ACCESS { attach_first, attached_only };
    struct GROUP_JOB {
        std::uint32_t id = 0;
        std::string text;
    };
    class CTermWorker;
    class CMemoryWorker;

    // Waits for the next job of `queue` (empty when stopped).
    std::optional<GROUP_JOB> next_job(std::deque<GROUP_JOB>& queue, std::condition_variable_any& work,
                                      std::stop_token stop);
    void forward_to_memory_worker(GROUP_JOB job);
    void notify(unsigned message, std::uint32_t id);
    void reset_tm_caches();

    std::shared_ptr<CCorperativeServerConnection> connection() const;
    std::string ensure_connected();
    // One request of this client: empty with the reply, else `failure`.
    std::string round_trip(std::uint32_t context, std::string body, std::string& reply, std::string_view failure,
                           std::stop_token stop = {});
    // The same request sent now, with the wait for its reply.
    CCorperativeServerConnection::REPLY_WAIT round_trip_later(std::uint32_t context, std::string body,
                                                              std::string_view failure, std::stop_token stop);
    // A term-base or memory request: `line`, the language pair, then `fields`, in the attached
    // group's context.
    std::string group_round_trip(ACCESS access, std::string_view line, std::string_view fields, std::string& reply,
                                 std::string_view failure, std::stop_token stop = {});
    CCorperativeServerConnection::REPLY_WAIT group_round_trip_later(ACCESS access, std::string_view line,
                                                                    std::string_view fields, std::string_view failure,
                                                                    std::stop_token stop);
    // A request whose reply `accept` reads; `failure` when the request fails or `accept` refuses.
    std::string checked_request(ACCESS access, std::string_view line, std::string_view fields,
                                std::string_view failure, const std::function<bool(std::string_view reply)>& accept,
                                std::stop_token stop = {});
    // The same request sent now; the wait reads its reply with `accept`.
    REQUEST_WAIT checked_request_later(ACCESS access, std::string_view line, std::string_view fields,
                                       std::string_view failure, std::function<bool(std::string_view reply)> accept,
                                       std::stop_token stop = {});
    // The keys of a filtered list; a list that does not read is an empty one.
    std::string record_list(std::string_view verb, std::int32_t filter_word, std::uint32_t member_filter,
                            std::uint32_t limit, std::vector<REMOTE_RECORD_KEY>& keys, std::string_view failure);
    std::string read_name_list(std::string_view line, std::vector<std::string>& names, std::string_view failure,
                               bool empty_is_list);
    // Sends the ids of `keys` with `line`, at most `batch` per request, and hands each reply to
    // `store`; a failed request or an empty reply ends it with `failure`.
    std::string fetch_in_batches(ACCESS access, const std::vector<REMOTE_RECORD_KEY>& keys, std::string_view line,
                                 std::size_t batch, std::string_view failure,
                                 const std::function<void(std::string_view reply)>& store, std::stop_token stop);
    // A change the server may refuse for the user's role ("403"); any other reply in time is success.
    std::string refusable_request(std::string_view line, std::string_view fields, std::string_view failure);
    // Sent without waiting for an answer, while attached.
    std::string send_unanswered(std::string_view line, std::string_view fields, std::string_view failure);
    std::string update_cache_from(ACCESS access, CRemoteTMDatabase& cache, std::vector<REMOTE_RECORD_KEY> keys,
                                  std::stop_token stop);
    std::string send_key_list(std::string_view line, const std::vector<REMOTE_RECORD_KEY>& keys,
                              std::string_view failure, std::string& reply);
    std::string attach(CGroupInfo group);

    CCorperativeServerRegistry& registry_;
    const std::function<GROUP_BINDING()> binding_;

    mutable std::mutex lock_;  // the fields below
    std::shared_ptr<CCorperativeServerConnection> connection_;
    CGroupInfo group_;
    std::uint32_t language_pair_ = 0;
    std::uint32_t attach_stamp_ = 0;
    std::shared_ptr<CRemoteDictionayDatabase> term_db_;
    std::shared_ptr<CRemoteTMDatabase> tm_db_;
    std::shared_ptr<platform::IMessageSink> sink_;
    std::deque<GROUP_JOB> term_jobs_;
    std::deque<GROUP_JOB> tm_jobs_;
    std::condition_variable_any term_work_;
    std::condition_variable_any tm_work_;
    CGroupLookupCache<REMOTE_TERM_RECORD> term_matches_;
    CGroupLookupCache<REMOTE_TM_MATCH> tm_matches_;
    CGroupLookupCache<REMOTE_TM_MATCH> tm_phrases_;

    // Last, so they stop before anything they use goes.
    std::jthread term_thread_;
    std::jthread tm_thread_;
};

// The client of a project, on the installed registry's connections; null before the start-up list
// installed the registry.
std::unique_ptr<IProjectGroupClient> make_project_group_client(CProjectFile& project);

}  // namespace qelt::server
