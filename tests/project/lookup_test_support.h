#pragma once
// A small project tree for the lookup tests: data files whose units and memories the tests fill,
// and the read-only stores a project refers to.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "project/data_file.h"
#include "project/project_file.h"
#include "project/reference_project.h"
#include "project/tm_database.h"

namespace qelt::testing {

// Appends a data file with units of these sources (ids from 1), kept by the test processor so
// that the project can be saved, to the folder.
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

// Adds to the project, from files written into the folder, a referenced ".qpm" memory holding
// "hello world" / "memory file", and a reference project whose data file has the units "Intro",
// "hello world" (locked) and "Outro" with "hello world" / "reference file" under key 2 in its
// memory, and whose own memory holds "hello world" / "reference memory".
void add_reference_stores(LOOKUP_PROJECT& tree, const std::filesystem::path& folder);

// The project saved into the file and opened as a reference project (the test processors must
// be registered).
std::unique_ptr<CReferenceProjectFile> open_as_reference_project(CProjectFile& project,
                                                                 const std::filesystem::path& file);
// The memory saved into the file as a ".qpm" memory and opened as a referenced memory.
std::unique_ptr<CTranslationMemoryDatabase> open_as_memory_file(const CDynamicTMDatabase& memory,
                                                                const std::filesystem::path& file);

}  // namespace qelt::testing
