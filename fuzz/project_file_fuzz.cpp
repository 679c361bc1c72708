// Feeds arbitrary bytes to the project-file reader (every kind) and to the reference-project
// reader; whatever loads is written back and its stored records are walked.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "project/project_file.h"
#include "project/reference_project.h"
#include "project/test_format_processor.h"

namespace {

// The readers map files, so every input goes through one in-memory file.
const std::string& input_path() {
    // Runs once, on the first store_input, so the test processors are registered before anything
    // is loaded. The descriptor is never closed, which keeps the path valid for the whole run.
    static const std::string path = [] {
        const int fd = ::memfd_create("project-fuzz", 0);
        if (fd < 0)
            std::abort();
        qelt::testing::register_test_format_processors();
        return "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

void store_input(const uint8_t* data, size_t size) {
    // Mode wb empties the file first, so a 10-byte input after a 100-byte one leaves no old tail.
    std::FILE* file = std::fopen(input_path().c_str(), "wb");
    if (!file)
        std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

void write_back(qelt::CProjectFile& project) {
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* stream = ::open_memstream(&buffer, &length);
    // Both forms go one after the other into the same memory stream, whose bytes are then thrown
    // away.
    project.save(stream);
    project.save_as_kind(stream, qelt::PROJECT_TRANSLATION);
    std::fclose(stream);
    std::free(buffer);
}

// Goes depth first, a folder's own records before its children. The lists read are not checked;
// reading them is the test.
void walk(const qelt::REFERENCE_FOLDER& folder) {
    std::vector<std::uint32_t> values;
    std::vector<std::uint32_t> tags;
    for (const auto& data_file : folder.data_files) {
        for (const auto& record : data_file.records)
            qelt::read_record_id_lists(values, tags, record.record);
    }
    for (const auto& child : folder.folders)
        walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    store_input(data, size);
    std::string error;
    // A refused input is an ordinary outcome, so the error text is ignored and the reference
    // reader still gets the same file.
    if (auto project = qelt::CProjectFile::load(input_path(), error))
        write_back(*project);
    const qelt::CReferenceProjectFile reference(input_path());
    if (reference.is_loaded())
        walk(reference.root);
    std::uint16_t kind = 0, source = 0, target = 0;
    // Reads the input from memory, not from the file, so size alone marks its end.
    qelt::peek_project_header(reinterpret_cast<const char*>(data), size, 0, kind, source, target);
    return 0;
}
