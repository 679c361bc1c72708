#pragma once
// The XML node tree of Office parts and the program's other XML inputs: names, texts and
// attribute values are views into the parsed bytes, which the tree's owner keeps alive and
// unchanged for as long as the tree is used. Nothing is decoded while parsing; readers decode
// a view when they need it (`decode_xml_string`).

#include "base/inflate_budget.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace qelt {

enum class XML_NODE_KIND : std::uint16_t {
    element = 0,
    text = 1,
    cdata = 3,
};

// A view into the parsed bytes (or a text stored for the tree) in eight bytes, so that a node
// packs into 32 and an attribute into 16. A view shorter than 64 KiB holds its length in the top
// 16 bits of its word and its address, which in user space here fits in 48 bits, below it. A
// longer view, as few texts and values are (or one whose address would not fit), holds the
// address of a record of its own with both, which the view frees and a copy copies. It reads as
// the std::string_view it converts to; a view of 4 GiB or more is refused (std::length_error),
// and a parse refuses a part that large.
class XML_VIEW {
public:
    static constexpr std::size_t npos = std::string_view::npos;
    static constexpr std::size_t kMaxSize = UINT32_MAX;

    XML_VIEW() = default;
    XML_VIEW(std::string_view view) { set(view); }
    XML_VIEW(const char* text) : XML_VIEW(std::string_view(text)) {}
    XML_VIEW(const std::string& text) : XML_VIEW(std::string_view(text)) {}
    XML_VIEW(const XML_VIEW& other) {
        if (other.is_long())
            set_long(other.view());
        else
            set_word(other.word());
    }
    XML_VIEW(XML_VIEW&& other) noexcept {
        set_word(other.word());
        other.set_word(0);
    }
    XML_VIEW& operator=(const XML_VIEW& other) {
        XML_VIEW copy(other);
        swap(copy);
        return *this;
    }
    XML_VIEW& operator=(XML_VIEW&& other) noexcept {
        XML_VIEW taken(std::move(other));
        swap(taken);
        return *this;
    }
    // Straight from anything that reads as a view, without a view in between: a parse assigns a
    // name or a text to every node.
    template <typename Text>
        requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_same_v<Text, XML_VIEW>)
    XML_VIEW& operator=(const Text& text) {
        const std::string_view view(text);
        if (is_long()) {
            free_long();
            set_word(0);
        }
        set(view);
        return *this;
    }
    ~XML_VIEW() {
        if (is_long()) free_long();
    }

    operator std::string_view() const {
        const std::uint64_t word = this->word();
        const std::uint64_t size = word >> kAddressBits;
        if (size == kLong) [[unlikely]]
            return long_record()->view;
        return {reinterpret_cast<const char*>(word & kAddressMask), static_cast<std::size_t>(size)};
    }
    std::string_view view() const { return *this; }

    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return size() == 0; }
    const char* begin() const { return data(); }
    const char* end() const {
        const std::string_view view = *this;
        return view.data() + view.size();
    }
    char operator[](std::size_t i) const { return view()[i]; }
    char front() const { return view().front(); }
    char back() const { return view().back(); }

    std::string_view substr(std::size_t position, std::size_t count = npos) const {
        return view().substr(position, count);
    }
    bool starts_with(std::string_view prefix) const { return view().starts_with(prefix); }
    bool starts_with(char c) const { return view().starts_with(c); }
    bool ends_with(std::string_view suffix) const { return view().ends_with(suffix); }
    bool ends_with(char c) const { return view().ends_with(c); }
    std::size_t find(std::string_view text, std::size_t position = 0) const { return view().find(text, position); }
    std::size_t find(char c, std::size_t position = 0) const { return view().find(c, position); }

    // Against anything that reads as a view, another XML_VIEW among them, taken as it is given so
    // that no comparison has two equally good ways to convert its operands.
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    friend bool operator==(const XML_VIEW& a, const Text& b) {
        return a.view() == std::string_view(b);
    }
    template <typename Text>
        requires std::is_convertible_v<const Text&, std::string_view>
    friend auto operator<=>(const XML_VIEW& a, const Text& b) {
        return a.view() <=> std::string_view(b);
    }

    // True when the view keeps a record of its own (64 KiB or more, or an address past 48 bits).
    bool is_long() const { return (word() >> kAddressBits) == kLong; }

private:
    struct LONG_RECORD {
        std::string_view view;
    };

    static constexpr int kAddressBits = 48;
    static constexpr std::uint64_t kAddressMask = (std::uint64_t{1} << kAddressBits) - 1;
    // The length field of a view that keeps a record; every shorter length is the view's own.
    static constexpr std::uint64_t kLong = 0xFFFF;
    static_assert(sizeof(void*) == sizeof(std::uint64_t), "the word holds an address");

    void set(std::string_view view) {
        const auto address = reinterpret_cast<std::uintptr_t>(view.data());
        if (view.size() < kLong && address <= kAddressMask)
            set_word(address | (std::uint64_t{view.size()} << kAddressBits));
        else
            set_long(view);
    }
    static void checked_size(std::size_t size) {
        if (size > kMaxSize) throw std::length_error("an XML name, text or value of 4 GiB or more");
    }
    void set_long(std::string_view view);
    void free_long() noexcept;
    const LONG_RECORD* long_record() const {
        return reinterpret_cast<const LONG_RECORD*>(word() & kAddressMask);
    }

    std::uint64_t word() const {
        std::uint64_t word = 0;
        std::memcpy(&word, word_, sizeof word);
        return word;
    }
    void set_word(std::uint64_t word) { std::memcpy(word_, &word, sizeof word); }
    void swap(XML_VIEW& other) noexcept {
        const std::uint64_t mine = word();
        set_word(other.word());
        other.set_word(mine);
    }

    // At an alignment of four, so that an attribute array's size word leaves no padding before
    // its entries.
    std::uint32_t word_[2] = {};
};

static_assert(sizeof(XML_VIEW) == 8);

struct XML_ATTRIBUTE {
    XML_VIEW name;   // qualified name as written ("r:id", "xml:space")
    XML_VIEW value;  // raw bytes between the quotes; empty when written without "="
};

struct XML_NODE;
class CXmlArenaBuilder;

// The attributes of an element in document order: an array in the document's arena for a parsed
// element, or one the element owns once it is built or copied. The word before the first entry
// holds the size, so that an element spends one pointer on its attributes and a parsed array
// four bytes more; an owned array keeps its capacity in the word before that. The size word also
// tells whether an entry keeps a long view's record, which the array then frees with its entries.
class XML_ATTRIBUTES {
public:
    static constexpr std::size_t kMaxSize = 0x3FFFFFFF;

    XML_ATTRIBUTES() = default;
    XML_ATTRIBUTES(const XML_ATTRIBUTES& other) { assign(other.begin(), other.end()); }
    XML_ATTRIBUTES(XML_ATTRIBUTES&& other) noexcept { swap(other); }
    XML_ATTRIBUTES& operator=(XML_ATTRIBUTES other) noexcept {
        swap(other);
        return *this;
    }
    ~XML_ATTRIBUTES() {
        if (data_ != nullptr && (size_word() & (kOwned | kHoldsLong)) != 0) release();
    }

    const XML_ATTRIBUTE* begin() const { return data_; }
    const XML_ATTRIBUTE* end() const { return data_ + size(); }
    bool empty() const { return size() == 0; }
    std::size_t size() const { return data_ == nullptr ? 0 : size_word() & kMaxSize; }
    const XML_ATTRIBUTE& operator[](std::size_t i) const { return data_[i]; }

    void push_back(const XML_ATTRIBUTE& attribute);
    void assign(const XML_ATTRIBUTE* first, const XML_ATTRIBUTE* last);

private:
    friend class CXmlArenaBuilder;

    static constexpr std::uint32_t kOwned = 0x80000000;      // in the size word: the array is the element's own
    static constexpr std::uint32_t kHoldsLong = 0x40000000;  // an entry keeps a long view's record
    static constexpr std::size_t kWord = sizeof(std::uint32_t);
    static_assert(kWord % alignof(XML_ATTRIBUTE) == 0, "the entries follow the size word aligned");

    // Starts an array that is not the element's own in `block`, which has room for the size word
    // and `size` entries; the first entry's address. `size_word` is the size with its flags.
    static XML_ATTRIBUTE* place(void* block, std::uint32_t size_word);
    // The flag of entries of which one keeps a long view's record.
    static std::uint32_t long_flag(const XML_ATTRIBUTE* first, const XML_ATTRIBUTE* last);
    std::uint32_t& word_before(std::size_t words) const {
        return *std::launder(reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::byte*>(data_) - words * kWord));
    }
    std::uint32_t& size_word() const { return word_before(1); }
    bool owned() const { return data_ != nullptr && (size_word() & kOwned) != 0; }
    void swap(XML_ATTRIBUTES& other) noexcept;
    void reserve(std::size_t capacity);
    void release() noexcept;

    XML_ATTRIBUTE* data_ = nullptr;
};

// A forward iterator over the children of a node.
template <typename Node>
class XML_CHILD_ITERATOR {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::remove_const_t<Node>;
    using difference_type = std::ptrdiff_t;
    using pointer = Node*;
    using reference = Node&;

    XML_CHILD_ITERATOR() = default;
    explicit XML_CHILD_ITERATOR(Node* node) : node_(node) {}
    // A mutable iterator converts to a constant one.
    template <typename Other>
        requires std::is_convertible_v<Other*, Node*>
    XML_CHILD_ITERATOR(const XML_CHILD_ITERATOR<Other>& other) : node_(other.node()) {}

    reference operator*() const { return *node_; }
    pointer operator->() const { return node_; }
    XML_CHILD_ITERATOR& operator++();
    XML_CHILD_ITERATOR operator++(int) {
        XML_CHILD_ITERATOR before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const XML_CHILD_ITERATOR& a, const XML_CHILD_ITERATOR& b) { return a.node_ == b.node_; }

    Node* node() const { return node_; }

private:
    Node* node_ = nullptr;
};

// The children of a node in document order, linked through the nodes themselves in a ring: the
// list holds only its last child, whose link leads back to the first, so a node spends one link
// on its children; appending never moves a sibling. Children that a parse put into a document's
// arena stay there; any other child is allocated by the list and freed with it. `size`,
// `pop_back`, `insert` and `emplace` walk the list from its front.
class XML_CHILDREN {
public:
    using iterator = XML_CHILD_ITERATOR<XML_NODE>;
    using const_iterator = XML_CHILD_ITERATOR<const XML_NODE>;

    XML_CHILDREN() = default;
    XML_CHILDREN(const XML_CHILDREN& other);
    XML_CHILDREN(XML_CHILDREN&& other) noexcept { swap(other); }
    XML_CHILDREN& operator=(const XML_CHILDREN& other);
    XML_CHILDREN& operator=(XML_CHILDREN&& other) noexcept;
    ~XML_CHILDREN() {
        if (last_ != nullptr) clear();
    }

    iterator begin() { return iterator(first()); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(first()); }
    const_iterator end() const { return const_iterator(); }

    bool empty() const { return last_ == nullptr; }
    std::size_t size() const;
    XML_NODE& front() { return *first(); }
    const XML_NODE& front() const { return *first(); }
    XML_NODE& back() { return *last_; }
    const XML_NODE& back() const { return *last_; }

    XML_NODE& emplace_back();
    void push_back(const XML_NODE& node);
    void push_back(XML_NODE&& node);
    void pop_back();
    // Before `at` (the end: at the back); the new child.
    iterator insert(const_iterator at, const XML_NODE& node);
    iterator emplace(const_iterator at);

private:
    friend class CXmlArenaBuilder;

    // Frees a child the list allocated; one in an arena is only destroyed.
    static void release(XML_NODE* node) noexcept;
    void swap(XML_CHILDREN& other) noexcept;
    void clear() noexcept;
    void link_back(XML_NODE* node) noexcept;
    void link_before(const XML_NODE* at, XML_NODE* node) noexcept;
    XML_NODE* first() const;

    XML_NODE* last_ = nullptr;
};

// One node. For an element the name is its qualified name as written; for a text node the text
// (trailing blanks trimmed unless white space is preserved); for a CDATA node the whole section,
// "<![CDATA[" and "]]>" included. A parse puts the nodes and attribute arrays into the document's
// arena; a copy is a deep copy that owns its memory. Copying or moving a node into another
// changes the target's content, never its place among its siblings.
struct alignas(16) XML_NODE {
    XML_VIEW name;
    XML_NODE_KIND kind : 2 = XML_NODE_KIND::element;

private:
    // Beside the kind in one word, so that a node packs into 32 bytes.
    bool owned_by_list_ : 1 = false;  // allocated by the list that holds it, rather than in an arena
    bool last_child_ : 1 = false;     // its link leads back to the first sibling
    // The next sibling (of the last one, the first) in units of a node's alignment.
    std::uint64_t next_ : 60 = 0;

public:
    XML_ATTRIBUTES attributes;
    XML_CHILDREN children;

    XML_NODE() = default;
    XML_NODE(const XML_NODE& other)
        : name(other.name), kind(other.kind), attributes(other.attributes), children(other.children) {}
    XML_NODE(XML_NODE&& other) noexcept
        : name(other.name), kind(other.kind), attributes(std::move(other.attributes)),
          children(std::move(other.children)) {}
    XML_NODE& operator=(const XML_NODE& other);
    XML_NODE& operator=(XML_NODE&& other) noexcept;

    bool is_element() const { return kind == XML_NODE_KIND::element; }

private:
    friend class XML_CHILDREN;
    template <typename Node>
    friend class XML_CHILD_ITERATOR;

    static constexpr int kAlignmentBits = 4;

    XML_NODE* next() const { return reinterpret_cast<XML_NODE*>(std::uintptr_t{next_} << kAlignmentBits); }
    void set_next(XML_NODE* node) { next_ = reinterpret_cast<std::uintptr_t>(node) >> kAlignmentBits; }
};

static_assert(alignof(XML_NODE) == 16, "a sibling's address is kept without its four low bits");
static_assert(sizeof(XML_NODE) == 32, "a node stays compact: large parts hold hundreds of thousands of them");
static_assert(sizeof(XML_ATTRIBUTE) == 16, "so does an attribute");

template <typename Node>
XML_CHILD_ITERATOR<Node>& XML_CHILD_ITERATOR<Node>::operator++() {
    node_ = node_->last_child_ ? nullptr : node_->next();
    return *this;
}

inline XML_NODE* XML_CHILDREN::first() const { return last_ == nullptr ? nullptr : last_->next(); }

inline void XML_CHILDREN::release(XML_NODE* node) noexcept {
    if (node->owned_by_list_)
        delete node;
    else
        node->~XML_NODE();
}

inline void XML_CHILDREN::link_back(XML_NODE* node) noexcept {
    if (last_ == nullptr) {
        node->set_next(node);
    } else {
        node->set_next(last_->next());
        last_->set_next(node);
        last_->last_child_ = false;
    }
    node->last_child_ = true;
    last_ = node;
}

// Nesting deeper than this is refused as malformed input: every level is one recursive call.
constexpr int kMaxXmlDepth = 512;

// Parses one node of `bytes` starting at `position` (updated) into `node`, which is empty.
// `preserve` is the inherited xml:space="preserve" flag (false at the top). Leading white space,
// an XML declaration, processing instructions, comments and a DOCTYPE before the node are
// skipped. False on malformed input (and on bytes of 4 GiB or more), with `position` where
// scanning stopped and the node possibly partly filled; the caller then does not use it. A
// byte-order mark is the caller's to skip.
bool read_xml_node(XML_NODE& node, std::string_view bytes, std::size_t& position, bool preserve = false);

// Takes the content of an element that a parse streams instead of building it: the element stays
// in the tree without children, and everything inside it comes here in document order, with the
// names, attributes and texts it would have had as nodes (views into the parsed bytes, valid
// during the call). A part whose large body is a flat list of small records (the rows and cells
// of a sheet) is read this way into records far smaller than nodes.
class CXmlContentSink {
public:
    virtual ~CXmlContentSink() = default;

    // The streamed element, already in the tree with its attributes; `bytes` is the whole parsed
    // text, which every view points into.
    virtual void begin_streamed(const XML_NODE& element, std::string_view bytes) = 0;
    // An element inside it, with its name and attributes; its children follow, then its end.
    virtual void start_element(const XML_NODE& element) = 0;
    virtual void end_element() = 0;
    // A text or CDATA node inside it: the view a node of that kind would hold.
    virtual void text(std::string_view text, XML_NODE_KIND kind) = 0;
    // The streamed element ended well-formed.
    virtual void end_streamed() = 0;
};

// Which children of the root a parse streams, and where to.
struct XML_STREAMED_CONTENT {
    std::string_view element;
    CXmlContentSink* sink = nullptr;
};

// A parsed XML part: the root node, the arena its nodes live in, and the texts that readers and
// writers put into the tree in place of the parsed bytes. The parsed bytes belong to the owner.
class CXmlArena;

class CXmlDocument {
public:
    CXmlDocument();
    // A moved-from document may only be destroyed. There is no move assignment: the nodes of
    // the replaced tree would outlive their arena.
    CXmlDocument(CXmlDocument&&) noexcept;
    CXmlDocument& operator=(CXmlDocument&&) = delete;
    CXmlDocument(const CXmlDocument&) = delete;
    CXmlDocument& operator=(const CXmlDocument&) = delete;
    ~CXmlDocument();

    // Parses a whole part into the root, skipping a UTF-8 byte-order mark; with `keep_spaces`
    // every text keeps its blanks, as under xml:space="preserve". False when the part is not well-formed
    // XML: not UTF-8, a broken tag, attribute or reference, an unclosed element, an attribute given twice
    // (by name, or by namespace and local name), anything but comments and processing instructions after
    // the root element, or, in a part whose root declares a namespace, a prefix no element around declares
    // (a part that declares none is XML without namespaces). Control bytes and a '<' in a value pass, as
    // in read_xml_node (the writer mends both); node-by-node reads let repeated attributes and prefixes be.
    // A part of 4 GiB or more is refused. The tree must not be used after a failure. With `tree_budget`, the memory the tree takes is drawn
    // from it, and a part whose tree would pass it is refused (tree_too_large()); a sink that draws
    // on the same budget for what it builds refuses by throwing std::bad_alloc once a take fails.
    // With `streamed`, the root's children of that name go to its sink (CXmlContentSink); the part
    // is checked as strictly as a whole tree.
    bool parse(std::string_view bytes, bool keep_spaces = false, CInflateBudget* tree_budget = nullptr,
               const XML_STREAMED_CONTENT* streamed = nullptr);
    // The last parse was refused because its tree would pass the budget.
    bool tree_too_large() const;

    XML_NODE& root() { return root_; }
    const XML_NODE& root() const { return root_; }

    // Stores a copy of `text` and returns its address, for a view in the tree to take. When `old`
    // is the address of a text stored before, that text is overwritten instead.
    const char* store_text(const char* old, std::string_view text);

private:
    // Declared before the nodes, so that it is destroyed after the nodes that live in it.
    std::unique_ptr<CXmlArena> arena_;
    std::list<std::string> stored_texts_;
    std::unordered_map<const char*, std::string*> stored_by_address_;
    XML_NODE root_;
};

// True when the view is exactly `name` (an empty name matches only an empty view).
bool xml_name_equals(std::string_view view, std::string_view name);

// The first child named `name`, or none.
const XML_NODE* find_xml_child(const XML_NODE& node, std::string_view name);
XML_NODE* find_xml_child(XML_NODE& node, std::string_view name);

// From `node`, each name in turn selects the first child of that name; the node reached after
// the last name, or none as soon as a step finds nothing (there is no backtracking). An empty
// list gives `node`; an absent node gives none.
const XML_NODE* find_xml_path(const XML_NODE* node, std::initializer_list<std::string_view> names);
XML_NODE* find_xml_path(XML_NODE* node, std::initializer_list<std::string_view> names);

// The last attribute named `name`, or none.
const XML_ATTRIBUTE* find_xml_attribute(const XML_NODE& node, std::string_view name);

// An element's decoded text when its only child is a text or CDATA node; false (and `out`
// unchanged) for any other element.
bool get_xml_text(std::string& out, const XML_NODE& element, bool keep_spaces);

// The content of a CDATA node's view, without "<![CDATA[" and "]]>".
std::string_view cdata_content(std::string_view section);

}  // namespace qelt
