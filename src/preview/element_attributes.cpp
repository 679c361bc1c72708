/*
 * Reads XML attributes as optionals, passing a null element through as "none", so that callers can
 * hand over the result of a child lookup directly and settle every missing case with one default.
 */
#include "preview/element_attributes.h"

#include "office/word/docx_model.h"
#include "office/xml_document.h"
#include "office/xml_text.h"

namespace qelt {

std::optional<std::string_view> attribute_text(const XML_NODE* element, std::string_view name) {
    if (!element) return std::nullopt;
    const XML_ATTRIBUTE* attribute = find_first_attribute(*element, name);
    if (!attribute) return std::nullopt;
    return attribute->value;
}

std::optional<std::int32_t> attribute_int(const XML_NODE* element, std::string_view name) {
    const auto text = attribute_text(element, name);
    if (!text) return std::nullopt;
    return parse_int32(*text);
}

}  // namespace qelt
