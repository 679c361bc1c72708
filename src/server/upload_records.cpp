/*
 * Hands out records in chunks, moved from a held list or built by a given function, and flags each
 * chunk as it leaves once confirmation was chosen.
 */
#include "server/upload_records.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace qelt::server {

template <typename Record>
CUploadRecords<Record>::CUploadRecords(std::vector<Record> records) : count_(records.size()) {
    // A std::function must be copyable; the shared pointer lets copies of it share the records
    // instead of duplicating them.
    take_ = [held = std::make_shared<std::vector<Record>>(std::move(records)), next = std::size_t{0}](
                std::vector<Record>& chunk, std::size_t most) mutable {
        // Ten records at `most` 4 come out as 4, 4, 2 and then 0.
        const std::size_t count = std::min(most, held->size() - next);
        const auto first = held->begin() + static_cast<std::ptrdiff_t>(next);
        // Each record is taken once.
        chunk.assign(std::make_move_iterator(first), std::make_move_iterator(first + static_cast<std::ptrdiff_t>(count)));
        next += count;
    };
}

template <typename Record>
void CUploadRecords<Record>::take(std::vector<Record>& chunk, std::size_t most) {
    if (!take_) return chunk.clear();
    take_(chunk, most);
    if (confirmed_) server::mark_confirmed(chunk);
}

void mark_confirmed(std::vector<TERM_TRANSFER_RECORD>& records) {
    for (TERM_TRANSFER_RECORD& record : records) record.flags |= term_transfer_confirmed;
}

void mark_confirmed(std::vector<TM_TRANSFER_RECORD>& records) {
    for (TM_TRANSFER_RECORD& record : records) record.flags |= memory_transfer_confirmed;
}

// A further record type needs its line here and in the header, as the bodies are compiled only
// here.
template class CUploadRecords<TERM_TRANSFER_RECORD>;
template class CUploadRecords<TM_TRANSFER_RECORD>;

}  // namespace qelt::server
