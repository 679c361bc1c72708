// The section list and part ids of a loaded Word document.

#include "office/word/docx_document.h"

#include <algorithm>

namespace qelt {
namespace {

// Mirrors all 32 bits: bit 0 goes to bit 31, bit 1 to bit 30, so 4 becomes 0x20000000.
std::uint32_t reverse_bits(std::uint32_t value) {
    std::uint32_t reversed = 0;
    for (int bit = 0; bit < 32; ++bit) {
        reversed = (reversed << 1) | (value & 1u);
        value >>= 1;
    }
    return reversed;
}

// The part that a section's header or footer reference names, or none.
const CDocxHeaderFooterPart* find_referenced_part(const DOCX_PART_MAP& parts, const XML_NODE* reference) {
    if (reference == nullptr) return nullptr;
    const XML_ATTRIBUTE* id = find_first_attribute(*reference, "r:id");
    if (id == nullptr) return nullptr;
    // The map is keyed by relationship id, the same text that r:id carries. A part that failed to
    // load was never entered, so a reference to it gives null.
    const auto found = parts.find(id->value);
    return found == parts.end() ? nullptr : found->second.get();
}

}  // namespace

// Bit k of the index, for k below 14, lands on bit 13 - k of the id. Index 1 gives v = 0x20000000
// and the id 0xC0002000; index 2 gives 0xC0001000. Ids are distinct for indexes below 16384.
std::uint32_t header_footer_part_id(std::uint32_t index) {
    const std::uint32_t v = reverse_bits(4 * index);
    return ((v | 0xFFFFC000u) << 16) | (v >> 16);
}

CDocxDocument::CDocxDocument(CDocxMainPart& main_part) : main_part_(&main_part) {
    // The sections point at the part objects themselves, so the ids written by the next call are
    // visible through them.
    build_sections(sections_);
    assign_part_ids();
}

void CDocxDocument::build_sections(std::list<DOCX_SECTION>& sections) const {
    std::list<DOCX_SECTION_SPAN> spans;
    collect_sections(main_part_->body, spans);
    sections.clear();
    for (DOCX_SECTION_SPAN& span : spans) {
        // Blocks of a span without properties go with it; they are not added to a neighbouring
        // section.
        if (span.properties == nullptr) continue;
        // Sections always show their default header and footer.
        const DOCX_SECTION_PROPERTIES& properties = *span.properties;
        DOCX_SECTION& section = sections.emplace_back();
        section.properties = &properties;
        section.blocks = std::move(span.blocks);
        const auto header = [&](int page) {
            return find_referenced_part(main_part_->headers, find_header_reference(properties, page));
        };
        const auto footer = [&](int page) {
            return find_referenced_part(main_part_->footers, find_footer_reference(properties, page));
        };
        // The argument selects the reference: 0 first page, 1 default, 2 even pages.
        section.header = header(1);
        section.footer = footer(1);
        section.first_page_header = header(0);
        section.first_page_footer = footer(0);
        section.even_page_header = header(2);
        section.even_page_footer = footer(2);
    }
}

void CDocxDocument::assign_part_ids() {
    main_part_->footnotes.head.id = kFootnotesPartId;
    part_id_mask_ = kPartIdMaskBase;
    const std::size_t count = main_part_->headers.size() + main_part_->footers.size();
    std::vector<std::uint32_t> ids;
    ids.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        ids.push_back(header_footer_part_id(static_cast<std::uint32_t>(i)));
        part_id_mask_ |= ids.back();
    }
    // With three parts the ids arise as 0xC0000000, 0xC0002000, 0xC0001000, and the mask becomes
    // 0xE0003000. Sorting makes them ascend through the headers and then the footers.
    std::sort(ids.begin(), ids.end());
    auto next = ids.begin();
    // `count` is the sum of both map sizes, so `next` cannot run past the last id as long as the
    // maps stay unchanged in between.
    for (auto& [id, part] : main_part_->headers) part->head.id = *next++;
    for (auto& [id, part] : main_part_->footers) part->head.id = *next++;
}

}  // namespace qelt
