/*
 * Gathers the flagged terms on the best cover of each source text and turns them into a CSV file.
 * export_project_terms drives the steps: it runs a matcher of its own over the files' records,
 * stops when no term was found, asks for a path and writes the finished text. The ordered set
 * passed between the steps removes duplicates and fixes the order of the lines.
 */
#include "project/project_term_export.h"

#include <sstream>

#include "office/csv.h"
#include "platform/file_descriptor.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/project_term_matcher.h"
#include "text/language_support.h"

namespace qelt {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

void add_cover_terms(PROJECT_TERM_SET& terms, const CProjectTermMatcher& matcher) {
    std::string term;
    for (const auto& [span, span_matches] : matcher.best_cover) {
        // A span can hold several entries, and each flagged one is taken, not just the cheapest,
        // which put the span on the cover.
        for (const TERM_MATCH& match : *span_matches) {
            if (!(match.entry->flags & DICTIONARY_TERM_FLAG)) continue;
            match.dictionary->source_text(term, *match.entry);
            // Entries equal in all three fields collapse into one; a different note alone makes a
            // second line.
            terms.insert({term, std::string(match.entry->translation_text()), std::string(match.entry->note_text())});
        }
    }
}

}  // namespace

void collect_file_terms(PROJECT_TERM_SET& terms, CProjectTermMatcher& matcher, const CDataFile& file) {
    for (const CTranslationRecord& record : file.records) {
        // With false the matcher would choose no cover and nothing would be collected; the cover
        // has to be read before the next match clears it.
        matcher.match(record.source, true);
        add_cover_terms(terms, matcher);
    }
}

PROJECT_TERM_SET find_project_terms(const CProjectFile& project, const std::vector<const CDataFile*>& files,
                                    const CProjectTermMatcher& panel_matcher) {
    CProjectTermMatcher matcher(*get_language_support(project.source_language));
    // Takes over the panel's dictionary list but not its term source or results, and leaves the
    // panel's matcher unchanged.
    matcher.copy_dictionary_list(panel_matcher);
    PROJECT_TERM_SET terms;
    for (const CDataFile* file : files) collect_file_terms(terms, matcher, *file);
    return terms;
}

std::string project_terms_csv(const PROJECT_TERM_SET& terms) {
    std::ostringstream out;
    out << kUtf8ByteOrderMark;
    for (const PROJECT_TERM& term : terms) {
        write_csv_field(out, term.term);
        out << ',';
        write_csv_field(out, term.translation);
        if (!term.note.empty()) {
            out << ',';
            write_csv_field(out, term.note);
        }
        out << '\n';
    }
    return std::move(out).str();
}

std::string write_project_terms(const std::filesystem::path& file, const PROJECT_TERM_SET& terms) {
    if (!platform::write_file_atomically(file, project_terms_csv(terms)).empty()) return PROJECT_TERMS_SAVE_ERROR;
    return {};
}

PROJECT_TERM_EXPORT_RESULT export_project_terms(const CProjectFile& project, const std::vector<const CDataFile*>& files,
                                                const CProjectTermMatcher& panel_matcher,
                                                const CHOOSE_EXPORT_FILE& choose_file) {
    const PROJECT_TERM_SET terms = find_project_terms(project, files, panel_matcher);
    if (terms.empty()) return {NO_PROJECT_TERMS_MESSAGE, false};
    const std::optional<std::filesystem::path> file = choose_file();
    if (!file) return {};
    std::string error = write_project_terms(*file, terms);
    // Taken before the move: the braced values below are evaluated left to right, so by then the
    // string has been moved from.
    const bool failed = !error.empty();
    return {std::move(error), failed};
}

PROJECT_TERM_EXPORT_RESULT export_file_terms(const CProjectFile& project, const CDataFile& file,
                                             const CProjectTermMatcher& panel_matcher,
                                             const CHOOSE_EXPORT_FILE& choose_file) {
    return export_project_terms(project, {&file}, panel_matcher, choose_file);
}

}  // namespace qelt
