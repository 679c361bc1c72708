// Readers of block containers, paragraphs, runs, fields, hyperlinks and smart tags.

#include "office/word/docx_model.h"

#include <algorithm>
#include <array>

namespace qelt {
namespace {

// Errors travel as the returned text: empty means success, and the readers pass the first
// non-empty text up unchanged, so one bad w:t ends the reading of the whole body.
constexpr const char* kIncorrectText = "Incorrect w:t node.";

// Children of a run kept as raw nodes: its text, tabs, breaks and field codes.
constexpr std::array<std::string_view, 13> kRunContentNames = {
    "w:br", "w:cr", "w:fldChar", "w:instrText", "w:tab", "w:sym", "w:footnoteRef", "w:separator",
    "w:continuationSeparator", "w:noBreakHyphen", "w:softHyphen", "w:footnoteReference",
    "w:lastRenderedPageBreak"};

// Children of "w:pPr" kept as raw nodes.
constexpr std::array<std::string_view, 29> kParagraphPropertyNames = {
    "w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl",
    "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens", "w:kinsoku",
    "w:wordWrap", "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE", "w:autoSpaceDN", "w:bidi",
    "w:adjustRightInd", "w:snapToGrid", "w:spacing", "w:ind", "w:contextualSpacing", "w:suppressOverlap",
    "w:jc", "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:cnfStyle"};

// Compares the full name, prefix included, by linear search. N is deduced, so the run and
// paragraph tables can share this helper although their sizes differ.
template <std::size_t N>
bool name_in(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the first "w:fldChar" of a run says about fields.
enum class FIELD_MARK { none, begin, end, other };

// Looks at the items and not at the XML, so run.read() must have succeeded first. The first
// w:fldChar decides alone: a run holding a begin and then an end counts as begin. A missing type
// or any other value, such as "separate", gives other.
FIELD_MARK field_mark(const DOCX_RUN& run) {
    for (const DOCX_RUN_ITEM& item : run.items) {
        // Alternative 0 holds raw nodes, the only place where a w:fldChar can be; text, tabs and
        // breaks share it, hence the name test below.
        if (item.index() != 0) continue;
        const XML_NODE* node = std::get<0>(item);
        if (node->name != "w:fldChar") continue;
        const XML_ATTRIBUTE* type = find_first_attribute(*node, "w:fldCharType");
        if (type == nullptr) return FIELD_MARK::other;
        if (type->value == "begin") return FIELD_MARK::begin;
        if (type->value == "end") return FIELD_MARK::end;
        return FIELD_MARK::other;
    }
    return FIELD_MARK::none;
}

// Accepts an empty w:t or one whose single child is character data. Two children, or one child
// element, make it invalid, and DOCX_RUN::read then fails.
bool is_valid_text_element(const XML_NODE& text) {
    if (text.children.empty()) return true;
    return text.children.size() == 1 && text.children.front().kind == XML_NODE_KIND::text;
}

// Gathers the runs that follow the begin run at `position` into `field`, up to the first end run,
// which is dropped; `position` ends on it. `closed` tells whether an end was found before the
// siblings ran out (then `position` is the end of `children`).
std::string gather_complex_field(const XML_CHILDREN& children, XML_CHILDREN::const_iterator& position,
                                 DOCX_COMPLEX_FIELD& field, bool& closed) {
    // The field is identified by its begin run, which is not stored among the items; gathering
    // starts with the sibling after it.
    field.node = &*position;
    closed = false;
    for (++position; position != children.end(); ++position) {
        const XML_NODE& child = *position;
        if (child.name == "w:hyperlink") {
            // A hyperlink inside a field is kept as a raw node. Its runs are not read here, so
            // field characters in it do not affect the search for the end.
            field.items.emplace_back(std::in_place_index<1>, &child);
            continue;
        }
        // Siblings other than runs and hyperlinks are left out of the field, for example a
        // w:smartTag between begin and end.
        if (child.name != "w:r") continue;
        DOCX_RUN run{&child, {}};
        if (std::string error = run.read(); !error.empty()) return error;
        // The run has to be read before its mark can be known. A "separate" run has the mark other
        // and is appended like the rest, so the items hold the field's code runs and result runs
        // in one sequence.
        if (field_mark(run) == FIELD_MARK::end) {
            closed = true;
            break;
        }
        field.items.emplace_back(std::in_place_index<0>, std::move(run));
    }
    fit_items(field.items);
    return {};
}

// Reads the "w:r" at `position` of a paragraph and what follows from it: a plain run, a whole
// field, or nothing for field characters outside a gathered field. `open_fields` is null inside a
// hyperlink, which counts no fields.
template <class ITEMS>
std::string read_run_or_field(const XML_CHILDREN& children, XML_CHILDREN::const_iterator& position,
                              ITEMS& items, int* open_fields) {
    // Every run is read in full, even one that is then dropped, because field_mark needs its
    // items. A malformed w:t in a dropped run is therefore still an error.
    DOCX_RUN run{&*position, {}};
    if (std::string error = run.read(); !error.empty()) return error;
    switch (field_mark(run)) {
    case FIELD_MARK::none:
        items.emplace_back(std::in_place_index<0>, std::move(run));
        return {};
    case FIELD_MARK::end:
        // An end met here was not consumed by gather_complex_field, so it belongs to a field begun
        // earlier, typically in a previous paragraph. Lowering the count is what lets
        // skip_field_paragraphs notice that the field is over.
        if (open_fields != nullptr) --*open_fields;
        return {};
    case FIELD_MARK::other:
        return {};
    case FIELD_MARK::begin:
        break;
    }
    // Counted up before gathering and down again only if the end was found. Begin, code, end in
    // one paragraph takes the count 0, 1, 0; without the end it stays at 1, which tells
    // read_container_paragraph that the field runs on into later paragraphs.
    if (open_fields != nullptr) ++*open_fields;
    DOCX_COMPLEX_FIELD field;
    bool closed = false;
    std::string error = gather_complex_field(children, position, field, closed);
    if (!error.empty()) return error;
    if (closed && open_fields != nullptr) --*open_fields;
    // A closed field leaves `position` on its end run, so the caller's increment moves on to the
    // first sibling after the field.
    items.emplace_back(std::in_place_index<1>, std::move(field));
    // Back on the last child, so the caller's step ends its loop.
    if (!closed) position = XML_CHILDREN::const_iterator(&children.back());
    return {};
}

}  // namespace

// Returns null when the attribute is absent; with duplicates the first one wins. The pointer
// refers into the node's own attribute list.
const XML_ATTRIBUTE* find_first_attribute(const XML_NODE& node, std::string_view name) {
    for (const XML_ATTRIBUTE& attribute : node.attributes) {
        if (attribute.name == name) return &attribute;
    }
    return nullptr;
}

// Sorts the children into variant items in document order: 0 raw nodes, 1 pictures, 2 drawings, 3
// embedded objects, 4 alternate content, 5 run properties. Children with other names are skipped
// without an error, whereas a failing child reader fails the whole run.
std::string DOCX_RUN::read() {
    reserve_per_child(items, *node);
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:t") {
            if (!is_valid_text_element(child)) return kIncorrectText;
            items.emplace_back(std::in_place_index<0>, &child);
        } else if (name_in(child.name, kRunContentNames)) {
            items.emplace_back(std::in_place_index<0>, &child);
        } else if (child.name == "w:rPr") {
            // An empty w:rPr leaves no item, so a run without alternative 5 either has no
            // properties element or has an empty one.
            if (has_children(child)) items.emplace_back(std::in_place_index<5>, collect_child_elements(child));
        } else if (child.name == "w:drawing") {
            if (std::string error = read_item<2, DOCX_DRAWING>(child, items); !error.empty()) return error;
        } else if (child.name == "w:pict") {
            if (std::string error = read_item<1, DOCX_PICTURE>(child, items); !error.empty()) return error;
        } else if (child.name == "w:object") {
            if (std::string error = read_item<3, DOCX_EMBEDDED_OBJECT>(child, items); !error.empty()) return error;
        } else if (child.name == "mc:AlternateContent") {
            if (std::string error = read_item<4, DOCX_ALTERNATE_CONTENT>(child, items); !error.empty()) return error;
        }
    }
    fit_items(items);
    return {};
}

std::string DOCX_SECTION_PROPERTIES::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:footnotePr") {
            items.emplace_back(std::in_place_index<1>, collect_child_elements(child));
        } else if (child.name == "w:cols" || !has_children(child)) {
            // Besides w:cols, which is kept with or without children, only childless elements
            // pass. A leaf such as w:pgSz is stored, while an element with children of its own is
            // skipped unless it is w:footnotePr, handled above.
            items.emplace_back(std::in_place_index<0>, &child);
        }
    }
    fit_items(items);
    return {};
}

std::string DOCX_PARAGRAPH_PROPERTIES::read() {
    reserve_per_child(items, *node);
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:rPr") {
            if (has_children(child)) items.emplace_back(std::in_place_index<1>, collect_child_elements(child));
        } else if (child.name == "w:sectPr") {
            if (std::string error = read_item<2, DOCX_SECTION_PROPERTIES>(child, items); !error.empty()) return error;
        } else if (child.name == "w:numPr") {
            // Unlike w:rPr above, w:numPr is recorded even when it has no children, so a group
            // found here may be empty.
            items.emplace_back(std::in_place_index<3>, collect_child_elements(child));
        } else if (name_in(child.name, kParagraphPropertyNames)) {
            items.emplace_back(std::in_place_index<0>, &child);
        }
    }
    fit_items(items);
    return {};
}

// Takes only the direct w:r children and does not look at their field marks: the field is complete
// in this one element, so no begin or end has to be matched.
std::string DOCX_SIMPLE_FIELD::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name != "w:r") continue;
        DOCX_RUN run{&child, {}};
        if (std::string error = run.read(); !error.empty()) return error;
        items.push_back(std::move(run));
    }
    fit_items(items);
    return {};
}

// Recurses into nested smart tags, so the depth of calls follows the nesting in the document. Runs
// are stored as plain runs whatever field characters they hold, and the paragraph's open-field
// count is not touched.
std::string DOCX_SMART_TAG::read() {
    for (const XML_NODE& child : node->children) {
        if (child.name == "w:r") {
            if (std::string error = read_item<0, DOCX_RUN>(child, items); !error.empty()) return error;
        } else if (child.name == "w:smartTag") {
            if (std::string error = read_item<1, DOCX_SMART_TAG>(child, items); !error.empty()) return error;
        }
    }
    fit_items(items);
    return {};
}

// A w:sdt keeps its runs one level down, in w:sdtContent, while w:hyperlink and w:ins hold them
// directly. The result is null only for a w:sdt without that child.
const XML_NODE* run_wrapper_content(const XML_NODE& wrapper) {
    return wrapper.name == "w:sdt" ? find_xml_child(wrapper, "w:sdtContent") : &wrapper;
}

// The elements that DOCX_PARAGRAPH::read stores as a DOCX_HYPERLINK. Insertions and inline content
// controls take the same path, so code that needs a real link must check the node's name.
bool is_run_wrapper(std::string_view name) { return name == "w:hyperlink" || name == "w:ins" || name == "w:sdt"; }

std::string collect_paragraph_runs(DOCX_HYPERLINK& hyperlink) {
    const XML_NODE* content = run_wrapper_content(*hyperlink.node);
    // A content control without content is not an error; the caller still appends the wrapper,
    // with no items.
    if (content == nullptr) return {};
    const XML_CHILDREN& children = content->children;
    for (auto position = children.begin(); position != children.end(); ++position) {
        const XML_NODE& child = *position;
        if (child.name == "w:r") {
            // Null for the count means that a begin or end inside the wrapper cannot change how
            // many fields the surrounding paragraph leaves open.
            std::string error = read_run_or_field(children, position, hyperlink.items, nullptr);
            if (!error.empty()) return error;
        } else if (child.name == "w:fldSimple") {
            if (std::string error = read_item<2, DOCX_SIMPLE_FIELD>(child, hyperlink.items); !error.empty()) return error;
        }
    }
    fit_items(hyperlink.items);
    return {};
}

// Adjusts `open_fields` without resetting it, so a caller can carry one count across several
// paragraphs. Whoever starts a new sequence must set it to 0 first.
std::string DOCX_PARAGRAPH::read(int& open_fields) {
    const XML_CHILDREN& children = node->children;
    reserve_per_child(items, *node);
    for (auto position = children.begin(); position != children.end(); ++position) {
        const XML_NODE& child = *position;
        std::string error;
        if (child.name == "w:r") {
            // May move `position` over many siblings when a field begins here, which is why the
            // loop runs on an iterator. `child` still names the begin run afterwards, not the
            // element at `position`.
            error = read_run_or_field(children, position, items, &open_fields);
        } else if (child.name == "w:pPr") {
            DOCX_PARAGRAPH_PROPERTIES properties{&child, {}};
            error = properties.read();
            if (error.empty()) items.emplace_back(std::in_place_index<5>, std::move(properties));
        } else if (child.name == "w:fldSimple") {
            DOCX_SIMPLE_FIELD field{&child, {}};
            error = field.read();
            if (error.empty()) items.emplace_back(std::in_place_index<2>, std::move(field));
        } else if (is_run_wrapper(child.name)) {
            DOCX_HYPERLINK hyperlink{&child, {}};
            error = collect_paragraph_runs(hyperlink);
            if (error.empty()) items.emplace_back(std::in_place_index<3>, std::move(hyperlink));
        } else if (child.name == "w:smartTag") {
            DOCX_SMART_TAG tag{&child, {}};
            error = tag.read();
            if (error.empty()) items.emplace_back(std::in_place_index<4>, std::move(tag));
        }
        // One check serves all branches. The failed record was not appended, but items read before
        // it stay in the list.
        if (!error.empty()) return error;
    }
    fit_items(items);
    return {};
}

// Drops everything from the paragraph after `position` up to and including the one that closes the
// last open field. If A begins a field, B has no marks and C has the end, the count stays 1
// through B, drops to 0 in C, and `position` rests on C. When the siblings run out, or on an
// error, `ended` is true.
FIELD_SKIP_RESULT skip_field_paragraphs(const XML_CHILDREN& children, XML_CHILDREN::const_iterator& position,
                                        int& open_fields) {
    for (++position; position != children.end(); ++position) {
        // Tables and other blocks between the paragraphs of an open field are passed over without
        // being read, so they vanish with it.
        if (position->name != "w:p") continue;
        // Read only for its effect on the count; the paragraph's contents are thrown away.
        DOCX_PARAGRAPH dropped{&*position, {}};
        if (std::string error = dropped.read(open_fields); !error.empty()) return {true, std::move(error)};
        if (open_fields == 0) return {false, {}};
    }
    return {true, {}};
}

// Reads the paragraph at `position` and decides whether it stays. One that leaves a field open is
// dropped, together with the paragraphs the field spans, and `position` then moves forward with
// them.
CONTAINER_PARAGRAPH read_container_paragraph(const XML_CHILDREN& children, XML_CHILDREN::const_iterator& position,
                                             DOCX_PARAGRAPH& paragraph) {
    int open_fields = 0;
    paragraph.node = &*position;
    if (std::string error = paragraph.read(open_fields); !error.empty()) return {false, true, std::move(error)};
    // A count below zero comes from an end without a begin in this paragraph; such a paragraph is
    // kept like one whose fields all balance.
    if (open_fields <= 0) return {true, false, {}};
    FIELD_SKIP_RESULT skipped = skip_field_paragraphs(children, position, open_fields);
    return {false, skipped.ended, std::move(skipped.error)};
}

std::string DOCX_BODY::read() {
    const XML_CHILDREN& children = node->children;
    for (auto position = children.begin(); position != children.end(); ++position) {
        const XML_NODE& child = *position;
        if (child.name == "w:p") {
            DOCX_PARAGRAPH paragraph;
            CONTAINER_PARAGRAPH result = read_container_paragraph(children, position, paragraph);
            if (!result.error.empty()) return result.error;
            if (result.keep) items.emplace_back(std::in_place_index<0>, std::move(paragraph));
            // `position` already equals children.end() here, so the loop must be left before its
            // increment.
            if (result.container_ended) break;
        } else if (child.name == "w:tbl") {
            if (std::string error = read_item<1, DOCX_TABLE>(child, items); !error.empty()) return error;
        } else if (child.name == "w:sdt") {
            // Of a block-level content control only the first paragraph directly inside
            // w:sdtContent is taken; one without such a paragraph adds nothing.
            const XML_NODE* first = find_xml_path(&child, {"w:sdtContent", "w:p"});
            if (first == nullptr) continue;
            // Needed only as an argument. The count is not consulted afterwards, so this paragraph
            // is kept even if it leaves a field open, and nothing after it is skipped.
            int open_fields = 0;
            DOCX_PARAGRAPH paragraph{first, {}};
            if (std::string error = paragraph.read(open_fields); !error.empty()) return error;
            items.emplace_back(std::in_place_index<0>, std::move(paragraph));
        } else if (child.name == "w:sectPr") {
            if (std::string error = read_item<2, DOCX_SECTION_PROPERTIES>(child, items); !error.empty()) return error;
        }
    }
    fit_items(items);
    return {};
}

}  // namespace qelt
