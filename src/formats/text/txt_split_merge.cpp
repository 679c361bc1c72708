// Merging and splitting of plain-text units: both change paragraphs and spans, never the text,
// so the element ids of the other units (their start offsets) stay valid on an open preview page.

#include "formats/text/txt_blanks.h"
#include "formats/text/txt_format_processor.h"
#include "project/html_text.h"

namespace qelt {

namespace {

// Line breaks in [from, to): a CR LF or LF CR pair inside the range counts once.
std::size_t count_line_breaks(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        ++count;
        const char other = c == '\r' ? '\n' : '\r';
        if (i + 1 < to && text[i + 1] == other)
            ++i;
    }
    return count;
}

}  // namespace

bool CTxtFormatProcessor::can_merge_units(int unit) const {
    return is_unit(unit) && is_unit(unit + 1) && count_line_breaks(text, unit_end(unit), unit_start(unit + 1)) < 2;
}

bool CTxtFormatProcessor::merge_units(int unit, PREVIEW_CHANGE& change) {
    if (!is_unit(unit) || !is_unit(unit + 1))
        return false;
    const std::size_t first_start = unit_start(unit);
    const std::size_t second_start = unit_start(unit + 1);
    const std::size_t second_end = unit_end(unit + 1);
    const TEXT_UNIT first = units[unit];
    const TEXT_UNIT second = units[unit + 1];
    TEXT_PARAGRAPH& paragraph = paragraphs[first.paragraph];
    if (second.paragraph == first.paragraph && second.span == first.span + 1) {
        paragraph.spans[first.span].end = paragraph.spans[second.span].end;
        paragraph.spans.erase(paragraph.spans.begin() + static_cast<std::ptrdiff_t>(second.span));
    } else if (second.paragraph == first.paragraph + 1 && first.span + 1 == paragraph.spans.size() && second.span == 0) {
        const TEXT_PARAGRAPH& next = paragraphs[second.paragraph];
        const std::uint32_t shift = next.start - paragraph.start;
        paragraph.end = next.end;
        paragraph.spans[first.span].end = shift + next.spans.front().end;
        for (std::size_t k = 1; k < next.spans.size(); ++k)
            paragraph.spans.push_back({next.spans[k].start + shift, next.spans[k].end + shift});
        paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(second.paragraph));
    } else {
        return false;
    }
    build_units();
    const std::string_view document(text);
    change = {"combine",
              {text_element_id(first_start), text_element_id(second_start),
               text_to_html(document.substr(first_start, second_end - first_start))}};
    return true;
}

bool CTxtFormatProcessor::can_split_unit(int unit, std::size_t position) const {
    const std::string unit_text = get_unit_text(unit);
    if (position >= unit_text.size())
        return false;
    const std::string_view view(unit_text);
    return has_non_blank_byte(view.substr(0, position)) && has_non_blank_byte(view.substr(position));
}

bool CTxtFormatProcessor::split_unit(int unit, std::size_t position, PREVIEW_CHANGE& change) {
    if (!is_unit(unit))
        return false;
    const std::string unit_text = get_unit_text(unit);
    if (position >= unit_text.size())
        return false;
    // A first half of a single byte is refused, which keeps lone ASCII letters from being cut off.
    const std::size_t before = count_non_blank_bytes(std::string_view(unit_text).substr(0, position));
    if (before < 2)
        return false;
    const std::size_t start = unit_start(unit);
    const std::size_t end = unit_end(unit);
    const std::size_t first_end = step_over_non_blank_bytes(text, start, before);
    const std::size_t second_start = skip_blank_bytes(text, first_end);
    if (second_start >= end)
        return false;

    const TEXT_UNIT place = units[unit];
    TEXT_PARAGRAPH& paragraph = paragraphs[place.paragraph];
    const auto relative = [&paragraph](std::size_t offset) {
        return static_cast<std::uint32_t>(offset - paragraph.start);
    };
    if (count_line_breaks(text, first_end, second_start) > 0) {
        // The halves lie on different lines of a grouped paragraph: the paragraph ends with the
        // first half and the second half starts a new one with the spans that follow it.
        TEXT_PARAGRAPH next;
        next.start = static_cast<std::uint32_t>(second_start);
        next.end = paragraph.end;
        const std::uint32_t shift = relative(second_start);
        next.spans.push_back({0, paragraph.spans[place.span].end - shift});
        for (std::size_t k = place.span + 1; k < paragraph.spans.size(); ++k)
            next.spans.push_back({paragraph.spans[k].start - shift, paragraph.spans[k].end - shift});
        paragraph.spans.resize(place.span + 1);
        paragraph.spans[place.span].end = relative(first_end);
        paragraph.end = static_cast<std::uint32_t>(first_end);
        paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(place.paragraph + 1), std::move(next));
    } else {
        paragraph.spans[place.span].end = relative(first_end);
        paragraph.spans.insert(paragraph.spans.begin() + static_cast<std::ptrdiff_t>(place.span + 1),
                               TEXT_SPAN{relative(second_start), relative(end)});
    }
    build_units();
    const std::string_view document(text);
    change = {"split",
              {text_element_id(start), text_element_id(second_start),
               text_to_html(document.substr(start, first_end - start)),
               text_to_html(document.substr(first_end, second_start - first_end)),
               text_to_html(document.substr(second_start, end - second_start))}};
    return true;
}

}  // namespace qelt
