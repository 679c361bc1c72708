/*
 * Counts words, characters and sentences for the children of a folder and renders them as HTML
 * table rows. The work has two stages: copy_folder_texts walks the project tree and gathers the
 * texts of each direct child, then count_folder_texts works on those rows alone and can report
 * progress or stop early. Documents are counted by one of two rules, for translation units or for
 * alignment pairs, and both add into the same STATISTIC_RECORD. The table functions take the
 * finished records and append a total row.
 */
#include "projectview/folder_statistics.h"

#include "base/task_runner.h"
#include "project/align_file.h"
#include "project/data_file.h"
#include "project/html_text.h"
#include "textcore/utf8.h"
#include "textcore/word_count.h"

#include <initializer_list>

namespace qelt {

namespace {

struct TEXT_COUNTS {
    std::uint64_t words = 0;
    std::uint64_t characters = 0;
    std::uint64_t cjk_characters = 0;
};

// Counts one text, decoding into a buffer that the caller keeps between texts. Decoding stops at
// the first malformed byte, as everywhere the program counts text.
class CTextCounter {
public:
    TEXT_COUNTS count(std::string_view text) {
        // Clearing keeps the vector's capacity, so later texts reuse the memory. The shared buffer
        // also means that one counter must not be used by two threads at once.
        codes_.clear();
        for (std::size_t at = 0; at < text.size();) {
            const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + at, text.size() - at);
            // A zero length would leave the position where it is and the loop would never end. The
            // codes decoded before the bad byte are still counted.
            if (sequence.length == 0) break;
            codes_.push_back(sequence.code);
            at += sequence.length;
        }
        std::size_t characters = 0;
        // The character count comes back through the last argument, so the call stands as its own
        // statement before the result is put together.
        const std::size_t words = count_words(codes_.data(), codes_.size(), characters);
        return {words, characters, count_marked_characters(codes_.data(), codes_.size())};
    }

private:
    std::vector<std::uint32_t> codes_;
};

// Sentences are left to the callers, because translation units and alignment pairs count them by
// different rules.
void add_source(STATISTIC_RECORD& row, const TEXT_COUNTS& counts) {
    row.source_words += counts.words;
    row.source_characters += counts.characters;
    row.source_cjk_characters += counts.cjk_characters;
}

void add_target(STATISTIC_RECORD& row, const TEXT_COUNTS& counts) {
    row.target_words += counts.words;
    row.target_characters += counts.characters;
    row.target_cjk_characters += counts.cjk_characters;
}

STATISTIC_RECORD sum_of(const std::vector<STATISTIC_RECORD>& rows, std::u16string name) {
    STATISTIC_RECORD total;
    total.name = std::move(name);
    for (const STATISTIC_RECORD& row : rows) total.add(row);
    return total;
}

// Each number follows the cell opening before it; the last cell stays open for the caller.
struct CELL {
    std::string_view opening;
    std::uint64_t value;
};

void append_cells(std::string& html, std::initializer_list<CELL> cells) {
    for (const CELL& cell : cells) {
        html += cell.opening;
        html += std::to_string(cell.value);
    }
}

// Each opening first closes the cell before it, so the caller must have the name cell open
// already, and must close the last cell afterwards. Translation projects get eight counts and a
// percentage, other kinds seven counts.
void append_number_cells(std::string& html, const STATISTIC_RECORD& row, PROJECT_KIND kind) {
    constexpr std::string_view plain = "</td><td>";
    constexpr std::string_view split = "</td><td class='split'>";
    constexpr std::string_view last = "</td><td class='last'>";
    if (kind != PROJECT_TRANSLATION) {
        // The last cell prints a plain number here: for alignment documents this field holds the
        // count of pairs with both sides filled, not characters.
        append_cells(html, {{plain, row.source_words}, {split, row.target_words}, {plain, row.source_characters},
                            {split, row.target_characters}, {plain, row.source_sentences},
                            {plain, row.target_sentences}, {last, row.translated_source_characters}});
        return;
    }
    append_cells(html, {{plain, row.source_words}, {split, row.target_words}, {plain, row.source_characters},
                        {split, row.target_characters}, {plain, row.source_cjk_characters},
                        {split, row.target_cjk_characters}, {plain, row.source_sentences},
                        {split, row.target_sentences}});
    html += last;
    // This avoids a division by zero and leaves the cell blank when nothing is translated.
    if (row.source_characters == 0 || row.translated_source_characters == 0) return;
    // Multiplying before dividing keeps the integer result useful: 45 of 60 characters gives 4500
    // / 60 = 75. The fraction is dropped, so 2 of 3 shows 66%. In the total row the percentage
    // comes from the summed characters and is not an average of the rows.
    html += std::to_string(row.translated_source_characters * 100 / row.source_characters);
    html += '%';
}

void append_row(std::string& html, const STATISTIC_RECORD& row, PROJECT_KIND kind, bool total) {
    html += total ? "<tr class='total'><td style='text-align: left;' class='split'>"
                  : "<tr><td style='text-align: left;' class='split'>";
    html += text_to_html(wide_to_utf8(row.name));
    append_number_cells(html, row, kind);
    html += "</td></tr>";
}

}  // namespace

// The name is left alone, so sum_of can set the label before it adds the rows.
void STATISTIC_RECORD::add(const STATISTIC_RECORD& other) {
    source_characters += other.source_characters;
    source_words += other.source_words;
    source_cjk_characters += other.source_cjk_characters;
    source_sentences += other.source_sentences;
    target_characters += other.target_characters;
    target_words += other.target_words;
    target_cjk_characters += other.target_cjk_characters;
    target_sentences += other.target_sentences;
    translated_source_characters += other.translated_source_characters;
}

namespace {

STATISTIC_DOCUMENT copy_data_file(const CDataFile& file) {
    STATISTIC_DOCUMENT document;
    document.texts.reserve(file.records.size());
    for (const CTranslationRecord& record : file.records)
        document.texts.push_back({record.source, record.target, (record.flags & RECORD_TARGET_IS_SOURCE) != 0});
    return document;
}

STATISTIC_DOCUMENT copy_align_file(const CAlignFile& file) {
    STATISTIC_DOCUMENT document;
    // This mark makes count_folder_texts use the pair rule for the document. Pairs have no flag
    // for a source standing as translation, hence the false below.
    document.alignment = true;
    document.texts.reserve(file.pairs.size());
    for (const CSentenceRecord& pair : file.pairs) document.texts.push_back({pair.source, pair.target, false});
    return document;
}

// Flattens a subtree depth first, so that documents at any depth count towards the row of the
// top-level child. The casts rely on kind matching the node's real class; nodes of other kinds add
// nothing.
void copy_documents_below(const CFolder& folder, std::vector<STATISTIC_DOCUMENT>& documents) {
    for (const std::unique_ptr<CBaseFile>& child : folder.children) {
        switch (child->kind) {
        case NODE_DATA_FILE: documents.push_back(copy_data_file(static_cast<const CDataFile&>(*child))); break;
        case NODE_ALIGN_FILE: documents.push_back(copy_align_file(static_cast<const CAlignFile&>(*child))); break;
        case NODE_FOLDER: copy_documents_below(static_cast<const CFolder&>(*child), documents); break;
        }
    }
}

void count_translation_units(STATISTIC_RECORD& row, const STATISTIC_DOCUMENT& document, CTextCounter& counter) {
    for (const STATISTIC_TEXT& unit : document.texts) {
        TEXT_COUNTS source;
        if (!unit.source.empty()) {
            source = counter.count(unit.source);
            add_source(row, source);
        }
        // An empty target still counts as translated when the source stands in for it.
        if (unit.target.empty() && !unit.target_is_source) continue;
        add_target(row, unit.target.empty() ? source : counter.count(unit.target));
        ++row.target_sentences;
        row.translated_source_characters += source.characters;
    }
    // Every unit counts as a source sentence, even one with an empty source.
    row.source_sentences += document.texts.size();
}

// Each side counts only where it has text. The pairs (A, a), (B, empty) and (empty, c) give 2
// source sentences, 2 target sentences and 1 in translated_source_characters, which serves here as
// the number of complete pairs.
void count_alignment_pairs(STATISTIC_RECORD& row, const STATISTIC_DOCUMENT& document, CTextCounter& counter) {
    for (const STATISTIC_TEXT& pair : document.texts) {
        if (!pair.source.empty()) {
            add_source(row, counter.count(pair.source));
            ++row.source_sentences;
            if (!pair.target.empty()) ++row.translated_source_characters;
        }
        if (pair.target.empty()) continue;
        add_target(row, counter.count(pair.target));
        ++row.target_sentences;
    }
}

}  // namespace

// Gives one row per direct child in the folder's order. A child of another kind, or a folder
// without documents, still gets its named row, which later counts as zeros.
std::vector<STATISTIC_ROW_TEXTS> copy_folder_texts(const CFolder& folder) {
    std::vector<STATISTIC_ROW_TEXTS> rows;
    for (const std::unique_ptr<CBaseFile>& child : folder.children) {
        STATISTIC_ROW_TEXTS& row = rows.emplace_back();
        row.name = child->name;
        switch (child->kind) {
        case NODE_DATA_FILE: row.documents.push_back(copy_data_file(static_cast<const CDataFile&>(*child))); break;
        case NODE_ALIGN_FILE: row.documents.push_back(copy_align_file(static_cast<const CAlignFile&>(*child))); break;
        case NODE_FOLDER: copy_documents_below(static_cast<const CFolder&>(*child), row.documents); break;
        }
    }
    return rows;
}

std::vector<STATISTIC_RECORD> count_folder_texts(const std::vector<STATISTIC_ROW_TEXTS>& rows, CTaskProgress* progress) {
    if (progress != nullptr) progress->set_total(rows.size());
    std::vector<STATISTIC_RECORD> counted;
    CTextCounter counter;
    for (const STATISTIC_ROW_TEXTS& texts : rows) {
        // A stop is noticed only between rows, so the result then holds the first rows, each
        // counted in full, and may be shorter than the input.
        if (progress != nullptr && progress->stop_requested()) break;
        STATISTIC_RECORD& row = counted.emplace_back();
        row.name = texts.name;
        for (const STATISTIC_DOCUMENT& document : texts.documents) {
            if (document.alignment)
                count_alignment_pairs(row, document, counter);
            else
                count_translation_units(row, document, counter);
        }
        // The position moves only after a row is finished, and reaches the total set above when no
        // stop came.
        if (progress != nullptr) progress->set_position(counted.size());
    }
    return counted;
}

std::vector<STATISTIC_RECORD> collect_folder_statistics(const CFolder& folder) {
    return count_folder_texts(copy_folder_texts(folder));
}

// Returns only the tr elements, so the page must supply the table around them. Without rows the
// result is still one total row, with zero counts.
std::string statistics_table_html(const std::vector<STATISTIC_RECORD>& rows, std::u16string_view label,
                                  PROJECT_KIND kind) {
    std::string html;
    for (const STATISTIC_RECORD& row : rows) append_row(html, row, kind, false);
    append_row(html, sum_of(rows, std::u16string(label)), kind, true);
    return html;
}

std::string_view statistics_page_url(PROJECT_KIND kind) {
    if (kind == PROJECT_TRANSLATION) return STATISTICS_DATA_FILE_PAGE;
    if (kind == PROJECT_ALIGNMENT) return STATISTICS_ALIGN_FILE_PAGE;
    // Other project kinds have no statistics page, so callers have to expect an empty view.
    return {};
}

}  // namespace qelt
