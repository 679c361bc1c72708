// Finding and loading the main parts of a Word package with their related parts.

#include "office/word/docx_main_part.h"

namespace qelt {
namespace {

// Enters the part into the map only after reading, root check and body have all succeeded, so a
// false result leaves `parts` unchanged.
bool load_header_footer_part(DOCX_PART_MAP& parts, const COoxmlPackage& package, std::string_view part_name,
                             std::string_view relationship_id, std::string_view root_name) {
    // The root and body pointers set below lead into this part's own document. Moving the
    // unique_ptr into the map leaves the part at its address, so they stay valid.
    auto part = std::make_unique<CDocxHeaderFooterPart>();
    OOXML_PART_HEAD& head = part->head;
    if (!read_part(head, package.archive, part_name)) return false;
    // Refuses a part whose content does not match its relationship, such as a footer referenced as
    // a header.
    if (head.document.root().name != root_name) return false;
    head.root = &head.document.root();
    // Header and footer roots hold paragraphs and tables directly, so the body reader works on the
    // root itself.
    part->body.node = head.root;
    if (!part->body.read().empty()) return false;
    // If the id is already present, the earlier part stays and this one is discarded.
    parts.try_emplace(std::string(relationship_id), std::move(part));
    return true;
}

}  // namespace

bool load_header_part(CDocxMainPart& main_part, const COoxmlPackage& package, std::string_view part_name,
                      std::string_view relationship_id) {
    return load_header_footer_part(main_part.headers, package, part_name, relationship_id, "w:hdr");
}

bool load_footer_part(CDocxMainPart& main_part, const COoxmlPackage& package, std::string_view part_name,
                      std::string_view relationship_id) {
    return load_header_footer_part(main_part.footers, package, part_name, relationship_id, "w:ftr");
}

bool CDocxMainPart::read_main_part() {
    const XML_NODE& root = head.document.root();
    if (root.name != "w:document") return false;
    head.root = &root;
    // Gives the body a non-null node even when the document has no w:body.
    body.node = &root;
    for (const XML_NODE& child : root.children) {
        if (child.name == "w:body") {
            // A second w:body is refused once the first has produced items.
            if (!body.items.empty()) return false;
            body.node = &child;
            if (!body.read().empty()) return false;
        } else if (child.name == "w:background") {
            background = &child;
        }
    }
    return true;
}

// Needs `folder` and `relationships` to be filled already. No load result is checked here, so a
// related part that fails to load does not make the document fail.
void CDocxMainPart::load_related_parts(const COoxmlPackage& package) {
    for (const auto& [id, relationship] : relationships) {
        const std::string_view kind = relationship_kind(relationship.type);
        if (kind.empty()) continue;
        // The target is joined to the main part's folder as plain text, so it counts as relative
        // to that folder.
        const std::string part_name = folder + relationship.target;
        if (kind == "styles") {
            styles.load(package, part_name);
        } else if (kind == "fontTable") {
            font_table.load(package, part_name);
        } else if (kind == "theme") {
            theme.load(package.archive, part_name);
        } else if (kind == "header") {
            load_header_part(*this, package, part_name, id);
        } else if (kind == "footer") {
            load_footer_part(*this, package, part_name, id);
        } else if (kind == "footnotes") {
            footnotes.load(package, part_name);
        } else if (kind == "numbering") {
            numbering.load(package, part_name);
        }
    }
}

bool CDocxPackage::load_main_part(std::string_view target) {
    auto main_part = std::make_unique<CDocxMainPart>();
    if (!read_part(main_part->head, package.archive, target)) return false;
    main_part->folder = std::string(part_folder(target));
    if (!main_part->folder.empty()) {
        read_relationships(package.archive, main_part->relationships, relationships_part_name(target));
    }
    // A main part that cannot be read whole is refused: importing the part read before the fault
    // would silently lose the rest of the document.
    if (!main_part->read_main_part()) return false;
    main_part->load_related_parts(package);
    // Added last, so a main part that was refused above never appears in the package.
    main_parts.push_back(std::move(main_part));
    return true;
}

// Stops at the first main part that fails; those loaded before it remain. Without any
// officeDocument relationship the result is true and no main part is added.
bool CDocxPackage::load_document() {
    for (const auto& [id, relationship] : package.relationships) {
        if (relationship_kind(relationship.type) != "officeDocument") continue;
        if (!load_main_part(relationship.target)) return false;
    }
    return true;
}

void open_docx_package(CDocxPackage& package, const std::uint8_t* data, std::size_t size) {
    package.main_parts.clear();
    // Must come before load_document, which walks the relationships of the opened package. As
    // main_parts was emptied first, whatever it holds afterwards comes from this data.
    open_ooxml_package(package.package, data, size);
    package.load_document();
}

}  // namespace qelt
