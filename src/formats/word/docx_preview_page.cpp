// The Word processor's preview page, built from the document for every request.

#include <optional>

#include "formats/word/docx_format_processor.h"
#include "formats/word/docx_preview_writer.h"

namespace qelt {

namespace {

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

}  // namespace qelt
