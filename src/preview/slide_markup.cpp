/*
 * Appends style declarations to a style attribute the caller has already opened, so a missing
 * order or a rotation of 0 whole degrees adds nothing at all. The raw-text helper serves attribute
 * values instead.
 */
#include "preview/slide_markup.h"

#include "preview/element_attributes.h"
#include "preview/number_text.h"
#include "preview/shape_transform.h"

namespace qelt {

std::optional<std::int32_t> stacking_order(const XML_NODE& element) { return attribute_int(&element, "order"); }

void append_z_index(std::string& out, const XML_NODE& element) {
    const std::optional<std::int32_t> order = stacking_order(element);
    if (!order) return;
    out += " z-index: ";
    append_decimal(out, *order);
    out += ';';
}

void append_rotation(std::string& out, const XML_NODE& transform) {
    const int degrees = angle_to_degrees(attribute_int(&transform, "rot").value_or(0));
    if (degrees == 0) return;
    out += "transform: rotate(";
    append_decimal(out, degrees);
    out += "deg);";
}

std::string quote_safe(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw) {
        // An ampersand passes through because the raw text may already hold references: "a'b &amp;
        // c" becomes "a&apos;b &amp; c".
        if (c == '\'')
            out += "&apos;";
        else
            out += c;
    }
    return out;
}

}  // namespace qelt
