#include "office/ooxml_package.h"

namespace qelt {

namespace {

constexpr std::string_view kManifestName = "[Content_Types].xml";
constexpr std::string_view kRootRelationships = "_rels/.rels";

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Parses a part's bytes; a part that is not well-formed marks the package damaged.
bool parse_part(CXmlDocument& document, const std::vector<std::uint8_t>& bytes, const CZipArchive& archive,
                bool keep_spaces = false) {
    if (document.parse(as_text(bytes), keep_spaces)) return true;
    archive.mark_damaged();
    return false;
}

// The value of the last attribute of that name, empty when there is none.
std::string_view attribute_value(const XML_NODE& node, std::string_view name) {
    const XML_ATTRIBUTE* attribute = find_xml_attribute(node, name);
    return attribute == nullptr ? std::string_view() : attribute->value;
}

void read_image_targets(COoxmlPart& part, const CZipArchive& archive) {
    const std::string_view folder = part_folder(part.head.name);
    RELATIONSHIP_MAP relationships;
    read_relationships(archive, relationships, relationships_part_name(part.head.name));
    for (const auto& [id, relationship] : relationships) {
        const std::string_view kind = relationship_kind(relationship.type);
        if (kind != "image") continue;
        part.media.try_emplace({std::string(kind), id}, resolve_part_path(folder, relationship.target));
    }
}

}  // namespace

std::string_view relationship_kind(std::string_view type) {
    const std::size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : type.substr(slash + 1);
}

bool read_part(OOXML_PART_HEAD& head, const CZipArchive& archive, std::string_view part_name, bool keep_spaces) {
    if (!head.bytes.empty()) return false;
    head.name = std::string(part_name);
    if (!archive.read_entry_by_name(head.bytes, part_name)) return false;
    return parse_part(head.document, head.bytes, archive, keep_spaces);
}

bool COoxmlPart::load(const CZipArchive& archive, std::string_view part_name) {
    if (!read_part(head, archive, part_name)) return false;
    if (!read_theme(head.document.root(), head.root, items).empty()) return false;
    if (head.name.find('/') != std::string::npos) read_image_targets(*this, archive);
    return true;
}

bool open_ooxml_package(COoxmlPackage& package, const std::uint8_t* data, std::size_t size) {
    package.overrides.clear();
    package.relationships.clear();
    if (!open_zip_archive(package.archive, data, size)) return false;
    load_package_manifest(package);
    return true;
}

bool load_package_manifest(COoxmlPackage& package) {
    const ZIP_DIRECTORY_ENTRY* entry = find_zip_entry(package.archive, kManifestName);
    std::vector<std::uint8_t> bytes;
    if (entry == nullptr || !package.archive.read_entry(bytes, *entry)) return false;
    CXmlDocument manifest;
    if (!parse_part(manifest, bytes, package.archive)) return false;
    for (const XML_NODE& child : manifest.root().children) {
        if (child.name != "Override") continue;
        const std::string_view part_name = attribute_value(child, "PartName");
        const std::string_view content_type = attribute_value(child, "ContentType");
        if (part_name.empty() || content_type.empty()) continue;
        package.overrides.push_back({std::string(part_name), std::string(content_type)});
    }
    if (package.overrides.empty()) return false;
    return read_relationships(package.archive, package.relationships, kRootRelationships);
}

bool read_relationships(const CZipArchive& archive, RELATIONSHIP_MAP& map, std::string_view part_name) {
    std::vector<std::uint8_t> bytes;
    if (!archive.read_entry_by_name(bytes, part_name)) return false;
    CXmlDocument document;
    if (!parse_part(document, bytes, archive)) return false;
    for (const XML_NODE& child : document.root().children) {
        if (child.name != "Relationship") continue;
        const std::string_view id = attribute_value(child, "Id");
        const std::string_view type = attribute_value(child, "Type");
        const std::string_view target = attribute_value(child, "Target");
        if (id.empty() || type.empty() || target.empty()) continue;
        map.try_emplace(std::string(id), RELATIONSHIP{std::string(type), std::string(target)});
    }
    return true;
}

std::string package_refusal(const COoxmlPackage& package, bool document_loaded) {
    switch (package.archive.fault()) {
    case ZIP_FAULT::too_large:
        return std::string(kPackageTooLarge);
    case ZIP_FAULT::damaged:
        return document_loaded ? std::string() : std::string(kPackageDamaged);
    case ZIP_FAULT::none:
        break;
    }
    return {};
}

std::string_view part_folder(std::string_view part_name) {
    const std::size_t slash = part_name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash + 1);
}

std::string relationships_part_name(std::string_view part_name) {
    const std::string_view folder = part_folder(part_name);
    const std::string_view file = part_name.substr(folder.size());
    std::string name(folder);
    name += "_rels/";
    name += file;
    name += ".rels";
    return name;
}

std::string resolve_part_path(std::string_view folder, std::string_view target) {
    while (target.size() > 3 && target.starts_with("../")) {
        if (!folder.empty()) folder.remove_suffix(1);
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string_view::npos ? std::string_view() : folder.substr(0, slash + 1);
        target.remove_prefix(3);
    }
    std::string path(folder);
    path += target;
    return path;
}

}  // namespace qelt
