#pragma once
// One imported document inside a project: its document processor, one translation record per
// unit, the review notes of proofreading and revision projects, and the memory of the file's own
// committed pairs.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/base_file.h"
#include "project/file_format_processor.h"
#include "project/tm_database.h"
#include "project/translation_record.h"

namespace qelt {

// Who wrote a review message.
inline constexpr std::uint32_t REVIEW_SIDE_PROOFREADING = 0xFFFFFFFF;
inline constexpr std::uint32_t REVIEW_SIDE_REVISION = 0;

struct REVIEW_MESSAGE {
    std::uint32_t side = REVIEW_SIDE_PROOFREADING;
    std::string text;

    bool operator==(const REVIEW_MESSAGE&) const = default;
};

struct REVISION_ENTRY {
    std::string first_text;
    std::string revised_translation;
    std::vector<REVIEW_MESSAGE> messages;

    bool operator==(const REVISION_ENTRY&) const = default;
};

// Keyed by the record's position in its file, from 0.
using REVISION_MAP = std::map<std::uint32_t, REVISION_ENTRY>;

class CDataFile final : public CBaseFile {
public:
    // Ids above this are refused when a file is read, which bounds the used-id map to 16 MiB.
    static constexpr std::uint32_t max_record_id = 0xFFFFFF;

    explicit CDataFile(std::u16string file_name = {});

    bool read(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position) override;
    bool write(const CProjectFile& project, std::FILE* stream) const override;
    std::unique_ptr<CBaseFile> clone() const override;

    // Takes the processor and becomes its owner.
    void set_processor(std::unique_ptr<CFileFormatProcessor> new_processor);

    // Rebuilds the used-id map and the next-id hint from the records.
    void rebuild_id_map();

    bool can_split_unit(int unit, std::size_t position) const;
    bool can_merge_units(int unit) const;
    // Splits the unit at a byte position of its source; the processor reports the change of its
    // preview page. The new unit gets a fresh id. False, with nothing changed, when refused.
    bool split_unit(int unit, std::size_t position, PREVIEW_CHANGE& change);
    // Joins the unit with the next one; false, with nothing changed, when refused.
    bool merge_units(int unit, PREVIEW_CHANGE& change);
    // Whether a committed target of the unit needs a trailing space before the next unit.
    bool can_join_next_sentence(const CProjectFile& project, std::string_view target, int unit) const;

    std::vector<std::uint8_t> used_ids;  // indexed by record id, 1 where a record has that id
    std::uint32_t next_id_hint = 1;
    std::string file_text;
    std::uint32_t file_value = 0;
    std::unique_ptr<CFileFormatProcessor> processor;
    std::vector<CTranslationRecord> records;
    std::unique_ptr<REVISION_MAP> revisions;  // only in proofreading and revision projects
    CDynamicTMDatabase memory;

private:
    std::size_t id_map_length() const;  // largest id + 1
    void mark_ids(std::size_t map_size);
    // The id that the next new record would get, or 0 when every allowed id is taken.
    std::uint32_t find_free_id() const;
    void claim_id(std::uint32_t id);
    bool is_unit(int unit) const { return unit >= 0 && static_cast<std::size_t>(unit) < records.size(); }
};

}  // namespace qelt
