#pragma once
// Writes an XML node tree back as text, for parts that are rewritten into a package. Texts and
// attribute values are held in their escaped form and go out as they are, so a part that is
// parsed and written again keeps every reference it had.

#include "office/xml_document.h"

#include <functional>
#include <memory>
#include <ostream>
#include <string_view>

namespace qelt {

// Writes `node` and everything below it to `out`: no XML declaration, no byte-order mark, and
// nothing of what the parser does not keep (comments, processing instructions, white space
// between elements). `part_bytes` are the bytes the tree was parsed from: a text that lies in them
// gets back the blanks the parser trimmed around it, while texts stored later go out exactly.
void write_xml_node(std::ostream& out, const XML_NODE& node, std::string_view part_bytes);

// Asked about every element on its way out: null writes the element itself, a node is written in
// its place (without being asked about again, though its descendants are) and then destroyed. A
// part can so be written with some of its elements rebuilt one at a time.
using XML_ELEMENT_REPLACER = std::function<std::unique_ptr<XML_NODE>(const XML_NODE& element)>;

void write_xml_node(std::ostream& out, const XML_NODE& node, std::string_view part_bytes,
                    const XML_ELEMENT_REPLACER& replace);

// The view widened by the spaces and tabs around it inside `part_bytes`; the view itself when it
// does not lie in them.
std::string_view text_with_surrounding_blanks(std::string_view text, std::string_view part_bytes);

}  // namespace qelt
