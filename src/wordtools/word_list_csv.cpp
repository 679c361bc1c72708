/*
 * Turns the word list into CSV text for export, and imported rows back into word records. Export
 * builds the whole text in memory before the file is written. Import handles one row at a time and
 * appends a record only when its count is complete, so a stopped import leaves finished records
 * only.
 */
#include "wordtools/word_list_csv.h"

#include <sstream>

#include "platform/file_descriptor.h"
#include "textcore/spacing.h"
#include "wordtools/sentence_match.h"

namespace qelt {

std::string word_list_csv(const std::vector<WORD_FREQ_RECORD>& records, const std::vector<std::uint64_t>& rows) {
    std::ostringstream out;
    out << "\xEF\xBB\xBF";
    // Rows decide both order and content: a record whose index is not in them is left out.
    for (const std::uint64_t row : rows) {
        const WORD_FREQ_RECORD& record = records[row];
        write_csv_field(out, record.word);
        out << ',';
        write_csv_field(out, record.translation);
        out << ',' << record.frequency << '\n';
    }
    return std::move(out).str();
}

std::string export_word_list(const std::filesystem::path& path, const std::vector<WORD_FREQ_RECORD>& records,
                             const std::vector<std::uint64_t>& rows) {
    return platform::write_file_atomically(path, word_list_csv(records, rows));
}

bool import_word_rows(const std::vector<IMPORT_UNIT>& rows, const CWordFreqDataSource& source,
                      const CLanguageSupport& language, std::vector<WORD_FREQ_RECORD>& out, CTaskProgress& progress) {
    out.clear();
    out.reserve(rows.size());
    progress.set_total(1000);
    // Handed to the search so that a stop can take effect in the middle of a word, not just
    // between rows.
    const CHANGE_POLL stopped = [&progress] { return progress.stop_requested(); };
    std::vector<CSourceMatchSegmentInfo> matches;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (progress.stop_requested()) return false;
        // Row 50 of 250 gives 200. The division is safe because the loop body runs only when there
        // are rows.
        progress.set_position(i * 1000 / rows.size());
        const std::string_view word = trim_spaces(rows[i].source);
        if (word.empty()) continue;
        WORD_FREQ_RECORD record{std::string(word), std::string(trim_spaces(rows[i].target)), 0,
                                WORD_IGNORE_CASE | WORD_INFLECTED_FORMS};
        record.frequency = find_sentences_with_word(source, language, record, matches, stopped);
        // A search that gave up counted only part of the texts.
        if (progress.stop_requested()) return false;
        out.push_back(std::move(record));
    }
    // The loop ends short of the total, at 996 for 250 rows.
    progress.set_position(1000);
    return true;
}

}  // namespace qelt
