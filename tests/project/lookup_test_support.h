#pragma once
// A small project tree for the lookup tests: data files whose units and memories the tests fill.

#include <memory>
#include <string>
#include <vector>

#include "project/data_file.h"
#include "project/project_file.h"

namespace qelt::testing {

// Appends a data file with units of these sources (ids from 1) to the folder.
CDataFile& add_data_file(CFolder& folder, std::u16string name, const std::vector<std::string>& sources);
CFolder& add_folder(CFolder& parent, std::u16string name);

// Root: folder "A" { "own" (units: "Intro", "hello world", "Outro"), "sibling", folder "B" { "deep" } },
// "top". Every file but "own" starts without memory records.
struct LOOKUP_PROJECT {
    LOOKUP_PROJECT();
    std::unique_ptr<CProjectFile> project;
    CDataFile* own = nullptr;
    CDataFile* sibling = nullptr;
    CDataFile* deep = nullptr;
    CDataFile* top = nullptr;
};

}  // namespace qelt::testing
