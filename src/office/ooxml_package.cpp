/*
 * Reads the layer that Office packages share: it indexes the zip, parses XML parts out of it and
 * turns relationship parts into maps from Id to type and target. Parsing here goes through
 * parse_part, which leaves a failure as a fault on the archive as well as returning false. The
 * expected order is to open the package, load the models through read_part, and ask
 * package_refusal last, because it checks what those loads left unread and then words the
 * archive's fault.
 */
#include "office/ooxml_package.h"

#include <algorithm>
#include <cctype>

namespace qelt {

namespace {

constexpr std::string_view kManifestName = "[Content_Types].xml";
constexpr std::string_view kRootRelationships = "_rels/.rels";

// A view, not a copy: it holds only while the vector lives and is not resized.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Parses a part's bytes within the archive's tree budget; a part that is not well-formed marks the
// package damaged, one whose tree would pass the budget too large.
bool parse_part(CXmlDocument& document, const std::vector<std::uint8_t>& bytes, const CZipArchive& archive,
                std::string_view part_name, bool keep_spaces = false, const XML_STREAMED_CONTENT* streamed = nullptr) {
    if (document.parse(as_text(bytes), keep_spaces, &archive.tree_budget(), streamed)) return true;
    if (document.tree_too_large()) archive.mark_too_large(part_name);
    else archive.mark_damaged(part_name);
    return false;
}

// The value of the last attribute of that name, empty when there is none.
std::string_view attribute_value(const XML_NODE& node, std::string_view name) {
    const XML_ATTRIBUTE* attribute = find_xml_attribute(node, name);
    return attribute == nullptr ? std::string_view() : attribute->value.view();
}

// The result of reading the relationships is ignored, so a part without them simply has no media.
// For "ppt/theme/theme1.xml" the part read is "ppt/theme/_rels/theme1.xml.rels", and its target
// "../media/image1.png" is stored as "ppt/media/image1.png".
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

// Only `text` is lowered, so `suffix` has to be given in lower case. The size test comes first
// because stepping back from the end of a shorter text would leave its range.
bool ends_with_ignoring_case(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// XML that this program's parser reads: UTF-8, as every part of the document models is. Other
// encodings (custom XML parts in UTF-16 or with another declared encoding) are left unchecked.
bool is_utf8_xml(std::string_view bytes) {
    // In UTF-16 without a byte order mark the opening '<' has a zero as one of its two bytes; the
    // other two tests find the byte order marks themselves.
    if (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0' || bytes.starts_with("\xFF\xFE") ||
                              bytes.starts_with("\xFE\xFF")))
        return false;
    // XML without a declaration is UTF-8 by default. Text behind a UTF-8 byte order mark also
    // returns here, since its first bytes are not "<?xml".
    if (!bytes.starts_with("<?xml")) return true;
    std::string declaration(bytes.substr(0, bytes.find("?>")));
    std::transform(declaration.begin(), declaration.end(), declaration.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t encoding = declaration.find("encoding");
    if (encoding == std::string::npos) return true;
    // The first quote after "encoding" opens the value: encoding='UTF-8' was lowered above and
    // matches, "iso-8859-1" does not.
    const std::size_t value = declaration.find_first_of("\"'", encoding);
    return value != std::string::npos && declaration.compare(value + 1, 5, "utf-8") == 0;
}

// Entries that no model read are checked before a document is accepted, since an export copies
// them as they are: XML parts are parsed, every other entry is inflated against its CRC-32.
void check_unread_parts(const CZipArchive& archive) {
    for (const ZIP_DIRECTORY_ENTRY& entry : archive.entries()) {
        // One fault is enough to refuse the package, so nothing more is unpacked after it.
        if (archive.fault() != ZIP_FAULT::none) return;
        if (archive.was_read_whole(entry) ||
            !(ends_with_ignoring_case(entry.name, ".xml") || ends_with_ignoring_case(entry.name, ".rels")))
            continue;
        std::vector<std::uint8_t> bytes;
        if (!archive.read_entry(bytes, entry) || !is_utf8_xml(as_text(bytes))) continue;
        // The tree is dropped at the end of the pass; what remains of it is the fault that
        // parse_part may have set.
        CXmlDocument document;
        parse_part(document, bytes, archive, entry.name);
    }
    archive.check_unread_entries();
}

}  // namespace

std::string_view relationship_kind(std::string_view type) {
    // Comparing only the last segment lets the transitional and strict forms of a type, which
    // differ in what comes before it, give the same kind.
    const std::size_t slash = type.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : type.substr(slash + 1);
}

bool read_part(OOXML_PART_HEAD& head, const CZipArchive& archive, std::string_view part_name, bool keep_spaces,
               const XML_STREAMED_CONTENT* streamed) {
    // The document is parsed over these bytes, so reading into them again would pull the text from
    // under its tree. The bytes stay after a failed parse, so such a head is refused here too.
    if (!head.bytes.empty()) return false;
    head.name = std::string(part_name);
    if (!archive.read_entry_by_name(head.bytes, part_name)) return false;
    return parse_part(head.document, head.bytes, archive, part_name, keep_spaces, streamed);
}

bool COoxmlPart::load(const CZipArchive& archive, std::string_view part_name) {
    if (!read_part(head, archive, part_name)) return false;
    if (!read_theme(head.document.root(), head.root, items).empty()) return false;
    // The image targets are resolved only after the theme was accepted; a name without a folder
    // gets no media.
    if (head.name.find('/') != std::string::npos) read_image_targets(*this, archive);
    return true;
}

// The tables are emptied before the archive is opened, so a failed open does not leave those of
// the previous package behind.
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
    // A missing manifest only returns false here, while one that does not parse is also marked on
    // the archive by parse_part.
    if (entry == nullptr || !package.archive.read_entry(bytes, *entry)) return false;
    CXmlDocument manifest;
    if (!parse_part(manifest, bytes, package.archive, kManifestName)) return false;
    for (const XML_NODE& child : manifest.root().children) {
        if (child.name != "Override") continue;
        const std::string_view part_name = attribute_value(child, "PartName");
        const std::string_view content_type = attribute_value(child, "ContentType");
        if (part_name.empty() || content_type.empty()) continue;
        package.overrides.push_back({std::string(part_name), std::string(content_type)});
    }
    // Without an override the root relationships are not read and stay empty, which later keeps a
    // main document from being found.
    if (package.overrides.empty()) return false;
    return read_relationships(package.archive, package.relationships, kRootRelationships);
}

bool read_relationships(const CZipArchive& archive, RELATIONSHIP_MAP& map, std::string_view part_name) {
    std::vector<std::uint8_t> bytes;
    if (!archive.read_entry_by_name(bytes, part_name)) return false;
    CXmlDocument document;
    if (!parse_part(document, bytes, archive, part_name)) return false;
    for (const XML_NODE& child : document.root().children) {
        if (child.name != "Relationship") continue;
        const std::string_view id = attribute_value(child, "Id");
        const std::string_view type = attribute_value(child, "Type");
        const std::string_view target = attribute_value(child, "Target");
        if (id.empty() || type.empty() || target.empty()) continue;
        // The map is added to, not cleared: Ids that it held before the call keep their entries.
        map.try_emplace(std::string(id), RELATIONSHIP{std::string(type), std::string(target)});
    }
    return true;
}

std::string damaged_part_message(std::string_view part_name) {
    std::string message(kPartDamaged);
    message += part_name;
    return message;
}

std::string too_large_part_message(std::string_view part_name) {
    std::string message(kPartTooLarge);
    message += part_name;
    return message;
}

std::string package_refusal(const COoxmlPackage& package) {
    check_unread_parts(package.archive);
    switch (package.archive.fault()) {
    case ZIP_FAULT::too_large:
        // An empty name means that no single entry can be named, and the general message is
        // returned instead.
        if (const std::string part = package.archive.faulty_entry(); !part.empty()) return too_large_part_message(part);
        return std::string(kPackageTooLarge);
    case ZIP_FAULT::damaged:
        if (const std::string part = package.archive.faulty_entry(); !part.empty()) return damaged_part_message(part);
        return std::string(kPackageDamaged);
    case ZIP_FAULT::none:
        break;
    }
    return {};
}

std::string_view part_folder(std::string_view part_name) {
    const std::size_t slash = part_name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash + 1);
}

// A name without a folder works as well: "a.xml" gives "_rels/a.xml.rels".
std::string relationships_part_name(std::string_view part_name) {
    const std::string_view folder = part_folder(part_name);
    const std::string_view file = part_name.substr(folder.size());
    std::string name(folder);
    name += "_rels/";
    name += file;
    name += ".rels";
    return name;
}

// With folder "ppt/slides/" and target "../media/a.png" one step leaves "ppt/" and the result is
// "ppt/media/a.png". Steps beyond the top are dropped: "word/" with "../../x" gives "x".
std::string resolve_part_path(std::string_view folder, std::string_view target) {
    while (target.size() > 3 && target.starts_with("../")) {
        // The closing '/' goes first; otherwise the search below would find that same slash and
        // the folder would not get shorter.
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
