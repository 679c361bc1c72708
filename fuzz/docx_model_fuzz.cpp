// Reads arbitrary bytes as a Word document. With an even first byte the rest is a whole package:
// its main parts with their related parts and sections are loaded and the package is written again
// with its first entry replaced. With an odd first byte the rest is one XML part, read as a main
// part and as each kind of related part, then written back as text.

#include "office/word/docx_document.h"
#include "office/word/docx_main_part.h"
#include "office/package_writer.h"
#include "office/xml_writer.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string_view>

namespace {

void read_package(const std::uint8_t* data, std::size_t size) {
    qelt::CDocxPackage package;
    qelt::open_docx_package(package, data, size);
    for (const auto& main_part : package.main_parts) qelt::CDocxDocument document(*main_part);
    if (package.package.archive.entries().empty()) return;
    std::ostringstream out;
    qelt::rewrite_package(package.package, out, {{package.package.archive.entries().front().name, "<x/>"}});
}

template <class PART>
void read_as(const qelt::CXmlDocument& document) {
    PART part;
    part.head.root = &document.root();
    part.read();
}

void read_part(std::string_view bytes) {
    qelt::CDocxMainPart main_part;
    if (!main_part.head.document.parse(bytes)) return;
    if (main_part.read_main_part()) qelt::CDocxDocument document(main_part);
    const qelt::CXmlDocument& document = main_part.head.document;
    read_as<qelt::CDocxStylesPart>(document);
    read_as<qelt::CDocxNumberingPart>(document);
    read_as<qelt::CDocxFontTablePart>(document);
    read_as<qelt::CDocxFootnotesPart>(document);
    std::ostringstream out;
    qelt::write_xml_node(out, document.root(), bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if ((data[0] & 1) == 0) {
        read_package(data + 1, size - 1);
    } else {
        read_part({reinterpret_cast<const char*>(data + 1), size - 1});
    }
    return 0;
}
