#include "projectview/memory_view_rows.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "project/project_file.h"
#include "project/word_codes.h"
#include "projectview/row_index.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

// Decoding runs in chunks so that a stop is seen soon and the progress moves evenly.
constexpr std::size_t decode_chunk = 4096;

std::string record_text(const CDynamicTMDatabase& memory, const CDynamicTMDatabase::CSentenceRecord& record,
                        std::uint32_t column) {
    std::string text;
    if (column == MEMORY_COLUMN_SOURCE) join_word_ids(memory.source_words, text, record.source);
    else if (column == MEMORY_COLUMN_TARGET) join_word_ids(memory.target_words, text, record.target);
    else if (column == MEMORY_COLUMN_NOTE) text = record.note;
    return text;
}

// The source or target typed into a cell, as the record would hold it; empty when it gives no word.
std::vector<WORD_CODE> encode_cell(CDynamicVocabulyTable& words, std::string_view text) {
    std::string folded(text);
    normalize_for_matching(folded);
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> codes;
    encode_words(words, scratch, codes, folded);
    return codes;
}

// Sorts in slices on the pool's threads, then merges the slices pairwise, each level's merges in
// parallel too.
template <typename Before>
void sort_on_pool(std::vector<std::size_t>& items, const Before& before, CWorkerPool& pool) {
    const std::size_t slices = std::min<std::size_t>(pool.thread_count() + 1, std::max<std::size_t>(items.size() / 4096, 1));
    std::vector<std::size_t> bounds(slices + 1);
    for (std::size_t i = 0; i <= slices; ++i) bounds[i] = items.size() * i / slices;
    const auto at = [&](std::size_t bound) { return items.begin() + static_cast<std::ptrdiff_t>(bounds[bound]); };
    pool.run_parallel(slices, pool.thread_count(), [&](std::size_t slice) { std::sort(at(slice), at(slice + 1), before); });
    for (std::size_t width = 1; width < slices; width *= 2) {
        const std::size_t merges = (slices + 2 * width - 1) / (2 * width);
        pool.run_parallel(merges, pool.thread_count(), [&](std::size_t merge) {
            const std::size_t first = merge * 2 * width;
            const std::size_t middle = std::min(first + width, slices);
            const std::size_t last = std::min(first + 2 * width, slices);
            if (middle < last) std::inplace_merge(at(first), at(middle), at(last), before);
        });
    }
}

}  // namespace

std::string memory_cell_text(const CDynamicTMDatabase& memory, std::size_t record, std::uint32_t column) {
    if (record >= memory.records.size()) return {};
    return record_text(memory, memory.records[record], column);
}

std::string edit_memory_cell(CProjectFile& project, std::size_t record, std::uint32_t column, std::string_view text,
                             bool& changed) {
    changed = false;
    text = trim_spaces(text);
    const bool is_source = column == MEMORY_COLUMN_SOURCE;
    if ((is_source || column == MEMORY_COLUMN_TARGET) && text.empty())
        return is_source ? MEMORY_SOURCE_EMPTY : MEMORY_TARGET_EMPTY;
    const std::unique_lock lock(project.memories_mutex);
    CDynamicTMDatabase& memory = project.memory;
    if (record >= memory.records.size()) return {};
    CDynamicTMDatabase::CSentenceRecord& stored = memory.records[record];
    if (column == MEMORY_COLUMN_NOTE) {
        if (stored.note == text) return {};
        stored.note = text;
    } else if (is_source || column == MEMORY_COLUMN_TARGET) {
        std::vector<WORD_CODE> codes = encode_cell(is_source ? memory.source_words : memory.target_words, text);
        if (codes.empty()) return is_source ? MEMORY_SOURCE_EMPTY : MEMORY_TARGET_EMPTY;
        std::vector<WORD_CODE>& side = is_source ? stored.source : stored.target;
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

std::size_t delete_memory_rows(CProjectFile& project, std::vector<std::size_t>& index, std::vector<std::size_t> rows) {
    const std::unique_lock lock(project.memories_mutex);
    std::vector<std::size_t> deleted = remove_index_rows(index, std::move(rows));
    return project.memory.delete_records(std::move(deleted));
}

void clear_project_memory(CProjectFile& project) {
    {
        const std::unique_lock lock(project.memories_mutex);
        project.memory.clear();
        project.memory.modified = true;
    }
    project.modified = true;
}

std::optional<std::vector<std::size_t>> sorted_memory_rows(CProjectFile& project, const std::vector<std::size_t>& index,
                                                           std::uint32_t column, CTaskProgress& progress,
                                                           CWorkerPool& pool) {
    const std::shared_lock lock(project.memories_mutex);
    const CDynamicTMDatabase& memory = project.memory;
    const std::size_t count = index.size();
    progress.set_total(count);
    // One decoded text per row, made by the helpers chunk by chunk.
    std::vector<std::string> texts(count);
    const std::size_t chunks = (count + decode_chunk - 1) / decode_chunk;
    std::atomic<std::uint64_t> decoded = 0;
    pool.run_parallel(chunks, pool.thread_count(), [&](std::size_t chunk) {
        if (progress.stop_requested()) return;
        const std::size_t end = std::min(count, (chunk + 1) * decode_chunk);
        for (std::size_t row = chunk * decode_chunk; row < end; ++row)
            texts[row] = memory_cell_text(memory, index[row], column);
        progress.set_position(decoded += end - chunk * decode_chunk);
    });
    if (progress.stop_requested()) return std::nullopt;
    std::vector<std::size_t> order(count);
    for (std::size_t row = 0; row < count; ++row) order[row] = row;
    const auto target_codes = [&](std::size_t row) -> const std::vector<WORD_CODE>& {
        return memory.records[index[row]].target;
    };
    const auto before = [&](std::size_t a, std::size_t b) {
        if (const int by_text = texts[a].compare(texts[b]); by_text != 0) return by_text < 0;
        return target_codes(a) < target_codes(b);
    };
    sort_on_pool(order, before, pool);
    std::vector<std::size_t> sorted(count);
    for (std::size_t row = 0; row < count; ++row) sorted[row] = index[order[row]];
    return sorted;
}

std::optional<ROW_MATCH> find_memory_row(CProjectFile& project, const std::vector<std::size_t>& index,
                                         std::uint32_t flags, std::u16string_view pattern,
                                         const std::optional<TEXT_REGEX>& expression, int from, std::string& error) {
    const std::shared_lock lock(project.memories_mutex);
    const CDynamicTMDatabase& memory = project.memory;
    const ENTRY_TEXT entry_text = [&memory](std::size_t record, std::uint32_t column) {
        return memory_cell_text(memory, record, column);
    };
    return find_index_row(index, {MEMORY_COLUMN_SOURCE, MEMORY_COLUMN_TARGET, MEMORY_COLUMN_NOTE}, flags, pattern,
                          expression, from, entry_text, error);
}

}  // namespace qelt
