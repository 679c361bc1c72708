#pragma once
// One document pair of an alignment project: its sentence pairs in order and the memory of its
// confirmed pairs.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "project/base_file.h"
#include "project/tm_database.h"

namespace qelt {

// One sentence pair; the alignment views keep their marks (linked, confirmed, error) in flags.
struct CSentenceRecord {
    std::uint32_t flags = 0;
    std::uint32_t first_value = 0;  // kept with the pair
    std::uint32_t second_value = 0;
    std::string source;
    std::string target;
    std::string note;

    bool operator==(const CSentenceRecord&) const = default;
};

class CAlignFile final : public CBaseFile {
public:
    explicit CAlignFile(std::u16string file_name = {});

    bool read(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position) override;
    bool write(const CProjectFile& project, std::FILE* stream) const override;
    std::unique_ptr<CBaseFile> clone() const override;

    // Removes the records at the indices (in any order; repeats and indices past the end do not
    // count), the others keeping their order.
    void delete_records(std::vector<std::size_t> indices);

    std::vector<CSentenceRecord> pairs;
    std::uint32_t file_value = 0xFFFFFFFF;  // kept with the file
    CDynamicTMDatabase memory;
};

// Pair i takes source i and target i where the lists have them; an empty name gives "Untitled".
std::unique_ptr<CAlignFile> new_align_file_from_text_lists(std::u16string_view name,
                                                           const std::vector<std::string>& sources,
                                                           const std::vector<std::string>& targets);

// One pair per triple (note, target, source), in order.
std::unique_ptr<CAlignFile> new_align_file_from_pairs(
    std::u16string_view name, const std::vector<std::tuple<std::string, std::string, std::string>>& triples);

}  // namespace qelt
