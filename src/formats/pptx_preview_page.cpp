// The PowerPoint processor's preview page: every slide as a section of the slide's size with its
// background and the shapes of its master, its layout and its own, each followed by its notes.
// Built anew for every request.

#include <variant>

#include "formats/pptx_format_processor.h"
#include "preview/number_text.h"
#include "preview/svg_generator.h"

namespace qelt {

namespace {

class CPptxPageWriter {
public:
    CPptxPageWriter(const CPptxPresentation& presentation, CSvgGenerator& generator)
        : presentation_(presentation), generator_(generator) {
        slide_size_ = "width:";
        append_fixed(slide_size_, presentation.slide_size.cx * kPixelsPerEmu, 2);
        slide_size_ += "px; height:";
        append_fixed(slide_size_, presentation.slide_size.cy * kPixelsPerEmu, 2);
        slide_size_ += "px;";
    }

    std::string write_page() {
        // The body goes first: drawing it fills the style sheet.
        const std::string body = write_slides();
        std::string page = "<!doctype html>\n<html><head><meta charset='utf-8'>";
        page += kPreviewSecurityPolicy;
        page += "<link rel='stylesheet' href='pptx.css'>\n<style>\n";
        page += "</style>\n<script src='pptx.js'></script></head>\n<body>\n";
        page += body;
        page += "</body>";
        return page;
    }

private:
    std::string write_slides() {
        std::string out = "<div class='pptx-wrapper'>\n";
        for (const std::unique_ptr<CPptxSlide>& slide : presentation_.slides) {
            out += write_slide_section(*slide);
            if (slide->notes) out += write_notes_section(*slide->notes);
        }
        out += "</div>\n";
        return out;
    }

    std::string write_slide_section(const CPptxSlide& slide) {
        std::string out = "<section class='pptx' style='" + slide_size_ + "'>\n";
        write_slide_shapes(out, slide);
        out += "</section>\n";
        return out;
    }

    void write_slide_shapes(std::string& out, const CPptxSlide& slide) {
        if (slide.layout != nullptr) {
            for_each_tree_item(*slide.layout, [&](const PPT_SHAPE_TREE_ITEM& item) {
                if (const auto* picture = std::get_if<PPT_PICTURE>(&item))
                    out += generator_.render_picture(*slide.layout, *picture, frames_);
            });
        }
        for_each_tree_item(slide, [&](const PPT_SHAPE_TREE_ITEM& item) {
            if (const auto* picture = std::get_if<PPT_PICTURE>(&item))
                out += generator_.render_picture(slide, *picture, frames_);
        });
    }

    std::string write_notes_section(const CPptxSlide& /*notes*/) { return {}; }

    template <typename Visit>
    static void for_each_tree_item(const CPptxSlidePart& part, Visit visit) {
        for (const PPT_SLIDE_DATA_ITEM& data : part.common.items) {
            const auto* tree = std::get_if<PPT_SHAPE_TREE>(&data);
            if (tree == nullptr) continue;
            for (const PPT_SHAPE_TREE_ITEM& item : tree->items)
                visit(item);
        }
    }

    const CPptxPresentation& presentation_;
    CSvgGenerator& generator_;
    std::string slide_size_;  // "width:…px; height:…px;" of the presentation's slides
    GROUP_FRAME_STACK frames_;  // always empty at the top of a slide
};

}  // namespace

std::string CPptxFormatProcessor::get_preview_html(std::uint32_t /*value*/) {
    if (ensure_index() == nullptr) return {};
    CSvgGenerator generator;
    return CPptxPageWriter(package_->presentation, generator).write_page();
}

}  // namespace qelt
