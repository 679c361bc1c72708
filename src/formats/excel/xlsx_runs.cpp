/*
 * Builds the list of formatted runs for a cell string piece by piece. Both append functions walk
 * their text from left to right, open a run at each switch point and put the text between into the
 * last run. The list is their shared state: text without a switch before it continues the run an
 * earlier call left, so calls must follow the order of the text.
 */
#include "formats/excel/xlsx_runs.h"

#include <algorithm>

namespace qelt {

namespace {

// The runs own copies, because a later switch edits them while the source elements must stay
// unchanged. A null "rPr" gives an empty list.
std::vector<XML_NODE> child_elements(const XML_NODE* properties) {
    std::vector<XML_NODE> copies;
    if (properties == nullptr)
        return copies;
    for (const XML_NODE& child : properties->children)
        if (child.is_element())
            copies.push_back(child);
    return copies;
}

// Consecutive switches at one position replace the properties of the still empty last run
// instead of leaving empty runs behind.
void start_run(XLSX_RUN_LIST& runs, std::vector<XML_NODE> properties) {
    if (runs.empty() || !runs.back().text.empty())
        runs.push_back({std::move(properties), {}});
    else
        runs.back().properties = std::move(properties);
}

void add_text(XLSX_RUN_LIST& runs, std::string_view text) {
    if (runs.empty())
        runs.emplace_back();
    runs.back().text += text;
}

struct RUN_PROPERTY {
    std::string_view name;
    std::string_view value;
};

bool formatting_property(TAG_CODE kind, RUN_PROPERTY& property) {
    switch (kind) {
        case TAG_BOLD: property = {"b", "true"}; return true;
        case TAG_ITALIC: property = {"i", "true"}; return true;
        case TAG_UNDERLINE: property = {"u", "true"}; return true;
        case TAG_SUPERSCRIPT: property = {"vertAlign", "superscript"}; return true;
        case TAG_SUBSCRIPT: property = {"vertAlign", "subscript"}; return true;
        case TAG_STRIKE: property = {"strike", "true"}; return true;
        default: return false;
    }
}

// Closing removes the element whatever its value, even one that came from the source run. Opening
// reuses an element of that name, so turning subscript into superscript leaves a single
// "vertAlign".
void switch_property(std::vector<XML_NODE>& properties, const RUN_PROPERTY& property, bool closing) {
    const auto found = std::find_if(properties.begin(), properties.end(),
                                    [&](const XML_NODE& element) { return element.name == property.name; });
    if (closing) {
        if (found != properties.end())
            properties.erase(found);
        return;
    }
    if (found != properties.end()) {
        found->attributes = {};
        if (property.value != "true")
            found->attributes.push_back({"val", property.value});
        return;
    }
    XML_NODE& element = properties.emplace_back();
    element.name = property.name;
    element.attributes.push_back({"val", property.value});
}

}  // namespace

void append_source_runs(XLSX_RUN_LIST& runs, std::string_view source,
                        const std::vector<XLSX_RUN_BOUNDARY>& boundaries, std::size_t from, std::size_t to) {
    to = std::min(to, source.size());
    std::size_t at = from;
    for (const XLSX_RUN_BOUNDARY& boundary : boundaries) {
        // Boundaries must ascend by offset, since the first one at or past the end stops the walk.
        // For bytes 2 to 10 and boundaries at 0 and 5, bytes 2-4 continue the last run and 5-9 get
        // a new one.
        if (boundary.offset >= to)
            break;
        if (boundary.offset < at)
            continue;
        if (boundary.offset > at)
            add_text(runs, source.substr(at, boundary.offset - at));
        at = boundary.offset;
        start_run(runs, child_elements(boundary.properties));
    }
    if (at < to)
        add_text(runs, source.substr(at, to - at));
}

void append_translated_runs(XLSX_RUN_LIST& runs, const std::vector<XLSX_RUN_BOUNDARY>& boundaries,
                            std::string_view target, const std::vector<TAG_CODE>& tags) {
    const bool opens_at_start = !boundaries.empty() && boundaries.front().offset == 0;
    if (opens_at_start)
        start_run(runs, child_elements(boundaries.front().properties));
    std::size_t position = 0;
    for (const TAG_CODE tag : tags) {
        const std::size_t offset = tag_offset(tag);
        if (position < offset) {
            // A code may lie past the end of the text; the copy is then cut short and the tail
            // below is skipped.
            const std::size_t end = std::min(offset, target.size());
            if (position < end)
                add_text(runs, target.substr(position, end - position));
            position = offset;
        }
        const TAG_CODE kind = tag_kind(tag);
        if (kind == TAG_STYLE && !is_closing_tag(tag)) {
            const std::size_t number = tag_number(tag);
            if (opens_at_start || number > 0) {
                // With boundaries at 0, 4 and 9, number 2 takes index 2; with only 4 and 9 it
                // takes index 1. Both mean offset 9.
                const std::size_t k = opens_at_start ? number : number - 1;
                if (k < boundaries.size())
                    start_run(runs, child_elements(boundaries[k].properties));
            }
            continue;
        }
        // The new run starts from a copy of the current properties, so a switch adds to or removes
        // from them without touching text already written.
        start_run(runs, runs.empty() ? std::vector<XML_NODE>() : runs.back().properties);
        if (RUN_PROPERTY property; formatting_property(kind, property))
            switch_property(runs.back().properties, property, is_closing_tag(tag));
    }
    if (position < target.size())
        add_text(runs, target.substr(position));
}

}  // namespace qelt
