/*
 * Converts copies of all targets and tags in one call, then writes back those that came out
 * different. Records whose text and tags are unchanged are not assigned.
 */
#include "project/data_file_width.h"

#include <string>
#include <vector>

namespace qelt {

namespace {

// A target as the conversion changes it in place.
struct EDITABLE_TARGET {
    std::string text;
    std::vector<std::uint32_t> tags;
};

}  // namespace

WIDTH_CONVERSION_COUNTS convert_data_file_widths(CDataFile& file, bool to_full, WIDTH_CLASS_MASK mask) {
    std::vector<EDITABLE_TARGET> edited;
    edited.reserve(file.records.size());
    for (const CTranslationRecord& record : file.records)
        edited.push_back({std::string(record.target), record.target_tags});
    // The entries point at the strings and tag lists inside edited, so edited must not grow or be
    // reordered from here on.
    std::vector<WIDTH_CONVERSION_TARGET> targets;
    targets.reserve(edited.size());
    for (EDITABLE_TARGET& target : edited)
        targets.push_back({&target.text, &target.tags});
    const WIDTH_CONVERSION_COUNTS counts = convert_target_widths(targets, to_full, mask);
    // The counts go back to the caller even when no target changed, so skipped records are still
    // reported.
    if (counts.changed == 0)
        return counts;
    for (std::size_t i = 0; i < edited.size(); ++i) {
        CTranslationRecord& record = file.records[i];
        if (record.target == edited[i].text && record.target_tags == edited[i].tags)
            continue;
        record.target = edited[i].text;
        record.target_tags = edited[i].tags;
    }
    file.modified = true;
    return counts;
}

}  // namespace qelt
