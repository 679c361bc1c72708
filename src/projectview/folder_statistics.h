#pragma once
// The figures of the statistics page: words, characters, CJK characters and sentences of the
// sources and translations of a folder's documents, one row per child, and the table rows of the
// page that shows them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/project_file.h"

namespace qelt {

class CAlignFile;
class CDataFile;

// One row of the table: a document, or a sub-folder with the sums of everything below it.
struct STATISTIC_RECORD {
    std::u16string name;
    std::uint64_t source_characters = 0;
    std::uint64_t source_words = 0;
    std::uint64_t source_cjk_characters = 0;
    std::uint64_t source_sentences = 0;
    std::uint64_t target_characters = 0;
    std::uint64_t target_words = 0;
    std::uint64_t target_cjk_characters = 0;
    std::uint64_t target_sentences = 0;
    // The source characters of translated units; for alignments the pairs that have both texts.
    std::uint64_t translated_source_characters = 0;

    // Adds the counters of the other row (the name stays).
    void add(const STATISTIC_RECORD& other);
    bool operator==(const STATISTIC_RECORD&) const = default;
};

// A unit counts as translated when its target is not empty or its source stands as translation.
STATISTIC_RECORD count_data_file_statistics(const CDataFile& file);
STATISTIC_RECORD count_align_file_statistics(const CAlignFile& file);
// One row per document and sub-folder of the folder, in child order.
std::vector<STATISTIC_RECORD> collect_folder_statistics(const CFolder& folder);

// The table body of the page: one row per record, then the totals row named by the label.
// Translation projects show the progress column; the other kinds the alignment columns.
std::string statistics_table_html(const std::vector<STATISTIC_RECORD>& rows, std::u16string_view label,
                                  PROJECT_KIND kind);

// The page that shows the table for the project kind; empty for kinds that show none.
inline constexpr std::string_view STATISTICS_DATA_FILE_PAGE = "client://qelt/template/statistics_data_file.html";
inline constexpr std::string_view STATISTICS_ALIGN_FILE_PAGE = "client://qelt/template/statistics_align_file.html";
std::string_view statistics_page_url(PROJECT_KIND kind);

}  // namespace qelt
