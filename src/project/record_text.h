#pragma once
// The compact members of a translation record. A document has tens of thousands of units, so a
// record's texts and lists take 8 or 16 bytes each instead of a string's 32 or a vector's 24:
// - `CTextBlock`: an immutable run of bytes with a reference count; copies share it.
// - `CRecordString`: one whole text in a block of its own (8 bytes), for targets and notes.
// - `CSharedText`: a stretch of a block (16 bytes). The units of one document keep their sources in
//   one block, filled once by `CTextBlockBuilder`, instead of an allocation each.
// - `CRecordArray`: an owned array of u32 values (8 bytes), empty without an allocation.
// The texts read like a `std::string_view` of their bytes and compare with any text.

#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qelt {

class CTextBlock {
public:
    CTextBlock() = default;
    // Throws std::length_error for a text beyond 4 GiB, whose size the block cannot hold.
    explicit CTextBlock(std::string_view text);
    CTextBlock(const CTextBlock& other) noexcept;
    CTextBlock(CTextBlock&& other) noexcept : header_(other.header_) { other.header_ = nullptr; }
    CTextBlock& operator=(const CTextBlock& other) noexcept;
    CTextBlock& operator=(CTextBlock&& other) noexcept;
    ~CTextBlock() { release(); }

    // The bytes, followed by a NUL; "" for no block.
    const char* data() const { return header_ != nullptr ? reinterpret_cast<const char*>(header_ + 1) : ""; }
    std::size_t size() const { return header_ != nullptr ? header_->size : 0; }
    std::string_view view() const { return {data(), size()}; }

private:
    friend class CTextBlockBuilder;
    struct HEADER {
        std::atomic<std::uint32_t> references;
        std::uint32_t size;
    };
    explicit CTextBlock(HEADER* adopted) : header_(adopted) {}
    void release() noexcept;

    HEADER* header_ = nullptr;
};

// Where one appended text lies in the block a builder fills.
struct TEXT_STRETCH {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Fills one block with many texts; the texts are found again by the stretches `append` hands out,
// once `finish` has made the block.
class CTextBlockBuilder {
public:
    static constexpr std::size_t kMaxBytes = 0xFFFFFFFEu;

    // `limit` (at most kMaxBytes) bounds the block; tests make it small.
    explicit CTextBlockBuilder(std::size_t expected_bytes = 0, std::size_t limit = kMaxBytes);
    ~CTextBlockBuilder();
    CTextBlockBuilder(const CTextBlockBuilder&) = delete;
    CTextBlockBuilder& operator=(const CTextBlockBuilder&) = delete;

    // Blocks are indexed by u32 offsets; a text that would end beyond the limit does not fit.
    bool can_append(std::size_t bytes) const { return size_ + bytes <= limit_; }
    bool empty() const { return size_ == 0; }
    // Appends the text, which should fit (see `can_append`); one that would take the block past
    // kMaxBytes throws std::length_error.
    TEXT_STRETCH append(std::string_view text);
    // The block of everything appended; the builder is empty afterwards and may fill another.
    CTextBlock finish();

private:
    void reserve(std::size_t bytes);

    CTextBlock::HEADER* header_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t limit_;
};

template <typename Text>
concept RecordText = requires(const Text& text) {
    { text.view() } -> std::same_as<std::string_view>;
    typename Text::record_text_tag;
};

// The read-only text interface both record texts share: that of a `std::string_view` of the bytes.
template <typename Derived>
class CRecordTextMethods {
public:
    using record_text_tag = void;
    using value_type = char;
    using size_type = std::size_t;
    using const_iterator = std::string_view::const_iterator;
    static constexpr std::size_t npos = std::string_view::npos;

    std::size_t size() const { return text().size(); }
    std::size_t length() const { return text().size(); }
    bool empty() const { return text().empty(); }
    const_iterator begin() const { return text().begin(); }
    const_iterator end() const { return text().end(); }
    char operator[](std::size_t i) const { return text()[i]; }
    char front() const { return text().front(); }
    char back() const { return text().back(); }
    // A copy, as a string's would be.
    std::string substr(std::size_t position, std::size_t count = npos) const {
        return std::string(text().substr(position, count));
    }
    std::size_t find(std::string_view what, std::size_t from = 0) const { return text().find(what, from); }
    std::size_t find(char what, std::size_t from = 0) const { return text().find(what, from); }
    std::size_t rfind(std::string_view what, std::size_t from = npos) const { return text().rfind(what, from); }
    std::size_t rfind(char what, std::size_t from = npos) const { return text().rfind(what, from); }
    std::size_t find_first_of(std::string_view what, std::size_t from = 0) const {
        return text().find_first_of(what, from);
    }
    std::size_t find_first_not_of(std::string_view what, std::size_t from = 0) const {
        return text().find_first_not_of(what, from);
    }
    std::size_t find_last_of(std::string_view what, std::size_t from = npos) const {
        return text().find_last_of(what, from);
    }
    std::size_t find_last_not_of(std::string_view what, std::size_t from = npos) const {
        return text().find_last_not_of(what, from);
    }
    bool starts_with(std::string_view prefix) const { return text().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const { return text().ends_with(suffix); }
    int compare(std::string_view other) const { return text().compare(other); }
    int compare(std::size_t position, std::size_t count, std::string_view other) const {
        return text().compare(position, count, other);
    }
    std::string str() const { return std::string(text()); }

    operator std::string_view() const { return text(); }
    // Callers that need an owned string get a copy.
    operator std::string() const { return std::string(text()); }

private:
    std::string_view text() const { return static_cast<const Derived&>(*this).view(); }
};

template <typename A, typename B>
concept RecordTextComparison = (RecordText<A> || RecordText<B>) && std::convertible_to<const A&, std::string_view> &&
                               std::convertible_to<const B&, std::string_view>;

template <typename A, typename B>
    requires RecordTextComparison<A, B>
bool operator==(const A& a, const B& b) {
    return std::string_view(a) == std::string_view(b);
}

template <typename A, typename B>
    requires RecordTextComparison<A, B>
std::strong_ordering operator<=>(const A& a, const B& b) {
    return std::string_view(a).compare(std::string_view(b)) <=> 0;
}

template <RecordText Text>
std::ostream& operator<<(std::ostream& out, const Text& text) {
    return out << text.view();
}

// Joining record texts with other texts gives a string.
template <RecordText Text>
std::string operator+(const Text& a, std::string_view b) {
    std::string joined(a.view());
    return joined.append(b);
}
template <RecordText Text>
std::string operator+(std::string_view a, const Text& b) {
    std::string joined(a);
    return joined.append(b.view());
}
template <RecordText A, RecordText B>
std::string operator+(const A& a, const B& b) {
    std::string joined(a.view());
    return joined.append(b.view());
}

// Any value that reads as text, other than the record text type itself.
template <typename T, typename Self>
concept TextSource = std::convertible_to<const T&, std::string_view> && !std::same_as<std::remove_cvref_t<T>, Self>;

// One text in a block of its own, ended by a NUL.
class CRecordString : public CRecordTextMethods<CRecordString> {
public:
    CRecordString() = default;
    template <TextSource<CRecordString> Text>
    CRecordString(const Text& text) : block_(make_block(text)) {}
    template <TextSource<CRecordString> Text>
    CRecordString& operator=(const Text& text) {
        block_ = make_block(text);
        return *this;
    }

    std::string_view view() const { return block_.view(); }
    const char* data() const { return block_.data(); }
    const char* c_str() const { return block_.data(); }

    void clear() { block_ = CTextBlock(); }
    CRecordString& operator+=(std::string_view more);
    CRecordString& operator+=(char more) { return *this += std::string_view(&more, 1); }
    CRecordString& append(std::string_view more) { return *this += more; }
    void push_back(char more) { *this += more; }

private:
    static CTextBlock make_block(std::string_view text) { return text.empty() ? CTextBlock() : CTextBlock(text); }

    CTextBlock block_;
};

// A stretch of a shared block; assigning a text gives it a block of its own.
class CSharedText : public CRecordTextMethods<CSharedText> {
public:
    CSharedText() = default;
    CSharedText(const CTextBlock& block, TEXT_STRETCH stretch)
        : block_(stretch.size != 0 ? block : CTextBlock()), offset_(stretch.offset), size_(stretch.size) {}
    template <TextSource<CSharedText> Text>
    CSharedText(const Text& text) {
        assign(text);
    }
    template <TextSource<CSharedText> Text>
    CSharedText& operator=(const Text& text) {
        assign(text);
        return *this;
    }

    std::string_view view() const { return {block_.data() + offset_, size_}; }
    const char* data() const { return block_.data() + offset_; }
    // The part of the text from the position (at most count bytes), sharing its block.
    CSharedText shared_part(std::size_t position, std::size_t count) const;

    void clear() { *this = CSharedText(); }
    CSharedText& operator+=(std::string_view more);
    CSharedText& operator+=(char more) { return *this += std::string_view(&more, 1); }

private:
    void assign(std::string_view text);

    CTextBlock block_;
    std::uint32_t offset_ = 0;
    std::uint32_t size_ = 0;
};

// An owned array of u32 values; copies copy the values.
class CRecordArray {
public:
    using value_type = std::uint32_t;
    using const_iterator = const std::uint32_t*;
    using iterator = std::uint32_t*;

    CRecordArray() = default;
    CRecordArray(std::initializer_list<std::uint32_t> values) { assign(values.begin(), values.size()); }
    explicit CRecordArray(std::span<const std::uint32_t> values) { assign(values.data(), values.size()); }
    CRecordArray(const CRecordArray& other) { assign(other.data(), other.size()); }
    CRecordArray(CRecordArray&& other) noexcept : header_(other.header_) { other.header_ = nullptr; }
    CRecordArray& operator=(const CRecordArray& other);
    CRecordArray& operator=(CRecordArray&& other) noexcept;
    CRecordArray& operator=(std::span<const std::uint32_t> values);
    CRecordArray& operator=(const std::vector<std::uint32_t>& values) {
        return *this = std::span<const std::uint32_t>(values);
    }
    CRecordArray& operator=(std::initializer_list<std::uint32_t> values) {
        return *this = std::span<const std::uint32_t>(values.begin(), values.size());
    }
    ~CRecordArray() { clear(); }

    std::size_t size() const { return header_ != nullptr ? header_->size : 0; }
    bool empty() const { return size() == 0; }
    const std::uint32_t* data() const { return header_ != nullptr ? reinterpret_cast<const std::uint32_t*>(header_ + 1) : nullptr; }
    std::uint32_t* data() { return header_ != nullptr ? reinterpret_cast<std::uint32_t*>(header_ + 1) : nullptr; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    std::uint32_t operator[](std::size_t i) const { return data()[i]; }
    std::uint32_t& operator[](std::size_t i) { return data()[i]; }
    std::uint32_t front() const { return data()[0]; }
    std::uint32_t back() const { return data()[size() - 1]; }

    void clear();
    void push_back(std::uint32_t value);

    operator std::span<const std::uint32_t>() const { return {data(), size()}; }
    // Callers that keep a list of their own get a copy.
    operator std::vector<std::uint32_t>() const { return {begin(), end()}; }

    friend bool operator==(const CRecordArray& a, const CRecordArray& b) { return equals(a, b); }
    friend bool operator==(const CRecordArray& a, const std::vector<std::uint32_t>& b) { return equals(a, b); }

private:
    // The values follow the header.
    struct HEADER {
        std::uint32_t size;
    };
    static bool equals(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b);
    void assign(const std::uint32_t* values, std::size_t count);

    HEADER* header_ = nullptr;
};

}  // namespace qelt
