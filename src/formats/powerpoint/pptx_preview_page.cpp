// The PowerPoint processor's preview page: every slide as a section of the slide's size with its
// background and the shapes of its master, its layout and its own, each followed by its notes.
// Built anew for every request.

#include <variant>

#include "formats/powerpoint/pptx_format_processor.h"
#include "preview/css_class_pool.h"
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
        notes_width_ = "width:";
        append_fixed(notes_width_, presentation.slide_size.cx * kPixelsPerEmu, 2);
        notes_width_ += "px;";
    }

    std::string write_page() {
        // The body goes first: drawing it fills the style sheet.
        const std::string body = write_slides();
        std::string page = "<!doctype html>\n<html><head><meta charset='utf-8'>";
        page += kPreviewSecurityPolicy;
        page += "<link rel='stylesheet' href='pptx.css'>\n<style>\n";
        page += write_class_pool_styles(generator_.class_pool);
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
        if (const std::string background = slide_background_css(slide); !background.empty())
            out += "<div style='position:absolute;" + slide_size_ + background + "'></div>\n";
        write_slide_shapes(out, slide);
        out += "</section>\n";
        return out;
    }

    // The first background of the slide, its layout or its master that gives CSS.
    static std::string slide_background_css(const CPptxSlide& slide) {
        using Source = CSvgGenerator::RelationshipSource;
        const CPptxSlideLayout* layout = slide.layout;
        const CPptxSlidePart* master = layout != nullptr ? layout->master : nullptr;
        const std::pair<const CPptxSlidePart*, Source> levels[] = {
            {&slide, Source::colour_part}, {layout, Source::layout}, {master, Source::master}};
        for (const auto& [part, source] : levels) {
            const auto fill = CSvgGenerator::part_background(slide, part, source, true);
            if (!fill) continue;
            if (std::string css = fill->to_css(); !css.empty()) return css;
        }
        return {};
    }

    // The master's shapes, the layout's shapes and pictures, then everything of the slide's own
    // tree; whatever the parts say about showing master shapes.
    void write_slide_shapes(std::string& out, const CPptxSlide& slide) {
        const CPptxSlideLayout* layout = slide.layout;
        if (layout != nullptr && layout->master != nullptr) {
            for_each_tree_item(*layout->master, [&](const PPT_SHAPE_TREE& tree, const PPT_SHAPE_TREE_ITEM& item) {
                if (const auto* shape = std::get_if<DML_SHAPE>(&item))
                    out += generator_.render_master_shape(*layout->master, slide, *shape, tree.node, frames_);
            });
        }
        if (layout != nullptr) {
            for_each_tree_item(*layout, [&](const PPT_SHAPE_TREE& tree, const PPT_SHAPE_TREE_ITEM& item) {
                if (const auto* shape = std::get_if<DML_SHAPE>(&item))
                    out += generator_.render_layout_shape(*layout, slide, *shape, tree.node, frames_);
                else if (const auto* picture = std::get_if<PPT_PICTURE>(&item))
                    out += generator_.render_picture(*layout, *picture, frames_);
            });
        }
        for_each_tree_item(slide, [&](const PPT_SHAPE_TREE& tree, const PPT_SHAPE_TREE_ITEM& item) {
            out += write_slide_item(slide, tree, item);
        });
    }

    std::string write_slide_item(const CPptxSlide& slide, const PPT_SHAPE_TREE& tree, const PPT_SHAPE_TREE_ITEM& item) {
        if (const auto* shape = std::get_if<DML_SHAPE>(&item)) return generator_.render_shape(slide, *shape, tree.node, frames_);
        if (const auto* group = std::get_if<PPT_GROUP_SHAPE>(&item)) return generator_.render_group(slide, *group, frames_);
        if (const auto* picture = std::get_if<PPT_PICTURE>(&item)) return generator_.render_picture(slide, *picture, frames_);
        if (const auto* frame = std::get_if<PPT_GRAPHIC_FRAME>(&item)) return generator_.render_graphic_frame(slide, *frame);
        if (const auto* content = std::get_if<PPT_ALTERNATE_CONTENT>(&item)) {
            // The first fallback that holds a shape stands for the whole block.
            for (const PPT_FALLBACK& fallback : content->fallbacks)
                for (const PPT_FALLBACK_ITEM& entry : fallback.items)
                    if (const auto* shape = std::get_if<DML_SHAPE>(&entry))
                        return generator_.render_shape(slide, *shape, tree.node, frames_);
        }
        return {};
    }

    std::string write_notes_section(const CPptxSlide& notes) {
        std::string text;
        for_each_tree_item(notes, [&](const PPT_SHAPE_TREE&, const PPT_SHAPE_TREE_ITEM& item) {
            if (const auto* shape = std::get_if<DML_SHAPE>(&item)) text += generator_.render_notes(notes, *shape);
        });
        if (text.empty()) return {};
        return "<section class='pptx_notes' style='" + notes_width_ + "'>\n" + text + "</section>\n";
    }

    template <typename Visit>
    static void for_each_tree_item(const CPptxSlidePart& part, Visit visit) {
        for (const PPT_SLIDE_DATA_ITEM& data : part.common.items) {
            const auto* tree = std::get_if<PPT_SHAPE_TREE>(&data);
            if (tree == nullptr) continue;
            for (const PPT_SHAPE_TREE_ITEM& item : tree->items)
                visit(*tree, item);
        }
    }

    const CPptxPresentation& presentation_;
    CSvgGenerator& generator_;
    std::string slide_size_;   // "width:…px; height:…px;" of the presentation's slides
    std::string notes_width_;  // notes are as wide as the slides
    GROUP_FRAME_STACK frames_;  // always empty at the top of a slide
};

}  // namespace

std::string CPptxFormatProcessor::get_preview_html(std::uint32_t /*value*/) {
    const CPptxTextIndex* index = ensure_index();
    if (index == nullptr) return {};
    // Only a page asks an item for its id, so the index keeps no map for it.
    CSvgGenerator::RUN_ID_MAP run_ids;
    run_ids.reserve(index->item_ids().size());
    for (const PPTX_ITEM_ID& entry : index->item_ids())
        run_ids.try_emplace(entry.item, entry.id);
    CSvgGenerator generator;
    generator.run_ids = &run_ids;
    generator.object_drawings = &index->slide_text().ole_objects;
    return CPptxPageWriter(package_->presentation, generator).write_page();
}

}  // namespace qelt
