#pragma once
// What the pre-translation tests read back from a data file: each unit's origin and target.

#include <string>
#include <vector>

#include "project/data_file.h"

namespace qelt::testing {

// "origin|target" per unit; "=" stands for a unit translated as its own source.
inline std::vector<std::string> origins(const CDataFile& file) {
    std::vector<std::string> rows;
    for (const CTranslationRecord& record : file.records) {
        const std::string target = (record.flags & RECORD_TARGET_IS_SOURCE) != 0 ? "=" : record.target;
        rows.push_back(record.note + "|" + target);
    }
    return rows;
}

}  // namespace qelt::testing
