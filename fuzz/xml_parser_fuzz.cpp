// Parses arbitrary bytes as an XML part and walks the tree, decoding every name, text and value.

#include "office/xml_document.h"
#include "office/xml_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Recurses once per nesting level, so stack use grows with the depth of the parsed tree. The
// decoded results are dropped; only the calls matter.
void walk(const qelt::XML_NODE& node) {
    qelt::decode_xml_string(node.name, false);
    for (const qelt::XML_ATTRIBUTE& attribute : node.attributes) {
        qelt::decode_xml_string(attribute.value, true);
        // The number parsers get the raw attribute value, with its entities still undecoded.
        qelt::parse_int32(attribute.value);
        qelt::parse_double(attribute.value);
    }
    std::string text;
    qelt::get_xml_text(text, node, false);
    for (const qelt::XML_NODE& child : node.children) walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qelt::CXmlDocument document;
    if (document.parse(bytes)) {
        walk(document.root());
        // Walking a copy as well requires copied attributes and children to be as readable as the
        // parsed ones.
        qelt::XML_NODE copy = document.root();
        walk(copy);
    }
    qelt::xml_escape(bytes);
    return 0;
}
