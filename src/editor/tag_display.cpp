/*
 * Turns a unit's text and its tag codes into one display string with the tags written in braces,
 * and reads an edited display back into text and codes. Building goes from a record through
 * build_tagged_display_text, which also fills the spans that styled_display_text uses to mark the
 * tag bytes. Reading back in get_text_and_tags depends on that mark, so a brace typed without it
 * stays ordinary text. Offsets and positions count bytes throughout.
 */
#include "editor/tag_display.h"

#include "project/data_file.h"

namespace qelt {

// A code is shown when its level is not above the requested one, so TAG_LEVEL_FORMATTING hides
// styles, fonts and font sizes. Kinds not listed here count as common formatting.
int tag_level(TAG_CODE code) {
    switch (tag_kind(code)) {
    case TAG_OBJECT:
    case TAG_FIELD:
    case TAG_FOOTNOTE:
    case TAG_MARK: return TAG_LEVEL_ELEMENTS;
    case TAG_STYLE:
    case TAG_FONT:
    case TAG_FONT_SIZE: return TAG_LEVEL_ALL;
    default: return TAG_LEVEL_FORMATTING;
    }
}

std::uint8_t tag_style(TAG_CODE code) {
    return (code & (TAG_VALID_BIT | TAG_ELEMENT_BIT)) == (TAG_VALID_BIT | TAG_ELEMENT_BIT) ? STYLE_ELEMENT_TAG
                                                                                          : STYLE_FORMATTING_TAG;
}

// The codes must come in ascending offset order, because the text is copied forward once and the
// first offset past its end stops the loop. With the text "abcd" and a code named "x" at offset 2,
// the display is "ab{x}cd" and the span has position 2 and length 3.
std::string build_tagged_display_text(std::string_view text, const std::vector<TAG_CODE>& codes, int level,
                                      std::vector<TAG_SPAN>& spans) {
    spans.clear();
    std::string display;
    std::size_t copied = 0;
    for (const TAG_CODE code : codes) {
        if ((code & TAG_VALID_BIT) == 0 || tag_level(code) > level)
            continue;
        const std::size_t offset = tag_offset(code);
        // A closing code at the very end of the text belongs to it; only codes past the end are stale.
        if (offset > text.size())
            break;
        // Codes sharing an offset copy nothing here the second time, so their tags stand side by
        // side in list order.
        if (offset > copied) {
            display.append(text.substr(copied, offset - copied));
            copied = offset;
        }
        const std::string name = tag_code_to_text(code);
        if (name.empty())
            continue;
        spans.push_back({display.size(), name.size() + 2, code});
        display += '{';
        display += name;
        display += '}';
    }
    display.append(text.substr(copied));
    return display;
}

bool build_display_text(const CDataFile& file, int unit, int level, std::string& text, std::vector<TAG_SPAN>& spans) {
    text.clear();
    spans.clear();
    if (unit < 0 || static_cast<std::size_t>(unit) >= file.records.size())
        return false;
    const CTranslationRecord& record = file.records[static_cast<std::size_t>(unit)];
    if ((record.flags & RECORD_SOURCE_PATCHED) != 0 || !file.processor) {
        text = record.source;
        return true;
    }
    std::vector<TAG_CODE> codes;
    // Without codes the processor's own unit text is shown instead of the record's source, and the
    // spans stay empty.
    if (file.processor->get_unit_tags(codes, unit) == 0) {
        text = file.processor->get_unit_text(unit);
        return true;
    }
    text = build_tagged_display_text(record.source, codes, level, spans);
    return true;
}

bool build_target_display_text(const CDataFile& file, int unit, std::string& text, std::vector<TAG_SPAN>& spans) {
    if (unit < 0 || static_cast<std::size_t>(unit) >= file.records.size())
        return false;
    const CTranslationRecord& record = file.records[static_cast<std::size_t>(unit)];
    if ((record.flags & RECORD_TARGET_IS_SOURCE) != 0)
        return build_display_text(file, unit, TAG_LEVEL_ALL, text, spans);
    text = build_tagged_display_text(record.target, record.target_tags, TAG_LEVEL_ALL, spans);
    return true;
}

STYLED_TEXT styled_display_text(std::string_view text, const std::vector<TAG_SPAN>& spans) {
    STYLED_TEXT cells;
    cells.reserve(text.size());
    for (const char ch : text)
        cells.push_back({ch, 0});
    for (const TAG_SPAN& span : spans)
        for (std::uint64_t i = span.position; i < span.position + span.length && i < cells.size(); ++i)
            cells[i].style = tag_style(span.code);
    return cells;
}

TARGET_CONTENT get_text_and_tags(const STYLED_TEXT& cells) {
    TARGET_CONTENT content;
    std::string name;
    bool in_name = false;
    for (const STYLED_CELL& cell : cells) {
        if (cell.ch == 0)
            break;
        if ((cell.style & STYLE_TAG_BIT) == 0) {
            content.text += cell.ch;
            continue;
        }
        if (cell.ch == '{') {
            in_name = true;
            name.clear();
        } else if (cell.ch == '}' && in_name) {
            in_name = false;
            const TAG_CODE code = parse_tag_code(name);
            // The offset is the length of the plain text gathered so far: reading "ab{x}cd" back
            // gives 2. A tag beyond TAG_MAX_OFFSET is dropped.
            if (code != 0 && content.text.size() <= TAG_MAX_OFFSET)
                content.tags.push_back(tag_with_offset(code, static_cast<std::uint32_t>(content.text.size())));
        } else if (in_name) {
            name += cell.ch;
        }
    }
    return content;
}

}  // namespace qelt
