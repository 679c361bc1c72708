#pragma once
// The searches of the "片段搜索" tab without its window: the phrase the translator selected is
// looked up in the project's memories on a debounced worker, each search numbered so that hits of
// an older phrase never reach the list; hits wait in a queue until the window takes them, joined
// by the group memory's hits of the same phrase. The hits' order and the source cell with the
// phrase in bold are here too.

#include <any>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/thread_worker.h"
#include "platform/message_sink.h"
#include "project/phrase_search.h"
#include "textcore/rtf_builder.h"

namespace qelt {

class CProjectFile;

// The worker waits this long for a newer phrase before it searches.
inline constexpr TICK PHRASE_SEARCH_DELAY = 100;

// Sorted hits: shorter sources first, then the source, then the target, bytewise.
bool phrase_hit_before(const CSentencePhraseRecord& a, const CSentencePhraseRecord& b);

// Adds a batch of hits to the list: at the end, or in the sorted order keeping equal hits in
// arrival order. The records keep their addresses, so the rows that point at them stay valid.
void merge_phrase_hits(std::vector<std::unique_ptr<CSentencePhraseRecord>>& hits,
                       std::vector<CSentencePhraseRecord> batch, bool sorted);

// The RTF document of a hit's source with the phrase in bold; a phrase that starts at or past the
// end of the source is not marked. The builder's body is reset first.
const char* build_phrase_source_cell(CRtfBuilder& builder, const CSentencePhraseRecord& hit, std::string& out);

class CPhraseSearchRequests {
public:
    // Runs one search on the worker thread, reporting through on_phrase_match; it must return
    // soon once the engine's stop flag is set.
    using SEARCH = std::function<void(CTMPhraseSearchEngine& engine, const std::string& phrase, std::uint32_t id)>;

    // Hits are announced to the sink with WM_LOOKUP_RESULTS_READY (payload: the request id), at
    // most one message waiting at a time. Without a search function the engine searches the project.
    CPhraseSearchRequests(CProjectFile& project, platform::IMessageSink& sink, SEARCH search = {},
                          const ITickSource& ticks = tick_source());
    // Cancels the search and joins the worker.
    ~CPhraseSearchRequests();
    CPhraseSearchRequests(const CPhraseSearchRequests&) = delete;
    CPhraseSearchRequests& operator=(const CPhraseSearchRequests&) = delete;

    // Starts a search of the trimmed phrase and returns its id; a blank phrase starts nothing and
    // returns 0. Queued hits of the phrase before are dropped.
    std::uint32_t search(std::string_view phrase);
    // Stops the running search; its queued and late hits are dropped.
    void cancel();
    // Window thread: the queued hits, in arrival order.
    std::vector<CSentencePhraseRecord> take_hits();
    // Window thread: the group memory has hits for the request; they join the queue when it is
    // the current one. False when it is not.
    bool add_group_hits(std::uint32_t id);

    // Any thread: one hit of request `id`; dropped unless it is the current request. A hit of a
    // document's memory without a note is labelled with the document's name.
    void on_phrase_match(std::uint32_t id, const CSentencePhraseRecord& hit);

    std::uint32_t current_id() const;
    std::string phrase() const;
    CTMPhraseSearchEngine& engine() { return engine_; }

private:
    void DoWork();
    void queue_hits(std::vector<CSentencePhraseRecord> hits, std::uint32_t id);

    CProjectFile& project_;
    platform::IMessageSink& sink_;
    const SEARCH search_;
    CTMPhraseSearchEngine engine_;

    mutable std::mutex lock_;
    std::string phrase_;
    std::uint32_t current_id_ = 0;
    std::uint32_t counter_ = 0;
    std::vector<CSentencePhraseRecord> pending_;
    bool posted_ = false;  // a WM_LOOKUP_RESULTS_READY waits in the window's queue

    CThreadWorker worker_;  // last: its thread starts once everything it uses exists
};

}  // namespace qelt
