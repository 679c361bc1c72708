#pragma once
// A vector of records that copies cheaply: a copy shares every record with the original, and a
// record is copied only when one of the vectors changes it. Records live on the heap, so a
// reference to one stays valid for as long as any vector holding it lives. An edit of a published
// dictionary copies the vector of a snapshot, changes a few records and publishes the copy; the
// snapshot's readers keep the records they hold, unchanged.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace qelt {

template <typename Record>
class CSharedRecords {
    using SLOTS = std::vector<std::shared_ptr<Record>>;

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
        explicit const_iterator(typename SLOTS::const_iterator slot) : slot_(slot) {}

        reference operator*() const { return **slot_; }
        pointer operator->() const { return slot_->get(); }
        reference operator[](difference_type n) const { return *slot_[n]; }
        const_iterator& operator++() { ++slot_; return *this; }
        const_iterator operator++(int) { return const_iterator(slot_++); }
        const_iterator& operator--() { --slot_; return *this; }
        const_iterator operator--(int) { return const_iterator(slot_--); }
        const_iterator& operator+=(difference_type n) { slot_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { slot_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.slot_ - b.slot_; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.slot_ == b.slot_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.slot_ <=> b.slot_; }

    private:
        friend class CSharedRecords;
        typename SLOTS::const_iterator slot_;
    };
    using iterator = const_iterator;
    using value_type = Record;

    CSharedRecords() = default;
    // Takes the records of a vector, each moved to a record of its own.
    explicit CSharedRecords(std::vector<Record>&& records) {
        slots_.reserve(records.size());
        for (Record& record : records) slots_.push_back(std::make_shared<Record>(std::move(record)));
    }

    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    const Record& operator[](std::size_t index) const { return *slots_[index]; }
    const Record& at(std::size_t index) const { return *slots_.at(index); }
    const Record& front() const { return *slots_.front(); }
    const Record& back() const { return *slots_.back(); }
    const_iterator begin() const { return const_iterator(slots_.begin()); }
    const_iterator end() const { return const_iterator(slots_.end()); }

    // The record at the index for changing: a record another vector shares is copied first, so
    // the other vector keeps it as it was.
    Record& edit(std::size_t index) {
        std::shared_ptr<Record>& slot = slots_[index];
        // Only vectors hold records and this one is being changed by its one owner, so a count of
        // 1 cannot grow meanwhile.
        if (slot.use_count() != 1) slot = std::make_shared<Record>(std::as_const(*slot));
        return *slot;
    }

    void push_back(Record record) { slots_.push_back(std::make_shared<Record>(std::move(record))); }
    template <typename... Args>
    void emplace_back(Args&&... args) {
        slots_.push_back(std::make_shared<Record>(std::forward<Args>(args)...));
    }
    const_iterator insert(const_iterator at, Record record) {
        return const_iterator(slots_.insert(at.slot_, std::make_shared<Record>(std::move(record))));
    }
    const_iterator erase(const_iterator at) { return const_iterator(slots_.erase(at.slot_)); }
    const_iterator erase(const_iterator first, const_iterator last) {
        return const_iterator(slots_.erase(first.slot_, last.slot_));
    }
    // Removes the records at the indexes (ascending) in one pass that keeps the order of the others.
    void erase_indexes(const std::vector<std::size_t>& indexes) {
        std::size_t kept = 0;
        auto next = indexes.begin();
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (next != indexes.end() && *next == i) {
                ++next;
                continue;
            }
            if (kept != i) slots_[kept] = std::move(slots_[i]);
            ++kept;
        }
        slots_.resize(kept);
    }
    void clear() { slots_.clear(); }
    void reserve(std::size_t count) { slots_.reserve(count); }

    // Orders the records, equal ones keeping their order; no record is copied.
    template <typename Less>
    void stable_sort(Less less) {
        std::stable_sort(slots_.begin(), slots_.end(),
                         [&less](const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b) {
                             return less(*a, *b);
                         });
    }

private:
    SLOTS slots_;
};

}  // namespace qelt
