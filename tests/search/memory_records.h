#pragma once
// Memories for the memory search tests: (source, target, note) triples added to an editable
// memory or to a new data file of a folder.

#include "project/data_file.h"
#include "project/tm_database.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace qelt::testing {

using TRIPLE = std::tuple<std::string, std::string, std::string>;

inline void add_records(CDynamicTMDatabase& memory, const std::vector<TRIPLE>& records) {
    std::vector<CDynamicTMDatabase::TEXT_TRIPLE> items;
    for (const auto& [source, target, note] : records) items.emplace_back(source, target, note);
    memory.add_triples(std::move(items));
}

inline CDataFile& add_data_file(CFolder& folder, const std::vector<TRIPLE>& records) {
    auto file = std::make_unique<CDataFile>(u"file.docx");
    add_records(file->memory, records);
    CDataFile& added = *file;
    folder.add_child(std::move(file));
    return added;
}

}  // namespace qelt::testing
