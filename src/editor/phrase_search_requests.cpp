/*
 * Runs phrase searches on a worker and collects the hits for whoever receives the message. A call
 * of search stores the phrase with a new number and wakes the worker; DoWork runs the engine,
 * whose callback queues each hit, and then passes the request on to the project. The first queued
 * hit posts a message, and take_hits empties the queue. A number that is no longer current marks
 * late hits, which are dropped. Separate helpers merge hits into a sorted list and write a hit's
 * source as RTF.
 */
#include "editor/phrase_search_requests.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "editor/sentence_lookup.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {

// Shorter sources come first, counted in bytes, so "b" stands before "ab"; text order decides
// between equal lengths. Sort and merge both need this strict order, in which equal hits are
// before neither.
bool phrase_hit_before(const CSentencePhraseRecord& a, const CSentencePhraseRecord& b) {
    if (a.source.size() != b.source.size()) return a.source.size() < b.source.size();
    if (const int order = a.source.compare(b.source); order != 0) return order < 0;
    return a.target < b.target;
}

void merge_phrase_hits(std::vector<std::unique_ptr<CSentencePhraseRecord>>& hits,
                       std::vector<CSentencePhraseRecord> batch, bool sorted) {
    // Kept as an index, because the reserve below may move the vector and would invalidate an
    // iterator.
    const auto old_end = static_cast<std::ptrdiff_t>(hits.size());
    hits.reserve(hits.size() + batch.size());
    for (CSentencePhraseRecord& hit : batch) hits.push_back(std::make_unique<CSentencePhraseRecord>(std::move(hit)));
    if (!sorted) return;
    // Sorting the batch and merging it costs n log n where inserting each hit would move the
    // list's tail once per hit.
    const auto before = [](const auto& a, const auto& b) { return phrase_hit_before(*a, *b); };
    std::stable_sort(hits.begin() + old_end, hits.end(), before);
    // The merge needs the old part to be in this same order already, so a list that was filled
    // unsorted cannot take a sorted batch later. Among equal hits the older ones stay in front.
    std::inplace_merge(hits.begin(), hits.begin() + old_end, hits.end(), before);
}

const char* build_phrase_source_cell(CRtfBuilder& builder, const CSentencePhraseRecord& hit, std::string& out) {
    builder.reset_body();
    // The hit before may have ended in bold, when its phrase reached the end of the source.
    builder.set_bold(false);
    append_rtf_color(builder, 0);
    const std::string_view source = hit.source;
    // An offset past the end gives the whole source in plain type, where substr would throw. For
    // "big red car" with offset 4 and length 3 the parts are "big " plain, "red" bold and " car"
    // plain.
    builder.append_text(source.substr(0, std::min(hit.offset, source.size())));
    if (hit.offset < source.size()) {
        builder.set_bold(true);
        builder.append_text(source.substr(hit.offset, hit.length));
        if (hit.offset + hit.length < source.size()) {
            builder.set_bold(false);
            builder.append_text(source.substr(hit.offset + hit.length));
        }
    }
    return build_rtf_cell_text(builder, out);
}

namespace {

void search_project(CProjectFile& project, CTMPhraseSearchEngine& engine, const std::string& phrase, std::uint32_t id) {
    engine.search(project, phrase, id);
}

// A document's hit carries no note of its own; the list shows where it comes from instead. The
// engine's store descriptors go with its next search, so the copy keeps none.
void label_with_file_name(CSentencePhraseRecord& hit) {
    if (hit.note.empty() && hit.store != nullptr && hit.store->kind == STORE_FILE_MEMORY && hit.store->store != nullptr)
        hit.note = wide_to_utf8(static_cast<const CDataFile*>(hit.store->store)->name);
    // Cleared after the name has been read, and for hits of every kind, not just those from
    // documents.
    hit.store = nullptr;
}

}  // namespace

CPhraseSearchRequests::CPhraseSearchRequests(CProjectFile& project, platform::IMessageSink& sink, SEARCH search,
                                             const ITickSource& ticks)
    : project_(project),
      sink_(sink),
      search_(search ? std::move(search)
                     : SEARCH([&project](CTMPhraseSearchEngine& engine, const std::string& phrase, std::uint32_t id) {
                           search_project(project, engine, phrase, id);
                       })),
      engine_(project.source_language_support),
      worker_(PHRASE_SEARCH_DELAY, [this] { DoWork(); }, {}, ticks) {
    // The engine calls this while a search runs on the worker, so the handler copies the hit and
    // queues it under the lock.
    engine_.callback = [this](std::uint32_t id, const CSentencePhraseRecord& hit) { on_phrase_match(id, hit); };
}

// Cancelling first lets a running search see the stop flag and end. The worker is stopped in the
// body, while the members DoWork uses still exist.
CPhraseSearchRequests::~CPhraseSearchRequests() {
    cancel();
    worker_.stop();
}

void CPhraseSearchRequests::cancel() {
    engine_.stop = true;
    worker_.retrigger();
    const std::lock_guard lock(lock_);
    // Zero means no search: hits of the cancelled one no longer match it in queue_hits, and DoWork
    // returns without searching.
    current_id_ = 0;
    ++counter_;
    pending_.clear();
}

std::uint32_t CPhraseSearchRequests::search(std::string_view phrase) {
    cancel();
    phrase = trim_spaces(phrase);
    std::uint32_t id = 0;
    {
        const std::lock_guard lock(lock_);
        phrase_ = phrase;
        if (phrase.empty()) return 0;
        // With the counter at 5, cancel makes it 6, this search gets 6 and the counter goes to 7.
        // A counter that has wrapped round to 0 gives 1, as 0 is kept for "no search".
        id = current_id_ = counter_ == 0 ? 1 : counter_;
        counter_ = id + 1;
    }
    worker_.request();
    return id;
}

// The stop flag is cleared here, on the worker, before the request is read: a cancel after this
// point either finds the search running and stops it, or leaves no request to read.
void CPhraseSearchRequests::DoWork() {
    engine_.stop = false;
    std::string phrase;
    std::uint32_t id = 0;
    {
        // Phrase and number are copied under one lock so that they belong to the same request.
        const std::lock_guard lock(lock_);
        phrase = phrase_;
        id = current_id_;
    }
    if (id == 0 || phrase.empty()) return;
    search_(engine_, phrase, id);
    // A search that was stopped must not go on to the project's request.
    if (!engine_.stop) project_.request_tm_phrases(id, phrase);
}

void CPhraseSearchRequests::on_phrase_match(std::uint32_t id, const CSentencePhraseRecord& hit) {
    CSentencePhraseRecord copy = hit;
    label_with_file_name(copy);
    std::vector<CSentencePhraseRecord> one;
    one.push_back(std::move(copy));
    queue_hits(std::move(one), id);
}

bool CPhraseSearchRequests::add_group_hits(std::uint32_t id) {
    // The phrase is read before the number is compared. Each new phrase comes with a new number,
    // so a match afterwards proves that the text belongs to this id; the other way round a newer
    // phrase could slip in.
    const std::string text = phrase();
    if (id == 0 || id != current_id()) return false;
    std::vector<CSentencePhraseRecord> hits;
    project_.get_group_tm_phrases(hits, text);
    queue_hits(std::move(hits), id);
    return true;
}

void CPhraseSearchRequests::queue_hits(std::vector<CSentencePhraseRecord> hits, std::uint32_t id) {
    {
        const std::lock_guard lock(lock_);
        if (id != current_id_ || hits.empty()) return;
        pending_.insert(pending_.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
        // One message stands for all hits waiting: three hits queued before take_hits runs cause
        // one post.
        if (posted_) return;
        posted_ = true;
    }
    // Posted after the lock is released, so a receiver that calls take_hits at once does not meet
    // a held lock.
    sink_.post(WM_LOOKUP_RESULTS_READY, id);
}

std::vector<CSentencePhraseRecord> CPhraseSearchRequests::take_hits() {
    const std::lock_guard lock(lock_);
    // The flag falls under the same lock that empties the queue, so a hit arriving afterwards
    // posts a new message and is not left waiting.
    posted_ = false;
    return std::exchange(pending_, {});
}

std::uint32_t CPhraseSearchRequests::current_id() const {
    const std::lock_guard lock(lock_);
    return current_id_;
}

std::string CPhraseSearchRequests::phrase() const {
    const std::lock_guard lock(lock_);
    return phrase_;
}

}  // namespace qelt
