#pragma once
// An Office Open XML package: the zip archive of a Word, PowerPoint or Excel document with its
// content-type overrides and root relationships, the head that every part of every model starts
// with, relationship reading and target resolution, and the generic part used for themes.

#include "office/theme.h"
#include "office/xml_document.h"
#include "base/zip_archive.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

// One "Override" of "[Content_Types].xml", its attribute values as written.
struct CONTENT_TYPE_OVERRIDE {
    std::string part_name;
    std::string content_type;
};

// One "Relationship" of a ".rels" part, its attribute values as written (entities undecoded);
// external targets sit beside internal ones.
struct RELATIONSHIP {
    std::string type;
    std::string target;
};

// Relationships by Id, in byte order of the Ids.
using RELATIONSHIP_MAP = std::map<std::string, RELATIONSHIP>;

// The first fields of every part: its parsed root once a reader has accepted it, its bytes as
// read from the package, its name, the document parsed over those bytes, and a number the models
// give their parts.
struct OOXML_PART_HEAD {
    const XML_NODE* root = nullptr;
    std::vector<std::uint8_t> bytes;
    std::string name;
    CXmlDocument document;
    std::uint32_t id = 0;
};

// Reads a part's bytes from the archive and parses them into the head. False when the head
// already holds bytes (a part is loaded at most once), when the part is missing, or when it does
// not parse (which marks the archive damaged); the bytes read stay in the head either way. With
// `keep_spaces` its texts keep their blanks, with `streamed` those children of the root go to a
// sink instead of the tree (CXmlDocument::parse).
bool read_part(OOXML_PART_HEAD& head, const CZipArchive& archive, std::string_view part_name,
               bool keep_spaces = false, const XML_STREAMED_CONTENT* streamed = nullptr);

// (relationship kind, Id) to the resolved name of the target part; the kind is the text after the
// last '/' of the relationship type.
using MEDIA_TARGET_MAP = std::map<std::pair<std::string, std::string>, std::string>;

// A theme or theme-override part with its schemes and the targets of its image relationships.
class COoxmlPart {
public:
    OOXML_PART_HEAD head;
    std::list<THEME_ITEM> items;
    MEDIA_TARGET_MAP media;

    // Loads, parses and reads the theme; false when the part is missing, already loaded,
    // malformed or not a theme.
    bool load(const CZipArchive& archive, std::string_view part_name);
};

// The opened package. The models of the main document are kept by their owners beside it and
// are destroyed before it.
class COoxmlPackage {
public:
    CZipArchive archive;
    std::vector<CONTENT_TYPE_OVERRIDE> overrides;
    RELATIONSHIP_MAP relationships;
};

// Indexes the package over bytes that the caller keeps alive and unchanged while the package
// is used (forgetting any package opened before), then reads the manifest and the root
// relationships. Returns whether the archive could
// be indexed; a package that cannot be indexed or has no manifest simply has no relationships,
// so no main document is found through it.
bool open_ooxml_package(COoxmlPackage& package, const std::uint8_t* data, std::size_t size);

// The refusals of a package that is a zip archive but cannot be used whole. A damaged part is
// named after its prefix ("文件已损坏：ppt/slides/slide3.xml"), and so is a part too large to
// unpack or the part whose parsed tree passes the package's tree budget; entries that together
// unpack past the package's budget leave no one part to blame.
inline constexpr std::string_view kPackageDamaged = "文件已损坏，无法打开。";
inline constexpr std::string_view kPackageTooLarge = "文件已损坏，或解压后过大，无法打开。";
inline constexpr std::string_view kPartDamaged = "文件已损坏：";
inline constexpr std::string_view kPartTooLarge = "文件过大或已损坏：";

std::string damaged_part_message(std::string_view part_name);
std::string too_large_part_message(std::string_view part_name);

// The message that refuses an opened package, empty when there is none. Every entry that its
// models did not read is checked first, so that nothing is taken from, or later written back
// out of, a package that is not sound throughout. Refused: entries that would unpack past the
// archive's budget, and a broken directory, entry or part's XML, whether or not the document
// itself loaded. A file of another kind, or a package without the parts the caller needs, is for
// the caller to name.
std::string package_refusal(const COoxmlPackage& package);

// Reads the content-type overrides and the root relationships; true when the manifest holds at
// least one override and "_rels/.rels" was read.
bool load_package_manifest(COoxmlPackage& package);

// Reads one ".rels" part into `map` (the first element of an Id wins); true when the part was
// found and parsed, even without relationships.
bool read_relationships(const CZipArchive& archive, RELATIONSHIP_MAP& map, std::string_view part_name);

// The kind of a relationship: the text after the last '/' of its type ("styles", "image"); empty
// when the type has no '/'.
std::string_view relationship_kind(std::string_view type);

// The folder of a part name: up to and including its last '/', empty when it has none.
std::string_view part_folder(std::string_view part_name);

// The name of a part's relationships part ("word/document.xml" → "word/_rels/document.xml.rels").
std::string relationships_part_name(std::string_view part_name);

// Joins a relationship target to the folder (ending in '/', or empty) of its source part,
// resolving only leading "../" steps.
std::string resolve_part_path(std::string_view folder, std::string_view target);

}  // namespace qelt
