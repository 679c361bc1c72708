// Serialising XML node trees.

#include "office/xml_writer.h"

#include <functional>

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

void write_text(std::ostream& out, std::string_view text) {
    for (const char c : text) {
        if (!is_forbidden_control(c)) out.put(c);
    }
}

// Attribute values go between double quotes. A value read from between single quotes may hold a
// double quote (or a '<', which the parser lets through), which would end the value or break the
// element; both are written as references.
void write_attribute_value(std::ostream& out, std::string_view value) {
    for (const char c : value) {
        if (c == '"') {
            out << "&quot;";
        } else if (c == '<') {
            out << "&lt;";
        } else if (!is_forbidden_control(c)) {
            out.put(c);
        }
    }
}

void write_node(std::ostream& out, const XML_NODE& node, std::string_view part_bytes,
                const XML_ELEMENT_REPLACER* replace);

void write_element(std::ostream& out, const XML_NODE& node, std::string_view part_bytes,
                   const XML_ELEMENT_REPLACER* replace) {
    out << '<' << node.name;
    for (const XML_ATTRIBUTE& attribute : node.attributes) {
        out << ' ' << attribute.name << "=\"";
        write_attribute_value(out, attribute.value);
        out << '"';
    }
    if (node.children.empty()) {
        out << "/>";
        return;
    }
    out << '>';
    for (const XML_NODE& child : node.children) write_node(out, child, part_bytes, replace);
    out << "</" << node.name << '>';
}

void write_node(std::ostream& out, const XML_NODE& node, std::string_view part_bytes,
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
    write_node(out, node, part_bytes, nullptr);
}

void write_xml_node(std::ostream& out, const XML_NODE& node, std::string_view part_bytes,
                    const XML_ELEMENT_REPLACER& replace) {
    write_node(out, node, part_bytes, &replace);
}

}  // namespace qelt
