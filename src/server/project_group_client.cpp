/*
 * Keeps one project attached to its group over a server connection taken from the registry, and
 * turns group, member and user operations into requests whose replies are checked before use.
 * Before sending, these operations bring the link up: ensure_connected takes a connection, and
 * ensure_attached adds the lookup of the group by name and the attach_group request. round_trip
 * then sends on the current connection and replaces any error with the caller's own text. The
 * connection, group, stamp, language pair and caches share lock_, which is held only to read or
 * swap them and is free while a reply is awaited.
 */
#include "server/project_group_client.h"

#include "project/project_file.h"

#include <algorithm>

namespace qelt::server {

namespace {

// The leading decimal digits of an attach reply, modulo 2^32.
std::uint32_t leading_number(std::string_view text) {
    std::uint32_t number = 0;
    for (const char c : text) {
        // Stops at the first character that is no digit, so "4102 x" gives 4102 and a text without
        // leading digits gives 0.
        if (c < '0' || c > '9') break;
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return number;
}

// Appends the count and then the ids to `line`, so {7, 9} goes out as 2, 7, 9. `line` has to bring
// its own line feed and any fields that precede the count, as add_group_member does with the group
// id.
std::string body_with_ids(std::string_view line, const std::vector<std::uint32_t>& ids) {
    std::string body(line);
    append_u32(body, static_cast<std::uint32_t>(ids.size()));
    for (const std::uint32_t id : ids) append_u32(body, id);
    return body;
}

}  // namespace

// Asks the registry before taking the lock, so other threads can still read the state meanwhile.
// On an error the previous connection and caches stay as they were.
std::string CProjectGroupClient::connect() {
    const GROUP_BINDING binding = binding_();
    GROUP_CONNECTION_RESULT result = registry_.get_group_server_connection(binding.server_name, binding.server_address);
    if (!result.error.empty()) return result.error;
    std::lock_guard hold(lock_);
    connection_ = std::move(result.connection);
    // A reconnect without a disconnect keeps the caches and the records already in them; only
    // disconnect drops them, and the next connect makes new ones.
    if (!term_db_) term_db_ = std::make_shared<CRemoteDictionayDatabase>();
    if (!tm_db_) tm_db_ = std::make_shared<CRemoteTMDatabase>();
    return {};
}

void CProjectGroupClient::disconnect(bool announce) {
    if (announce) post_job(0, "server_disconnected");
    // Declared before the lock guard and so destroyed after it: if this is the last reference, the
    // connection is torn down with lock_ already released.
    std::shared_ptr<CCorperativeServerConnection> dropped;
    std::lock_guard hold(lock_);
    dropped.swap(connection_);
    // Only the id is cleared, which is enough for is_attached to fail and for the next
    // ensure_attached to look the group up by name. The attach stamp survives, so that attach is
    // still compared with it.
    group_.id = 0;
    term_db_.reset();
    tm_db_.reset();
}

// Hands out a shared reference, so a caller can use the connection without holding lock_, and a
// disconnect on another thread cannot destroy it in the middle of a call.
std::shared_ptr<CCorperativeServerConnection> CProjectGroupClient::connection() const {
    std::lock_guard hold(lock_);
    return connection_;
}

bool CProjectGroupClient::is_connected() const {
    const auto current = connection();
    return current && current->is_usable();
}

void CProjectGroupClient::forget_group() {
    std::lock_guard hold(lock_);
    group_ = CGroupInfo{};
}

bool CProjectGroupClient::is_attached() const {
    {
        // The inner scope must end before is_connected, which takes lock_ again through
        // connection(); a std::mutex cannot be locked twice by one thread.
        std::lock_guard hold(lock_);
        if (group_.id == 0) return false;
    }
    return is_connected();
}

CGroupInfo CProjectGroupClient::attached_group() const {
    std::lock_guard hold(lock_);
    return group_;
}

std::uint32_t CProjectGroupClient::attach_stamp() const {
    std::lock_guard hold(lock_);
    return attach_stamp_;
}

std::uint32_t CProjectGroupClient::language_pair() const {
    std::lock_guard hold(lock_);
    return language_pair_;
}

void CProjectGroupClient::clear_attach_stamp() {
    std::lock_guard hold(lock_);
    attach_stamp_ = 0;
}

std::uint32_t CProjectGroupClient::get_current_user_id() const {
    const auto current = connection();
    return current ? current->user_id() : 0;
}

std::uint32_t CProjectGroupClient::find_user_id(std::string_view name) const {
    const auto current = connection();
    return current ? current->find_user_id(name) : 0;
}

// Reads the cache only and never asks the server: null means no connection or a user not cached
// yet. request_user_info is the form that asks.
std::shared_ptr<const CUserInfo> CProjectGroupClient::get_user_info(std::uint32_t user_id) const {
    const auto current = connection();
    if (!current) return nullptr;
    return current->find_cached_user(user_id == 0 ? current->user_id() : user_id);
}

std::optional<std::string> CProjectGroupClient::user_display_name(std::uint32_t user_id) const {
    const auto user = get_user_info(user_id);
    if (!user) return std::nullopt;
    return user->nickname.empty() ? user->name : user->nickname;
}

std::string CProjectGroupClient::ensure_connected() { return is_connected() ? std::string() : connect(); }

std::string CProjectGroupClient::round_trip(std::uint32_t context, std::string body, std::string& reply,
                                            std::string_view failure, std::stop_token stop) {
    return round_trip_later(context, std::move(body), failure, std::move(stop))(reply);
}

CCorperativeServerConnection::REPLY_WAIT CProjectGroupClient::round_trip_later(std::uint32_t context, std::string body,
                                                                             std::string_view failure,
                                                                             std::stop_token stop) {
    const auto current = connection();
    // Without a connection the caller still gets a callable wait, which reports `failure` and
    // leaves the reply untouched. The text is copied into the lambda because the view may be gone
    // by the time the wait runs.
    if (!current) return [failure = std::string(failure)](std::string&) { return failure; };
    return [wait = current->start_call(context, std::move(body), std::move(stop)),
            failure = std::string(failure)](std::string& reply) {
        // Any error text of the connection itself is replaced by `failure`.
        return wait(reply).empty() ? std::string() : failure;
    };
}

std::string CProjectGroupClient::fetch_in_batches(ACCESS access, const std::vector<REMOTE_RECORD_KEY>& keys,
                                                  std::string_view line, std::size_t batch, std::string_view failure,
                                                  const std::function<void(std::string_view reply)>& store,
                                                  std::stop_token stop) {
    // With 250 keys and a batch of 100 the requests cover 0-99, 100-199 and 200-249. `batch` must
    // not be 0, or the loop would not advance. No keys means no request and success.
    for (std::size_t begin = 0; begin < keys.size(); begin += batch) {
        const std::size_t end = std::min(begin + batch, keys.size());
        std::string reply;
        if (std::string error = group_round_trip(access, line, id_fields(keys, begin, end), reply, failure, stop);
            !error.empty())
            return error;
        if (reply.empty()) return std::string(failure);
        // Replies are stored as they come, so what earlier batches delivered stays stored when a
        // later one fails.
        store(reply);
    }
    return {};
}

std::string CProjectGroupClient::ensure_attached() {
    if (is_attached()) return {};
    if (std::string error = ensure_connected(); !error.empty()) return error;
    CGroupInfo group = attached_group();
    // An id that is still set means only the connection was lost, so the same group is attached
    // again without asking for it by name.
    if (group.id == 0) {
        if (std::string error = get_group_info_by_name(binding_().group_name, group); !error.empty()) return error;
    }
    std::string error = attach(group);
    {
        std::lock_guard hold(lock_);
        // A failed attach also forgets the group, so the next try resolves the name from the
        // binding afresh.
        group_ = error.empty() ? group : CGroupInfo{};
    }
    // The workers take the new record caches and drop their answers.
    if (error.empty()) post_job(0, "server_connected");
    return error;
}

std::string CProjectGroupClient::attach(CGroupInfo group) {
    const GROUP_BINDING binding = binding_();
    const std::uint32_t language_pair =
        binding.source_language | (static_cast<std::uint32_t>(binding.target_language) << 16);
    // The pair is sent as one decimal number: source 1 and target 2 give 1 + 2 * 65536 = 131073.
    std::string reply;
    if (!round_trip(0, "attach_group " + std::to_string(group.id) + " " + std::to_string(language_pair), reply,
                    group_attach_failed_text)
             .empty())
        return std::string(group_attach_failed_text);
    // Replies of up to four characters count as status codes, not stamps: "401" has its own text,
    // and "1234" fails as any other short reply does. "12345" goes on to be read as a stamp.
    if (reply.size() <= 4) return std::string(reply == "401" ? group_not_in_group_text : group_attach_failed_text);
    if (reply[0] < '0' || reply[0] > '9') return std::string(group_attach_failed_text);
    const std::uint32_t stamp = leading_number(reply);
    std::lock_guard hold(lock_);
    // The first stamp accepted is kept, and later attaches must report the same one. On a mismatch
    // the old stamp stays, so further attaches are refused too until clear_attach_stamp sets it to
    // 0 or the server reports the old value again.
    if (attach_stamp_ != 0 && attach_stamp_ != stamp) return std::string(group_out_of_sync_text);
    attach_stamp_ = stamp;
    language_pair_ = language_pair;
    return {};
}

std::string CProjectGroupClient::get_group_id_list(std::vector<std::uint32_t>& ids) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    if (std::string error = round_trip(0, "get_group_list", reply, group_info_failed_text); !error.empty())
        return error;
    // A count beyond the limit leaves the list as it was; the request itself worked.
    BINARY_READER reader(reply);
    read_u32_array(reader, ids, max_group_ids);
    return {};
}

std::string CProjectGroupClient::get_group_list(std::vector<CGroupInfo>& groups) {
    std::vector<std::uint32_t> ids;
    if (std::string error = get_group_id_list(ids); !error.empty()) return error;
    // Cleared only once the ids have arrived, so a failed id request leaves `groups` alone. If a
    // later group fails, `groups` holds those read before it.
    groups.clear();
    for (const std::uint32_t id : ids) {
        CGroupInfo group;
        if (std::string error = get_group_info(id, group); !error.empty()) return error;
        // A record with id 0 is left out, as 0 stands for no group.
        if (group.id != 0) groups.push_back(std::move(group));
    }
    return {};
}

std::string CProjectGroupClient::get_group_info(std::uint32_t group_id, CGroupInfo& group) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    if (!round_trip(0, "get_group_info " + std::to_string(group_id), reply, group_info_failed_text).empty() ||
        !read_group_record(reply, group))
        return std::string(group_info_failed_text);
    return {};
}

std::string CProjectGroupClient::get_group_info_by_name(std::string_view name, CGroupInfo& group) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    // The "#" marks the argument as a name; get_group_info sends a bare number with the same verb.
    if (!round_trip(0, "get_group_info #" + std::string(name), reply, group_info_failed_text).empty() ||
        !read_group_record(reply, group))
        return std::string(group_info_failed_text);
    return {};
}

std::string CProjectGroupClient::get_group_member(std::uint32_t group_id, std::vector<CGroupMemberInfo>& members) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    if (std::string error = round_trip(0, "get_group_member " + std::to_string(group_id), reply,
                                       group_info_failed_text);
        !error.empty())
        return error;
    members = read_member_list(reply);
    return {};
}

std::string CProjectGroupClient::get_group_members(std::vector<CGroupMemberInfo>& members) {
    if (std::string error = ensure_attached(); !error.empty()) return error;
    // The id is read after ensure_attached, which may only just have resolved it.
    return get_group_member(attached_group().id, members);
}

std::string CProjectGroupClient::add_group_member(std::uint32_t group_id, const std::vector<std::uint32_t>& user_ids) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string body = "add_group_member\n";
    append_u32(body, group_id);
    body = body_with_ids(body, user_ids);
    std::string reply;
    // Only the exact reply "200" is success; any other answer, an empty one included, gives the
    // failure text.
    if (!round_trip(0, std::move(body), reply, group_add_member_failed_text).empty() || reply != "200")
        return std::string(group_add_member_failed_text);
    return {};
}

std::string CProjectGroupClient::remove_group_member(std::uint32_t group_id, std::uint32_t user_id) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    if (!round_trip(0, "remove_group_member " + std::to_string(group_id) + " " + std::to_string(user_id), reply,
                    group_remove_member_failed_text)
             .empty() ||
        reply != "200")
        return std::string(group_remove_member_failed_text);
    return {};
}

std::string CProjectGroupClient::set_group_comment(std::uint32_t group_id, std::string_view comment) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    const auto current = connection();
    const auto request = std::make_shared<CCorperativeServerRequest>("set_group_comment " + std::to_string(group_id) +
                                                                     " " + std::string(comment));
    // The connection is fetched anew after ensure_connected and can be null if another thread
    // disconnected in between. An empty result says the request was sent, not that the server
    // accepted it.
    if (!current || !current->send_request(0, request, false)) return std::string(group_comment_failed_text);
    return {};
}

std::string CProjectGroupClient::set_member_info(std::uint32_t group_id, std::uint32_t user_id, std::uint16_t role,
                                                 std::string_view note) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string body = "set_member_info\n";
    append_u32(body, group_id);
    append_u32(body, user_id);
    append_u16(body, role);
    append_sized_bytes(body, note);
    std::string reply;
    if (!round_trip(0, std::move(body), reply, group_member_info_failed_text).empty() || reply != "200")
        return std::string(group_member_info_failed_text);
    return {};
}

std::string CProjectGroupClient::set_nickname(std::string_view nickname) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    if (!round_trip(0, "set_nickname " + std::string(nickname), reply, group_nickname_failed_text).empty())
        return std::string(group_nickname_failed_text);
    // Here an empty reply is the success, unlike the member changes, which expect "200".
    if (!reply.empty()) return std::string(reply == "403" ? group_nickname_taken_text : group_nickname_failed_text);
    // Every holder of the cached record sees the name the server took.
    const auto current = connection();
    const auto user = get_user_info(0);
    // Only the nickname changes; id and account name are carried over from the cached record. If
    // the current user is not cached, nothing is stored and the call still succeeds.
    if (current && user) current->store_user_info({user->id, user->name, std::string(nickname)});
    return {};
}

std::string CProjectGroupClient::get_user_list(std::uint32_t group_id, std::vector<std::uint32_t>& user_ids) {
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    if (std::string error = round_trip(0, "get_user_list " + std::to_string(group_id), reply,
                                       group_user_list_failed_text);
        !error.empty())
        return error;
    user_ids.clear();
    BINARY_READER reader(reply);
    // An empty or unreadable reply is an error here, whereas get_group_id_list lets an unreadable
    // list pass. The caller's list has already been cleared by then.
    if (reply.empty() || !read_u32_array(reader, user_ids, max_group_ids))
        return std::string(group_user_list_failed_text);
    return {};
}

std::shared_ptr<const CUserInfo> CProjectGroupClient::request_user_info(std::uint32_t user_id) {
    if (auto cached = get_user_info(user_id)) return cached;
    if (!ensure_connected().empty()) return nullptr;
    // User 0 can only be turned into a real id once connected, because the id comes from the
    // connection; the request and the stored record need that id.
    if (user_id == 0) user_id = get_current_user_id();
    std::string reply;
    if (!round_trip(0, "get_user_info " + std::to_string(user_id), reply, "failed").empty()) return nullptr;
    const std::size_t tab = reply.find('\t');
    // Exactly one tab is accepted, between name and nickname: "li\tLee" gives name "li" and
    // nickname "Lee", while a reply with no tab or two is refused.
    if (tab == std::string::npos || reply.find('\t', tab + 1) != std::string::npos) return nullptr;
    const auto current = connection();
    if (!current) return nullptr;
    return current->store_user_info({user_id, reply.substr(0, tab), reply.substr(tab + 1)});
}

std::string CProjectGroupClient::fetch_user_infos(std::vector<std::uint32_t> user_ids) {
    // Trims this function's own copy of the list, which is why it is taken by value. If nothing is
    // left, no connection is made; without a connection yet, the whole list is requested.
    if (const auto current = connection()) current->drop_cached_users(user_ids);
    if (user_ids.empty()) return {};
    if (std::string error = ensure_connected(); !error.empty()) return error;
    std::string reply;
    // A failed request still returns success, since callers show whatever the cache holds.
    if (!round_trip(0, body_with_ids("get_user_info\n", user_ids), reply, "failed").empty()) return {};
    const auto current = connection();
    if (!current) return {};
    for (CUserInfo& user : read_user_list(reply)) current->store_user_info(std::move(user));
    return {};
}

std::unique_ptr<IProjectGroupClient> make_project_group_client(CProjectFile& project) {
    CCorperativeServerRegistry* registry = group_server_registry();
    if (!registry) return nullptr;
    // The binding is read anew at each connect and attach, so changes to the project take effect
    // then. The project is captured by reference and must outlive the client, as must the
    // registry.
    return std::make_unique<CProjectGroupClient>(*registry, [&project] {
        // Held while the fields are copied, so name, address, group and languages come from one
        // consistent state of the project.
        const std::lock_guard guard(project.binding_mutex);
        return GROUP_BINDING{project.server_name,     project.server_address,  project.group_name,
                             project.source_language, project.target_language, project.options};
    });
}

}  // namespace qelt::server
