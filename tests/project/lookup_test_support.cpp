#include "project/lookup_test_support.h"

namespace qelt::testing {

CDataFile& add_data_file(CFolder& folder, std::u16string name, const std::vector<std::string>& sources) {
    auto file = std::make_unique<CDataFile>(std::move(name));
    std::uint32_t id = 1;
    for (const std::string& source : sources) {
        CTranslationRecord record;
        record.id = id++;
        record.source = source;
        file->records.push_back(std::move(record));
    }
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

LOOKUP_PROJECT::LOOKUP_PROJECT() : project(new_project_file(PROJECT_TRANSLATION, 2, 1)) {
    CFolder& a = add_folder(project->root, u"A");
    own = &add_data_file(a, u"own", {"Intro", "hello world", "Outro"});
    sibling = &add_data_file(a, u"sibling", {"x"});
    CFolder& b = add_folder(a, u"B");
    deep = &add_data_file(b, u"deep", {"x"});
    top = &add_data_file(project->root, u"top", {"x"});
}

}  // namespace qelt::testing
