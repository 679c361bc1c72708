#pragma once
// HTML of the two StarDict entry types that carry structure: XDXF fragments (type "x") and the
// Chinese-named elements of type "k" with their inline markup groups and phonetic-font letters.

#include <string>
#include <string_view>

#include "office/xml_document.h"

namespace qelt {

// The body of an entry of type "x".
std::string render_xdxf(std::string_view data);
std::string render_xdxf_node(const XML_NODE& node);

// The body of an entry of type "k": its first XML node, empty when there is none.
std::string render_type_k_entry(std::string_view data);
std::string render_type_k_node(const XML_NODE& node);
// A text with "&b{...}"-style groups (kinds b B I + - x nest; 2 D L U X l do not) as HTML.
std::string render_type_k_markup(std::string_view text);

// Bytes of a phonetic font replaced by the IPA symbols they stand for; other bytes copied.
std::string convert_phonetic_letters(std::string_view text);
// Characters of a phonetic font replaced by their IPA symbols; a malformed UTF-8 sequence ends
// the conversion, keeping what came before it.
std::string convert_phonetic_code_points(std::string_view text);

}  // namespace qelt
