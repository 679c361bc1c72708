/*
 * Turns the XML tree of a theme or theme override into a list of colour, font and format schemes.
 * read_theme checks the root element's name and passes the scheme elements to a reader chosen by
 * element name, and each finished scheme is appended in document order. The records point into the
 * tree instead of copying its elements, so the tree must outlive them and stay in place. An empty
 * string means success.
 */
#include "office/theme.h"

#include <utility>

namespace qelt {

namespace {

// Kind must be the index of the THEME_ITEM alternative that holds Record. The reader finds its
// element through the node set here, and the record joins the list only after the reader succeeds,
// so a failed scheme leaves no partial item.
template <std::size_t Kind, typename Record>
std::string append_scheme(std::list<THEME_ITEM>& items, const XML_NODE& element, std::string (*reader)(Record&)) {
    Record scheme;
    scheme.node = &element;
    std::string error = reader(scheme);
    if (error.empty()) items.emplace_back(std::in_place_index<Kind>, std::move(scheme));
    return error;
}

std::string read_theme_element(std::list<THEME_ITEM>& items, const XML_NODE& element) {
    if (element.name == "a:clrScheme") return append_scheme<0>(items, element, read_color_scheme);
    if (element.name == "a:fontScheme") return append_scheme<1>(items, element, read_font_scheme);
    if (element.name == "a:fmtScheme") return append_scheme<2>(items, element, read_format_scheme);
    // Other elements are skipped without an error.
    return {};
}

std::string read_theme_elements(std::list<THEME_ITEM>& items, const XML_NODE& parent) {
    for (const XML_NODE& child : parent.children) {
        if (std::string error = read_theme_element(items, child); !error.empty()) return error;
    }
    return {};
}

// The colour text of a colour element: the first system colour's last value or the first RGB
// colour's value, whichever comes first; none when that one has no such attribute.
std::string_view read_color_value(const XML_NODE& color) {
    for (const XML_NODE& child : color.children) {
        std::string_view attribute;
        if (child.name == "a:sysClr") {
            attribute = "lastClr";
        } else if (child.name == "a:srgbClr") {
            attribute = "val";
        } else {
            continue;
        }
        const XML_ATTRIBUTE* value = find_xml_attribute(child, attribute);
        return value == nullptr ? std::string_view() : value->value.view();
    }
    return {};
}

}  // namespace

std::string read_theme(const XML_NODE& document_root, const XML_NODE*& root, std::list<THEME_ITEM>& items) {
    if (document_root.name == "a:theme") {
        // Set before the children are read, so the caller has the root even when a theme holds no
        // schemes.
        root = &document_root;
        for (const XML_NODE& child : document_root.children) {
            if (child.name != "a:themeElements") continue;
            if (std::string error = read_theme_elements(items, child); !error.empty()) return error;
        }
        return {};
    }
    if (document_root.name == "a:themeOverride") {
        root = &document_root;
        // An override has its schemes directly under the root, with no "a:themeElements" level
        // between.
        return read_theme_elements(items, document_root);
    }
    return std::string(kIncorrectTheme);
}

std::string read_color_scheme(DML_COLOR_SCHEME& scheme) {
    for (const XML_NODE& child : scheme.node->children) {
        if (!child.name.starts_with("a:")) continue;
        const std::string_view value = read_color_value(child);
        // The key drops the two characters of "a:", so "a:dk1" holding an "a:srgbClr" with val
        // "1F2937" is stored as "dk1" → "1F2937". A repeated name takes the later value, but a
        // colour without a value leaves the earlier entry.
        if (!value.empty()) scheme.colors.insert_or_assign(child.name.substr(2), value);
    }
    return {};
}

std::string read_font_scheme(DML_FONT_SCHEME& scheme) {
    for (const XML_NODE& child : scheme.node->children) {
        if (child.name == "a:majorFont") {
            scheme.collections.emplace_back(std::in_place_index<0>, collect_child_elements(child));
        } else if (child.name == "a:minorFont") {
            scheme.collections.emplace_back(std::in_place_index<1>, collect_child_elements(child));
        }
    }
    return {};
}

// The index given to each entry tells the lists apart, and entries keep document order.
std::string read_format_scheme(DML_FORMAT_SCHEME& scheme) {
    for (const XML_NODE& child : scheme.node->children) {
        if (child.name == "a:fillStyleLst") {
            scheme.lists.emplace_back(std::in_place_index<0>, collect_child_elements(child));
        } else if (child.name == "a:bgFillStyleLst") {
            scheme.lists.emplace_back(std::in_place_index<1>, collect_child_elements(child));
        } else if (child.name == "a:lnStyleLst") {
            XML_NODE_GROUP lines{&child, {}};
            collect_line_styles(lines);
            scheme.lists.emplace_back(std::in_place_index<2>, std::move(lines));
        } else if (child.name == "a:effectStyleLst") {
            // Keeps the list element itself; its effect styles are not collected.
            scheme.lists.emplace_back(std::in_place_index<3>, &child);
        }
    }
    return {};
}

std::string collect_line_styles(XML_NODE_GROUP& group) {
    for (const XML_NODE& child : group.node->children) {
        if (child.name == "a:ln") group.children.push_back(&child);
    }
    return {};
}

}  // namespace qelt
