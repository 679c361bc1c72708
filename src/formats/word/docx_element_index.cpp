/*
 * Walks a Word document's model and files its runs, fields, paragraphs, tables, text boxes and
 * footnotes under numeric ids, so that a stored id can be turned back into a model object. An id
 * joins a prefix for the part with the distance in bytes from the name of the part's root element
 * to the name of the element. The body is walked first because that walk collects the footnote
 * references that decide which footnotes are indexed; headers and footers follow. The two vectors
 * that are searched by bisection are sorted last, and the lookups at the end depend on that order.
 */
#include "formats/word/docx_element_index.h"

#include <algorithm>
#include <optional>
#include <type_traits>

#include "office/xml_text.h"

namespace qelt {

namespace {

// Layout of a header or footer id under separate_bits: bits 30 and 31 are set, bits 22 to 28 hold
// the rank of the part and bits 0 to 21 the distance. Rank 3 gives the prefix 0xC0C00000. Rank 128
// would shift into bit 29, which is kTextBoxIdFlag, so ranks stop at 127.
constexpr std::uint32_t kHeaderFooterBase = 0xC0000000u;
constexpr unsigned kSeparatePartShift = 22;
constexpr std::uint32_t kSeparatePartLimit = 128;
constexpr std::uint32_t kSeparatePartMask = 0xFFC00000u;
constexpr std::uint32_t kNoDistanceLimit = 0xFFFFFFFFu;

// The walk's current part and whether it is inside a text box of the main part.
struct INDEX_CONTEXT {
    ELEMENT_ID_SPACE space;
    std::uint32_t item_flag = 0;  // kTextBoxIdFlag while a text box's paragraphs are indexed
};

// Works on addresses: the names of the node and of the root must be views into the same part's
// bytes, or the subtraction means nothing. With the root name at byte 100 and the node name at
// byte 5000 the distance is 4900 (0x1324), so the id is 0x1324 in the main part and 0xC0C01324 in
// the header of rank 3.
std::optional<std::uint32_t> element_id(const ELEMENT_ID_SPACE& space, const XML_NODE* node) {
    if (node == nullptr || space.root_name == nullptr || node->name.data() < space.root_name)
        return std::nullopt;
    const auto distance = static_cast<std::uint64_t>(node->name.data() - space.root_name);
    // Compared in 64 bits before the cast below, so a large distance is refused instead of being
    // cut to 32 bits or running into the bits of the prefix.
    if (distance >= space.distance_limit)
        return std::nullopt;
    return space.prefix | static_cast<std::uint32_t>(distance);
}

// A part without a root gets a null root name, for which element_id gives no ids at all.
ELEMENT_ID_SPACE part_space(const OOXML_PART_HEAD& head, std::uint32_t prefix, std::uint32_t limit) {
    return {head.root != nullptr ? head.root->name.data() : nullptr, prefix, limit};
}

// Fills an index that is empty except for its scheme, which decides the prefixes and limits used
// during the walk. Elements are stored as pointers into the model, not as copies.
class CIndexBuilder {
public:
    CIndexBuilder(const CDocxDocument& document, DOCX_ELEMENT_INDEX& index) : document_(document), index_(index) {}

    // The document must have a main part; the pointer is dereferenced without a test.
    void build() {
        const CDocxMainPart& main_part = *document_.main_part();
        const bool separate = index_.scheme == ELEMENT_ID_SCHEME::separate_bits;
        // Under separate_bits, distances in the main part and the footnotes stay below bit 29,
        // which leaves that bit free to mark text-box items.
        const std::uint32_t limit = separate ? kTextBoxIdFlag : kNoDistanceLimit;
        const INDEX_CONTEXT main_context{part_space(main_part.head, 0, limit)};
        for (const DOCX_SECTION& section : document_.sections()) {
            // Sections may share a part, and a section may lack some of these; add_once drops
            // repeats and nulls, so a shared header is walked once.
            for (const CDocxHeaderFooterPart* part : {section.header, section.first_page_header, section.even_page_header})
                add_once(index_.header_parts, part);
            for (const CDocxHeaderFooterPart* part : {section.footer, section.first_page_footer, section.even_page_footer})
                add_once(index_.footer_parts, part);
            for (const DOCX_BLOCK* block : section.blocks)
                index_block(*block, main_context);
        }
        const INDEX_CONTEXT footnote_context{part_space(main_part.footnotes.head, kFootnotesPartId, limit)};
        // Has to come after the loop over the sections, which fills this set. A footnote referred
        // to twice appears here once, and an id without a matching footnote is passed over.
        for (const std::string& id : index_.referenced_footnotes) {
            const auto found = main_part.footnotes.footnotes.find(id);
            if (found == main_part.footnotes.footnotes.end())
                continue;
            if (const auto key = element_id(footnote_context.space, found->second.node))
                index_.footnote_map[*key] = &found->second;
            for (const DOCX_BLOCK& block : found->second.items)
                index_block(block, footnote_context);
        }
        index_header_footer_parts(index_.header_parts, index_.header_map);
        index_header_footer_parts(index_.footer_parts, index_.footer_map);
        // paragraph_of and hyperlink_of bisect these two lists, so nothing may be appended after
        // the sorts.
        std::sort(index_.element_list.begin(), index_.element_list.end(),
                  [](const ELEMENT_ENTRY& a, const ELEMENT_ENTRY& b) { return a.id < b.id; });
        std::sort(index_.hyperlink_members.begin(), index_.hyperlink_members.end());
        // Must select the same bits as the prefixes used as keys in header_map and footer_map,
        // since header_footer_part masks an id with it and looks up the result.
        index_.header_footer_mask = separate ? kSeparatePartMask : document_.part_id_mask();
    }

private:
    static void add_once(std::vector<const CDocxHeaderFooterPart*>& parts, const CDocxHeaderFooterPart* part) {
        if (part != nullptr && std::find(parts.begin(), parts.end(), part) == parts.end())
            parts.push_back(part);
    }

    // The id bits of a header or footer part; none when the part cannot have ids of its own.
    std::optional<ELEMENT_ID_SPACE> header_footer_space(const CDocxHeaderFooterPart& part) const {
        if (index_.scheme == ELEMENT_ID_SCHEME::shared_bits)
            return part_space(part.head, part.head.id, kNoDistanceLimit);
        // The rank of the part among all headers and footers, which is the order of the model's
        // part ids, so that the same document always numbers its parts alike.
        std::uint32_t rank = 0;
        // Counts all headers first and then all footers, whether or not a section uses them. With
        // two headers, the first footer has rank 2 and the prefix 0xC0800000.
        const CDocxMainPart& main_part = *document_.main_part();
        for (const DOCX_PART_MAP* parts : {&main_part.headers, &main_part.footers}) {
            for (const auto& [relationship, candidate] : *parts) {
                if (candidate.get() == &part)
                    return rank < kSeparatePartLimit
                               ? std::optional(part_space(part.head, kHeaderFooterBase | (rank << kSeparatePartShift),
                                                          1u << kSeparatePartShift))
                               : std::nullopt;
                ++rank;
            }
        }
        return std::nullopt;
    }

    void index_header_footer_parts(const std::vector<const CDocxHeaderFooterPart*>& parts,
                                   std::map<std::uint32_t, const CDocxHeaderFooterPart*>& map) {
        for (const CDocxHeaderFooterPart* part : parts) {
            // A part without an id space stays in the list of parts, but neither it nor its
            // content enters the maps.
            const std::optional<ELEMENT_ID_SPACE> space = header_footer_space(*part);
            if (!space)
                continue;
            map[space->prefix] = part;
            for (const DOCX_BLOCK& block : part->body.items)
                index_block(block, INDEX_CONTEXT{*space});
        }
    }

    void index_block(const DOCX_BLOCK& block, const INDEX_CONTEXT& context) {
        if (const auto* paragraph = std::get_if<DOCX_PARAGRAPH>(&block))
            index_paragraph_block(*paragraph, context);
        else if (const auto* table = std::get_if<DOCX_TABLE>(&block))
            index_table_block(*table, context);
    }

    // Paragraph ids come from element_id and so never carry the text-box flag, even inside a text
    // box. The content is walked even when the paragraph itself gets no id.
    void index_paragraph_block(const DOCX_PARAGRAPH& paragraph, const INDEX_CONTEXT& context) {
        if (const auto id = element_id(context.space, paragraph.node))
            index_.paragraph_map[*id] = &paragraph;
        index_paragraph(paragraph, context);
    }

    // Rows and cells get no ids of their own. A table nested in a cell is handled by recursion
    // with the same context, so its items keep the text-box flag of the outer table.
    void index_table_block(const DOCX_TABLE& table, const INDEX_CONTEXT& context) {
        if (const auto id = element_id(context.space, table.node))
            index_.table_map[*id] = &table;
        for (const DOCX_TABLE_ITEM& item : table.items) {
            const auto* row = std::get_if<DOCX_TABLE_ROW>(&item);
            if (row == nullptr)
                continue;
            for (const DOCX_TABLE_ROW_ITEM& row_item : row->items) {
                const auto* cell = std::get_if<DOCX_TABLE_CELL>(&row_item);
                if (cell == nullptr)
                    continue;
                for (const DOCX_TABLE_CELL_ITEM& cell_item : cell->items) {
                    if (const auto* paragraph = std::get_if<DOCX_PARAGRAPH>(&cell_item))
                        index_paragraph_block(*paragraph, context);
                    else if (const auto* nested = std::get_if<DOCX_TABLE>(&cell_item))
                        index_table_block(*nested, context);
                }
            }
        }
    }

    // The id of an item inside a paragraph, which carries the text-box flag.
    std::optional<std::uint32_t> item_id(const INDEX_CONTEXT& context, const XML_NODE* node) const {
        // In the main part under separate_bits bit 29 of the distance is clear, so the exclusive
        // or simply sets it: 0x1324 becomes 0x20001324 inside a text box.
        const auto id = element_id(context.space, node);
        return id ? std::optional(*id ^ context.item_flag) : std::nullopt;
    }

    // The id must hold a value; callers return early when there is none.
    void add_element(std::optional<std::uint32_t> id, const DOCX_PARAGRAPH& paragraph) {
        index_.element_list.push_back({*id, &paragraph});
    }

    void index_paragraph(const DOCX_PARAGRAPH& paragraph, const INDEX_CONTEXT& context) {
        for (const DOCX_PARAGRAPH_ITEM& item : paragraph.items) {
            if (const auto* run = std::get_if<DOCX_RUN>(&item)) {
                index_run(*run, paragraph, context);
                // Only body runs outside text boxes are searched for footnotes and drawings. The
                // prefix test keeps out footnotes, headers and footers, and the flag test keeps
                // the walk from following a text box drawn inside another one.
                if (context.space.prefix == 0 && context.item_flag == 0)
                    collect_run_references(*run, context);
            } else if (const auto* field = std::get_if<DOCX_COMPLEX_FIELD>(&item)) {
                index_complex_field(*field, paragraph, context);
            } else if (const auto* simple = std::get_if<DOCX_SIMPLE_FIELD>(&item)) {
                // Simple fields and smart tags are indexed as a whole by their node; the runs
                // inside them are not walked.
                index_inline_object(simple->node, paragraph, context);
            } else if (const auto* smart_tag = std::get_if<DOCX_SMART_TAG>(&item)) {
                index_inline_object(smart_tag->node, paragraph, context);
            } else if (const auto* hyperlink = std::get_if<DOCX_HYPERLINK>(&item)) {
                index_hyperlink(*hyperlink, paragraph, context);
            }
        }
    }

    // The result tells index_hyperlink whether the run got an id, and so whether to record it as a
    // member of the link.
    bool index_run(const DOCX_RUN& run, const DOCX_PARAGRAPH& paragraph, const INDEX_CONTEXT& context) {
        const auto id = item_id(context, run.node);
        if (!id)
            return false;
        index_.run_map[*id] = &run;
        add_element(id, paragraph);
        return true;
    }

    bool index_complex_field(const DOCX_COMPLEX_FIELD& field, const DOCX_PARAGRAPH& paragraph,
                             const INDEX_CONTEXT& context) {
        const auto id = item_id(context, field.node);
        if (!id)
            return false;
        index_.field_map[*id] = &field;
        add_element(id, paragraph);
        // Lets the export start from a field's begin run and step through the children of its
        // paragraph to find the field's other runs.
        if (field.node != nullptr && paragraph.node != nullptr)
            index_.field_paragraphs[field.node] = paragraph.node;
        return true;
    }

    bool index_inline_object(const XML_NODE* node, const DOCX_PARAGRAPH& paragraph, const INDEX_CONTEXT& context) {
        const auto id = item_id(context, node);
        if (!id)
            return false;
        index_.inline_object_map[*id] = node;
        add_element(id, paragraph);
        return true;
    }

    void index_hyperlink(const DOCX_HYPERLINK& hyperlink, const DOCX_PARAGRAPH& paragraph,
                         const INDEX_CONTEXT& context) {
        for (const DOCX_HYPERLINK_ITEM& item : hyperlink.items) {
            // The key is the address of the model item, not of its XML node. This matters for
            // simple fields, because inline_object_map holds their node, which hyperlink_of would
            // not find.
            const void* member = nullptr;
            if (const auto* run = std::get_if<DOCX_RUN>(&item))
                member = index_run(*run, paragraph, context) ? run : nullptr;
            else if (const auto* field = std::get_if<DOCX_COMPLEX_FIELD>(&item))
                member = index_complex_field(*field, paragraph, context) ? field : nullptr;
            else if (const auto* simple = std::get_if<DOCX_SIMPLE_FIELD>(&item))
                member = index_inline_object(simple->node, paragraph, context) ? simple : nullptr;
            if (member != nullptr)
                index_.hyperlink_members.emplace_back(member, &hyperlink);
        }
        if (const auto id = item_id(context, hyperlink.node))
            index_.hyperlink_ids[&hyperlink] = *id;
    }

    // Footnotes the body refers to and the text boxes drawn in it.
    void collect_run_references(const DOCX_RUN& run, const INDEX_CONTEXT& context) {
        for (const DOCX_RUN_ITEM& item : run.items) {
            if (const auto* node = std::get_if<0>(&item)) {
                if (xml_name_equals((*node)->name, "w:footnoteReference"))
                    if (const XML_ATTRIBUTE* id = find_xml_attribute(**node, "w:id"))
                        index_.referenced_footnotes.insert(view_to_string(id->value));
            } else if (const auto* drawing = std::get_if<DOCX_DRAWING>(&item)) {
                index_drawing(*drawing, context);
            } else if (const auto* alternate = std::get_if<DOCX_ALTERNATE_CONTENT>(&item)) {
                // The choices are alternative forms of the same content, so just one is indexed:
                // the last. Text boxes in earlier choices get no ids.
                const DOCX_CHOICE* last_choice = nullptr;
                for (const DOCX_ALTERNATE_CONTENT_ITEM& choice : alternate->items)
                    if (const auto* candidate = std::get_if<DOCX_CHOICE>(&choice))
                        last_choice = candidate;
                if (last_choice != nullptr)
                    for (const DOCX_DRAWING& choice_drawing : last_choice->items)
                        index_drawing(choice_drawing, context);
            }
        }
    }

    void index_drawing(const DOCX_DRAWING& drawing, const INDEX_CONTEXT& context) {
        for (const DOCX_DRAWING_FRAME& frame : drawing.items)
            for (const DOCX_DRAWING_FRAME_ITEM& frame_item : frame.items)
                if (const auto* graphic = std::get_if<DOCX_GRAPHIC>(&frame_item))
                    for (const DOCX_SHAPE_TEXT& shape : graphic->shape_texts)
                        for (const DOCX_TEXT_BOX& box : shape.items)
                            index_text_box(box, context);
    }

    void index_text_box(const DOCX_TEXT_BOX& box, const INDEX_CONTEXT& context) {
        if (const auto id = element_id(context.space, box.node))
            index_.text_box_map[*id] = &box;
        // Drawings are followed only while the flag is clear, so this turns it on. The box's own
        // id above is made without it.
        const INDEX_CONTEXT inside{context.space, context.item_flag ^ kTextBoxIdFlag};
        for (const DOCX_TEXT_BOX_ITEM& item : box.items) {
            if (const auto* paragraph = std::get_if<DOCX_PARAGRAPH>(&item))
                index_paragraph_block(*paragraph, inside);
            else if (const auto* table = std::get_if<DOCX_TABLE>(&item))
                index_table_block(*table, inside);
        }
    }

    const CDocxDocument& document_;
    DOCX_ELEMENT_INDEX& index_;
};

}  // namespace

const DOCX_PARAGRAPH* DOCX_ELEMENT_INDEX::paragraph_of(std::uint32_t id) const {
    // Bisection stops at the first id not below the one sought, hence the equality test: with ids
    // 10 and 20, a search for 15 lands on 20 and must give null.
    const auto found = std::lower_bound(element_list.begin(), element_list.end(), id,
                                        [](const ELEMENT_ENTRY& entry, std::uint32_t key) { return entry.id < key; });
    return found != element_list.end() && found->id == id ? found->paragraph : nullptr;
}

const DOCX_HYPERLINK* DOCX_ELEMENT_INDEX::hyperlink_of(const void* item) const {
    const auto found =
        std::lower_bound(hyperlink_members.begin(), hyperlink_members.end(), item,
                         [](const std::pair<const void*, const DOCX_HYPERLINK*>& entry, const void* key) {
                             // std::less gives a total order even for pointers to unrelated
                             // objects, which the plain operator does not promise.
                             return std::less<const void*>()(entry.first, key);
                         });
    return found != hyperlink_members.end() && found->first == item ? found->second : nullptr;
}

const CDocxHeaderFooterPart* DOCX_ELEMENT_INDEX::header_footer_part(std::uint32_t id) const {
    // Under separate_bits 0xC0C01324 is reduced to 0xC0C00000, the key of the part. Main-part ids
    // stay below 0x40000000 even with the text-box flag, so they match no key and give null.
    const std::uint32_t prefix = id & header_footer_mask;
    for (const auto* map : {&header_map, &footer_map}) {
        const auto found = map->find(prefix);
        if (found != map->end())
            return found->second;
    }
    return nullptr;
}

void build_element_index(const CDocxDocument& document, ELEMENT_ID_SCHEME scheme, DOCX_ELEMENT_INDEX& index) {
    // Clears what an earlier build left behind. The scheme is set after this, since the reset puts
    // it back to its default, and before the build, which reads it.
    index = DOCX_ELEMENT_INDEX{};
    index.scheme = scheme;
    CIndexBuilder(document, index).build();
}

}  // namespace qelt
