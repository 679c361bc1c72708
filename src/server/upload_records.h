#pragma once
// The records of an upload to the group, handed out a chunk at a time while they are sent. Records
// read whole (a CSV or dictionary file) are held as they are; a memory image's records are counted
// when it is read and built as they are taken, so a large memory never exists as a million records.

#include "server/group_records.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace qelt::server {

template <typename Record>
class CUploadRecords {
public:
    // Puts the next records, at most `most`, in place of `chunk`'s; none once every record was
    // taken. The records it replaces may be built over, so their texts keep their room.
    using TAKE = std::function<void(std::vector<Record>& chunk, std::size_t most)>;

    CUploadRecords() = default;
    explicit CUploadRecords(std::vector<Record> records);
    CUploadRecords(std::size_t count, TAKE take) : count_(count), take_(std::move(take)) {}
    CUploadRecords(CUploadRecords&&) noexcept = default;
    CUploadRecords& operator=(CUploadRecords&&) noexcept = default;
    CUploadRecords(const CUploadRecords&) = delete;
    CUploadRecords& operator=(const CUploadRecords&) = delete;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Every record taken from now on goes up confirmed: the choice of the confirmation question.
    void mark_confirmed() { confirmed_ = true; }
    // The next chunk in place of `chunk`'s records: at most `most` records, fewer only at the end.
    void take(std::vector<Record>& chunk, std::size_t most);

private:
    std::size_t count_ = 0;
    TAKE take_;
    bool confirmed_ = false;
};

// Marks every record confirmed.
void mark_confirmed(std::vector<TERM_TRANSFER_RECORD>& records);
void mark_confirmed(std::vector<TM_TRANSFER_RECORD>& records);

extern template class CUploadRecords<TERM_TRANSFER_RECORD>;
extern template class CUploadRecords<TM_TRANSFER_RECORD>;

}  // namespace qelt::server
