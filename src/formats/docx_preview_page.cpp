// The Word processor's preview: the page built from the document for every request, and the
// storage that serves it with its style sheet, script and pictures.

#include <optional>

#include "formats/docx_format_processor.h"
#include "formats/docx_preview_writer.h"
#include "office/startup_tables.h"
#include "preview/image_conversion.h"
#include "preview/preview_resources.h"
#include "preview/wmf_to_svg.h"

namespace qelt {

namespace {

constexpr std::string_view kTemplateFolder = "template/preview/";

// Each run once, under the smallest id that names it.
RUN_ID_MAP invert_run_map(const DOCX_ELEMENT_INDEX& index) {
    RUN_ID_MAP run_ids;
    run_ids.reserve(index.run_map.size());
    for (const auto& [id, run] : index.run_map) {
        const auto [entry, inserted] = run_ids.emplace(run, id);
        if (!inserted && id < entry->second) entry->second = id;
    }
    return run_ids;
}

}  // namespace

std::string CDocxFormatProcessor::get_preview_html(std::uint32_t /*value*/) {
    if (main_part_ == nullptr || !package_) return {};
    std::optional<RUN_ID_MAP> run_ids;
    std::optional<CDocxDocument> sections_only;
    const CDocxDocument* model = document_.get();
    if (model != nullptr && index_) {
        run_ids = invert_run_map(*index_);
    } else {
        // Without the preview model the page still shows the document, without run ids.
        model = &sections_only.emplace(*main_part_);
    }
    CDocxHtmlWriter writer(*main_part_, package_->package, model->sections());
    add_theme_rules(writer.style_sheet(), main_part_->theme);
    add_document_style_rules(writer.style_sheet(), main_part_->styles);
    add_numbering_rules(writer.style_sheet(), main_part_->numbering);
    return writer.write_page(run_ids ? &*run_ids : nullptr);
}

const char* CDocxFormatProcessor::read_package_image(std::vector<std::uint8_t>& data, std::string_view name) {
    if (!package_) return nullptr;
    const CZipArchive& archive = package_->package.archive;
    const ZIP_DIRECTORY_ENTRY* entry = find_zip_entry(archive, name);
    if (entry == nullptr) return nullptr;
    const bool wmf = name.ends_with(".wmf");
    if (!wmf && !name.ends_with(".emf")) {
        const std::string_view type = get_mime_type(name);
        if (type.empty() || !archive.read_entry(data, *entry)) return nullptr;
        // The table's MIME types are literals, so their text stays valid.
        return type.data();
    }
    const char* type = wmf ? "image/svg+xml" : "image/png";
    if (const auto kept = converted_images_.find(name); kept != converted_images_.end()) {
        data = kept->second;
        return type;
    }
    if (!archive.read_entry(data, *entry)) return nullptr;
    const std::string error = wmf ? convert_wmf_to_svg(data) : convert_image_to_png(data);
    if (!error.empty()) return nullptr;
    converted_images_.emplace(name, data);
    return type;
}

const char* CDocxFormatProcessor::CPreviewStorage::read_file(std::vector<std::uint8_t>& data, std::string_view name,
                                                             std::uint32_t value) {
    if (name == "index.html") {
        const std::string page = processor_.get_preview_html(value);
        data.assign(page.begin(), page.end());
        return "text/html";
    }
    if (name == "docx.css" || name == "docx.js") {
        const std::string_view type = read_preview_resource(data, std::string(kTemplateFolder) + std::string(name));
        return type.empty() ? nullptr : type.data();
    }
    return processor_.read_package_image(data, name);
}

}  // namespace qelt
