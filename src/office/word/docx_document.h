#pragma once
// A loaded Word document as one processor sees it: the sections of its body with their default
// header and footer, and the ids that keep the element ids of footnotes, headers and footers
// apart from those of the main part.

#include "office/word/docx_main_part.h"

#include <cstdint>
#include <list>
#include <vector>

namespace qelt {

// A section of the body: its properties (never null), its default header and footer parts (null
// when it has none), its blocks, and the header and footer parts its first page and its even
// pages show (the default ones where it names none of their own).
struct DOCX_SECTION {
    const DOCX_SECTION_PROPERTIES* properties = nullptr;
    const CDocxHeaderFooterPart* header = nullptr;
    const CDocxHeaderFooterPart* footer = nullptr;
    std::vector<const DOCX_BLOCK*> blocks;
    const CDocxHeaderFooterPart* first_page_header = nullptr;
    const CDocxHeaderFooterPart* first_page_footer = nullptr;
    const CDocxHeaderFooterPart* even_page_header = nullptr;
    const CDocxHeaderFooterPart* even_page_footer = nullptr;
};

// Part ids: the main part keeps 0, the footnotes part gets kFootnotesPartId, headers and footers
// distinct ids from 0xC0000000 up.
inline constexpr std::uint32_t kFootnotesPartId = 0x80000000u;
inline constexpr std::uint32_t kPartIdMaskBase = 0xE0000000u;

class CDocxDocument {
public:
    // Builds the section list and numbers the footnotes, header and footer parts of `main_part`,
    // which stays with its package and must outlive this object.
    explicit CDocxDocument(CDocxMainPart& main_part);

    CDocxMainPart* main_part() const { return main_part_; }
    const std::list<DOCX_SECTION>& sections() const { return sections_; }
    std::uint32_t part_id_mask() const { return part_id_mask_; }

    // Fills `sections` from the body's spans; spans without section properties are dropped.
    void build_sections(std::list<DOCX_SECTION>& sections) const;

private:
    void assign_part_ids();

    CDocxMainPart* main_part_;
    std::list<DOCX_SECTION> sections_;
    std::uint32_t part_id_mask_ = kPartIdMaskBase;
};

// The id of the i-th header or footer part before sorting: 0xC0000000 with the lowest 14 bits of
// i written in reverse order above bit 2, so ids of neighbouring parts lie far apart.
std::uint32_t header_footer_part_id(std::uint32_t index);

}  // namespace qelt
