/*
 * Keeps record texts and number arrays in single malloc blocks, each a small header followed
 * directly by the data. Text blocks are reference counted and their bytes do not change once a
 * block is finished, so an append to a text builds a new block. The builder gathers many texts in
 * one growing block and returns offset and length stretches, which stay valid when the block
 * moves; finish then turns it into a counted block. Number arrays are not shared: copying one
 * copies its values.
 */
#include "project/record_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace qelt {

namespace {

void* allocate(std::size_t bytes) {
    void* memory = std::malloc(bytes);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

// A failed realloc leaves the old block alive, and the throw comes before the caller stores a new
// pointer, so the caller still owns its memory.
void* reallocate(void* memory, std::size_t bytes) {
    void* moved = std::realloc(memory, bytes);
    if (moved == nullptr)
        throw std::bad_alloc();
    return moved;
}

// A block counts its bytes in 32 bits: a longer text is refused, never cut short.
void check_block_size(std::size_t bytes, std::size_t limit) {
    if (bytes > limit)
        throw std::length_error("a record text beyond 4 GiB");
}

}  // namespace

CTextBlock::CTextBlock(std::string_view text) {
    check_block_size(text.size(), std::numeric_limits<std::uint32_t>::max());
    header_ = static_cast<HEADER*>(allocate(sizeof(HEADER) + text.size() + 1));
    // malloc gives raw memory, so the counter's life must be started here; release ends it before
    // the free.
    new (&header_->references) std::atomic<std::uint32_t>(1);
    header_->size = static_cast<std::uint32_t>(text.size());
    char* bytes = reinterpret_cast<char*>(header_ + 1);
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
}

// Relaxed order is enough because the copied holder already keeps the block alive.
CTextBlock::CTextBlock(const CTextBlock& other) noexcept : header_(other.header_) {
    if (header_ != nullptr)
        header_->references.fetch_add(1, std::memory_order_relaxed);
}

// The copy takes its reference before the old block is released, so self-assignment goes from one
// reference to two and back to one.
CTextBlock& CTextBlock::operator=(const CTextBlock& other) noexcept {
    CTextBlock copy(other);
    return *this = std::move(copy);
}

CTextBlock& CTextBlock::operator=(CTextBlock&& other) noexcept {
    if (this != &other) {
        release();
        header_ = other.header_;
        other.header_ = nullptr;
    }
    return *this;
}

void CTextBlock::release() noexcept {
    if (header_ == nullptr)
        return;
    // The last holder frees the block; acquire-release orders every reader's use before it.
    if (header_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        header_->references.~atomic();
        std::free(header_);
    }
    header_ = nullptr;
}

CTextBlockBuilder::CTextBlockBuilder(std::size_t expected_bytes, std::size_t limit)
    : limit_(std::min(limit, kMaxBytes)) {
    reserve(std::min(expected_bytes, limit_));
}

CTextBlockBuilder::~CTextBlockBuilder() { std::free(header_); }

// A null header gets a block even for zero bytes, so the constructor leaves room for the NUL.
void CTextBlockBuilder::reserve(std::size_t bytes) {
    if (header_ != nullptr && bytes <= capacity_)
        return;
    // One byte more for the NUL that ends every block.
    header_ = static_cast<CTextBlock::HEADER*>(reallocate(header_, sizeof(CTextBlock::HEADER) + bytes + 1));
    capacity_ = bytes;
}

TEXT_STRETCH CTextBlockBuilder::append(std::string_view text) {
    // Subtracting from the maximum avoids an overflowing sum. The builder's own limit is not
    // enforced here; it only caps the spare room below.
    check_block_size(text.size(), kMaxBytes - size_);
    const std::size_t needed = size_ + text.size();
    if (needed > capacity_)
        reserve(std::max(needed, std::min(capacity_ + capacity_ / 2, limit_)));
    std::memcpy(reinterpret_cast<char*>(header_ + 1) + size_, text.data(), text.size());
    const TEXT_STRETCH stretch{static_cast<std::uint32_t>(size_), static_cast<std::uint32_t>(text.size())};
    size_ += text.size();
    return stretch;
}

// Without a block since the last finish, realloc acts as malloc and the result is an empty text
// block.
CTextBlock CTextBlockBuilder::finish() {
    // Shrinking a large block in place gives its tail back without copying it.
    CTextBlock::HEADER* header =
        static_cast<CTextBlock::HEADER*>(reallocate(header_, sizeof(CTextBlock::HEADER) + size_ + 1));
    new (&header->references) std::atomic<std::uint32_t>(1);
    header->size = static_cast<std::uint32_t>(size_);
    reinterpret_cast<char*>(header + 1)[size_] = '\0';
    header_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    return CTextBlock(header);
}

// The old block stays until the joined text is stored, so the added text may lie in it.
CRecordString& CRecordString::operator+=(std::string_view more) {
    if (more.empty())
        return *this;
    std::string joined;
    joined.reserve(size() + more.size());
    joined.append(view()).append(more);
    block_ = CTextBlock(joined);
    return *this;
}

void CSharedText::assign(std::string_view text) {
    // The new block is made before the old one goes: the text may lie in it.
    CTextBlock block = text.empty() ? CTextBlock() : CTextBlock(text);
    block_ = std::move(block);
    offset_ = 0;
    size_ = static_cast<std::uint32_t>(text.size());
}

// Copies no bytes. With offset 10 and size 20, position 5 and count 100 give offset 15 and size
// 15; a position past the end makes substr throw.
CSharedText CSharedText::shared_part(std::size_t position, std::size_t count) const {
    const std::string_view part = view().substr(position, count);
    return CSharedText(block_, {static_cast<std::uint32_t>(offset_ + position), static_cast<std::uint32_t>(part.size())});
}

CSharedText& CSharedText::operator+=(std::string_view more) {
    if (more.empty())
        return *this;
    std::string joined;
    joined.reserve(size() + more.size());
    joined.append(view()).append(more);
    assign(joined);
    return *this;
}

CRecordArray& CRecordArray::operator=(const CRecordArray& other) {
    if (this != &other)
        assign(other.data(), other.size());
    return *this;
}

CRecordArray& CRecordArray::operator=(CRecordArray&& other) noexcept {
    if (this != &other) {
        clear();
        header_ = other.header_;
        other.header_ = nullptr;
    }
    return *this;
}

CRecordArray& CRecordArray::operator=(std::span<const std::uint32_t> values) {
    assign(values.data(), values.size());
    return *this;
}

void CRecordArray::clear() {
    std::free(header_);
    header_ = nullptr;
}

// An empty array is a null header, without an allocation.
void CRecordArray::assign(const std::uint32_t* values, std::size_t count) {
    if (count == 0) {
        clear();
        return;
    }
    // The values may lie in this array's own block.
    auto* header = static_cast<HEADER*>(allocate(sizeof(HEADER) + count * sizeof(std::uint32_t)));
    header->size = static_cast<std::uint32_t>(count);
    std::memcpy(header + 1, values, count * sizeof(std::uint32_t));
    clear();
    header_ = header;
}

// Reallocates for each value, so assign suits bulk filling better.
void CRecordArray::push_back(std::uint32_t value) {
    const std::size_t count = size();
    header_ = static_cast<HEADER*>(reallocate(header_, sizeof(HEADER) + (count + 1) * sizeof(std::uint32_t)));
    header_->size = static_cast<std::uint32_t>(count + 1);
    data()[count] = value;
}

bool CRecordArray::equals(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace qelt
