#pragma once
// Another translation project opened read-only as a reference: the file is held in memory (a
// copy) and every text, code list and entry the lookups use points into it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/mapped_file.h"
#include "project/dictionary_database.h"
#include "project/tm_database.h"

namespace qelt {

// One stored translation record; a text of length 0 has a null pointer.
struct REFERENCE_RECORD {
    const char* record = nullptr;  // the stored record, starting with its flags, id and value
    const char* source = nullptr;
    std::uint32_t source_length = 0;
    const char* target = nullptr;
    std::uint32_t target_length = 0;
};

struct REFERENCE_DATA_FILE {
    std::vector<REFERENCE_RECORD> records;
    CUnorderedStaticTMDatabase memory;
};

// Folders keep no names; empty sub-folders and data files without records are dropped.
struct REFERENCE_FOLDER {
    std::vector<REFERENCE_FOLDER> folders;
    std::vector<REFERENCE_DATA_FILE> data_files;
};

class CReferenceProjectFile {
public:
    // A task that loads the file follows it through `step`; a load the step stops ends unloaded.
    explicit CReferenceProjectFile(const std::filesystem::path& path, const READ_STEP& step = {});
    CReferenceProjectFile(const CReferenceProjectFile&) = delete;
    CReferenceProjectFile& operator=(const CReferenceProjectFile&) = delete;

    // Nothing else may be used when the file did not load.
    bool is_loaded() const { return loaded; }

    platform::CMappedFile file;
    bool loaded = false;
    CUnorderedStaticDictionaryDatabase dictionary;
    CUnorderedStaticTMDatabase memory;
    REFERENCE_FOLDER root;

private:
    bool load(const CImageLoadProgress& progress);
};

// Reads the kind and languages at the start of a project file without loading it; true only for
// translation and alignment projects of a known layout (the kind is set as soon as it is known).
bool peek_project_header(const char* buffer, std::size_t length, std::size_t offset, std::uint16_t& kind,
                         std::uint16_t& source, std::uint16_t& target);

// Readers of the tree at a position that they advance; every field is checked against the length.
// A load's progress is told between data files and records.
bool read_reference_folder(const char* buffer, std::size_t length, std::size_t& position, REFERENCE_FOLDER& folder,
                           const CImageLoadProgress* progress = nullptr);
bool read_reference_data_file(const char* buffer, std::size_t length, std::size_t& position,
                              REFERENCE_DATA_FILE& data_file, const CImageLoadProgress* progress = nullptr);

// The u32 list and the target tags of a stored record that a REFERENCE_RECORD points at; the
// record's extent was checked when the project was read.
bool read_record_id_lists(std::vector<std::uint32_t>& values, std::vector<std::uint32_t>& target_tags,
                          const char* record);

}  // namespace qelt
