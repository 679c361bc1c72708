#include "search/memory_search.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>

#include "base/task_runner.h"
#include "project/data_file.h"
#include "project/memory_search_expression.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "project/tm_database.h"
#include "project/tm_word_index.h"
#include "textcore/rtf_builder.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// Results of the steps of a search, besides those of the expression's preparation.
constexpr int MEMORY_SEARCHED = 0;
constexpr int HIT_LIMIT_REACHED = 1;
constexpr int SEARCH_STOPPED = 2;

// How often a search waiting for the memory's index looks whether it was asked to stop.
constexpr std::chrono::milliseconds kIndexWaitStep{50};

// Results that end the whole search: the limit, a stop request, an expression too long or without
// words. A word missing from one memory, or a pattern the engine refused, only passes that memory
// over.
bool ends_search(int result) {
    return result == HIT_LIMIT_REACHED || result == SEARCH_STOPPED || result == SEARCH_EXPRESSION_TOO_LONG ||
           result == SEARCH_EXPRESSION_EMPTY;
}

// The sides of the records of editable and of loaded memories.
const std::vector<WORD_CODE>& source_codes(const CDynamicTMDatabase::CSentenceRecord& record) { return record.source; }
const std::vector<WORD_CODE>& target_codes(const CDynamicTMDatabase::CSentenceRecord& record) { return record.target; }
std::string_view note_of(const CDynamicTMDatabase::CSentenceRecord& record) { return record.note; }
CPackedU32View source_codes(const MAPPED_TM_RECORD& record) { return record.source(); }
CPackedU32View target_codes(const MAPPED_TM_RECORD& record) { return record.target(); }
std::string_view note_of(const MAPPED_TM_RECORD& record) { return record.note_text(); }

std::u16string side_text(const CDynamicVocabulyTable& words, const std::vector<WORD_CODE>& codes) {
    std::string text;
    join_word_ids(words, text, codes);
    return utf8_to_wide_replacing(text);
}

std::u16string side_text(const CStaticVocabulyTable& words, CPackedU32View codes) {
    std::string text;
    join_word_tokens(words, text, codes);
    return utf8_to_wide_replacing(text);
}

std::vector<MATCH_SPAN> spans_of(const CTMSearchExpression& query) {
    std::vector<MATCH_SPAN> spans;
    spans.reserve(query.highlight_ranges().size());
    for (const auto& [start, length] : query.highlight_ranges()) spans.push_back({start, length});
    return spans;
}

// Whether the record side holds every word of the query and its pattern matches; the engine's
// message lands in message when it gave up on the text.
template <typename Vocabulary>
bool side_matches(CTMSearchExpression* query, const Vocabulary& words, CRecordCodes codes, std::string& message) {
    if (query == nullptr) return true;
    // The word masks reject most records before the pattern runs.
    if (!has_all_expression_words(*query, codes)) return false;
    if (query->match_record(words, codes)) return true;
    if (!query->error_text().empty() && message.empty()) message = query->error_text();
    return false;
}

// The memory's word index, null when it has none or there is no room to build one: the search
// then reads every record.
std::shared_ptr<const CTMWordIndex> word_index_of(const CDynamicTMDatabase& memory) {
    try {
        return memory.current_word_index();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <typename Memory>
int prepare_queries(const Memory& memory, CTMSearchExpression* source, CTMSearchExpression* target) {
    if (source != nullptr) {
        if (const int result = source->compile(memory.source_words); result != SEARCH_EXPRESSION_READY) return result;
    }
    if (target != nullptr) return target->compile(memory.target_words);
    return SEARCH_EXPRESSION_READY;
}

}  // namespace

std::string CTMSearch::run_search(std::u16string_view source, std::u16string_view target, bool phrase,
                                  const CTaskProgress* progress) {
    source = trim_spaces_w(source);
    target = trim_spaces_w(target);
    if (source.empty() && target.empty()) return TM_SEARCH_NO_CONDITION;
    std::optional<CTMSearchExpression> source_query;
    std::optional<CTMSearchExpression> target_query;
    if (!source.empty()) source_query.emplace(*project_.source_language_support, source, phrase);
    if (!target.empty()) target_query.emplace(*project_.target_language_support, target, phrase);
    const QUERIES queries{source_query ? &*source_query : nullptr, target_query ? &*target_query : nullptr};

    hits_.clear();
    seen_pairs_.clear();
    engine_message_.clear();
    progress_ = progress;
    records_read_ = 0;
    // While the project memory's index is built to the side, the search waits for it without the
    // lock: reading every record under the lock instead would hold writers up for as long.
    while (!project_.memory.word_index.wait_for_build_aside(kIndexWaitStep) && !stop_requested()) {
    }
    int result = MEMORY_SEARCHED;
    {
        // Editors write the project's memories under this lock; the search only reads them.
        const std::shared_lock guard(project_.memories_mutex);
        result = search_folder(project_.root, queries);
        if (!ends_search(result)) {
            // Only the project memory is large and steady enough for a word index: a data file's
            // memory changes with every commit.
            result = search_memory(project_.memory, queries, word_index_of(project_.memory).get());
        }
    }
    for (const auto& reference : project_.memories) {
        if (ends_search(result)) break;
        if (reference.object && reference.object->is_loaded()) result = search_reference_memory(*reference.object, queries);
    }
    progress_ = nullptr;
    if (result == SEARCH_EXPRESSION_TOO_LONG) return TM_SEARCH_TOO_LONG;
    if (result == SEARCH_EXPRESSION_EMPTY) return TM_SEARCH_NOTHING_TO_SEARCH;
    return engine_message_;
}

int CTMSearch::search_folder(const CFolder& folder, const QUERIES& queries) {
    for (const auto& child : folder.children) {
        int result = MEMORY_SEARCHED;
        if (child->kind == NODE_FOLDER) {
            result = search_folder(static_cast<const CFolder&>(*child), queries);
        } else if (child->kind == NODE_DATA_FILE) {
            const auto& memory = static_cast<const CDataFile&>(*child).memory;
            if (!memory.records.empty()) result = search_memory(memory, queries);
        }
        if (ends_search(result)) return result;
    }
    return MEMORY_SEARCHED;
}

int CTMSearch::search_memory(const CDynamicTMDatabase& memory, const QUERIES& queries, const CTMWordIndex* index) {
    const int result = search_records(memory, queries, index);
    return !ends_search(result) && stop_requested() ? SEARCH_STOPPED : result;
}

int CTMSearch::search_reference_memory(const CTranslationMemoryDatabase& memory, const QUERIES& queries) {
    const int result = search_records(memory.database(), queries, nullptr);
    return !ends_search(result) && stop_requested() ? SEARCH_STOPPED : result;
}

bool CTMSearch::stop_requested() const { return progress_ != nullptr && progress_->stop_requested(); }

bool CTMSearch::count_records(std::size_t count) {
    const std::size_t before = records_read_;
    records_read_ += count;
    return records_read_ / TM_SEARCH_STOP_INTERVAL != before / TM_SEARCH_STOP_INTERVAL && stop_requested();
}

// The records the index passes over fail the word test, so the hits, their order and the points
// where a stop is seen are those of reading every record.
template <typename Memory>
int CTMSearch::search_records(const Memory& memory, const QUERIES& queries, const CTMWordIndex* index) {
    // Word ids differ from memory to memory, so the queries are prepared for each one.
    if (const int result = prepare_queries(memory, queries.source, queries.target); result != SEARCH_EXPRESSION_READY)
        return result;
    std::size_t next = 0;  // the first record neither read nor passed over
    if (index != nullptr) {
        if (const auto candidates = index->records_with_words(queries.source, queries.target)) {
            for (const std::uint32_t i : *candidates) {
                if (count_records(i + 1 - next)) return SEARCH_STOPPED;
                next = i + 1;
                if (search_record(memory, memory.records[i], queries) == HIT_LIMIT_REACHED) return HIT_LIMIT_REACHED;
            }
            if (count_records(index->record_count() - next)) return SEARCH_STOPPED;
            next = index->record_count();
        }
    }
    for (; next < memory.records.size(); ++next) {
        if (count_records(1)) return SEARCH_STOPPED;
        if (search_record(memory, memory.records[next], queries) == HIT_LIMIT_REACHED) return HIT_LIMIT_REACHED;
    }
    return MEMORY_SEARCHED;
}

template <typename Memory, typename Record>
int CTMSearch::search_record(const Memory& memory, const Record& record, const QUERIES& queries) {
    const auto& source = source_codes(record);
    const auto& target = target_codes(record);
    if (source.empty() || target.empty()) return MEMORY_SEARCHED;
    if (!side_matches(queries.source, memory.source_words, source, engine_message_) ||
        !side_matches(queries.target, memory.target_words, target, engine_message_)) {
        return MEMORY_SEARCHED;
    }
    TM_SEARCH_MATCH_INFO hit;
    hit.source = queries.source ? queries.source->record_text() : side_text(memory.source_words, source);
    hit.target = queries.target ? queries.target->record_text() : side_text(memory.target_words, target);
    if (!seen_pairs_.emplace(hit.source, hit.target).second) return MEMORY_SEARCHED;
    hit.note = note_of(record);
    if (queries.source) hit.source_spans = spans_of(*queries.source);
    if (queries.target) hit.target_spans = spans_of(*queries.target);
    return add_hit(std::move(hit)) ? MEMORY_SEARCHED : HIT_LIMIT_REACHED;
}

bool CTMSearch::add_hit(TM_SEARCH_MATCH_INFO&& hit) {
    hits_.push_back(std::move(hit));
    return hits_.size() < TM_SEARCH_HIT_LIMIT;
}

const char* build_memory_search_cell(CRtfBuilder& builder, std::u16string_view text,
                                     const std::vector<MATCH_SPAN>& spans, std::string& out) {
    builder.reset_body();
    append_rtf_color(builder, 0);
    // Spans beyond the text are cut at its end.
    const auto from = [&](std::uint64_t position, std::uint64_t count) {
        return text.substr(std::min<std::uint64_t>(position, text.size()), count);
    };
    std::uint64_t p = 0;
    for (const MATCH_SPAN& span : spans) {
        if (p < span.start) {
            builder.set_bold(false);
            append_rtf_text(builder, from(p, span.start - p));
        }
        builder.set_bold(true);
        append_rtf_text(builder, from(span.start, span.length));
        p = span.start + span.length;
    }
    builder.set_bold(false);
    if (p < text.size()) append_rtf_text(builder, text.substr(p));
    return build_rtf_cell_text(builder, out);
}

}  // namespace qelt
