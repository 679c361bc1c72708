/*
 * Collects the paragraphs of all slides and their notes, then gives runs and line breaks ids that
 * can be looked up in both directions. The CPptxTextIndex constructor runs the steps in a fixed
 * order: the walk fills the paragraph list, the parts get their id bases, and assign_run_ids
 * combines the two. Lookups afterwards are binary searches over two sorted lists, one by item
 * address and one by id. The index stores pointers into the presentation, so the presentation must
 * outlive it and its paragraph items must not move.
 */
#include "formats/powerpoint/pptx_text_index.h"

#include <algorithm>

namespace qelt {

namespace {

// Appends to the caller's PPTX_SLIDE_TEXT in the order of the visit. That order matters, because
// ids refer to paragraphs by their position in the list.
class CSlideTextWalk {
public:
    explicit CSlideTextWalk(PPTX_SLIDE_TEXT& text) : text_(text) {}

    void walk_part(const CPptxSlide& part) {
        // Has to be set before the walk, since collect_body stamps it on the paragraphs it adds.
        part_ = &part;
        for (const PPT_SLIDE_DATA_ITEM& item : part.common.items)
            if (const auto* tree = std::get_if<PPT_SHAPE_TREE>(&item))
                walk_tree(*tree);
    }

private:
    void walk_tree(const PPT_SHAPE_TREE& tree) {
        for (const PPT_SHAPE_TREE_ITEM& item : tree.items) {
            if (const auto* shape = std::get_if<DML_SHAPE>(&item))
                collect_shape(*shape);
            else if (const auto* group = std::get_if<PPT_GROUP_SHAPE>(&item))
                walk_group(*group);
            else if (const auto* frame = std::get_if<PPT_GRAPHIC_FRAME>(&item))
                walk_frame(*frame);
        }
    }

    void walk_group(const PPT_GROUP_SHAPE& group) {
        for (const PPT_GROUP_ITEM& item : group.items) {
            if (const auto* shape = std::get_if<DML_SHAPE>(&item))
                collect_shape(*shape);
            else if (const auto* inner = std::get_if<PPT_GROUP_SHAPE>(&item))
                walk_group(*inner);
        }
    }

    void walk_frame(const PPT_GRAPHIC_FRAME& frame) {
        for (const PPT_GRAPHIC_FRAME_ITEM& item : frame.items) {
            const auto* graphic = std::get_if<DML_GRAPHIC>(&item);
            if (graphic == nullptr)
                continue;
            for (const DML_GRAPHIC_ITEM& content : graphic->items) {
                if (const auto* table = std::get_if<DML_TABLE>(&content))
                    collect_table(*table);
                else if (content.index() == 4)
                    read_ole_object(*std::get<4>(content));
                else if (const auto* alternate = std::get_if<DML_ALTERNATE_CONTENT>(&content))
                    for (const DML_FALLBACK& fallback : alternate->fallbacks)
                        for (const XML_NODE* object : fallback.objects)
                            read_ole_object(*object);
            }
        }
    }

    void read_ole_object(const XML_NODE& object) {
        PPT_GROUP_SHAPE group;
        // The node is the one link from the new group to its element, so it must be set before
        // read_group_shape. The group is kept only when that call returns an empty result, and
        // reading the same element again replaces the earlier entry.
        group.node = &object;
        if (read_group_shape(group).empty())
            text_.ole_objects.insert_or_assign(&object, std::move(group));
    }

    void collect_table(const DML_TABLE& table) {
        for (const DML_TABLE_ITEM& item : table.items) {
            const auto* row = std::get_if<DML_TABLE_ROW>(&item);
            if (row == nullptr)
                continue;
            // The bodies stand in cell order.
            for (const DML_TEXT_BODY& body : row->bodies)
                collect_body(body);
        }
    }

    void collect_shape(const DML_SHAPE& shape) {
        for (const DML_SHAPE_ITEM& item : shape.items)
            if (const auto* body = std::get_if<DML_TEXT_BODY>(&item))
                collect_body(*body);
    }

    void collect_body(const DML_TEXT_BODY& body) {
        for (const DML_PARAGRAPH& paragraph : body.paragraphs)
            text_.paragraphs.push_back({&paragraph, part_});
    }

    PPTX_SLIDE_TEXT& text_;
    const CPptxSlide* part_ = nullptr;
};

}  // namespace

void collect_slide_text(PPTX_SLIDE_TEXT& text, const CPptxPresentation& presentation) {
    CSlideTextWalk walk(text);
    for (const auto& slide : presentation.slides) {
        walk.walk_part(*slide);
        if (slide->notes)
            walk.walk_part(*slide->notes);
    }
    // This may move the entries, so it has to come before pointers to them are handed out, as
    // find_paragraph_of_item does.
    text.paragraphs.shrink_to_fit();
}

const XML_NODE* paragraph_item_element(const DML_PARAGRAPH_ITEM& item) {
    if (const auto* run = std::get_if<DML_RUN>(&item))
        return run->node;
    return item.index() == 2 ? std::get<2>(item) : nullptr;
}

bool is_line_break_item(const DML_PARAGRAPH_ITEM& item) {
    // The index test comes first because std::get throws when the variant holds another
    // alternative.
    return item.index() == 2 && std::get<2>(item)->name == "a:br";
}

std::optional<std::string> decode_run_text(const DML_RUN& run) {
    std::string text;
    if (run.text == nullptr || !get_xml_text(text, *run.text, true))
        return std::nullopt;
    return text;
}

std::optional<std::string> decode_item_text(const DML_PARAGRAPH_ITEM& item) {
    const auto* run = std::get_if<DML_RUN>(&item);
    return run != nullptr ? decode_run_text(*run) : std::nullopt;
}

CPptxTextIndex::CPptxTextIndex(const CPptxPresentation& presentation) {
    collect_slide_text(text_, presentation);
    const std::size_t slides = std::min(presentation.slides.size(), kPptxMaxIdSlides);
    for (std::size_t i = 0; i < slides; ++i) {
        const CPptxSlide* slide = presentation.slides[i].get();
        // The slide number sits above the 20 distance bits. Slide index 2 has base 0x200000 and
        // its notes 0x80200000; the highest index, 1023, gives 0x3FF00000, which stays clear of
        // the notes bit.
        const auto base = static_cast<std::uint32_t>(i) * kPptxSlideIdStep;
        // try_emplace keeps the first base should the same part turn up again.
        part_bases_.try_emplace(slide, base);
        if (slide->notes)
            part_bases_.try_emplace(slide->notes.get(), base | kPptxNotesIdBit);
    }
    assign_run_ids();
}

// A distance past the 20 bits of an id would carry into the slide number and name another
// slide's item, so such items get no id and their text stays as it is.
void CPptxTextIndex::assign_run_ids() {
    for (std::size_t position = 0; position < text_.paragraphs.size(); ++position) {
        const PPTX_PARAGRAPH_ENTRY& entry = text_.paragraphs[position];
        const std::optional<std::uint32_t> base = part_base(entry.part);
        if (!base || entry.part->head.root == nullptr)
            continue;
        const char* root_name = entry.part->head.root->name.data();
        for (const DML_PARAGRAPH_ITEM& item : entry.paragraph->items) {
            // Fields must be dropped here: paragraph_item_element returns null for them, and its
            // result is dereferenced below.
            if (item.index() != 0 && !is_line_break_item(item))
                continue;
            const std::ptrdiff_t distance = paragraph_item_element(item)->name.data() - root_name;
            if (distance < 0 || distance > static_cast<std::ptrdiff_t>(kPptxDistanceMask))
                continue;
            // The low 20 bits of the base are zero, so the OR adds the distance without touching
            // the slide number: 0x200000 and 0x1A4 give 0x2001A4.
            const std::uint32_t id = *base | static_cast<std::uint32_t>(distance);
            items_.push_back({&item, id, static_cast<std::uint32_t>(position)});
        }
    }
    fit_items(items_);
    std::sort(items_.begin(), items_.end(),
              [](const PPTX_ITEM_ID& a, const PPTX_ITEM_ID& b) { return a.item < b.item; });
    // by_id_ holds positions in items_, so it can be filled only after items_ has its final order.
    // Sorting or adding items later would make those positions wrong.
    by_id_.resize(items_.size());
    for (std::size_t i = 0; i < by_id_.size(); ++i)
        by_id_[i] = static_cast<std::uint32_t>(i);
    std::sort(by_id_.begin(), by_id_.end(), [this](std::uint32_t a, std::uint32_t b) {
        // Equal ids are ordered by item address, so find_item_by_id settles on the lowest address
        // among them.
        return items_[a].id != items_[b].id ? items_[a].id < items_[b].id : items_[a].item < items_[b].item;
    });
}

std::optional<std::uint32_t> CPptxTextIndex::part_base(const CPptxSlide* part) const {
    const auto found = part_bases_.find(part);
    return found == part_bases_.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
}

const DML_PARAGRAPH_ITEM* CPptxTextIndex::find_item_by_id(std::uint32_t id) const {
    const auto found =
        std::lower_bound(by_id_.begin(), by_id_.end(), id,
                         [this](std::uint32_t position, std::uint32_t value) { return items_[position].id < value; });
    // lower_bound stops at the first id that is not smaller, which may be a different one, hence
    // the test for equality.
    return found != by_id_.end() && items_[*found].id == id ? items_[*found].item : nullptr;
}

const PPTX_ITEM_ID* CPptxTextIndex::find_item(const DML_PARAGRAPH_ITEM* item) const {
    const auto found =
        std::lower_bound(items_.begin(), items_.end(), item,
                         [](const PPTX_ITEM_ID& entry, const DML_PARAGRAPH_ITEM* value) { return entry.item < value; });
    return found != items_.end() && found->item == item ? &*found : nullptr;
}

const PPTX_PARAGRAPH_ENTRY* CPptxTextIndex::find_paragraph_of_item(const DML_PARAGRAPH_ITEM* item) const {
    const PPTX_ITEM_ID* found = find_item(item);
    // The stored position leads straight to the entry, so the paragraph list must keep its order
    // once ids are assigned.
    return found != nullptr ? &text_.paragraphs[found->paragraph] : nullptr;
}

std::optional<std::uint32_t> CPptxTextIndex::item_id(const DML_PARAGRAPH_ITEM* item) const {
    const PPTX_ITEM_ID* found = find_item(item);
    return found != nullptr ? std::optional<std::uint32_t>(found->id) : std::nullopt;
}

}  // namespace qelt
