// Opens arbitrary bytes as an Office package: the zip directory, every entry, the manifest and
// relationships, and every XML part parsed and read as a theme and as DrawingML shapes.

#include "office/drawingml.h"
#include "office/ooxml_package.h"
#include "office/theme.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

void read_drawingml(const qelt::XML_NODE& node) {
    for (const qelt::XML_NODE& child : node.children) {
        if (child.name == "p:sp") {
            qelt::DML_SHAPE shape;
            shape.node = &child;
            qelt::read_shape(shape);
        } else if (child.name == "a:graphic") {
            qelt::DML_GRAPHIC graphic;
            graphic.node = &child;
            qelt::read_graphic(graphic);
        } else {
            read_drawingml(child);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::COoxmlPackage package;
    if (!qelt::open_ooxml_package(package, data, size)) return 0;
    for (const qelt::ZIP_DIRECTORY_ENTRY& entry : package.archive.entries()) {
        qelt::COoxmlPart part;
        if (part.load(package.archive, entry.name)) continue;
        if (part.head.bytes.empty() || part.head.document.root().name.empty()) continue;
        read_drawingml(part.head.document.root());
        qelt::RELATIONSHIP_MAP relationships;
        qelt::read_relationships(package.archive, relationships, qelt::relationships_part_name(entry.name));
    }
    return 0;
}
