#include "project/data_file_width.h"

#include <vector>

namespace qelt {

WIDTH_CONVERSION_COUNTS convert_data_file_widths(CDataFile& file, bool to_full, WIDTH_CLASS_MASK mask) {
    std::vector<WIDTH_CONVERSION_TARGET> targets;
    targets.reserve(file.records.size());
    for (CTranslationRecord& record : file.records)
        targets.push_back({&record.target, &record.target_tags});
    const WIDTH_CONVERSION_COUNTS counts = convert_target_widths(targets, to_full, mask);
    if (counts.changed > 0)
        file.modified = true;
    return counts;
}

}  // namespace qelt
