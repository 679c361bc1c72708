#pragma once
// The XML node tree of Office parts and the program's other XML inputs: names, texts and
// attribute values are views into the parsed bytes, which the tree's owner keeps alive and
// unchanged for as long as the tree is used. Nothing is decoded while parsing; readers decode
// a view when they need it (`decode_xml_string`).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qelt {

enum class XML_NODE_KIND : std::uint16_t {
    element = 0,
    text = 1,
    cdata = 3,
};

struct XML_ATTRIBUTE {
    std::string_view name;   // qualified name as written ("r:id", "xml:space")
    std::string_view value;  // raw bytes between the quotes; empty when written without "="
};

// One node. For an element the name is its qualified name as written; for a text node the text
// (trailing blanks trimmed unless white space is preserved); for a CDATA node the whole section,
// "<![CDATA[" and "]]>" included. Children are in document order, and appending one never moves
// its siblings. The containers take their memory from the document's arena while parsing; a
// copy is a deep copy that owns its memory.
struct XML_NODE {
    using allocator_type = std::pmr::polymorphic_allocator<std::byte>;

    std::string_view name;
    XML_NODE_KIND kind = XML_NODE_KIND::element;
    std::pmr::vector<XML_ATTRIBUTE> attributes;
    std::pmr::list<XML_NODE> children;

    XML_NODE() = default;
    explicit XML_NODE(const allocator_type& allocator) : attributes(allocator), children(allocator) {}
    XML_NODE(const XML_NODE& other) = default;
    XML_NODE(const XML_NODE& other, const allocator_type& allocator)
        : name(other.name), kind(other.kind), attributes(other.attributes, allocator),
          children(other.children, allocator) {}
    XML_NODE(XML_NODE&& other) noexcept = default;
    XML_NODE(XML_NODE&& other, const allocator_type& allocator)
        : name(other.name), kind(other.kind), attributes(std::move(other.attributes), allocator),
          children(std::move(other.children), allocator) {}
    XML_NODE& operator=(const XML_NODE& other) = default;
    XML_NODE& operator=(XML_NODE&& other) = default;

    bool is_element() const { return kind == XML_NODE_KIND::element; }
};

// Nesting deeper than this is refused as malformed input: every level is one recursive call.
constexpr int kMaxXmlDepth = 512;

// Parses one node of `bytes` starting at `position` (updated) into `node`, which is empty.
// `preserve` is the inherited xml:space="preserve" flag (false at the top). Leading white space,
// an XML declaration, processing instructions, comments and a DOCTYPE before the node are
// skipped. False on malformed input, with `position` where scanning stopped and the node possibly
// partly filled; the caller then does not use it. A byte-order mark is the caller's to skip.
bool read_xml_node(XML_NODE& node, std::string_view bytes, std::size_t& position, bool preserve = false);

// A parsed XML part: the root node, the arena its nodes live in, and the texts that readers and
// writers put into the tree in place of the parsed bytes. The parsed bytes belong to the owner.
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

    // Parses a whole part into the root, skipping a UTF-8 byte-order mark. False when the part
    // is malformed; the tree must not be used then.
    bool parse(std::string_view bytes);

    XML_NODE& root() { return root_; }
    const XML_NODE& root() const { return root_; }

    // Stores a copy of `text` and returns its address, for a view in the tree to take. When `old`
    // is the address of a text stored before, that text is overwritten instead.
    const char* store_text(const char* old, std::string_view text);

private:
    // Declared first, so that it is destroyed after the nodes that live in it.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_;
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
