/*
 * Answers a preview page's requests by name: the page itself, the kind's two template files, or a
 * part of the document's package. The answer is a MIME type with the bytes in data; on null, data
 * may hold leftovers and must not be used. COfficePreviewStorage leaves package names to its
 * subclass, and CPreviewPackageImages::read does the looking up and converting.
 */
#include "formats/office_preview_storage.h"

#include "office/ooxml_package.h"
#include "office/startup_tables.h"
#include "preview/image_conversion.h"
#include "preview/preview_resources.h"
#include "preview/wmf_to_svg.h"

namespace qelt {

namespace {

constexpr std::string_view kTemplateFolder = "template/preview/";

}  // namespace

const char* CPreviewPackageImages::read(const COoxmlPackage* package, std::vector<std::uint8_t>& data,
                                        std::string_view name) {
    if (package == nullptr) return nullptr;
    const CZipArchive& archive = package->archive;
    const ZIP_DIRECTORY_ENTRY* entry = find_zip_entry(archive, name);
    if (entry == nullptr) return nullptr;
    const bool wmf = name.ends_with(".wmf");
    if (!wmf && !name.ends_with(".emf")) {
        const std::string_view type = get_mime_type(name);
        if (type.empty() || !archive.read_entry(data, *entry)) return nullptr;
        // The table's MIME types are literals, so their text stays valid.
        return type.data();
    }
    // The type tells what the part becomes, as the page never gets a metafile itself.
    const char* type = wmf ? "image/svg+xml" : "image/png";
    // Kept pictures are found by name alone, so clear() has to be called when the package changes.
    if (const auto kept = converted_.find(name); kept != converted_.end()) {
        data = kept->second;
        return type;
    }
    if (!archive.read_entry(data, *entry)) return nullptr;
    const std::string error = wmf ? convert_wmf_to_svg(data) : convert_image_to_png(data);
    if (!error.empty()) return nullptr;
    // Only reached after a conversion that worked, so a failed one leaves nothing to be found
    // above.
    converted_.emplace(name, data);
    return type;
}

COfficePreviewStorage::COfficePreviewStorage(CFileFormatProcessor& processor, std::string_view kind)
    : processor_(processor), style_sheet_(std::string(kind) + ".css"), script_(std::string(kind) + ".js") {}

const char* COfficePreviewStorage::read_file(std::vector<std::uint8_t>& data, std::string_view name,
                                             std::uint32_t value) {
    if (name == "index.html") {
        const std::string page = processor_.get_preview_html(value);
        data.assign(page.begin(), page.end());
        return "text/html";
    }
    if (name == style_sheet_ || name == script_) {
        const std::string_view type = read_preview_resource(data, std::string(kTemplateFolder) + std::string(name));
        return type.empty() ? nullptr : type.data();
    }
    return read_package_image(data, name);
}

}  // namespace qelt
