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


class CTaskProgress;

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

// The texts the counting reads, copied on the window thread so that a task can count them while
// the documents change. A unit counts as translated when its target is not empty or its source
// stands as translation; an alignment pair when it has both texts.
struct STATISTIC_TEXT {
    std::string source;
    std::string target;
    bool target_is_source = false;
};
struct STATISTIC_DOCUMENT {
    bool alignment = false;
    std::vector<STATISTIC_TEXT> texts;
};
// A row's name and the documents it sums: one for a document, every one below it for a folder.
struct STATISTIC_ROW_TEXTS {
    std::u16string name;
    std::vector<STATISTIC_DOCUMENT> documents;
};
std::vector<STATISTIC_ROW_TEXTS> copy_folder_texts(const CFolder& folder);

// One row per copied row; a stop request ends the counting early with the rows counted so far.
std::vector<STATISTIC_RECORD> count_folder_texts(const std::vector<STATISTIC_ROW_TEXTS>& rows,
                                                 CTaskProgress* progress = nullptr);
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
