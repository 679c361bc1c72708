/*
 * Backs the memory page's rows, each of which reaches its record through a ROW_INDEX of record
 * positions. Edits, deletions and clearing hold memories_mutex exclusively, while sorting and find
 * hold it shared for their whole run. A sort decodes texts into chunk buffers, builds keys that
 * view those buffers, orders the keys on the pool, and turns them back into record positions.
 * Changing a source or target also resets the memory's indexes, while a note leaves them alone.
 */
#include "projectview/memory_view_rows.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "project/ordering_prefix.h"
#include "project/project_file.h"
#include "project/word_codes.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

// Decoding runs in chunks so that a stop is seen soon and the progress moves evenly.
constexpr std::size_t decode_chunk = 4096;

// A column without stored text, such as the row number, gives an empty string. The record must
// exist, so callers check its position first.
void record_text(const CDynamicTMDatabase& memory, const CDynamicTMDatabase::CSentenceRecord& record,
                 std::uint32_t column, std::string& text) {
    if (column == MEMORY_COLUMN_SOURCE) join_word_ids(memory.source_words, text, record.source);
    else if (column == MEMORY_COLUMN_TARGET) join_word_ids(memory.target_words, text, record.target);
    else if (column == MEMORY_COLUMN_NOTE) text = record.note;
    else text.clear();
}

// The source or target typed into a cell, as the record would hold it; empty when it gives no word.
std::vector<WORD_CODE> encode_cell(CDynamicVocabulyTable& words, std::string_view text) {
    // The typed text is a view that cannot be changed, so folding runs on a copy and only the
    // folded form is encoded.
    std::string folded(text);
    normalize_for_matching(folded);
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> codes;
    encode_words(words, scratch, codes, folded);
    return codes;
}

// Sorts in slices on the pool's threads, then merges the slices pairwise, each level's merges in
// parallel too. False when a stop came first; the items are then in no useful order.
template <typename Item, typename Before>
bool sort_on_pool(std::vector<Item>& items, const Before& before, const CTaskProgress& progress, CWorkerPool& pool) {
    // There is at most one slice per 4096 items, so fewer than 8192 items stay in one slice and
    // get a plain sort. 10000 items make two slices if the pool has a thread.
    const std::size_t slices = std::min<std::size_t>(pool.thread_count() + 1, std::max<std::size_t>(items.size() / 4096, 1));
    std::vector<std::size_t> bounds(slices + 1);
    // Multiplying before dividing spreads the remainder and ends exactly at the last item: 12290
    // items in three slices give the bounds 0, 4096, 8193 and 12290.
    for (std::size_t i = 0; i <= slices; ++i) bounds[i] = items.size() * i / slices;
    const auto at = [&](std::size_t bound) { return items.begin() + static_cast<std::ptrdiff_t>(bounds[bound]); };
    pool.run_parallel(slices, pool.thread_count(), [&](std::size_t slice) {
        // A slice skipped here stays unsorted, which is harmless because the stop is checked again
        // before any merge and before success is returned.
        if (!progress.stop_requested()) std::sort(at(slice), at(slice + 1), before);
    });
    for (std::size_t width = 1; width < slices; width *= 2) {
        if (progress.stop_requested()) return false;
        // Rounded up so that an odd slice out is counted. Five slices at width 1 make three
        // merges: 0 with 1, 2 with 3, and slice 4 alone, whose middle equals its last, so it waits
        // for a wider level.
        const std::size_t merges = (slices + 2 * width - 1) / (2 * width);
        pool.run_parallel(merges, pool.thread_count(), [&](std::size_t merge) {
            const std::size_t first = merge * 2 * width;
            const std::size_t middle = std::min(first + width, slices);
            const std::size_t last = std::min(first + 2 * width, slices);
            if (middle < last) std::inplace_merge(at(first), at(middle), at(last), before);
        });
    }
    // With a single slice the loop above never runs, and a stop can also arrive during the last
    // level, so this check is what reports both.
    return !progress.stop_requested();
}

// A row's place in the sort: its text and the text's ordering prefix, so that most comparisons
// read no text.
struct SORT_KEY {
    std::uint64_t prefix = 0;
    std::string_view text;
    // The position in the unsorted index, not a record number; it breaks the last ties and leads
    // back to the record.
    ROW_ENTRY row = 0;
};

// The keys of the rows, each text decoded once, in parallel chunks. A chunk's texts lie end to end
// in a buffer of its own: a string per text cost a million allocations, more than the decoding.
// None when a stop came first.
std::optional<std::vector<SORT_KEY>> decode_sort_keys(const CDynamicTMDatabase& memory, const ROW_INDEX& index,
                                                      std::uint32_t column, std::vector<std::string>& buffers,
                                                      CTaskProgress& progress, CWorkerPool& pool) {
    const std::size_t count = index.size();
    std::vector<SORT_KEY> keys(count);
    // Rounded up to take in a partial last chunk: 10000 rows make three chunks, the last of 1808
    // rows.
    const std::size_t chunks = (count + decode_chunk - 1) / decode_chunk;
    // The caller owns the buffers because the keys view their text, so they must outlive the keys.
    // All strings exist before the workers start, so none is moved while another chunk fills its
    // own.
    buffers.assign(chunks, {});
    std::atomic<std::uint64_t> decoded = 0;
    pool.run_parallel(chunks, pool.thread_count(), [&](std::size_t chunk) {
        if (progress.stop_requested()) return;
        const std::size_t first = chunk * decode_chunk;
        const std::size_t end = std::min(count, first + decode_chunk);
        std::string& buffer = buffers[chunk];
        // End offsets are kept instead of views while the buffer grows, since appending may move
        // its bytes.
        std::vector<std::size_t> ends(end - first);
        std::string text;
        for (std::size_t row = first; row < end; ++row) {
            // An index entry past the records still gets a key, with empty text, so the sorted
            // index keeps its row count.
            if (index[row] < memory.records.size()) record_text(memory, memory.records[index[row]], column, text);
            else text.clear();
            buffer += text;
            ends[row - first] = buffer.size();
        }
        // The buffer has stopped growing, so the views into it hold.
        std::size_t start = 0;
        for (std::size_t row = first; row < end; ++row) {
            const std::string_view shown(buffer.data() + start, ends[row - first] - start);
            keys[row] = {ordering_prefix(shown), shown, static_cast<ROW_ENTRY>(row)};
            start = ends[row - first];
        }
        // Chunks can finish in any order, so the position counts rows decoded rather than the
        // place of the current chunk.
        progress.set_position(decoded += end - first);
    });
    // Skipped chunks leave default keys behind, all naming row 0, so a stopped run must not hand
    // out the vector.
    if (progress.stop_requested()) return std::nullopt;
    return keys;
}

}  // namespace

std::string memory_cell_text(const CDynamicTMDatabase& memory, std::size_t record, std::uint32_t column) {
    if (record >= memory.records.size()) return {};
    std::string text;
    record_text(memory, memory.records[record], column, text);
    return text;
}

std::string edit_memory_cell(CProjectFile& project, std::size_t record, std::uint32_t column, std::string_view text,
                             bool& changed) {
    changed = false;
    text = trim_spaces(text);
    const bool is_source = column == MEMORY_COLUMN_SOURCE;
    // Only the source and target must have text; an emptied note is accepted. This refusal needs
    // no memory access and so comes before the lock.
    if ((is_source || column == MEMORY_COLUMN_TARGET) && text.empty())
        return is_source ? MEMORY_SOURCE_EMPTY : MEMORY_TARGET_EMPTY;
    const std::unique_lock lock(project.memories_mutex);
    CDynamicTMDatabase& memory = project.memory;
    // A record out of range gives no refusal text either, so the caller must look at `changed` to
    // know whether anything was stored.
    if (record >= memory.records.size()) return {};
    CDynamicTMDatabase::CSentenceRecord& stored = memory.records[record];
    if (column == MEMORY_COLUMN_NOTE) {
        if (stored.note == text) return {};
        stored.note = text;
    } else if (is_source || column == MEMORY_COLUMN_TARGET) {
        std::vector<WORD_CODE> codes = encode_cell(is_source ? memory.source_words : memory.target_words, text);
        // Text that is not blank can still yield no word once folded and encoded, so emptiness is
        // tested again on the codes.
        if (codes.empty()) return is_source ? MEMORY_SOURCE_EMPTY : MEMORY_TARGET_EMPTY;
        std::vector<WORD_CODE>& side = is_source ? stored.source : stored.target;
        // Comparing codes rather than typed text means that a difference folding removes is no
        // change, and the indexes stay built.
        if (side == codes) return {};
        side = std::move(codes);
        // The lookups' and the memory search's indexes were built over the old codes.
        memory.reset_indexes();
    } else {
        return {};
    }
    changed = true;
    memory.modified = true;
    return {};
}

std::size_t delete_memory_rows(CProjectFile& project, ROW_INDEX& index, std::vector<std::size_t> rows) {
    const std::unique_lock lock(project.memories_mutex);
    // The rows are turned into record positions while the index still matches the records, so this
    // must come before the deletion. One exclusive lock spans both steps, which keeps the
    // positions valid between them.
    std::vector<std::size_t> deleted = remove_index_rows(index, std::move(rows));
    return project.memory.delete_records(std::move(deleted));
}

// No row index is touched here. Entries left in one point past the emptied records and read as
// empty text until the caller rebuilds it.
void clear_project_memory(CProjectFile& project) {
    {
        const std::unique_lock lock(project.memories_mutex);
        project.memory.clear();
        project.memory.modified = true;
    }
    project.modified = true;
}

std::optional<ROW_INDEX> sorted_memory_rows(CProjectFile& project, const ROW_INDEX& index, std::uint32_t column,
                                            CTaskProgress& progress, CWorkerPool& pool,
                                            const std::function<void()>& decoded) {
    const std::shared_lock lock(project.memories_mutex);
    const CDynamicTMDatabase& memory = project.memory;
    progress.set_total(index.size());
    // Declared outside the decoding because every key's text points into these buffers until the
    // comparisons are over.
    std::vector<std::string> buffers;
    std::optional<std::vector<SORT_KEY>> keys = decode_sort_keys(memory, index, column, buffers, progress, pool);
    if (!keys) return std::nullopt;
    if (decoded) decoded();
    // The lambda below returns a reference, so a record out of range needs an empty vector that
    // outlives the call.
    static const std::vector<WORD_CODE> no_codes;
    const auto target_codes = [&](const SORT_KEY& key) -> const std::vector<WORD_CODE>& {
        const ROW_ENTRY record = index[key.row];
        return record < memory.records.size() ? memory.records[record].target : no_codes;
    };
    // The row number makes this a total order, so equal texts land the same way however many
    // slices were sorted, although std::sort is not stable. Targets compare by their code values,
    // not by their text.
    const auto before = [&](const SORT_KEY& a, const SORT_KEY& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int by_text = a.text.compare(b.text); by_text != 0) return by_text < 0;
        const std::vector<WORD_CODE>& a_target = target_codes(a);
        const std::vector<WORD_CODE>& b_target = target_codes(b);
        if (a_target != b_target) return a_target < b_target;
        return a.row < b.row;
    };
    if (!sort_on_pool(*keys, before, progress, pool)) return std::nullopt;
    ROW_INDEX sorted(keys->size());
    // Maps each key back to its record: for the index 7, 2, 5 and keys ordered as rows 2, 0, 1,
    // the result is 5, 7, 2.
    for (std::size_t row = 0; row < sorted.size(); ++row) sorted[row] = index[(*keys)[row].row];
    return sorted;
}

std::optional<ROW_MATCH> find_memory_row(CProjectFile& project, const ROW_INDEX& index, std::uint32_t flags,
                                         std::u16string_view pattern, const std::optional<TEXT_REGEX>& expression,
                                         int from, std::string& error, const READ_STEP& step) {
    const std::shared_lock lock(project.memories_mutex);
    const CDynamicTMDatabase& memory = project.memory;
    // Runs under the shared lock taken above. The cell reader must not lock the mutex itself, as a
    // thread may not lock a shared_mutex it already holds.
    const ENTRY_TEXT entry_text = [&memory](std::size_t record, std::uint32_t column) {
        return memory_cell_text(memory, record, column);
    };
    return find_index_row(index, {MEMORY_COLUMN_SOURCE, MEMORY_COLUMN_TARGET, MEMORY_COLUMN_NOTE}, flags, pattern,
                          expression, from, entry_text, error, step);
}

}  // namespace qelt
