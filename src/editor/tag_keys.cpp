/*
 * Edits the styled cells of an editor for the tag keys and decides whether the caret permits a
 * split or merge of units. The cell functions work on bytes and clamp or check positions against
 * the content, so a caret past the end is tolerated. The split and merge functions first ask the
 * caret, then the data file, and report which of the two said no. After a successful change,
 * update_memory_after_unit_change brings the file's memory into line with the records.
 */
#include "editor/tag_keys.h"

#include <algorithm>
#include <string>

#include "project/data_file.h"

namespace qelt {
namespace {

// Compares single bytes, so a non-ASCII space such as U+00A0 counts as a letter in the split and
// merge checks.
bool is_blank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// A code without its offset, for comparing tags that stand in different texts.
TAG_CODE tag_identity(TAG_CODE code) { return code & ~TAG_OFFSET_MASK; }

std::size_t clamp_to(const STYLED_TEXT& cells, std::size_t position) { return std::min(position, cells.size()); }

}  // namespace

// Pairs the source tags with the target's in source order and inserts the first one left without a
// partner. If the source shows A, B, A and the target holds A, B, the second A is inserted. One
// call adds one tag, so repeated calls fill in the rest.
bool insert_missing_tag(STYLED_TEXT& cells, std::size_t& caret, const std::vector<TAG_SPAN>& source_tags) {
    std::vector<TAG_CODE> present = get_text_and_tags(cells).tags;
    for (const TAG_SPAN& span : source_tags) {
        const auto match = std::find_if(present.begin(), present.end(), [&](TAG_CODE code) {
            return tag_identity(code) == tag_identity(span.code);
        });
        if (match != present.end()) {
            // A matched tag is used up, otherwise one target tag would satisfy several equal
            // source tags.
            present.erase(match);
            continue;
        }
        const std::string text = "{" + tag_code_to_text(span.code) + "}";
        const std::uint8_t style = tag_style(span.code);
        STYLED_TEXT tag;
        for (const char ch : text)
            tag.push_back({ch, style});
        caret = clamp_to(cells, caret);
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(caret), tag.begin(), tag.end());
        caret += tag.size();
        return true;
    }
    return false;
}

bool toggle_tags(STYLED_TEXT& cells, std::size_t start, std::size_t end) {
    start = clamp_to(cells, start);
    end = clamp_to(cells, end);
    if (start >= end)
        return false;
    const auto first = cells.begin() + static_cast<std::ptrdiff_t>(start);
    const auto last = cells.begin() + static_cast<std::ptrdiff_t>(end);
    if (std::any_of(first, last, [](const STYLED_CELL& cell) { return (cell.style & STYLE_TAG_BIT) != 0; })) {
        // Just the cells inside the range lose their style; a tag reaching beyond it keeps the
        // style on its outer part.
        std::for_each(first, last, [](STYLED_CELL& cell) { cell.style = 0; });
        return true;
    }
    bool changed = false;
    bool in_name = false;
    std::size_t open = 0;
    std::string name;
    for (std::size_t i = start; i < end; ++i) {
        const char ch = cells[i].ch;
        // Both braces must lie inside the range for a name to be recognized. A second "{" within
        // an open name does not start a new one but becomes part of the name.
        if (ch == '{' && !in_name) {
            in_name = true;
            open = i;
            name.clear();
        } else if (ch == '}' && in_name) {
            const TAG_CODE code = parse_tag_code(name);
            if (code != 0) {
                for (std::size_t j = open; j <= i; ++j)
                    cells[j].style = tag_style(code);
                changed = true;
            }
            in_name = false;
        } else if (in_name) {
            name += ch;
        }
    }
    return changed;
}

void replace_range(STYLED_TEXT& cells, std::size_t start, std::size_t end, std::string_view text) {
    start = clamp_to(cells, start);
    // An end before the start gives an empty range, which makes the call a pure insertion at the
    // start.
    end = std::max(start, clamp_to(cells, end));
    STYLED_TEXT inserted;
    for (const char ch : text)
        inserted.push_back({ch, 0});
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(start), cells.begin() + static_cast<std::ptrdiff_t>(end));
    cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(start), inserted.begin(), inserted.end());
}

// Maps a caret in the tagged display to a position in the text without tags. With a styled "{x}"
// followed by "Hi. Go" and the caret before the "G", the caret is 7 and the result 4. Any byte
// that is not blank counts as a letter here, digits and punctuation included.
std::optional<std::size_t> split_position(const STYLED_TEXT& cells, std::size_t caret) {
    if (caret == 0 || caret >= cells.size())
        return std::nullopt;
    std::size_t position = 0;
    bool letter_before = false;
    for (std::size_t i = 0; i < caret; ++i) {
        if ((cells[i].style & STYLE_TAG_BIT) != 0)
            continue;
        ++position;
        letter_before = letter_before || !is_blank(cells[i].ch);
    }
    const bool letter_after =
        std::any_of(cells.begin() + static_cast<std::ptrdiff_t>(caret), cells.end(), [](const STYLED_CELL& cell) {
            return (cell.style & STYLE_TAG_BIT) == 0 && !is_blank(cell.ch);
        });
    if (!letter_before || !letter_after)
        return std::nullopt;
    return position;
}

UNIT_KEY_RESULT split_at_caret(CDataFile& file, int unit, const STYLED_TEXT& cells, std::size_t caret,
                               PREVIEW_CHANGE& change) {
    const std::optional<std::size_t> position = split_position(cells, caret);
    if (!position)
        return UNIT_KEY_RESULT::nothing;
    // The file is asked before it is changed, so split_unit does not run on a unit that
    // can_split_unit rejects.
    if (!file.can_split_unit(unit, *position) || !file.split_unit(unit, *position, change))
        return UNIT_KEY_RESULT::refused;
    return UNIT_KEY_RESULT::done;
}

UNIT_KEY_RESULT merge_at_caret(CDataFile& file, int unit, const STYLED_TEXT& cells, std::size_t caret,
                               PREVIEW_CHANGE& change) {
    if (!caret_allows_merge(cells, caret))
        return UNIT_KEY_RESULT::nothing;
    if (!file.can_merge_units(unit) || !file.merge_units(unit, change))
        return UNIT_KEY_RESULT::refused;
    return UNIT_KEY_RESULT::done;
}

// With the caret at the very end there is nothing left to check and the merge is allowed. Tag
// cells are not skipped as in split_position, so a tag after the caret prevents the merge.
bool caret_allows_merge(const STYLED_TEXT& cells, std::size_t caret) {
    if (caret == 0 || caret > cells.size())
        return false;
    return std::all_of(cells.begin() + static_cast<std::ptrdiff_t>(caret), cells.end(),
                       [](const STYLED_CELL& cell) { return is_blank(cell.ch); });
}

void update_memory_after_unit_change(CDataFile& file, int unit, std::uint32_t merged_away) {
    // Done before the range check, so the merged unit's record is deleted even when the unit index
    // is invalid.
    if (merged_away != 0)
        file.memory.delete_record(merged_away);
    if (unit < 0 || static_cast<std::size_t>(unit) >= file.records.size())
        return;
    const CTranslationRecord& record = file.records[static_cast<std::size_t>(unit)];
    if (!record.target.empty())
        file.memory.add_record(record.id, record.source, record.target, {});
}

}  // namespace qelt
