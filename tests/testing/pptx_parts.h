#pragma once
// The XML pieces that hand-written presentation packages of the tests are made of.

#include <string>
#include <string_view>

namespace qelt::testing {

// The office-document relationship types; a relationship's kind ("image", "slide", …) follows.
inline constexpr char kOfficeRelationshipType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A part: the XML declaration, then the root element with the DrawingML, relationship and
// presentation namespaces around the content.
inline std::string pptx_part(std::string_view root, std::string_view content) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + std::string(root) +
           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
           " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
           " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\">" +
           std::string(content) + "</" + std::string(root) + ">";
}

// One relationship of an office-document kind.
inline std::string pptx_relationship(std::string_view id, std::string_view kind, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + kOfficeRelationshipType + std::string(kind) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

// A relationships part around its items.
inline std::string pptx_relationships(std::string_view items) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           std::string(items) + "</Relationships>";
}

}  // namespace qelt::testing
