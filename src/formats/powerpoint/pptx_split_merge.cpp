// Splitting a PowerPoint unit in two and joining neighbouring units. Both work on the spans
// alone, through the run list of the unit's paragraph; the data file splits and joins its records
// to match.
#include <algorithm>
#include <optional>

#include "formats/powerpoint/pptx_format_processor.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

// Starting at `from` lets merged_unit look for the next unit's run strictly behind an entry it has
// already found.
std::optional<std::size_t> find_run_entry(const std::vector<PPTX_RUN_TEXT>& runs, std::uint32_t id,
                                          std::size_t from = 0) {
    for (std::size_t i = from; i < runs.size(); ++i)
        if (runs[i].id == id)
            return i;
    return std::nullopt;
}

}  // namespace

// Entries follow item order, and each stores the byte offset at which its text starts. Items
// without an id or without decodable text are left out, so an index into `runs` is not an index
// into the paragraph's items. The result is the summed byte length, 0 when there is no index.
std::size_t CPptxFormatProcessor::list_paragraph_runs(const PPTX_PARAGRAPH_ENTRY& paragraph,
                                                      std::vector<PPTX_RUN_TEXT>& runs) const {
    runs.clear();
    const CPptxTextIndex* index = ensure_index();
    if (index == nullptr)
        return 0;
    std::size_t total = 0;
    for (const DML_PARAGRAPH_ITEM& item : paragraph.paragraph->items) {
        const std::optional<std::uint32_t> id = index->item_id(&item);
        if (!id)
            continue;
        // A line break has no text of its own but counts as one byte, so it takes part in the
        // offset arithmetic like a one-byte run.
        std::optional<std::string> text = is_line_break_item(item) ? std::string(1, '\n') : decode_item_text(item);
        if (!text)
            continue;
        runs.push_back({&item, *id, std::move(*text), total});
        total += runs.back().text.size();
    }
    return total;
}

// Tests the text alone. split_unit can still refuse afterwards, when the spans cannot be matched
// to the paragraph's runs.
bool CPptxFormatProcessor::can_split_unit(int unit, std::size_t position) const {
    const std::string text = get_unit_text(unit);
    if (position >= text.size())
        return false;
    const std::string_view view = text;
    return has_non_whitespace(view.substr(0, position)) && has_non_whitespace(view.substr(position));
}

bool CPptxFormatProcessor::split_unit(int unit, std::size_t position, PREVIEW_CHANGE& /*change*/) {
    if (position == 0 || !is_unit(unit))
        return false;
    const std::string text = get_unit_text(unit);
    // Whitespace around the cut goes to neither part: with "One.  Two." and position 5, first_end
    // is 4 and second_start moves on to 6.
    const std::size_t first_end =
        length_without_trailing_whitespace(std::string_view(text).substr(0, std::min(position, text.size())));
    std::size_t second_start = position;
    if (first_end == 0 || second_start >= text.size() || !skip_spaces_utf8(text.data(), text.size(), second_start))
        return false;

    const PPTX_RUN_SPAN first = units[unit].front();
    const PPTX_RUN_SPAN last = units[unit].back();
    const PPTX_PARAGRAPH_ENTRY* paragraph = paragraph_of_id(first.run_id);
    std::vector<PPTX_RUN_TEXT> runs;
    if (paragraph == nullptr)
        return false;
    list_paragraph_runs(*paragraph, runs);
    const std::optional<std::size_t> f = find_run_entry(runs, first.run_id);
    if (!f)
        return false;

    // The split point: `a` bytes into entry `b`, which may be the very end of its text.
    std::size_t a = first_end + first.offset;
    std::size_t b = *f;
    // The test is `>` here but `>=` for the second part, so a cut on a run border ends the first
    // part at the end of one run and starts the second at byte 0 of the next. With runs of 4 and 6
    // bytes and a cut at 4, a stays 4 in entry 0, while c becomes 0 in entry 1.
    while (b < runs.size() && a > runs[b].text.size())
        a -= runs[b++].text.size();
    if (b == runs.size())
        return false;
    // The second part starts `c` bytes into entry `k`.
    std::size_t c = a + (second_start - first_end);
    std::size_t k = b;
    while (k < runs.size() && c >= runs[k].text.size())
        c -= runs[k++].text.size();
    if (k == runs.size())
        return false;
    // The second part must start no later than the unit's last run, otherwise its span list would
    // run backwards.
    const std::optional<std::size_t> l = find_run_entry(runs, last.run_id);
    if (!l || *l < k)
        return false;

    // The first span keeps its offset, and the spans added behind it start at 0 with length -1,
    // which reaches to the end of the run. The last of them then gets its real length, counted
    // from its own offset: a first offset of 3 and a first_end of 4 inside one run give a = 7 and
    // length 7 - 3 = 4.
    PPTX_UNIT head{first};
    for (std::size_t i = *f + 1; i <= b; ++i)
        head.push_back({runs[i].id, 0, -1});
    head.back().length = static_cast<std::int32_t>(a - head.back().offset);

    PPTX_UNIT tail;
    // The second part starts in an earlier run than the unit's last, so the last span can be kept
    // as it is and still marks the unit's end.
    if (k < *l) {
        tail.push_back({runs[k].id, static_cast<std::uint32_t>(c), -1});
        for (std::size_t i = k + 1; i < *l; ++i)
            tail.push_back({runs[i].id, 0, -1});
        tail.push_back(last);
    } else {
        PPTX_RUN_SPAN rest = last;
        rest.offset = static_cast<std::uint32_t>(c);
        // The end of the span must stay put while its start moves to c: offset 2 and length 10 end
        // at 12, so c = 5 leaves length 7. A length that is not positive already runs to the end
        // of the run and needs no change.
        if (last.length > 0)
            rest.length = static_cast<std::int32_t>(last.length + static_cast<std::int64_t>(last.offset) -
                                                    static_cast<std::int64_t>(c));
        tail.push_back(rest);
    }
    // All checks are done before this point, so a refused split leaves the units untouched. Units
    // behind this one move up by one number.
    units.replace(static_cast<std::size_t>(unit), 1, {head, tail});
    return true;
}

// The unit `unit` joined with the next one, taking in whatever lies between them in their
// paragraph; none when they are not in order in one paragraph, or when the joined unit would
// hold more spans than a saved state can count.
std::optional<PPTX_UNIT> CPptxFormatProcessor::merged_unit(int unit) const {
    if (unit < 0 || !is_unit(unit + 1) || units[unit].empty() || units[unit + 1].empty())
        return std::nullopt;
    const PPTX_UNIT_SPANS first_unit = units[static_cast<std::size_t>(unit)];
    PPTX_UNIT merged(first_unit.begin(), first_unit.end());
    const PPTX_UNIT_SPANS next = units[static_cast<std::size_t>(unit) + 1];
    // Refers to an element inside `merged`, so its length has to be set before anything is
    // appended there.
    PPTX_RUN_SPAN& last = merged.back();
    const PPTX_RUN_SPAN& first = next.front();
    if (last.run_id == first.run_id) {
        // The joined span ends where the second unit's first span ended.
        last.length = first.length <= 0 ? -1
                                        : static_cast<std::int32_t>(first.length + static_cast<std::int64_t>(first.offset) -
                                                                    static_cast<std::int64_t>(last.offset));
        merged.insert(merged.end(), next.begin() + 1, next.end());
    } else {
        const PPTX_PARAGRAPH_ENTRY* paragraph = paragraph_of_id(last.run_id);
        if (paragraph == nullptr || paragraph != paragraph_of_id(first.run_id))
            return std::nullopt;
        std::vector<PPTX_RUN_TEXT> runs;
        list_paragraph_runs(*paragraph, runs);
        const std::optional<std::size_t> l = find_run_entry(runs, last.run_id);
        // Searching behind the first unit's last run makes the merge fail when the next unit
        // starts earlier in the paragraph.
        const std::optional<std::size_t> f = l ? find_run_entry(runs, first.run_id, *l + 1) : std::nullopt;
        if (!f)
            return std::nullopt;
        last.length = -1;
        for (std::size_t i = *l + 1; i < *f; ++i)
            merged.push_back({runs[i].id, 0, -1});
        // The next unit's first span is stretched back to the start of its run to take in the text
        // before it: offset 3 with length 5 becomes offset 0 with length 8.
        PPTX_RUN_SPAN widened = first;
        if (widened.length > 0)
            widened.length = static_cast<std::int32_t>(widened.length + static_cast<std::int64_t>(widened.offset));
        widened.offset = 0;
        merged.push_back(widened);
        merged.insert(merged.end(), next.begin() + 1, next.end());
    }
    if (merged.size() > kPptxMaxUnitSpans)
        return std::nullopt;
    return merged;
}

// Builds the joined unit and drops it, so this answer and merge_units rest on the same conditions.
bool CPptxFormatProcessor::can_merge_units(int unit) const { return merged_unit(unit).has_value(); }

bool CPptxFormatProcessor::merge_units(int unit, PREVIEW_CHANGE& /*change*/) {
    std::optional<PPTX_UNIT> merged = merged_unit(unit);
    if (!merged)
        return false;
    units.replace(static_cast<std::size_t>(unit), 2, {*merged});
    return true;
}

}  // namespace qelt
