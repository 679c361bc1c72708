// The background lookups of a project's group client: the job queues, the term worker and the
// memory worker, and their answers kept by text.
#include "server/project_group_client.h"

#include "project/project_file.h"

#include <set>

namespace qelt::server {

namespace {

// Without a newline, find returns npos and the whole text is the name, so a bare "clear_tm_cache"
// works as a job.
std::string_view job_name(std::string_view text) { return text.substr(0, text.find('\n')); }

// Splits at the first newline only: "get_sentence_info\na\nb" gives "a\nb", so a payload may span
// lines. The view points into the job's text and is valid only while that text is neither moved
// nor destroyed.
std::string_view job_payload(std::string_view text) {
    const std::size_t line_end = text.find('\n');
    return line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 1);
}

GROUP_TM_RESULT shown_result(const REMOTE_TM_MATCH& match) {
    return {match.similarity,           match.length,        match.offset,        match.record.flags,
            static_cast<std::int32_t>(match.record.id), match.record.source, match.record.target, match.record.note};
}

std::vector<GROUP_TM_RESULT> shown_results(const std::vector<REMOTE_TM_MATCH>& matches) {
    std::vector<GROUP_TM_RESULT> results;
    results.reserve(matches.size());
    for (const REMOTE_TM_MATCH& match : matches) results.push_back(shown_result(match));
    return results;
}

// Jobs for which post_job drops queued ones of the same name, whatever their payload.
bool is_lookup_or_clear(std::string_view name) {
    return name == "get_sentence_info" || name == "search_tm_phrase" || name == "clear_dict_cache" ||
           name == "clear_tm_cache";
}

}  // namespace

// Looks sentences up in the group term base, then hands the job on to the memory worker.
class CProjectGroupClient::CTermWorker {
public:
    explicit CTermWorker(CProjectGroupClient& client) : client_(client), db_(client.term_cache()) {}

    void run(std::stop_token stop) {
        reset();
        while (auto job = client_.next_job(client_.term_jobs_, client_.term_work_, stop)) handle(std::move(*job), stop);
    }

private:
    // The answers are shared with cached_terms and need the lock. The stamp belongs to the worker
    // thread alone.
    void reset() {
        std::lock_guard hold(client_.lock_);
        client_.term_matches_.reset();
        stamp_ = 0;
    }

    void handle(GROUP_JOB job, const std::stop_token& stop) {
        // This view looks into job.text, so it must not be read once the job has been moved to the
        // other queue.
        const std::string_view name = job_name(job.text);
        // Id 0 marks a control job. A lookup posted with id 0 is dropped here, and a control name
        // with another id has no effect.
        if (job.id == 0) {
            if (name == "server_connected" || name == "server_disconnected") {
                // After a disconnect the null db_ makes sentences skip the term lookup, while
                // their jobs still pass to the memory worker.
                db_ = name == "server_connected" ? client_.term_cache() : nullptr;
                reset();
                client_.forward_to_memory_worker(std::move(job));
            } else if (name == "clear_dict_cache") {
                reset();
            } else if (name == "clear_tm_cache") {
                client_.forward_to_memory_worker(std::move(job));
            }
            return;
        }
        if (!client_.is_attached()) return;
        // The payload is copied into a string of its own, and the job stays whole so that it can
        // be forwarded afterwards.
        if (name == "get_sentence_info" && db_ && !look_up(std::string(job_payload(job.text)), job.id, stop)) return;
        if (name == "get_sentence_info" || name == "search_tm_phrase") client_.forward_to_memory_worker(std::move(job));
    }

    // False when a request failed; the memory lookups of the sentence are then skipped too.
    bool look_up(const std::string& sentence, std::uint32_t id, const std::stop_token& stop) {
        bool cached = false;
        {
            std::lock_guard hold(client_.lock_);
            // Only the presence of an answer is noted, because the pointer is not protected once
            // the lock is released.
            cached = client_.term_matches_.find(sentence) != nullptr;
        }
        if (cached) {
            std::uint32_t stamp = 0;
            if (!client_.get_last_dict_updated(stamp, stop).empty()) return false;
            if (stamp == stamp_) return true;
            // One stamp serves the whole cache, so a changed one discards the answers of every
            // sentence, not just this one.
            reset();
        }
        std::vector<REMOTE_RECORD_KEY> keys;
        if (!client_.collect_word_list(stamp_, keys, sentence, client_.reviewed_terms_only(), stop).empty()) return false;
        if (!client_.update_term_cache(*db_, keys, stop).empty()) return false;
        std::vector<REMOTE_TERM_RECORD> results;
        std::set<std::uint32_t> creators;
        for (const auto& [record_id, version] : keys) {
            const auto record = db_->find_record(record_id);
            // A record counts only in the version the list named: if the list says version 3 and
            // the cache holds 2, the term is left out.
            if (!record || record->version != version) continue;
            results.push_back(*record);
            // Creator 0 stands for none, and the set asks for each user once: creators 7, 7 and 9
            // request 7 and 9.
            if (record->creator != 0) creators.insert(record->creator);
        }
        // Fetched before the message goes out, since its receiver may want the creators' names. A
        // failure here still stores and announces the terms; it only makes the function return
        // false.
        const bool users_known = client_.fetch_user_infos({creators.begin(), creators.end()}).empty();
        // Must be read before results is moved into the cache.
        const bool found = !results.empty();
        {
            std::lock_guard hold(client_.lock_);
            // An empty answer is stored too, so a sentence without terms also counts as cached
            // next time.
            client_.term_matches_.store(sentence, std::move(results));
        }
        if (found) client_.notify(WM_GROUP_TERMS_READY, id);
        return users_known;
    }

    CProjectGroupClient& client_;
    std::shared_ptr<CRemoteDictionayDatabase> db_;
    std::uint32_t stamp_ = 0;
};

// Looks sentences and phrases up in the group memory.
class CProjectGroupClient::CMemoryWorker {
public:
    explicit CMemoryWorker(CProjectGroupClient& client) : client_(client), db_(client.memory_cache()) {}

    void run(std::stop_token stop) {
        reset();
        while (auto job = client_.next_job(client_.tm_jobs_, client_.tm_work_, stop)) handle(*job, stop);
    }

private:
    // Sentence and phrase answers share one stamp, so both caches are emptied together.
    void reset() {
        client_.reset_tm_caches();
        stamp_ = 0;
    }

    void handle(const GROUP_JOB& job, const std::stop_token& stop) {
        const std::string_view name = job_name(job.text);
        if (job.id == 0) {
            if (name == "server_connected" || name == "server_disconnected") {
                db_ = name == "server_connected" ? client_.memory_cache() : nullptr;
                reset();
            } else if (name == "clear_tm_cache") {
                reset();
            }
            return;
        }
        if (!client_.is_attached() || !db_) return;
        const std::string text(job_payload(job.text));
        if (name == "get_sentence_info") look_up(client_.tm_matches_, text, job.id, WM_GROUP_TM_MATCHES_READY, stop);
        if (name == "search_tm_phrase") look_up(client_.tm_phrases_, text, job.id, WM_GROUP_TM_PHRASES_READY, stop);
    }

    // A cached answer is used while the server's stamp stays; an unchanged answer is posted again.
    void look_up(CGroupLookupCache<REMOTE_TM_MATCH>& cache, const std::string& text, std::uint32_t id, unsigned message,
                 const std::stop_token& stop) {
        // Three states: no value means not cached, false means cached without hits, true means
        // cached with hits.
        std::optional<bool> cached_found;
        {
            std::lock_guard hold(client_.lock_);
            if (const auto* results = cache.find(text)) cached_found = !results->empty();
        }
        if (cached_found) {
            std::uint32_t stamp = 0;
            // When the stamp cannot be fetched, the cached answers stay but nothing is posted.
            if (!client_.get_last_tm_updated(stamp, stop).empty()) return;
            if (stamp == stamp_) {
                if (*cached_found) client_.notify(message, id);
                return;
            }
            reset();
        }
        std::vector<REMOTE_TM_MATCH> hits;
        if (!search(message, text, hits, stop)) return;
        std::vector<REMOTE_RECORD_KEY> keys;
        for (const REMOTE_TM_MATCH& hit : hits) keys.emplace_back(hit.record.id, hit.record.version);
        if (!client_.update_tm_cache(*db_, keys, stop).empty()) return;
        std::vector<REMOTE_TM_MATCH> results;
        std::set<std::uint32_t> creators;
        for (REMOTE_TM_MATCH& hit : hits) {
            const auto record = db_->find_record(hit.record.id);
            if (!record || record->version != hit.record.version) continue;
            // Fills in the full record; similarity, length and offset come from the search and are
            // kept.
            hit.record = *record;
            // The low 31 bits of flags carry the creator's id, so the top bit is masked off:
            // 0x80000005 gives user 5, and 0x80000000 gives no user.
            if ((record->flags & 0x7FFFFFFFu) != 0) creators.insert(record->flags & 0x7FFFFFFFu);
            results.push_back(std::move(hit));
        }
        // The result is ignored, so unlike in the term worker, missing user names do not stop
        // anything.
        client_.fetch_user_infos({creators.begin(), creators.end()});
        const bool found = !results.empty();
        {
            std::lock_guard hold(client_.lock_);
            cache.store(text, std::move(results));
        }
        if (found) client_.notify(message, id);
    }

    // The hits of the sentence or phrase search, with only id and version of their records.
    bool search(unsigned message, const std::string& text, std::vector<REMOTE_TM_MATCH>& hits,
                const std::stop_token& stop) {
        const bool confirmed_only = client_.reviewed_tm_only();
        // The message doubles as the choice of search; any value other than this one means a
        // phrase search.
        if (message == WM_GROUP_TM_MATCHES_READY) {
            std::vector<REMOTE_TM_HIT> found;
            if (!client_.search_tm_database(stamp_, found, text, confirmed_only, 0, stop).empty()) return false;
            // Sentence hits have no position, so length and offset are 0; phrase hits below have
            // similarity 0 instead.
            for (const REMOTE_TM_HIT& hit : found) hits.push_back({hit.similarity, 0, 0, {0, {}, {}, {}, hit.id, hit.version}});
            return true;
        }
        std::vector<REMOTE_PHRASE_HIT> found;
        if (!client_.search_tm_phrase(stamp_, found, text, confirmed_only, stop).empty()) return false;
        for (const REMOTE_PHRASE_HIT& hit : found)
            hits.push_back({0, hit.length, hit.offset, {0, {}, {}, {}, hit.id, hit.version}});
        return true;
    }

    CProjectGroupClient& client_;
    std::shared_ptr<CRemoteTMDatabase> db_;
    std::uint32_t stamp_ = 0;
};

// The threads start in the body, once all members are constructed, because the workers use the
// lock, queues and caches at once.
CProjectGroupClient::CProjectGroupClient(CCorperativeServerRegistry& registry, std::function<GROUP_BINDING()> binding)
    : registry_(registry), binding_(std::move(binding)) {
    term_thread_ = std::jthread([this](std::stop_token stop) { CTermWorker(*this).run(stop); });
    tm_thread_ = std::jthread([this](std::stop_token stop) { CMemoryWorker(*this).run(stop); });
}

// Both threads are asked to stop before either is joined, so they wind down side by side. The join
// itself happens when the jthread members are destroyed.
CProjectGroupClient::~CProjectGroupClient() {
    term_thread_.request_stop();
    tm_thread_.request_stop();
}

void CProjectGroupClient::post_job(std::uint32_t id, std::string text) {
    // A copy, because text is moved into the queue while the name is still being compared by
    // reference.
    const std::string name(job_name(text));
    {
        std::lock_guard hold(lock_);
        const auto same_name = [&name](const GROUP_JOB& job) { return job_name(job.text) == name; };
        if (is_lookup_or_clear(name)) {
            // A newer lookup replaces waiting ones: with sentence job 4 queued, posting job 5
            // removes 4 from both queues. A job that a worker has already taken runs on.
            std::erase_if(term_jobs_, same_name);
            std::erase_if(tm_jobs_, same_name);
        } else if (name == "server_connected" || name == "server_disconnected") {
            // A connection change makes all waiting work pointless, including earlier connection
            // changes.
            term_jobs_.clear();
            tm_jobs_.clear();
        }
        // Every job enters through the term queue, even those meant for the memory worker, which
        // then receives them in the order the term worker forwards them.
        term_jobs_.push_back({id, std::move(text)});
    }
    term_work_.notify_one();
}

std::optional<CProjectGroupClient::GROUP_JOB> CProjectGroupClient::next_job(std::deque<GROUP_JOB>& queue,
                                                                             std::condition_variable_any& work,
                                                                             std::stop_token stop) {
    std::unique_lock hold(lock_);
    // A stop request ends the wait, but the result is still whether the queue holds a job. Jobs
    // left over are therefore handed out before nullopt ends the worker's loop.
    if (!work.wait(hold, stop, [&queue] { return !queue.empty(); })) return std::nullopt;
    GROUP_JOB job = std::move(queue.front());
    queue.pop_front();
    return job;
}

void CProjectGroupClient::forward_to_memory_worker(GROUP_JOB job) {
    {
        std::lock_guard hold(lock_);
        tm_jobs_.push_back(std::move(job));
    }
    tm_work_.notify_one();
}

void CProjectGroupClient::set_notify_sink(std::shared_ptr<platform::IMessageSink> sink) {
    std::lock_guard hold(lock_);
    sink_ = std::move(sink);
}

// The sink is copied under the lock and called outside it, so posting cannot block on lock_ and
// the sink survives a concurrent set_notify_sink. Callers must have released lock_ first. A null
// sink drops the message.
void CProjectGroupClient::notify(unsigned message, std::uint32_t id) {
    std::shared_ptr<platform::IMessageSink> sink;
    {
        std::lock_guard hold(lock_);
        sink = sink_;
    }
    if (sink) sink->post(message, id);
}

void CProjectGroupClient::reset_tm_caches() {
    std::lock_guard hold(lock_);
    tm_matches_.reset();
    tm_phrases_.reset();
}

// The option bit admits unreviewed terms, so a clear bit means reviewed only. The binding is asked
// on every call, also from the worker threads, so a changed option applies from the next lookup.
bool CProjectGroupClient::reviewed_terms_only() const {
    return (binding_().options & PROJECT_UNREVIEWED_GROUP_TERMS) == 0;
}

bool CProjectGroupClient::reviewed_tm_only() const { return (binding_().options & PROJECT_UNREVIEWED_GROUP_MEMORY) == 0; }

// The answer is copied before the lock is released, since a worker may reset the cache right
// after. An empty result means either no hits or not looked up yet.
std::vector<REMOTE_TERM_RECORD> CProjectGroupClient::cached_terms(std::string_view text) {
    std::lock_guard hold(lock_);
    const auto* results = term_matches_.find(text);
    return results ? *results : std::vector<REMOTE_TERM_RECORD>{};
}

std::vector<REMOTE_TM_MATCH> CProjectGroupClient::cached_tm_matches(std::string_view text) {
    std::lock_guard hold(lock_);
    const auto* results = tm_matches_.find(text);
    return results ? *results : std::vector<REMOTE_TM_MATCH>{};
}

std::vector<REMOTE_TM_MATCH> CProjectGroupClient::cached_tm_phrases(std::string_view text) {
    std::lock_guard hold(lock_);
    const auto* results = tm_phrases_.find(text);
    return results ? *results : std::vector<REMOTE_TM_MATCH>{};
}

// Converts the private copy, so the lock is not held while the results are built.
std::vector<GROUP_TM_RESULT> CProjectGroupClient::find_cached_tm_matches(std::string_view text) {
    return shown_results(cached_tm_matches(text));
}

std::vector<GROUP_TM_RESULT> CProjectGroupClient::find_cached_tm_phrases(std::string_view text) {
    return shown_results(cached_tm_phrases(text));
}

}  // namespace qelt::server
