// Readers of the styles, numbering and font-table parts.

#include "office/word/docx_styles.h"

namespace qelt {
namespace {

// The element's children that have no children of their own, optionally without one name.
std::vector<const XML_NODE*> childless_children(const XML_NODE& node, std::string_view left_out = {}) {
    std::vector<const XML_NODE*> found;
    for (const XML_NODE& child : node.children) {
        if (has_children(child)) continue;
        if (!left_out.empty() && child.name == left_out) continue;
        found.push_back(&child);
    }
    return found;
}

// Files `value` under the element's attribute `key_name` unless the key is taken already.
template <class MAP, class VALUE>
void file_under(MAP& map, const XML_NODE& element, std::string_view key_name, VALUE&& value) {
    const XML_ATTRIBUTE* key = find_first_attribute(element, key_name);
    if (key == nullptr) return;
    map.try_emplace(std::string(key->value), std::forward<VALUE>(value));
}

}  // namespace

bool load_related_part(const COoxmlPackage& package, OOXML_PART_HEAD& head, std::string_view part_name,
                       std::string_view root_name) {
    if (!read_part(head, package.archive, part_name)) return false;
    if (head.document.root().name != root_name) return false;
    head.root = &head.document.root();
    return true;
}

std::string DOCX_STYLE::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:pPr") {
            if (!has_children(child)) continue;
            if (std::string error = read_item<1, DOCX_PARAGRAPH_PROPERTIES>(child, items); !error.empty()) return error;
        } else if (child.name == "w:rPr") {
            if (has_children(child)) items.emplace_back(std::in_place_index<2>, collect_child_elements(child));
        } else if (child.name == "w:tblPr") {
            if (!has_children(child)) continue;
            if (std::string error = read_item<3, DOCX_TABLE_PROPERTIES>(child, items); !error.empty()) return error;
        } else if ((child.name == "w:basedOn" || child.name == "w:name") && !has_children(child)) {
            items.emplace_back(std::in_place_index<0>, &child);
        }
    }
    return {};
}

std::string DOCX_PPR_DEFAULT::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name != "w:pPr") continue;
        DOCX_PARAGRAPH_PROPERTIES properties{&child, {}};
        if (std::string error = properties.read(); !error.empty()) return error;
        items.push_back(std::move(properties));
    }
    return {};
}

std::string DOCX_RPR_DEFAULT::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:rPr") items.push_back(collect_child_elements(child));
    }
    return {};
}

std::string DOCX_DOC_DEFAULTS::read() {
    for (const XML_NODE& child : node->children) {
        if (!has_children(child)) continue;
        if (child.name == "w:pPrDefault") {
            if (std::string error = read_item<0, DOCX_PPR_DEFAULT>(child, items); !error.empty()) return error;
        } else if (child.name == "w:rPrDefault") {
            if (std::string error = read_item<1, DOCX_RPR_DEFAULT>(child, items); !error.empty()) return error;
        }
    }
    return {};
}

bool CDocxStylesPart::load(const COoxmlPackage& package, std::string_view part_name) {
    return load_related_part(package, head, part_name, "w:styles") && read().empty();
}

std::string CDocxStylesPart::read() {
    for (const XML_NODE& child : head.root->children) {
        if (child.name == "w:style") {
            if (std::string error = read_item<0, DOCX_STYLE>(child, items); !error.empty()) return error;
        } else if (child.name == "w:docDefaults") {
            if (std::string error = read_item<1, DOCX_DOC_DEFAULTS>(child, items); !error.empty()) return error;
        } else if (child.name == "w:latentStyles") {
            items.emplace_back(std::in_place_index<2>, collect_child_elements(child));
        }
    }
    return {};
}

std::string DOCX_NUM_LEVEL::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:pPr") {
            if (std::string error = read_item<1, DOCX_PARAGRAPH_PROPERTIES>(child, items); !error.empty()) return error;
        } else if (child.name == "w:rPr") {
            items.emplace_back(std::in_place_index<2>, collect_child_elements(child));
        } else if (!has_children(child)) {
            items.emplace_back(std::in_place_index<0>, &child);
        }
    }
    return {};
}

std::string DOCX_ABSTRACT_NUM::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name != "w:lvl") continue;
        DOCX_NUM_LEVEL level{&child, {}};
        if (std::string error = level.read(); !error.empty()) return error;
        items.push_back(std::move(level));
    }
    return {};
}

bool CDocxNumberingPart::load(const COoxmlPackage& package, std::string_view part_name) {
    return load_related_part(package, head, part_name, "w:numbering") && read().empty();
}

std::string CDocxNumberingPart::read() {
    for (const XML_NODE& child : head.root->children) {
        if (child.name == "w:num") {
            file_under(nums, child, "w:numId", DOCX_NUM{&child, childless_children(child, "w:lvlOverride")});
        } else if (child.name == "w:abstractNum") {
            DOCX_ABSTRACT_NUM abstract_num{&child, {}};
            if (std::string error = abstract_num.read(); !error.empty()) return error;
            file_under(abstract_nums, child, "w:abstractNumId", std::move(abstract_num));
        } else if (child.name == "w:numPicBullet") {
            file_under(picture_bullets, child, "w:numPicBulletId", DOCX_NUM{&child, childless_children(child)});
        }
    }
    return {};
}

bool CDocxFontTablePart::load(const COoxmlPackage& package, std::string_view part_name) {
    return load_related_part(package, head, part_name, "w:fonts") && read().empty();
}

std::string CDocxFontTablePart::read() {
    for (const XML_NODE& child : head.root->children) {
        if (child.name == "w:font") file_under(fonts, child, "w:name", collect_child_elements(child));
    }
    return {};
}

}  // namespace qelt
