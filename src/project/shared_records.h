#pragma once
// A vector of records that copies cheaply: a copy shares every record with the original, and a
// record is copied only when one of the vectors changes it. Records live on the heap, so a
// reference to one stays valid for as long as any vector holding it lives. An edit of a published
// dictionary copies the vector of a snapshot, changes a few records and publishes the copy; the
// snapshot's readers keep the records they hold, unchanged.
//
// The records sit in chunks of a few hundred that the vectors share too: a copy copies one
// pointer per chunk, and a change copies the one chunk it touches, so neither the copy nor an edit
// touches every record of a large vector.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qelt {

template <typename Record>
class CSharedRecords {
    using RECORD_PTR = std::shared_ptr<Record>;
    using CHUNK = std::vector<RECORD_PTR>;
    // Records a chunk is filled to; a chunk that grows to twice this is split.
    static constexpr std::size_t kChunkRecords = 256;

public:
    // Reads the records in order; every access through it is const.
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Record;
        using difference_type = std::ptrdiff_t;
        using pointer = const Record*;
        using reference = const Record&;

        const_iterator() = default;
        const_iterator(const CSharedRecords* owner, std::size_t index)
            : owner_(owner), index_(index), chunk_(owner->chunk_of(index)) {}

        reference operator*() const { return *owner_->slot(chunk_, index_); }
        pointer operator->() const { return owner_->slot(chunk_, index_).get(); }
        reference operator[](difference_type n) const { return (*owner_)[offset(n)]; }
        const_iterator& operator++() {
            ++index_;
            if (chunk_ + 1 < owner_->starts_.size() && owner_->starts_[chunk_ + 1] == index_) ++chunk_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --*this;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            index_ = offset(n);
            chunk_ = owner_->chunk_of(index_);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class CSharedRecords;
        std::size_t offset(difference_type n) const {
            return static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
        }

        const CSharedRecords* owner_ = nullptr;
        std::size_t index_ = 0;
        std::size_t chunk_ = 0;  // the chunk that holds the record at index_
    };
    using iterator = const_iterator;
    using value_type = Record;

    CSharedRecords() = default;
    // Takes the records of a vector, each moved to a record of its own.
    explicit CSharedRecords(std::vector<Record>&& records) {
        for (Record& record : records) push_back(std::move(record));
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The records no other vector shares, neither through their chunk nor alone: those that
    // dropping this vector frees.
    std::size_t unshared_records() const {
        std::size_t count = 0;
        for (const std::shared_ptr<CHUNK>& chunk : chunks_) {
            if (chunk.use_count() != 1) continue;
            count += static_cast<std::size_t>(std::count_if(chunk->begin(), chunk->end(),
                                                            [](const RECORD_PTR& record) { return record.use_count() == 1; }));
        }
        return count;
    }
    const Record& operator[](std::size_t index) const { return *slot(chunk_of(index), index); }
    const Record& at(std::size_t index) const {
        if (index >= size_) throw std::out_of_range("CSharedRecords::at");
        return (*this)[index];
    }
    const Record& front() const { return (*this)[0]; }
    const Record& back() const { return (*this)[size_ - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

    // The record at the index for changing: a record (or chunk) another vector shares is copied
    // first, so the other vector keeps it as it was.
    Record& edit(std::size_t index) {
        const std::size_t chunk = chunk_of(index);
        RECORD_PTR& record = own_chunk(chunk)[index - starts_[chunk]];
        // Only vectors hold records and this one is being changed by its one owner, so a count of
        // 1 cannot grow meanwhile.
        if (record.use_count() != 1) record = std::make_shared<Record>(std::as_const(*record));
        return *record;
    }

    void push_back(Record record) { insert_at(size_, std::make_shared<Record>(std::move(record))); }
    template <typename... Args>
    void emplace_back(Args&&... args) {
        insert_at(size_, std::make_shared<Record>(std::forward<Args>(args)...));
    }
    const_iterator insert(const_iterator at, Record record) {
        insert_at(at.index_, std::make_shared<Record>(std::move(record)));
        return const_iterator(this, at.index_);
    }
    const_iterator erase(const_iterator at) { return erase(at, at + 1); }
    const_iterator erase(const_iterator first, const_iterator last) {
        std::vector<std::size_t> indexes(last.index_ - first.index_);
        for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = first.index_ + i;
        erase_indexes(indexes);
        return const_iterator(this, first.index_);
    }
    // Removes the records at the indexes (ascending) in one pass that keeps the order of the
    // others; chunks that lose no record stay shared.
    void erase_indexes(const std::vector<std::size_t>& indexes) {
        auto next = indexes.begin();
        for (std::size_t chunk = 0; chunk < chunks_.size() && next != indexes.end(); ++chunk) {
            const std::size_t start = starts_[chunk];
            const std::size_t end = start + chunks_[chunk]->size();
            if (*next >= end) continue;
            CHUNK& records = own_chunk(chunk);
            std::size_t kept = 0;
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (next != indexes.end() && *next == start + i) {
                    ++next;
                    continue;
                }
                if (kept != i) records[kept] = std::move(records[i]);
                ++kept;
            }
            records.resize(kept);
        }
        std::erase_if(chunks_, [](const std::shared_ptr<CHUNK>& chunk) { return chunk->empty(); });
        recount();
    }
    void clear() {
        chunks_.clear();
        starts_.clear();
        size_ = 0;
    }
    void reserve(std::size_t count) { chunks_.reserve(count / kChunkRecords + 1); }

    // Orders the records, equal ones keeping their order; no record is copied.
    template <typename Less>
    void stable_sort(Less less) {
        CHUNK records;
        records.reserve(size_);
        for (const std::shared_ptr<CHUNK>& chunk : chunks_) records.insert(records.end(), chunk->begin(), chunk->end());
        std::stable_sort(records.begin(), records.end(),
                         [&less](const RECORD_PTR& a, const RECORD_PTR& b) { return less(*a, *b); });
        clear();
        for (RECORD_PTR& record : records) insert_at(size_, std::move(record));
    }

private:
    // The chunk that holds the record at the index; the last chunk for the end.
    std::size_t chunk_of(std::size_t index) const {
        if (starts_.empty()) return 0;
        return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin()) - 1;
    }
    const RECORD_PTR& slot(std::size_t chunk, std::size_t index) const { return (*chunks_[chunk])[index - starts_[chunk]]; }

    // The chunk for changing, copied first when another vector shares it.
    CHUNK& own_chunk(std::size_t chunk) {
        std::shared_ptr<CHUNK>& records = chunks_[chunk];
        if (records.use_count() != 1) records = std::make_shared<CHUNK>(std::as_const(*records));
        return *records;
    }

    void insert_at(std::size_t index, RECORD_PTR record) {
        // Records added at the end fill the last chunk and then start a new one.
        if (chunks_.empty() || (index == size_ && chunks_.back()->size() >= kChunkRecords)) {
            chunks_.push_back(std::make_shared<CHUNK>());
            starts_.push_back(size_);
        }
        const std::size_t chunk = chunk_of(index);
        CHUNK& records = own_chunk(chunk);
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(index - starts_[chunk]), std::move(record));
        ++size_;
        for (std::size_t later = chunk + 1; later < starts_.size(); ++later) ++starts_[later];
        if (records.size() >= 2 * kChunkRecords) split(chunk);
    }

    // Moves the second half of a full chunk into a new chunk after it.
    void split(std::size_t chunk) {
        CHUNK& records = *chunks_[chunk];
        const auto half = records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2);
        auto second = std::make_shared<CHUNK>(std::make_move_iterator(half), std::make_move_iterator(records.end()));
        records.erase(half, records.end());
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, std::move(second));
        recount();
    }

    void recount() {
        starts_.resize(chunks_.size());
        size_ = 0;
        for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) {
            starts_[chunk] = size_;
            size_ += chunks_[chunk]->size();
        }
    }

    std::vector<std::shared_ptr<CHUNK>> chunks_;  // none empty
    std::vector<std::size_t> starts_;             // the index of each chunk's first record
    std::size_t size_ = 0;
};

}  // namespace qelt
