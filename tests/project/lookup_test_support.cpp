/*
 * Builds project trees and store files for the lookup tests. The tree helpers hand a new object to
 * its parent and return a reference, which stays valid because moving a unique_ptr leaves the
 * object where it is. Stores make a round trip: they are filled in memory, written to a file and
 * opened again by path, which for a reference project needs the test processors registered first.
 */
#include "project/lookup_test_support.h"

#include "project/project_test_support.h"
#include "project/test_format_processor.h"
#include "project/translation_record.h"
#include "testing/temp_dir.h"

namespace qelt::testing {

CDataFile& add_data_file(CFolder& folder, std::u16string name, const std::vector<std::string>& sources) {
    auto file = std::make_unique<CDataFile>(std::move(name));
    auto processor = make_test_processor(sources);
    // The units are read before the processor is handed over, since the local pointer is null
    // after the move.
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    CDataFile& added = *file;
    folder.add_child(std::move(file));
    return added;
}

CFolder& add_folder(CFolder& parent, std::u16string name) {
    auto folder = std::make_unique<CFolder>(std::move(name));
    CFolder& added = *folder;
    parent.add_child(std::move(folder));
    return added;
}

// The four pointers are borrowed from the tree and last only as long as project does.
LOOKUP_PROJECT::LOOKUP_PROJECT() : project(new_project_file(PROJECT_TRANSLATION, 2, 1)) {
    CFolder& a = add_folder(project->root, u"A");
    own = &add_data_file(a, u"own", {"Intro", "hello world", "Outro"});
    sibling = &add_data_file(a, u"sibling", {"x"});
    CFolder& b = add_folder(a, u"B");
    deep = &add_data_file(b, u"deep", {"x"});
    top = &add_data_file(project->root, u"top", {"x"});
}

void add_reference_stores(LOOKUP_PROJECT& tree, const std::filesystem::path& folder) {
    CDynamicTMDatabase memory;
    memory.add_record(1, "hello world", "memory file", "");
    tree.project->memories.push_back({u"m.qpm", u"", open_as_memory_file(memory, folder / "m.qpm")});

    register_test_format_processors();
    auto reference = new_project_file(PROJECT_TRANSLATION, 2, 1);
    CDataFile& file = add_data_file(reference->root, u"ref", {"Intro", "hello world", "Outro"});
    // Records count from 0 and their ids from 1, so index 1 is "hello world".
    file.records[1].flags |= RECORD_LOCKED;
    file.memory.add_record(2, "hello world", "reference file", "");
    reference->memory.add_record(1, "hello world", "reference memory", "");
    tree.project->reference_projects.push_back({u"r.qpr", u"", open_as_reference_project(*reference, folder / "r.qpr")});
}

std::unique_ptr<CReferenceProjectFile> open_as_reference_project(CProjectFile& project,
                                                                 const std::filesystem::path& file) {
    write_file_bytes(file, project_bytes(project));
    return std::make_unique<CReferenceProjectFile>(file);
}

std::unique_ptr<CTranslationMemoryDatabase> open_as_memory_file(const CDynamicTMDatabase& memory,
                                                                const std::filesystem::path& file) {
    // The export goes into a second database, so the memory passed in is left as it was.
    CDynamicTMDatabase exported;
    memory.export_to(exported);
    write_file_bytes(file, write_to_bytes([&](std::FILE* stream) { return exported.write(stream); }));
    return std::make_unique<CTranslationMemoryDatabase>(file);
}

}  // namespace qelt::testing
