/*
 * Builds new alignment files from imported material and reads bilingual files according to their
 * extension. import_and_align uses the first kind of content that is present: records, then pairs,
 * then two plain texts. Only the texts are cut into lines, have their options remembered and may
 * go through the aligner, as one region over the whole file. import_bilingual_file fills the pairs
 * or records beforehand, and its readers signal a cancelled question by failing with an empty
 * error text, which ends the import without a message.
 */
#include "align/bilingual_import.h"

#include <algorithm>

#include "align/alignment_run.h"
#include "base/task_runner.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "text/language_support.h"
#include "textcore/line_splitting.h"

namespace qelt {
namespace {

// Caption for errors in reading a file; the refusal of too many sentences appears under
// ALIGN_CAPTION instead.
constexpr std::string_view kImportCaption = "导入文件";

// The lines of one side of a text import, as the options ask.
std::vector<std::string> text_lines(std::string_view text, const CLanguageSupport& language,
                                    const TEXT_IMPORT_OPTIONS& options) {
    std::vector<std::string_view> views;
    split_trimmed_lines(views, text, false);
    std::vector<std::string> lines(views.begin(), views.end());
    if (options.detect_soft_returns && !views.empty()) {
        std::vector<std::string> paragraphs;
        // When no wrapping is detected, the lines stay as they were split.
        if (detect_wrapped_lines(paragraphs, views)) lines = std::move(paragraphs);
    }
    // Sentences are cut after wrapped lines have been joined, so a sentence that ran over a soft
    // return can be found whole.
    if (!options.split_paragraph_sentences) return lines;
    std::vector<std::string> sentences;
    std::vector<std::string_view> pieces;
    for (const std::string& line : lines) {
        language.get_sentences(pieces, line, true);
        // Copies the pieces into strings before the next line reuses the vector of views.
        sentences.insert(sentences.end(), pieces.begin(), pieces.end());
    }
    return sentences;
}

// Prefers the project's own language support and falls back to the one registered for the language
// id.
const CLanguageSupport& language_of(const CLanguageSupport* support, LANGUAGE_ID language) {
    return support != nullptr ? *support : *get_language_support(language);
}

std::unique_ptr<CAlignFile> import_texts(const CProjectFile& project, const BILINGUAL_IMPORT_ANSWERS& answers,
                                         const IMPORT_ERROR_SINK& show_error, CTaskProgress* task) {
    const TEXT_IMPORT_OPTIONS& options = answers.options;
    // Stored before any work starts, so the choices are remembered even if the alignment is
    // refused or stopped.
    remembered_text_import_options() = options;
    const std::vector<std::string> sources =
        text_lines(answers.source_text, language_of(project.source_language_support, project.source_language), options);
    const std::vector<std::string> targets =
        text_lines(answers.target_text, language_of(project.target_language_support, project.target_language), options);
    auto file = new_align_file_from_text_lists(answers.imported_file_name, sources, targets);
    if (file->pairs.empty() || !options.align_on_import) return file;
    // The new file has no marks from a translator yet, so all its records form one region.
    const std::vector<ALIGN_REGION> whole = {{0, file->pairs.size()}};
    const std::string too_many = check_region_sizes(whole);
    if (!too_many.empty()) {
        show_error(too_many, ALIGN_CAPTION);
        // The file is still returned, with its lines paired by position, so a text that is too
        // long for aligning is not lost.
        return file;
    }
    const std::uint32_t align_options =
        (options.use_dictionary ? ALIGN_USE_DICTIONARY : 0u) | (options.allow_merge ? ALIGN_ALLOW_MERGE : 0u);
    // The local snapshot holds the dictionary for the whole run, because the aligner's lookup
    // keeps only a bare pointer to it.
    const DICTIONARY_SNAPSHOT dictionary = project.dictionary.snapshot();
    // The result is not needed: false can mean unchanged pairs, which is fine here, or a stop,
    // which the next test finds.
    align_region_records(*file, whole, dictionary.get(), align_options, task);
    // Half-aligned texts are no file the translator asked for.
    if (task != nullptr && task->stop_requested()) return nullptr;
    return file;
}

// The extension of the file name after its last ".", lower-cased; none when the name has no ".".
bool lowered_extension(const std::filesystem::path& path, std::string& extension) {
    // Looks at the file name alone, so a dot in a folder name is not taken for the start of an
    // extension.
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    // "a.b.TMX" gives "tmx". A name that ends in a dot gives an empty extension and still counts
    // as having one.
    extension = name.substr(dot + 1);
    // Lower-cases A to Z only and leaves other bytes alone, whatever the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return true;
}

// Runs a reader that fills a vector of its own and appends what it read.
template <typename Item, typename Reader>
std::string append_read(std::vector<Item>& out, Reader read) {
    // The reader gets an empty vector of its own, so whatever it does to its output cannot disturb
    // the items already in `out`.
    std::vector<Item> read_items;
    std::string error = read(read_items);
    out.insert(out.end(), std::make_move_iterator(read_items.begin()), std::make_move_iterator(read_items.end()));
    return error;
}

// The result of reading a file of a known kind other than plain text: an error text, or "" when
// it was read; `cancelled` when the user stopped a question of the reader.
std::string read_pairs_or_records(const CProjectFile& project, const std::filesystem::path& path,
                                  std::string_view extension, std::vector<TEXT_PAIR>& pairs,
                                  std::vector<MEMORY_TRIPLE>& records, const BILINGUAL_FILE_READERS& readers,
                                  bool& cancelled) {
    cancelled = false;
    if (extension == "tmx") {
        return append_read(pairs, [&](std::vector<TEXT_PAIR>& read) {
            std::string error;
            // A false result with an error text is a failure; without one it means that the user
            // cancelled.
            if (!import_tmx_file(project, path, readers.choose_tmx_languages, read, error)) cancelled = error.empty();
            return error;
        });
    }
    // This reader and the next report through the error text alone, so `cancelled` stays false for
    // them.
    if (extension == "qtm")
        return append_read(records, [&](std::vector<MEMORY_TRIPLE>& read) { return import_qtm_file(project, path, read); });
    if (extension == "qpm")
        return append_read(records, [&](std::vector<MEMORY_TRIPLE>& read) { return import_tm_file(project, path, read); });
    if (extension == "csv") {
        return append_read(pairs, [&](std::vector<TEXT_PAIR>& read) {
            std::string error;
            // One-sided lines stay: aligning them is what an alignment project is for.
            if (!read_bilingual_text_file(read, path, load_text_file, readers.csv_direction, true, error))
                cancelled = error.empty();
            return error;
        });
    }
    // An unknown extension adds nothing and gives no error; the caller then reports that there is
    // nothing to import.
    return {};
}

}  // namespace

TEXT_IMPORT_OPTIONS& remembered_text_import_options() {
    // One instance for the whole program, returned by reference so that import_texts can overwrite
    // it.
    static TEXT_IMPORT_OPTIONS options;
    return options;
}

std::unique_ptr<CAlignFile> import_and_align(const CProjectFile& project, const BILINGUAL_IMPORT_ANSWERS& answers,
                                             const IMPORT_ERROR_SINK& show_error, CTaskProgress* task) {
    if (!answers.imported_records.empty()) {
        // Files of this kind keep (note, target, source) in that order.
        std::vector<std::tuple<std::string, std::string, std::string>> triples;
        triples.reserve(answers.imported_records.size());
        // Turns (source, target, note) round: ("Hello", "你好", "x") is passed on as ("x", "你好",
        // "Hello").
        for (const auto& [source, target, note] : answers.imported_records) triples.emplace_back(note, target, source);
        return new_align_file_from_pairs(answers.imported_file_name, triples);
    }
    if (!answers.imported_pairs.empty()) {
        // Both lists grow together, so equal indices keep each source with its target. These pairs
        // count as matched already and are not aligned again.
        std::vector<std::string> sources;
        std::vector<std::string> targets;
        for (const auto& [source, target] : answers.imported_pairs) {
            sources.push_back(source);
            targets.push_back(target);
        }
        return new_align_file_from_text_lists(answers.imported_file_name, sources, targets);
    }
    return import_texts(project, answers, show_error, task);
}

int import_bilingual_file(const CProjectFile& project, const std::filesystem::path& path,
                          std::vector<TEXT_PAIR>& pairs, std::vector<MEMORY_TRIPLE>& records,
                          const BILINGUAL_FILE_READERS& readers, const IMPORT_ERROR_SINK& show_error) {
    std::string extension;
    if (!lowered_extension(path, extension)) return IMPORT_NOTHING;
    if (extension == "txt") {
        // The pair is added first so that the text loads straight into its source, and is removed
        // again if loading fails. Its target stays empty.
        pairs.emplace_back();
        if (const std::string error = load_text_file(pairs.back().first, path); !error.empty()) {
            pairs.pop_back();
            show_error(error, kImportCaption);
            return IMPORT_NOTHING;
        }
        return IMPORT_TEXT_READ;
    }
    bool cancelled = false;
    const std::string error = read_pairs_or_records(project, path, extension, pairs, records, readers, cancelled);
    // Has to come before the test for empty lists, or a cancelled question would bring up the
    // message that there is nothing to import.
    if (cancelled) return IMPORT_NOTHING;
    if (!error.empty()) {
        show_error(error, kImportCaption);
        return IMPORT_NOTHING;
    }
    // Tests the whole lists, not just what this call added, so the message presumes that the
    // caller passed them in empty.
    if (pairs.empty() && records.empty()) {
        show_error(kNothingToImport, kImportCaption);
        return IMPORT_NOTHING;
    }
    return IMPORT_PAIRS_READ;
}

}  // namespace qelt
