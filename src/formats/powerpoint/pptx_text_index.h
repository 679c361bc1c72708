#pragma once
// The text of a presentation as the PowerPoint processor sees it: the paragraphs of every slide
// and notes slide in slide order, and an id for every run and line break in them. An id is the
// item's byte distance from its part's root element with the slide's number and a notes bit, so
// the same document bytes always give the same ids, to the units, the saved state and the export.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "office/powerpoint/pptx_presentation.h"

namespace qelt {

// Slides after this many get no ids, and their text no units.
inline constexpr std::size_t kPptxMaxIdSlides = 1024;
inline constexpr std::uint32_t kPptxSlideIdStep = 0x100000u;
inline constexpr std::uint32_t kPptxDistanceMask = 0xFFFFFu;
inline constexpr std::uint32_t kPptxNotesIdBit = 0x80000000u;

// One collected paragraph and the slide or notes slide it stands in.
struct PPTX_PARAGRAPH_ENTRY {
    const DML_PARAGRAPH* paragraph = nullptr;
    const CPptxSlide* part = nullptr;
};

// The slide text walk: every paragraph of the slides' shapes (groups at any depth, table cells
// included), each slide followed by its notes, and the embedded objects of graphic frames read as
// groups for the slide renderer.
struct PPTX_SLIDE_TEXT {
    std::vector<PPTX_PARAGRAPH_ENTRY> paragraphs;  // in collection order; entries never move
    std::map<const XML_NODE*, PPT_GROUP_SHAPE> ole_objects;  // by the "p:oleObj" element
};

void collect_slide_text(PPTX_SLIDE_TEXT& text, const CPptxPresentation& presentation);

// A run or line break with its id and the position of its paragraph's entry in the walk.
struct PPTX_ITEM_ID {
    const DML_PARAGRAPH_ITEM* item = nullptr;
    std::uint32_t id = 0;
    std::uint32_t paragraph = 0;
};

// The walk's paragraphs with the ids of their runs and line breaks.
class CPptxTextIndex {
public:
    explicit CPptxTextIndex(const CPptxPresentation& presentation);
    CPptxTextIndex(const CPptxTextIndex&) = delete;
    CPptxTextIndex& operator=(const CPptxTextIndex&) = delete;

    const PPTX_SLIDE_TEXT& slide_text() const { return text_; }
    // The id base of a slide or notes slide; none for slides past the limit.
    std::optional<std::uint32_t> part_base(const CPptxSlide* part) const;
    // The run or line break of an id, or null.
    const DML_PARAGRAPH_ITEM* find_item_by_id(std::uint32_t id) const;
    // The paragraph entry that holds an item with an id, or null.
    const PPTX_PARAGRAPH_ENTRY* find_paragraph_of_item(const DML_PARAGRAPH_ITEM* item) const;
    // The id of a run or line break, or none.
    std::optional<std::uint32_t> item_id(const DML_PARAGRAPH_ITEM* item) const;
    // Every run and line break with its id, by item.
    const std::vector<PPTX_ITEM_ID>& item_ids() const { return items_; }

private:
    void assign_run_ids();
    const PPTX_ITEM_ID* find_item(const DML_PARAGRAPH_ITEM* item) const;

    PPTX_SLIDE_TEXT text_;
    std::unordered_map<const CPptxSlide*, std::uint32_t> part_bases_;
    std::vector<PPTX_ITEM_ID> items_;     // by item
    std::vector<std::uint32_t> by_id_;    // positions in items_, by id, then item
};

// The element of a run or of an other-element item ("a:br", "a:pPr", "a:endParaRPr"), or null
// for a field.
const XML_NODE* paragraph_item_element(const DML_PARAGRAPH_ITEM& item);
// Whether the item is a line break.
bool is_line_break_item(const DML_PARAGRAPH_ITEM& item);

// The decoded text of a run: its first "a:t" when that holds exactly one text node; none when
// the run has no such text.
std::optional<std::string> decode_run_text(const DML_RUN& run);
// The same for an item: none for anything but a run.
std::optional<std::string> decode_item_text(const DML_PARAGRAPH_ITEM& item);

}  // namespace qelt
