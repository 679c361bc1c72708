// Serialising XML node trees.

#include "office/xml_writer.h"

#include "office/xml_text.h"

#include <functional>
#include <optional>
#include <string>

namespace qelt {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Control bytes that no XML 1.0 document may hold, raw or as a reference; tab, line feed and
// carriage return are allowed.
bool is_forbidden_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

bool lies_in(std::string_view text, std::string_view bytes) {
    const std::less_equal<const char*> not_after;
    return !bytes.empty() && not_after(bytes.data(), text.data()) &&
           not_after(text.data() + text.size(), bytes.data() + bytes.size());
}

// Gathers the part in blocks and hands each block to the stream whole: a part is written a few
// bytes at a time, and each write through a stream pays for its sentry.
class CXmlOutput {
public:
    explicit CXmlOutput(std::ostream& out) : out_(out) { block_.reserve(kBlockSize); }
    CXmlOutput(const CXmlOutput&) = delete;
    CXmlOutput& operator=(const CXmlOutput&) = delete;

    void append(std::string_view bytes) {
        block_.append(bytes);
        if (block_.size() >= kBlockSize) flush();
    }

    void flush() {
        out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
        block_.clear();
    }

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::ostream& out_;
    std::string block_;
};

void write_text(CXmlOutput& out, std::string_view text) {
    append_replacing_bytes(out, text, [](char c) -> std::optional<std::string_view> {
        if (is_forbidden_control(c)) return std::string_view();
        return std::nullopt;
    });
}

// Attribute values go between double quotes. A value read from between single quotes may hold a
// double quote (or a '<', which the parser lets through), which would end the value or break the
// element; both are written as references.
void write_attribute_value(CXmlOutput& out, std::string_view value) {
    append_replacing_bytes(out, value, [](char c) -> std::optional<std::string_view> {
        if (c == '"') return "&quot;";
        if (c == '<') return "&lt;";
        if (is_forbidden_control(c)) return std::string_view();
        return std::nullopt;
    });
}

void write_node(CXmlOutput& out, const XML_NODE& node, std::string_view part_bytes,
                const XML_ELEMENT_REPLACER* replace);

void write_element(CXmlOutput& out, const XML_NODE& node, std::string_view part_bytes,
                   const XML_ELEMENT_REPLACER* replace) {
    out.append("<");
    out.append(node.name);
    for (const XML_ATTRIBUTE& attribute : node.attributes) {
        out.append(" ");
        out.append(attribute.name);
        out.append("=\"");
        write_attribute_value(out, attribute.value);
        out.append("\"");
    }
    if (node.children.empty()) {
        out.append("/>");
        return;
    }
    out.append(">");
    for (const XML_NODE& child : node.children) write_node(out, child, part_bytes, replace);
    out.append("</");
    out.append(node.name);
    out.append(">");
}

void write_node(CXmlOutput& out, const XML_NODE& node, std::string_view part_bytes,
                const XML_ELEMENT_REPLACER* replace) {
    switch (node.kind) {
    case XML_NODE_KIND::element:
        if (replace != nullptr) {
            if (const std::unique_ptr<XML_NODE> stand_in = (*replace)(node)) {
                write_element(out, *stand_in, part_bytes, replace);
                return;
            }
        }
        write_element(out, node, part_bytes, replace);
        return;
    case XML_NODE_KIND::text:
        write_text(out, text_with_surrounding_blanks(node.name, part_bytes));
        return;
    case XML_NODE_KIND::cdata:
        write_text(out, node.name);
        return;
    }
}

void write_tree(std::ostream& out, const XML_NODE& node, std::string_view part_bytes,
                const XML_ELEMENT_REPLACER* replace) {
    CXmlOutput output(out);
    write_node(output, node, part_bytes, replace);
    output.flush();
}

}  // namespace

std::string_view text_with_surrounding_blanks(std::string_view text, std::string_view part_bytes) {
    if (!lies_in(text, part_bytes)) return text;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const char* const begin = part_bytes.data();
    const char* const end = part_bytes.data() + part_bytes.size();
    while (first != begin && is_blank(first[-1])) --first;
    while (last != end && is_blank(*last)) ++last;
    return {first, static_cast<std::size_t>(last - first)};
}

void write_xml_node(std::ostream& out, const XML_NODE& node, std::string_view part_bytes) {
    write_tree(out, node, part_bytes, nullptr);
}

void write_xml_node(std::ostream& out, const XML_NODE& node, std::string_view part_bytes,
                    const XML_ELEMENT_REPLACER& replace) {
    write_tree(out, node, part_bytes, &replace);
}

}  // namespace qelt
