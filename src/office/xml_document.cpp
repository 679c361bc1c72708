#include "office/xml_document.h"

#include "office/xml_text.h"
#include "textcore/utf8.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <new>
#include <stdexcept>
#include <utility>

namespace qelt {

namespace {

constexpr std::string_view kCdataOpen = "<![CDATA[";
constexpr std::string_view kCdataClose = "]]>";
constexpr std::string_view kDoctypeOpen = "<!DOCTYPE ";
constexpr std::string_view kCommentOpen = "<!--";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Byte classes of the scanner; white space is exactly tab, LF, CR and space. Names start with a
// letter, '_', ':' or a byte of a multi-byte character and go on with those, digits, '-' and '.'
// (the colon is told apart, for the prefix).
enum : std::uint8_t {
    kSpace = 1,
    kEndsElementName = 2,
    kEndsAttributeName = 4,
    kNameStart = 8,
    kNameByteButColon = 16,
};

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (const unsigned char c : {'\t', '\n', '\r', ' '}) {
        classes[c] = kSpace | kEndsElementName | kEndsAttributeName;
    }
    classes['>'] = kEndsElementName | kEndsAttributeName;
    classes['/'] = kEndsElementName;
    classes['='] = kEndsAttributeName;
    for (int c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || c == '_' || c == ':' || c >= 0x80) classes[c] |= kNameStart;
        if (letter || c == '_' || c >= 0x80 || (c >= '0' && c <= '9') || c == '-' || c == '.')
            classes[c] |= kNameByteButColon;
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = make_byte_classes();

bool has_class(char c, std::uint8_t byte_class) {
    return (kByteClasses[static_cast<unsigned char>(c)] & byte_class) != 0;
}

bool is_xml_space(char c) { return has_class(c, kSpace); }

// The scans below look at sixteen bytes at a time where the target has SSE2 (every x86-64 does):
// most names, values and texts of a part are shorter than that, so a scan is mostly one load and
// a mask, where a byte at a time took a branch per byte.
#if defined(__SSE2__)
[[gnu::always_inline]] inline std::uint32_t bytes_equal_mask(__m128i bytes, char c) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// The bytes from `low` to `high`: the distance from `low`, taken as unsigned, is at most
// high - low; shifted by 128 the unsigned order becomes the signed one the compare knows.
[[gnu::always_inline]] inline __m128i bytes_in_range(__m128i bytes, unsigned char low, unsigned char high) {
    const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(low + 128)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(high - low - 127)));
}

// The bytes that may stand inside an XML name: letters, digits, '-', '.', '_', ':' and the
// bytes of multi-byte characters (the same set as kNameByteButColon with the colon).
[[gnu::always_inline]] inline std::uint32_t name_bytes_mask(__m128i bytes) {
    const __m128i letters = bytes_in_range(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digits_or_colon = bytes_in_range(bytes, '0', ':');
    const __m128i multi_byte = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
    return static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits_or_colon), _mm_or_si128(multi_byte, marks))));
}

[[gnu::always_inline]] inline __m128i load_16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// The first `c` from `p` on, or `last`.
const char* find_byte(const char* p, const char* last, char c) {
#if defined(__SSE2__)
    for (; last - p >= 16; p += 16) {
        if (const std::uint32_t found = bytes_equal_mask(load_16(p), c); found != 0) return p + __builtin_ctz(found);
    }
#endif
    const void* found = std::memchr(p, c, static_cast<std::size_t>(last - p));
    return found == nullptr ? last : static_cast<const char*>(found);
}

// Past the white space from `p` on. Most tags stand right after the one before, or after one line
// break, and most attributes after one space; white space lies at or below the space, so nearly
// every byte that ends the skip takes one compare.
const char* skip_spaces(const char* p, const char* last) {
    while (p != last && static_cast<unsigned char>(*p) <= ' ' && is_xml_space(*p)) ++p;
    return p;
}

// Characters that an XML reference may name: tab, line feed, carriage return and everything from
// the space up, but no surrogate and neither U+FFFE nor U+FFFF.
bool is_xml_character(std::uint32_t code) {
    if (code < 0x20) return code == '\t' || code == '\n' || code == '\r';
    return (code < 0xD800 || code > 0xDFFF) && code != 0xFFFE && code != 0xFFFF && code <= 0x10FFFF;
}

// The length of the character or entity reference at `amp`, 0 when none stands there: a numeric
// one must name a character XML allows, a named one is one of the five that need no declaration.
std::size_t reference_length(std::string_view text, std::size_t amp) {
    const std::size_t semicolon = text.find(';', amp + 1);
    if (semicolon == std::string_view::npos) return 0;
    const std::string_view body = text.substr(amp + 1, semicolon - amp - 1);
    if (body.starts_with('#')) {
        const bool hex = body.size() > 1 && body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 8) return 0;
        std::uint32_t code = 0;
        for (const char c : digits) {
            int digit = -1;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            if (digit < 0) return 0;
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
        }
        return is_xml_character(code) ? body.size() + 2 : 0;
    }
    static constexpr std::string_view kPredefined[] = {"amp", "lt", "gt", "quot", "apos"};
    for (const std::string_view name : kPredefined) {
        if (body == name) return body.size() + 2;
    }
    return 0;
}

// True when every '&' of the text starts a reference.
bool holds_only_references(std::string_view text) {
    for (std::size_t amp = text.find('&'); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        if (reference_length(text, amp) == 0) return false;
    }
    return true;
}

// Where a strict parse found the colons of a name while it scanned it.
struct NAME_SHAPE {
    std::size_t colon = std::string_view::npos;  // the first one
    bool more_colons = false;

    // The colons marked in `colons`, a bit per byte from `offset` into the name.
    void note_colons(std::uint32_t colons, std::size_t offset) {
        if (colons == 0) return;
        if (colon == std::string_view::npos) {
            colon = offset + static_cast<std::size_t>(__builtin_ctz(colons));
            colons &= colons - 1;
        }
        more_colons = more_colons || colons != 0;
    }
};

bool is_namespace_declaration(std::string_view name, const NAME_SHAPE& shape) {
    if (shape.colon == std::string_view::npos) return name == "xmlns";
    return shape.colon == 5 && name.starts_with("xmlns");
}

// The name after its first colon, or all of it.
std::string_view local_part(std::string_view name, const NAME_SHAPE& shape) {
    return shape.colon == std::string_view::npos ? name : name.substr(shape.colon + 1);
}

// Length, first and last byte: names with different keys differ, so that the attributes of a
// tag are told apart without comparing their bytes.
std::uint64_t quick_key(std::string_view name) {
    if (name.empty()) return 0;
    return (std::uint64_t{name.size()} << 16) | (std::uint64_t{static_cast<unsigned char>(name.front())} << 8) |
           static_cast<unsigned char>(name.back());
}

bool same_short_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

// The arena of a document: blocks from the large-block resource, each drawn from the tree budget
// while a part is parsed with one (a block that does not fit ends the parse). A parse asks for
// room with how far it has come through its part, and a new block is sized from what the rest of
// the part will take at the rate the part took so far, so the last block of a finished tree is
// left little unused, whatever the part's nodes per byte: blocks grown by a fixed factor left a
// fifth of a presentation's trees empty.
class CXmlArena {
public:
    CInflateBudget* budget = nullptr;
    bool overrun = false;

    CXmlArena() = default;
    CXmlArena(const CXmlArena&) = delete;
    CXmlArena& operator=(const CXmlArena&) = delete;
    ~CXmlArena();

    void start_part(std::size_t size) {
        part_size_ = size;
        part_taken_ = 0;
    }

    // Room for `bytes` aligned to `alignment` (a power of two), `parsed` bytes into the part: from
    // the front of the block, or from its end. Nodes come from the front and attribute arrays,
    // whose lengths are no multiple of a node's alignment, from the end, so that neither leaves
    // padding before the other.
    void* take(std::size_t bytes, std::size_t alignment, std::size_t parsed) {
        std::uintptr_t at = align_up(next_, alignment);
        if (blocks_ == nullptr || at > end_ || end_ - at < bytes) {
            add_block(bytes + alignment, parsed);
            at = align_up(next_, alignment);
        }
        next_ = at + bytes;
        part_taken_ += bytes;
        return reinterpret_cast<void*>(at);
    }
    void* take_from_end(std::size_t bytes, std::size_t alignment, std::size_t parsed) {
        if (blocks_ == nullptr || end_ - next_ < bytes || ((end_ - bytes) & ~(std::uintptr_t{alignment} - 1)) < next_)
            add_block(bytes + alignment, parsed);
        end_ = (end_ - bytes) & ~(std::uintptr_t{alignment} - 1);
        part_taken_ += bytes;
        return reinterpret_cast<void*>(end_);
    }

private:
    struct BLOCK {
        BLOCK* previous;
        std::size_t size;
    };

    static std::uintptr_t align_up(std::uintptr_t at, std::size_t alignment) {
        return (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    }
    void add_block(std::size_t least, std::size_t parsed);

    BLOCK* blocks_ = nullptr;
    std::uintptr_t next_ = 0;
    std::uintptr_t end_ = 0;
    std::size_t part_size_ = 0;
    std::size_t part_taken_ = 0;
};

class CAttributeScratch;

// Puts parsed nodes and attribute arrays into a document's arena.
class CXmlArenaBuilder {
public:
    static XML_NODE& append_child(XML_NODE& node, CXmlArena& arena, std::size_t parsed) {
        XML_NODE* child = new (arena.take(sizeof(XML_NODE), alignof(XML_NODE), parsed)) XML_NODE();
        node.children.link_back(child);
        return *child;
    }

    static constexpr std::size_t kHeadBytes = XML_ATTRIBUTES::kWord;

    static void set_attributes(XML_NODE& node, const CAttributeScratch& attributes, CXmlArena& arena,
                               std::size_t parsed);

    // Lends the attributes to a node that only lives while a sink looks at it: nothing is copied,
    // and the node frees nothing.
    static void lend_attributes(XML_NODE& node, CAttributeScratch& attributes);
};

// The attributes of the start tag being read, behind room for the head an attribute array starts
// with, so that a node a sink looks at can borrow them where they stand.
class CAttributeScratch {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const XML_ATTRIBUTE* data() const { return storage_ == nullptr ? nullptr : entries(); }
    CAttributeScratch() = default;
    CAttributeScratch(const CAttributeScratch&) = delete;
    CAttributeScratch& operator=(const CAttributeScratch&) = delete;
    ~CAttributeScratch() { clear(); }

    // An entry keeps a long view's record.
    bool holds_long() const { return holds_long_; }

    void clear() {
        if (holds_long_) std::destroy_n(entries(), size_);
        size_ = 0;
        holds_long_ = false;
    }
    void emplace_back(std::string_view name, std::string_view value) {
        if (size_ == capacity_) grow();
        const XML_ATTRIBUTE* const attribute = new (entries() + size_) XML_ATTRIBUTE{name, value};
        ++size_;
        holds_long_ = holds_long_ || attribute->name.is_long() || attribute->value.is_long();
    }
    // The block: the head's room, then the entries.
    void* block() { return storage_.get(); }

private:
    XML_ATTRIBUTE* entries() const {
        return reinterpret_cast<XML_ATTRIBUTE*>(storage_.get() + CXmlArenaBuilder::kHeadBytes);
    }
    void grow() {
        const std::size_t capacity = std::max<std::size_t>(8, capacity_ * 2);
        auto grown = std::make_unique<std::byte[]>(CXmlArenaBuilder::kHeadBytes + capacity * sizeof(XML_ATTRIBUTE));
        if (size_ != 0) {
            auto* const moved = reinterpret_cast<XML_ATTRIBUTE*>(grown.get() + CXmlArenaBuilder::kHeadBytes);
            std::uninitialized_move_n(entries(), size_, moved);
            std::destroy_n(entries(), size_);
        }
        storage_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<std::byte[]> storage_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool holds_long_ = false;
};

void CXmlArenaBuilder::set_attributes(XML_NODE& node, const CAttributeScratch& attributes, CXmlArena& arena,
                                      std::size_t parsed) {
    const auto size = static_cast<std::uint32_t>(attributes.size());
    const XML_ATTRIBUTE* const first = attributes.data();
    void* block = arena.take_from_end(kHeadBytes + size * sizeof(XML_ATTRIBUTE), alignof(XML_ATTRIBUTE), parsed);
    XML_ATTRIBUTE* const entries =
        XML_ATTRIBUTES::place(block, size | (attributes.holds_long() ? XML_ATTRIBUTES::kHoldsLong : 0));
    for (std::uint32_t i = 0; i < size; ++i) new (entries + i) XML_ATTRIBUTE(first[i]);
    node.attributes.data_ = entries;
}

void CXmlArenaBuilder::lend_attributes(XML_NODE& node, CAttributeScratch& attributes) {
    const auto size = static_cast<std::uint32_t>(attributes.size());
    node.attributes.data_ = size == 0 ? nullptr : XML_ATTRIBUTES::place(attributes.block(), size);
}

namespace {

// One parse over one buffer. The attributes of a start tag are gathered in `scratch_` and copied
// once into the node, so a node's attribute array is allocated exactly once. Nodes and attribute
// arrays go into `arena` when there is one, else the tree owns them.
// A strict parse refuses, beyond what every parse refuses, whatever keeps the bytes from being
// well-formed XML that a part written back from the tree would carry along: names that are no
// XML names, attributes without a quoted value or given twice, an '&' that starts no reference,
// junk in a closing tag, a declaration inside an element, a namespace prefix that no element
// around declares. What the writer mends on its way out (a '<' or a double quote in a value,
// control bytes) is let through, as by every parse.
// Inside a streamed element the parser builds no nodes: each element is read into a node on the
// stack that is handed to the sink and dropped, and texts go to the sink as views.
struct NAMESPACE_DECLARATION {
    std::string_view prefix;
    std::string_view name;  // as written between the quotes
};

class CXmlParser {
public:
    // A strict parse of bytes in which every '&' starts a reference leaves out the look at each text
    // and value for one: `check_references` false.
    CXmlParser(std::string_view bytes, std::size_t position, CXmlArena* arena, bool strict,
               const XML_STREAMED_CONTENT* streamed = nullptr, bool check_references = false)
        : bytes_(bytes), pos_(position), arena_(arena), strict_(strict), check_references_(check_references),
          streamed_(streamed) {}

    bool read_node(XML_NODE& node, bool preserve, int depth) {
        skip_spaces();
        return read_markup(node, preserve, depth);
    }
    // True when nothing but white space, comments and processing instructions follows.
    bool read_document_end();
    std::size_t position() const { return pos_; }

private:
    bool at_end() const { return pos_ >= bytes_.size(); }
    char peek() const { return bytes_[pos_]; }
    // The byte after the '<' at `lt`, which tells the kinds of markup apart; NUL at the end.
    char byte_after(std::size_t lt) const { return lt + 1 < bytes_.size() ? bytes_[lt + 1] : '\0'; }
    bool starts_with(std::string_view literal) const { return bytes_.substr(pos_).starts_with(literal); }
    const char* at(std::size_t position) const { return bytes_.data() + position; }
    const char* last() const { return bytes_.data() + bytes_.size(); }
    std::size_t offset(const char* p) const { return static_cast<std::size_t>(p - bytes_.data()); }
    void skip_spaces() { pos_ = offset(qelt::skip_spaces(at(pos_), last())); }
    // The scans of a tag move a position of their own from `p`, which the tag's reader keeps out of
    // memory until the tag is read.
    static std::string_view scan_name(const char*& p, const char* last, std::uint8_t ends);
    // Inlined into the two places that read names: a call per name cost a tenth of a parse.
    [[gnu::always_inline]] static std::string_view scan_xml_name(const char*& p, const char* last,
                                                                 std::uint8_t ends, NAME_SHAPE& shape);
    [[gnu::always_inline]] std::string_view scan_name_of_parse(const char*& p, std::uint8_t ends,
                                                               NAME_SHAPE& shape) const;
    bool is_sound_text(std::string_view text) const;
    // Moves past the first `terminator` found from `search_from`; false when there is none.
    bool skip_past(std::string_view terminator, std::size_t search_from);
    bool skip_markup_declaration(std::size_t lt);

    // The node whose markup stands at the position, after any comments, processing instructions
    // and document type declaration and the white space between them: where an element's content
    // reads a child, its '<' was found there.
    bool read_markup(XML_NODE& node, bool preserve, int depth);
    bool read_cdata(XML_NODE& node, std::size_t lt);
    bool read_element(XML_NODE& node, bool preserve, int depth);
    bool read_attributes(XML_NODE& node, bool& preserve, bool& empty_element);
    bool read_content(XML_NODE& node, bool preserve, int depth);
    bool read_element_content(XML_NODE& node, bool preserve, int depth, bool empty_element);
    bool read_streamed_child(bool preserve, int depth);
    bool is_streamed(const XML_NODE& node, int depth) const;
    bool read_closing_tag(const XML_NODE& node);
    // True when the bytes at `p`, where the name's closing tag may stand, start with the name.
    bool repeats_name(const char* p, std::string_view name) const {
        // Most names are short. The name was read from these bytes before `p`, so eight bytes from
        // `p` on, where there are so many, hold eight readable from it too.
        if (name.size() <= 8 && last() - p >= 8) {
            std::uint64_t here = 0;
            std::uint64_t opened = 0;
            std::memcpy(&here, p, 8);
            std::memcpy(&opened, name.data(), 8);
            const std::uint64_t mask = name.size() == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * name.size())) - 1;
            return ((here ^ opened) & mask) == 0;
        }
        return std::memcmp(p, name.data(), name.size()) == 0;
    }
    // `after` is the byte after the value's closing quote.
    bool is_sound_attribute(std::string_view value, bool has_value, const char* after) const;
    // The checks of a start tag read the names of its attributes from `names_`.
    struct SCANNED_NAME {
        std::string_view name;
        NAME_SHAPE shape;
        bool declaration;   // "xmlns" or "xmlns:p", told once as the name is scanned
        std::uint64_t key;  // quick_key of the local part, once two attributes are compared
    };
    bool declare_namespaces();
    bool has_sound_qualified_names(std::string_view element_name, const NAME_SHAPE& shape);
    bool attributes_clash(const SCANNED_NAME& first, const SCANNED_NAME& second);
    const std::string_view* namespace_of(std::string_view qualified_name, const NAME_SHAPE& shape);
    // True when the name is a qualified name whose prefix, if it has one, the open elements
    // declare. The prefix looked up last is compared here, without a call: nearly every name of a
    // part carries the same few prefixes.
    bool has_declared_prefix(std::string_view name, const NAME_SHAPE& shape) {
        if (shape.colon == std::string_view::npos) return true;
        if (cached_namespace_ != nullptr && shape.colon == cached_prefix_.size() && !shape.more_colons &&
            shape.colon + 1 < name.size() && same_short_text({name.data(), shape.colon}, cached_prefix_))
            return true;
        return namespace_of(name, shape) != nullptr;
    }
    void close_namespaces(std::size_t open);
    void append_text(XML_NODE& node, std::size_t start, std::size_t end, bool preserve);
    // Inlined where a parse calls it once per node.
    [[gnu::always_inline]] XML_NODE& append_child(XML_NODE& node);
    void set_attributes(XML_NODE& node);

    std::string_view bytes_;
    std::size_t pos_;
    CXmlArena* arena_;
    const bool strict_;
    const bool check_references_;
    const XML_STREAMED_CONTENT* streamed_;
    CXmlContentSink* sink_ = nullptr;  // set while inside a streamed element
    CAttributeScratch scratch_;
    // Of a strict parse, beside `scratch_`: each attribute's name as scanned, which the checks read
    // rather than the entries, and whether one of them declares a namespace.
    std::vector<SCANNED_NAME> names_;
    bool tag_declares_ = false;
    // A strict parse holds the prefixes of a part whose root declares a namespace to the
    // declarations of the open elements (innermost last); the last prefix looked up there is
    // kept, since nearly every name of a part carries one of a few prefixes. A part that
    // declares none is XML without namespaces, whose names may hold colons as letters.
    bool resolve_prefixes_ = false;
    std::vector<NAMESPACE_DECLARATION> declarations_;
    std::string_view cached_prefix_;
    const std::string_view* cached_namespace_ = nullptr;
};

std::string_view CXmlParser::scan_name(const char*& p, const char* last, std::uint8_t ends) {
    const char* const first = p;
    while (p != last && !has_class(*p, ends)) ++p;
    return {first, static_cast<std::size_t>(p - first)};
}

// An XML name that ends where `ends` says or at the end of the bytes; empty when none stands there.
inline std::string_view CXmlParser::scan_xml_name(const char*& p, const char* last, std::uint8_t ends,
                                                  NAME_SHAPE& shape) {
    const char* const first = p;
    if (first == last || !has_class(*first, kNameStart)) return {};
#if defined(__SSE2__)
    for (; last - p >= 16; p += 16) {
        const __m128i chunk = load_16(p);
        const std::uint32_t others = ~name_bytes_mask(chunk) & 0xFFFF;
        const std::uint32_t before_others = others == 0 ? 0xFFFF : (std::uint32_t{1} << __builtin_ctz(others)) - 1;
        shape.note_colons(bytes_equal_mask(chunk, ':') & before_others, static_cast<std::size_t>(p - first));
        if (others == 0) continue;
        p += __builtin_ctz(others);
        if (!has_class(*p, ends)) return {};
        return {first, static_cast<std::size_t>(p - first)};
    }
#endif
    for (;;) {
        while (p != last && has_class(*p, kNameByteButColon)) ++p;
        if (p == last || *p != ':') break;
        if (shape.colon == std::string_view::npos)
            shape.colon = static_cast<std::size_t>(p - first);
        else
            shape.more_colons = true;
        ++p;
    }
    if (p != last && !has_class(*p, ends)) return {};
    return {first, static_cast<std::size_t>(p - first)};
}

inline std::string_view CXmlParser::scan_name_of_parse(const char*& p, std::uint8_t ends, NAME_SHAPE& shape) const {
    return strict_ ? scan_xml_name(p, last(), ends, shape) : scan_name(p, last(), ends);
}

// A strict parse of a part in which some '&' starts no reference looks at every text and value.
bool CXmlParser::is_sound_text(std::string_view text) const {
    return !check_references_ || holds_only_references(text);
}

bool CXmlParser::skip_past(std::string_view terminator, std::size_t search_from) {
    const std::size_t found = bytes_.find(terminator, search_from);
    if (found == std::string_view::npos) {
        pos_ = bytes_.size();
        return false;
    }
    pos_ = found + terminator.size();
    return true;
}

// Comments, processing instructions and declarations are skipped where they stand. Returns false
// when the construct at `lt` has no end; true when it was skipped or is none of these (then the
// position is unchanged).
bool CXmlParser::skip_markup_declaration(std::size_t lt) {
    if (starts_with(kCommentOpen)) {
        // "<!---->" is the shortest comment: the "-->" may not overlap the opening dashes.
        return skip_past("-->", lt + 4);
    }
    if (starts_with("<?")) {
        return skip_past("?>", lt + 3);
    }
    return true;
}

bool CXmlParser::read_markup(XML_NODE& node, bool preserve, int depth) {
    if (depth > kMaxXmlDepth) return false;
    for (;; skip_spaces()) {
        if (at_end() || peek() != '<') return false;
        const std::size_t lt = pos_;
        const char next = byte_after(lt);
        if (next == '!') {
            const std::size_t remaining = bytes_.size() - lt;
            if (remaining >= 12 && starts_with(kCdataOpen)) return read_cdata(node, lt);
            if (remaining > 10 && starts_with(kDoctypeOpen)) {
                if (strict_ && depth > 0) return false;
                const std::size_t gt = bytes_.find('>', lt);
                const std::size_t bracket = bytes_.find('[', lt);
                const bool internal_subset = bracket < gt;
                if (!skip_past(internal_subset ? "]>" : ">", internal_subset ? bracket : lt)) return false;
                continue;
            }
        }
        if (next == '?' || (next == '!' && starts_with(kCommentOpen))) {
            if (!skip_markup_declaration(lt)) return false;
            continue;
        }
        return read_element(node, preserve, depth);
    }
}

bool CXmlParser::read_cdata(XML_NODE& node, std::size_t lt) {
    if (!skip_past(kCdataClose, lt + kCdataOpen.size())) return false;
    node.kind = XML_NODE_KIND::cdata;
    node.name = bytes_.substr(lt, pos_ - lt);
    skip_spaces();
    return true;
}

bool CXmlParser::read_element(XML_NODE& node, bool preserve, int depth) {
    const char* p = qelt::skip_spaces(at(pos_ + 1), last());  // past the '<'
    node.kind = XML_NODE_KIND::element;
    NAME_SHAPE shape;
    node.name = scan_name_of_parse(p, kEndsElementName, shape);
    pos_ = offset(p);
    if (node.name.empty()) return false;
    bool empty_element = false;
    if (!read_attributes(node, preserve, empty_element)) return false;
    const std::size_t open_declarations = declarations_.size();
    if (strict_) {
        if (depth == 0) resolve_prefixes_ = resolve_prefixes_ || tag_declares_;
        if ((tag_declares_ && !declare_namespaces()) || !has_sound_qualified_names(node.name, shape)) return false;
    }
    const bool read = read_element_content(node, preserve, depth, empty_element);
    close_namespaces(open_declarations);
    return read;
}

bool CXmlParser::is_streamed(const XML_NODE& node, int depth) const {
    return depth == 1 && streamed_ != nullptr && node.name == streamed_->element;
}

// The content of an element whose start tag was read: into the tree, to the sink of the
// streamed element it lies in, or, for a streamed element itself, to its sink.
bool CXmlParser::read_element_content(XML_NODE& node, bool preserve, int depth, bool empty_element) {
    if (sink_ != nullptr) {
        sink_->start_element(node);
        // The lent attributes are the scratch's, which the children's start tags overwrite.
        node.attributes = XML_ATTRIBUTES();
        if (!empty_element && !read_content(node, preserve, depth)) return false;
        sink_->end_element();
        return true;
    }
    if (!is_streamed(node, depth)) return empty_element || read_content(node, preserve, depth);
    sink_ = streamed_->sink;
    sink_->begin_streamed(node, bytes_);
    const bool read = empty_element || read_content(node, preserve, depth);
    if (read) sink_->end_streamed();
    sink_ = nullptr;
    return read;
}

// A child of an element inside a streamed element, read into a node that lives only for the call.
bool CXmlParser::read_streamed_child(bool preserve, int depth) {
    XML_NODE child;
    if (!read_markup(child, preserve, depth)) return false;
    if (child.kind == XML_NODE_KIND::cdata) sink_->text(child.name, XML_NODE_KIND::cdata);
    return true;
}

// The element's own "xmlns:p" attributes; false for a declaration that XML namespaces forbid (an
// empty namespace name, a prefix with a colon, a declared "xmlns").
bool CXmlParser::declare_namespaces() {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const SCANNED_NAME& scanned = names_[i];
        if (!scanned.declaration || scanned.shape.colon == std::string_view::npos) continue;
        const std::string_view prefix = scanned.name.substr(6);
        const std::string_view value = scratch_.data()[i].value;
        const NAME_SHAPE& shape = scanned.shape;
        if (prefix.empty() || shape.more_colons || prefix == "xmlns" || value.empty()) return false;
        declarations_.push_back({prefix, value});
        cached_namespace_ = nullptr;
    }
    return true;
}

void CXmlParser::close_namespaces(std::size_t open) {
    if (declarations_.size() == open) return;
    declarations_.resize(open);
    cached_namespace_ = nullptr;
}

// The namespace of a qualified name's prefix as the open elements declare it; an empty view for a
// name without prefix, none when the prefix is undeclared or the name is no qualified name.
const std::string_view* CXmlParser::namespace_of(std::string_view qualified_name, const NAME_SHAPE& shape) {
    static constexpr std::string_view kNoNamespace;
    static constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
    const std::size_t colon = shape.colon;
    if (colon == std::string_view::npos) return &kNoNamespace;
    if (colon == 0 || colon + 1 == qualified_name.size() || shape.more_colons) return nullptr;
    const std::string_view prefix(qualified_name.data(), colon);
    if (cached_namespace_ != nullptr && same_short_text(prefix, cached_prefix_)) return cached_namespace_;
    if (prefix == "xml") return &kXmlNamespace;
    for (auto declared = declarations_.rbegin(); declared != declarations_.rend(); ++declared) {
        if (!same_short_text(declared->prefix, prefix)) continue;
        cached_prefix_ = prefix;
        cached_namespace_ = &declared->name;
        return cached_namespace_;
    }
    return nullptr;
}

// No attribute of the element stands twice; where prefixes are resolved, every prefix of the
// element's name and its attributes' names is declared, and no two attributes have one local
// name in one namespace under two prefixes.
bool CXmlParser::has_sound_qualified_names(std::string_view element_name, const NAME_SHAPE& shape) {
    if (resolve_prefixes_) {
        if (!has_declared_prefix(element_name, shape)) return false;
        for (const SCANNED_NAME& scanned : names_) {
            if (!scanned.declaration && !has_declared_prefix(scanned.name, scanned.shape)) return false;
        }
    }
    if (names_.size() < 2) return true;
    const auto last = names_.end();
    for (auto second = names_.begin(); second != last; ++second) {
        // Attributes that clash have one local name, so only those with one key are compared.
        second->key = quick_key(local_part(second->name, second->shape));
        for (auto first = names_.begin(); first != second; ++first)
            if (first->key == second->key && attributes_clash(*first, *second)) return false;
    }
    return true;
}

// True when the two attributes have one name, or, where prefixes are resolved, one local name in
// one namespace under two prefixes.
bool CXmlParser::attributes_clash(const SCANNED_NAME& first_name, const SCANNED_NAME& second_name) {
    const auto& [first, first_shape, first_declares, first_key] = first_name;
    const auto& [second, second_shape, second_declares, second_key] = second_name;
    if (first == second) return true;
    if (!resolve_prefixes_ || first_shape.colon == std::string_view::npos ||
        second_shape.colon == std::string_view::npos || first_declares || second_declares ||
        local_part(first, first_shape) != local_part(second, second_shape))
        return false;
    const std::string_view* first_space = namespace_of(first, first_shape);
    const std::string_view* second_space = namespace_of(second, second_shape);
    return first_space != nullptr && second_space != nullptr && *first_space == *second_space;
}

bool CXmlParser::read_attributes(XML_NODE& node, bool& preserve, bool& empty_element) {
    scratch_.clear();
    names_.clear();
    tag_declares_ = false;
    const char* const last = this->last();
    const char* p = at(pos_);
    bool ok = false;
    for (;;) {
        p = qelt::skip_spaces(p, last);
        if (p == last) break;
        if (*p == '>') {
            ++p;
            ok = true;
            break;
        }
        if (*p == '/' && last - p >= 2 && p[1] == '>') {
            p += 2;
            empty_element = true;
            ok = true;
            break;
        }
        NAME_SHAPE shape;
        const std::string_view name = scan_name_of_parse(p, kEndsAttributeName, shape);
        if (name.empty()) break;
        std::string_view value;
        p = qelt::skip_spaces(p, last);
        const bool has_value = p != last && *p == '=';
        if (has_value) {
            p = qelt::skip_spaces(p + 1, last);
            if (p == last || (*p != '"' && *p != '\'')) break;
            const char* const start = p + 1;
            p = find_byte(start, last, *p);
            if (p == last) break;
            value = {start, static_cast<std::size_t>(p - start)};
            ++p;
            if (name == "xml:space" && value == "preserve") preserve = true;
        }
        if (strict_) {
            if (!is_sound_attribute(value, has_value, p)) break;
            const bool declaration = is_namespace_declaration(name, shape);
            tag_declares_ = tag_declares_ || declaration;
            names_.push_back({name, shape, declaration, 0});
        }
        // A count beyond 30 bits would not fit the array's size word beside its flags; no real part
        // comes near it.
        if (scratch_.size() == XML_ATTRIBUTES::kMaxSize) break;
        scratch_.emplace_back(name, value);
    }
    pos_ = offset(p);
    set_attributes(node);
    return ok;
}

bool CXmlParser::is_sound_attribute(std::string_view value, bool has_value, const char* after) const {
    if (!has_value) return false;
    // The next attribute stands apart from the value; the tag may end right after it.
    if (after != last() && !is_xml_space(*after) && *after != '>' && *after != '/') return false;
    return is_sound_text(value);
}

void CXmlParser::set_attributes(XML_NODE& node) {
    // A third of a document's elements have no attributes.
    if (scratch_.empty() && node.attributes.empty()) return;
    if (sink_ != nullptr)
        CXmlArenaBuilder::lend_attributes(node, scratch_);
    else if (arena_ == nullptr || scratch_.empty())
        node.attributes.assign(scratch_.data(), scratch_.data() + scratch_.size());
    else
        CXmlArenaBuilder::set_attributes(node, scratch_, *arena_, pos_);
}

inline XML_NODE& CXmlParser::append_child(XML_NODE& node) {
    if (arena_ == nullptr) return node.children.emplace_back();
    return CXmlArenaBuilder::append_child(node, *arena_, pos_);
}

void CXmlParser::append_text(XML_NODE& node, std::size_t start, std::size_t end, bool preserve) {
    if (!preserve) {
        while (end > start && is_xml_space(bytes_[end - 1])) --end;
    }
    if (end == start) return;
    if (sink_ != nullptr) {
        sink_->text(bytes_.substr(start, end - start), XML_NODE_KIND::text);
        return;
    }
    XML_NODE& text = append_child(node);
    text.kind = XML_NODE_KIND::text;
    text.name = bytes_.substr(start, end - start);
}

bool CXmlParser::read_content(XML_NODE& node, bool preserve, int depth) {
    std::size_t text_start = pos_;
    for (;;) {
        const std::size_t lt = offset(find_byte(at(pos_), last(), '<'));
        if (lt == bytes_.size()) {
            pos_ = bytes_.size();
            return false;
        }
        if (strict_ && !is_sound_text(bytes_.substr(text_start, lt - text_start))) return false;
        append_text(node, text_start, lt, preserve);
        pos_ = lt;
        const char next = byte_after(lt);
        if (next == '/') return read_closing_tag(node);
        if (next == '?' || (next == '!' && starts_with(kCommentOpen))) {
            if (!skip_markup_declaration(lt)) return false;
        } else if (sink_ != nullptr) {
            if (!read_streamed_child(preserve, depth + 1)) return false;
        } else {
            XML_NODE& child = append_child(node);
            if (!read_markup(child, preserve, depth + 1)) return false;
        }
        skip_spaces();
        text_start = pos_;
    }
}

bool CXmlParser::read_closing_tag(const XML_NODE& node) {
    pos_ += 2;
    // Nearly every closing tag is the name and '>'; a name never holds a '>'.
    const std::string_view name = node.name;
    const std::size_t name_end = pos_ + name.size();
    if (name_end < bytes_.size() && bytes_[name_end] == '>' && repeats_name(at(pos_), name)) {
        pos_ = name_end + 1;
        return true;
    }
    skip_spaces();
    const std::size_t start = pos_;
    const std::size_t gt = bytes_.find('>', start);
    if (gt == std::string_view::npos) {
        pos_ = bytes_.size();
        return false;
    }
    std::size_t end = start;
    while (end < gt && !is_xml_space(bytes_[end])) ++end;
    if (bytes_.substr(start, end - start) != node.name) return false;
    if (strict_) {
        while (end < gt && is_xml_space(bytes_[end])) ++end;
        if (end != gt) return false;
    }
    pos_ = gt + 1;
    return true;
}

bool CXmlParser::read_document_end() {
    for (;;) {
        skip_spaces();
        if (at_end()) return true;
        if (!starts_with(kCommentOpen) && !starts_with("<?")) return false;
        if (!skip_markup_declaration(pos_)) return false;
    }
}

// The arena's large blocks come straight from the kernel, aligned to and advised as huge pages:
// the node tree of a large part takes several times the part's size, and faulting that in page
// by page costs more than parsing it. Small blocks come from the heap as usual.
class CLargeBlockResource final : public std::pmr::memory_resource {
public:
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    // A block asked for is mapped in whole huge pages; what the mapping holds is as well used.
    static std::size_t block_size(std::size_t bytes) { return bytes < kHugePage ? bytes : mapped_size(bytes); }

private:
    static std::size_t mapped_size(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (bytes < kHugePage) return std::pmr::new_delete_resource()->allocate(bytes, alignment);
        const std::size_t size = mapped_size(bytes);
        // Map one huge page more than needed and give back what lies outside the aligned block.
        void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start) munmap(mapped, aligned - start);
        const std::uintptr_t tail = aligned + size;
        const std::uintptr_t mapped_end = start + size + kHugePage;
        if (mapped_end > tail) munmap(reinterpret_cast<void*>(tail), mapped_end - tail);
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }

    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
        if (bytes < kHugePage) {
            std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
            return;
        }
        munmap(block, mapped_size(bytes));
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

std::pmr::memory_resource* large_block_resource() {
    static CLargeBlockResource resource;
    return &resource;
}

}  // namespace

void XML_VIEW::set_long(std::string_view view) {
    checked_size(view.size());
    auto* const record = new LONG_RECORD{view};
    const auto address = reinterpret_cast<std::uintptr_t>(record);
    if (address > kAddressMask) {
        delete record;
        throw std::bad_alloc();
    }
    set_word(address | (kLong << kAddressBits));
}

void XML_VIEW::free_long() noexcept { delete long_record(); }

XML_ATTRIBUTE* XML_ATTRIBUTES::place(void* block, std::uint32_t size_word) {
    new (block) std::uint32_t(size_word);
    return reinterpret_cast<XML_ATTRIBUTE*>(static_cast<std::byte*>(block) + kWord);
}

std::uint32_t XML_ATTRIBUTES::long_flag(const XML_ATTRIBUTE* first, const XML_ATTRIBUTE* last) {
    const bool holds_long = std::any_of(first, last, [](const XML_ATTRIBUTE& attribute) {
        return attribute.name.is_long() || attribute.value.is_long();
    });
    return holds_long ? kHoldsLong : 0;
}

void XML_ATTRIBUTES::release() noexcept {
    if ((size_word() & kHoldsLong) != 0) std::destroy_n(data_, size());
    if ((size_word() & kOwned) != 0) ::operator delete(&word_before(2));
}

void XML_ATTRIBUTES::swap(XML_ATTRIBUTES& other) noexcept { std::swap(data_, other.data_); }

// Moves the attributes into an owned array of `capacity` entries: the capacity word, the size
// word, the entries.
void XML_ATTRIBUTES::reserve(std::size_t capacity) {
    if (capacity > kMaxSize) throw std::length_error("too many XML attributes");
    void* const block = ::operator new(2 * kWord + capacity * sizeof(XML_ATTRIBUTE));
    new (block) std::uint32_t(static_cast<std::uint32_t>(capacity));
    XML_ATTRIBUTES grown;
    grown.data_ = place(static_cast<std::byte*>(block) + kWord, kOwned | long_flag(begin(), end()));
    std::uninitialized_copy(begin(), end(), grown.data_);
    grown.size_word() |= static_cast<std::uint32_t>(size());
    swap(grown);
}

void XML_ATTRIBUTES::push_back(const XML_ATTRIBUTE& attribute) {
    const std::size_t size = this->size();
    if (!owned() || size >= word_before(2)) {
        if (size == kMaxSize) throw std::length_error("too many XML attributes");
        reserve(std::min(std::max<std::size_t>(4, size * 2), kMaxSize));
    }
    new (data_ + size) XML_ATTRIBUTE(attribute);
    size_word() = (size_word() + 1) | long_flag(&attribute, &attribute + 1);
}

void XML_ATTRIBUTES::assign(const XML_ATTRIBUTE* first, const XML_ATTRIBUTE* last) {
    XML_ATTRIBUTES copy;
    if (first != last) {
        copy.reserve(static_cast<std::size_t>(last - first));
        std::uninitialized_copy(first, last, copy.data_);
        copy.size_word() = static_cast<std::uint32_t>(last - first) | kOwned | long_flag(first, last);
    }
    swap(copy);
}

XML_CHILDREN::XML_CHILDREN(const XML_CHILDREN& other) : XML_CHILDREN() {
    for (const XML_NODE& child : other) push_back(child);
}

XML_CHILDREN& XML_CHILDREN::operator=(const XML_CHILDREN& other) {
    XML_CHILDREN copy(other);
    swap(copy);
    return *this;
}

XML_CHILDREN& XML_CHILDREN::operator=(XML_CHILDREN&& other) noexcept {
    // `other` may be a descendant of a child about to be freed.
    XML_CHILDREN taken(std::move(other));
    swap(taken);
    return *this;
}

void XML_CHILDREN::swap(XML_CHILDREN& other) noexcept { std::swap(last_, other.last_); }

// Without a call per level, and reading the nodes in document order, the order a parse laid
// them out in its arena: a node is released before its children, whose walk comes back to its
// next sibling, kept on a stack. Past the stack's depth the children take their parent's place
// among its siblings, which costs a write into the last child.
void XML_CHILDREN::clear() noexcept {
    constexpr int kDepth = 64;
    std::array<XML_NODE*, kDepth> siblings_after;
    int depth = 0;
    XML_NODE* node = first();
    last_ = nullptr;
    while (node != nullptr) {
        XML_NODE* after = node->last_child_ ? nullptr : node->next();
        if (XML_NODE* children_last = node->children.last_; children_last != nullptr) {
            node->children.last_ = nullptr;
            XML_NODE* const children_first = children_last->next();
            if (depth < kDepth) {
                siblings_after[depth++] = after;
            } else {
                children_last->set_next(after);
                children_last->last_child_ = after == nullptr;
            }
            after = children_first;
        }
        release(node);
        node = after;
        while (node == nullptr && depth != 0) node = siblings_after[--depth];
    }
}

std::size_t XML_CHILDREN::size() const {
    std::size_t count = 0;
    for (auto child = begin(); child != end(); ++child) ++count;
    return count;
}

void XML_CHILDREN::link_before(const XML_NODE* at, XML_NODE* node) noexcept {
    if (at == nullptr) {
        link_back(node);
        return;
    }
    XML_NODE* before = last_;
    while (before->next() != at) before = before->next();
    before->set_next(node);
    node->set_next(const_cast<XML_NODE*>(at));
    node->last_child_ = false;
}

XML_NODE& XML_CHILDREN::emplace_back() {
    XML_NODE* node = new XML_NODE();
    node->owned_by_list_ = true;
    link_back(node);
    return *node;
}

void XML_CHILDREN::push_back(const XML_NODE& node) { emplace_back() = node; }

void XML_CHILDREN::push_back(XML_NODE&& node) { emplace_back() = std::move(node); }

void XML_CHILDREN::pop_back() {
    XML_NODE* last = last_;
    if (last->next() == last) {
        last_ = nullptr;
    } else {
        XML_NODE* before = last->next();
        while (before->next() != last) before = before->next();
        before->set_next(last->next());
        before->last_child_ = true;
        last_ = before;
    }
    release(last);
}

XML_CHILDREN::iterator XML_CHILDREN::insert(const_iterator at, const XML_NODE& node) {
    const iterator inserted = emplace(at);
    *inserted = node;
    return inserted;
}

XML_CHILDREN::iterator XML_CHILDREN::emplace(const_iterator at) {
    XML_NODE* inserted = new XML_NODE();
    inserted->owned_by_list_ = true;
    link_before(at.node(), inserted);
    return iterator(inserted);
}

XML_NODE& XML_NODE::operator=(const XML_NODE& other) {
    XML_NODE copy(other);
    return *this = std::move(copy);
}

XML_NODE& XML_NODE::operator=(XML_NODE&& other) noexcept {
    // `other` may be a descendant of this node: everything is taken from it before the old
    // children are freed.
    name = other.name;
    kind = other.kind;
    XML_ATTRIBUTES attributes_taken(std::move(other.attributes));
    XML_CHILDREN children_taken(std::move(other.children));
    attributes = std::move(attributes_taken);
    children = std::move(children_taken);
    return *this;
}

bool read_xml_node(XML_NODE& node, std::string_view bytes, std::size_t& position, bool preserve) {
    if (position > bytes.size() || bytes.size() > XML_VIEW::kMaxSize) return false;
    CXmlParser parser(bytes, position, nullptr, false);
    const bool ok = parser.read_node(node, preserve, 0);
    position = parser.position();
    return ok;
}

// A first block is never larger than this: a part's tree holds a few bytes per byte of the part,
// except where a streamed element leaves most of the part without nodes.
constexpr std::size_t kFirstArenaBlock = std::size_t{64} << 10;
constexpr std::size_t kLeastArenaBlock = 256;

void CXmlArena::add_block(std::size_t least, std::size_t parsed) {
    std::size_t size = std::min(part_size_, kFirstArenaBlock);
    if (part_taken_ != 0 && parsed != 0) {
        // What the rest takes at the rate so far, with a sixteenth more; of a large rest only half,
        // so that the last blocks, sized once most of the part has set the rate, are the ones
        // that may be left partly empty. Never less than a 64th of the tree so far, so that a part
        // whose rate misleads still takes few blocks (a few hundred for a large tree), while the
        // last block of a part whose rate holds stays small: a sixteenth left 4 % of a large
        // document's tree empty.
        const std::size_t left = part_size_ > parsed ? part_size_ - parsed : 0;
        const auto rest = static_cast<std::size_t>(static_cast<double>(part_taken_) / static_cast<double>(parsed) *
                                                   static_cast<double>(left));
        size = std::max(rest > kFirstArenaBlock ? rest / 2 + rest / 32 : rest + rest / 16, part_taken_ / 64);
    }
    // A large block's last huge page is faulted in whole once the tree reaches it, so the block
    // takes what its pages hold.
    size = CLargeBlockResource::block_size(std::max({size, least, kLeastArenaBlock}) + sizeof(BLOCK));
    if (budget != nullptr && !budget->take(size)) {
        overrun = true;
        throw std::bad_alloc();
    }
    auto* block = static_cast<BLOCK*>(large_block_resource()->allocate(size, alignof(std::max_align_t)));
    *block = {blocks_, size};
    blocks_ = block;
    next_ = reinterpret_cast<std::uintptr_t>(block + 1);
    end_ = reinterpret_cast<std::uintptr_t>(block) + size;
}

CXmlArena::~CXmlArena() {
    while (blocks_ != nullptr) {
        BLOCK* previous = blocks_->previous;
        large_block_resource()->deallocate(blocks_, blocks_->size, alignof(std::max_align_t));
        blocks_ = previous;
    }
}

CXmlDocument::CXmlDocument() : arena_(std::make_unique<CXmlArena>()) {}

CXmlDocument::CXmlDocument(CXmlDocument&&) noexcept = default;
CXmlDocument::~CXmlDocument() = default;

bool CXmlDocument::parse(std::string_view bytes, bool keep_spaces, CInflateBudget* tree_budget,
                         const XML_STREAMED_CONTENT* streamed) {
    // A damaged byte almost always breaks the UTF-8 around it. One look over the whole part for
    // the encoding and the references costs less than a look at each name, text and value.
    if (bytes.size() > XML_VIEW::kMaxSize || !is_valid_utf8(bytes)) return false;
    const bool check_references = !holds_only_references(bytes);
    const std::size_t start = bytes.starts_with(kBom) ? kBom.size() : 0;
    arena_->budget = tree_budget;
    arena_->overrun = false;
    arena_->start_part(bytes.size());
    bool parsed = false;
    try {
        CXmlParser parser(bytes, start, arena_.get(), true, streamed, check_references);
        parsed = parser.read_node(root_, keep_spaces, 0) && root_.is_element() && parser.read_document_end();
    } catch (const std::bad_alloc&) {
        arena_->budget = nullptr;
        // The arena's blocks, or what a sink builds, would pass the budget.
        arena_->overrun = arena_->overrun || (tree_budget != nullptr && tree_budget->overrun());
        if (!arena_->overrun) throw;
        return false;
    }
    // Texts that readers and writers put into the tree later are theirs to bound.
    arena_->budget = nullptr;
    return parsed;
}

bool CXmlDocument::tree_too_large() const { return arena_->overrun; }

const char* CXmlDocument::store_text(const char* old, std::string_view text) {
    std::string* stored = nullptr;
    if (const auto found = stored_by_address_.find(old); found != stored_by_address_.end()) {
        stored = found->second;
        stored_by_address_.erase(found);
    } else {
        stored = &stored_texts_.emplace_back();
    }
    stored->assign(text);
    stored_by_address_.emplace(stored->data(), stored);
    return stored->data();
}

bool xml_name_equals(std::string_view view, std::string_view name) { return view == name; }

const XML_NODE* find_xml_child(const XML_NODE& node, std::string_view name) {
    for (const XML_NODE& child : node.children) {
        if (child.name == name) return &child;
    }
    return nullptr;
}

XML_NODE* find_xml_child(XML_NODE& node, std::string_view name) {
    return const_cast<XML_NODE*>(find_xml_child(std::as_const(node), name));
}

const XML_NODE* find_xml_path(const XML_NODE* node, std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        if (node == nullptr) return nullptr;
        node = find_xml_child(*node, name);
    }
    return node;
}

XML_NODE* find_xml_path(XML_NODE* node, std::initializer_list<std::string_view> names) {
    return const_cast<XML_NODE*>(find_xml_path(static_cast<const XML_NODE*>(node), names));
}

const XML_ATTRIBUTE* find_xml_attribute(const XML_NODE& node, std::string_view name) {
    for (const XML_ATTRIBUTE* it = node.attributes.end(); it != node.attributes.begin();) {
        --it;
        if (it->name == name) return it;
    }
    return nullptr;
}

std::string_view cdata_content(std::string_view section) {
    if (section.size() < kCdataOpen.size() + kCdataClose.size()) return {};
    return section.substr(kCdataOpen.size(), section.size() - kCdataOpen.size() - kCdataClose.size());
}

bool get_xml_text(std::string& out, const XML_NODE& element, bool keep_spaces) {
    if (element.children.size() != 1) return false;
    const XML_NODE& child = element.children.front();
    if (child.kind == XML_NODE_KIND::text) {
        out = xml_unescape(child.name, keep_spaces);
        return true;
    }
    if (child.kind == XML_NODE_KIND::cdata) {
        out = xml_unescape(cdata_content(child.name), keep_spaces);
        return true;
    }
    return false;
}

}  // namespace qelt
