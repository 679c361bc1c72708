#pragma once
// Where a slide paragraph's properties come from when the paragraph does not carry them: the
// shape's own list style, the placeholder of the slide layout, the placeholder and text styles of
// the slide master and the presentation's default text style, searched in an order of their own
// for each property. The run, bullet and text body writers ask these resolvers.
//
// The kind is the text the shape writer derives from the shape: a placeholder type ("title",
// "body", "ctrTitle", "sldNum", …), one of "shape", "diagram", "textBox", "obj", or empty.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qelt {

struct XML_NODE;
struct DML_SHAPE;
struct DML_NONVISUAL_PROPERTIES;
class CPptxSlidePart;
class CPptxSlideMaster;

// The shape of a layout or master whose "p:ph" has this exact type; none when absent.
const DML_SHAPE* find_placeholder_by_type(const CPptxSlidePart* holder, std::string_view type);
// The shape of a layout or master whose "p:ph" idx is this idx text read as an unsigned number;
// none when absent or when the text holds no number.
const DML_SHAPE* find_placeholder_by_idx(const CPptxSlidePart* holder, std::optional<std::string_view> idx);

// The master of the slide or notes slide's layout, or none.
const CPptxSlideMaster* part_master(const CPptxSlidePart& part);

// The paragraph's "lvl" plus 1; 1 without "a:pPr", "lvl" or a number in it.
std::int64_t paragraph_level(const XML_NODE& paragraph);
// "a:lvl" + level + "pPr", the name of a level element of a list style.
std::string level_key(std::int64_t level);

// The level element of the master text style (or presentation default) that applies to the kind.
const XML_NODE* find_master_text_style(const CPptxSlidePart& part, std::string_view level_key, std::string_view kind);

// The inherited paragraph-level properties of the paragraph's level: from the layout placeholder
// (by idx, else by type) and from the master. Either may be none.
struct LEVEL_PROPERTIES {
    const XML_NODE* layout = nullptr;
    const XML_NODE* master = nullptr;
};
LEVEL_PROPERTIES find_level_properties(const CPptxSlidePart& part, const XML_NODE& paragraph,
                                       std::optional<std::string_view> idx, std::string_view kind);

enum class ParagraphDirection { rtl, ltr, inherit };
ParagraphDirection get_paragraph_direction(const CPptxSlidePart& part, const XML_NODE& paragraph,
                                           const DML_NONVISUAL_PROPERTIES* properties, std::string_view kind);

// The class of the paragraph block: "h-left", "h-mid", "h-right", their "-rtl" forms, or "h-" and
// one of the other alignments ("h-just", "h-dist", …).
std::string get_alignment_class(const CPptxSlidePart& part, const XML_NODE& paragraph, const XML_NODE* text_body,
                                std::optional<std::string_view> idx, std::string_view kind,
                                ParagraphDirection direction);

// The CSS font size of a run, field or other element (a paragraph): a whole number and "px" (the
// size in points, written with px), or "18pt" when no size is found.
std::string get_font_size(const CPptxSlidePart& part, const XML_NODE& item, const XML_NODE* text_body,
                          std::int64_t level, std::string_view kind);

// "left", "right", "center", "justify" or "inherit".
std::string_view get_text_align(const CPptxSlidePart& part, const XML_NODE& item, const XML_NODE& paragraph,
                                std::string_view kind);

// The language tags whose runs are written right to left; tags compare byte for byte.
const std::set<std::string_view>& rtl_language_table();

}  // namespace qelt
