// Splitting a unit of a Word document in two and joining it with the next: only the spans of the
// units change, never the document.
#include <algorithm>
#include <optional>

#include "formats/word/docx_format_processor.h"
#include "textcore/character_tables.h"

namespace qelt {

namespace {

// A span of a run, field or inline object with the text and objects it reads.
struct SPLIT_SEGMENT {
    UNIT_SPAN span;
    RUN_TEXT run;
};

// Spans whose id is in none of the three maps are left out. The unit text builder leaves out the
// same ones, and the splitter depends on that, since it pairs segments with extents by index. A
// field or inline object gets an empty text, as splitting looks at the text alone.
std::vector<SPLIT_SEGMENT> split_segments(const DOCX_ELEMENT_INDEX& index, const DOCX_UNIT& unit) {
    std::vector<SPLIT_SEGMENT> segments;
    for (const UNIT_SPAN& span : unit) {
        SPLIT_SEGMENT segment{span, {}};
        if (const auto run = index.run_map.find(span.element_id); run != index.run_map.end())
            read_run_content(segment.run, *run->second, index);
        else if (index.field_map.contains(span.element_id) || index.inline_object_map.contains(span.element_id))
            segment.run.objects.emplace_back(0, nullptr);
        else
            continue;
        segments.push_back(std::move(segment));
    }
    return segments;
}

// The test for raw run text: it folds the character through the table that normalises the unit
// text, so that one which became a blank there is skipped here too.
bool counts_as_text(char32_t c) {
    if (c >= 0x10000)
        return true;
    const char32_t folded = folding_table[c];
    return folded != U' ' && folded != U'\t';
}

// The counterpart of counts_as_text for unit text, which is folded already.
std::size_t count_text_chars(std::string_view text) {
    std::size_t count = 0;
    for (const char32_t c : utf8_to_utf32(text))
        count += c != U' ' && c != U'\t';
    return count;
}

// The bytes of the run text from `start` that hold `wanted` characters other than blanks; none
// for malformed text.
std::optional<std::size_t> bytes_for_chars(std::string_view text, std::size_t start, std::size_t wanted) {
    // The walk stops right behind the last wanted character, so blanks after it stay with the
    // rest: in "One  two" three characters from 0 take 3 bytes. A text that ends early gives the
    // bytes it has.
    std::size_t position = start;
    for (std::size_t counted = 0; counted < wanted && position < text.size();) {
        char32_t c = 0;
        const std::size_t length = next_utf8_char(text, position, c);
        if (length == 0)
            return std::nullopt;
        counted += counts_as_text(c);
        position += length;
    }
    return position - start;
}

// substr throws for an offset past the end, hence the test first; a length past the end is
// clipped.
std::string_view span_text(const SPLIT_SEGMENT& segment, std::uint32_t offset, std::uint32_t length) {
    const std::string_view text = segment.run.text;
    return offset >= text.size() ? std::string_view() : text.substr(offset, length);
}

// Cuts the spans of a unit at a position of its text: at the first segment whose text in the
// unit text reaches the position, as the unit text builder placed it.
class CUnitSplitter {
public:
    CUnitSplitter(std::vector<SPLIT_SEGMENT> segments, std::string text, std::vector<SPAN_EXTENT> extents,
                  std::size_t position)
        : segments_(std::move(segments)), text_(std::move(text)), extents_(std::move(extents)), position_(position) {}

    bool split(DOCX_UNIT& left, DOCX_UNIT& right) {
        if (extents_.size() != segments_.size())
            return false;
        for (std::size_t k = 0; k < segments_.size(); ++k) {
            // Segments that end at or before the position go left whole. With extents 0 to 4 and 4
            // to 9, position 4 sends the first left and hands the second to cut. A position at or
            // past the end of the text finds nothing to cut, and the split fails.
            if (position_ >= extents_[k].end) {
                left.push_back(segments_[k].span);
                continue;
            }
            return cut(k, extents_[k].begin, left, right);
        }
        return false;
    }

private:
    bool cut(std::size_t k, std::size_t before, DOCX_UNIT& left, DOCX_UNIT& right) {
        const SPLIT_SEGMENT& segment = segments_[k];
        const UNIT_SPAN& span = segment.span;
        const std::string_view text = segment.run.text;
        if (before < position_) {
            if (span.offset > text.size())
                return false;
            // Raw text and unit text differ in their blanks, so a byte distance in one does not
            // fit the other, while the count of other characters fits both. For raw "One   two"
            // and position 4 of "One two" the count is 3: left gets the first 3 bytes and right
            // the 6 from there on, blanks included.
            const std::size_t wanted = count_text_chars(std::string_view(text_).substr(before, position_ - before));
            const std::optional<std::size_t> taken = bytes_for_chars(text, span.offset, wanted);
            if (!taken)
                return false;
            const auto cut_at = static_cast<std::uint32_t>(span.offset + *taken);
            left.push_back({span.element_id, span.offset, static_cast<std::uint32_t>(*taken)});
            const std::uint32_t span_end = span.offset + span.length;
            if (cut_at < span_end && has_visible_text(span_text(segment, cut_at, span_end - cut_at)))
                right.push_back({span.element_id, cut_at, span_end - cut_at});
        } else if (has_visible_text(span_text(segment, span.offset, span.length))) {
            right.push_back(span);
        }
        for (std::size_t later = k + 1; later < segments_.size(); ++later)
            right.push_back(segments_[later].span);
        // Trailing spans without visible text, fields and objects among them, are taken off so
        // that left ends in text. The last span may be the cut one, so its own offset and length
        // are read, not those of the segment.
        while (!left.empty() && !has_visible_text(span_text(segment_of(left.back()), left.back().offset,
                                                            left.back().length)))
            left.pop_back();
        return !left.empty() && !right.empty();
    }

    // Spans of one element share its run text, so the first match will do.
    const SPLIT_SEGMENT& segment_of(const UNIT_SPAN& span) const {
        for (const SPLIT_SEGMENT& segment : segments_)
            if (segment.span.element_id == span.element_id)
                return segment;
        return segments_.front();
    }

    std::vector<SPLIT_SEGMENT> segments_;
    std::string text_;
    std::vector<SPAN_EXTENT> extents_;
    std::size_t position_;
};

// The spans that the elements strictly between two of a paragraph add to a merged unit; none when
// the second does not follow the first in that paragraph.
std::optional<DOCX_UNIT> spans_between(const DOCX_ELEMENT_INDEX& index, std::uint32_t first, std::uint32_t second) {
    const DOCX_PARAGRAPH* paragraph = index.paragraph_of(first);
    if (paragraph == nullptr || paragraph != index.paragraph_of(second) || second <= first)
        return std::nullopt;
    DOCX_UNIT between;
    // The search needs element_list sorted by id. First 5 and second 8 look at 6 and 7; neighbours
    // give an empty unit rather than none, and the merge goes ahead.
    const auto begin = std::upper_bound(index.element_list.begin(), index.element_list.end(), first,
                                        [](std::uint32_t id, const ELEMENT_ENTRY& entry) { return id < entry.id; });
    for (auto entry = begin; entry != index.element_list.end() && entry->id < second; ++entry) {
        if (const auto run = index.run_map.find(entry->id); run != index.run_map.end()) {
            RUN_TEXT content;
            read_run_content(content, *run->second, index);
            if (!content.text.empty())
                between.push_back({entry->id, 0, static_cast<std::uint32_t>(content.text.size())});
            else if (!content.objects.empty())
                between.push_back({entry->id, 0, 0});
        } else if (index.field_map.contains(entry->id) || index.inline_object_map.contains(entry->id)) {
            between.push_back({entry->id, 0, 0});
        }
    }
    return between;
}

}  // namespace

bool CDocxFormatProcessor::merge_units(int unit, PREVIEW_CHANGE& /*change*/) {
    if (unit < 0 || !is_unit(unit + 1) || !index_ || units[unit].empty() || units[unit + 1].empty())
        return false;
    DOCX_UNIT& first = units[unit];
    const DOCX_UNIT& second = units[unit + 1];
    UNIT_SPAN& last = first.back();
    const UNIT_SPAN& next = second.front();
    if (last.element_id == next.element_id) {
        // Offsets are unsigned, so an end before last.offset would wrap to a huge length.
        if (next.offset + next.length < last.offset)
            return false;
        // One span now covers both parts and what lies between them: offsets 0 and 3 with lengths
        // 3 and 6 give 3 + 6 - 0 = 9. It is set before the insert, which can move the spans and
        // leave `last` dangling.
        last.length = next.offset + next.length - last.offset;
        first.insert(first.end(), second.begin() + 1, second.end());
    } else {
        const std::optional<DOCX_UNIT> between = spans_between(*index_, last.element_id, next.element_id);
        if (!between)
            return false;
        first.insert(first.end(), between->begin(), between->end());
        first.insert(first.end(), second.begin(), second.end());
    }
    units.erase(units.begin() + unit + 1);
    return true;
}

// The position counts bytes of the text that build_unit_text gives for the unit, not bytes of a
// run. Both halves are filled apart from the list, so a failed split leaves the unit as it was.
bool CDocxFormatProcessor::split_unit(int unit, std::size_t position, PREVIEW_CHANGE& /*change*/) {
    if (position == 0 || !is_unit(unit) || !index_)
        return false;
    std::vector<SPLIT_SEGMENT> segments = split_segments(*index_, units[unit]);
    if (segments.empty())
        return false;
    std::vector<TAG_CODE> codes;
    UNIT_TAG_TABLE table;
    std::vector<SPAN_EXTENT> extents;
    std::string text = qelt::build_unit_text(*index_, units[unit], codes, table, &extents);
    DOCX_UNIT left;
    DOCX_UNIT right;
    if (!CUnitSplitter(std::move(segments), std::move(text), std::move(extents), position).split(left, right))
        return false;
    units[unit] = std::move(left);
    units.insert(units.begin() + unit + 1, std::move(right));
    return true;
}

}  // namespace qelt
