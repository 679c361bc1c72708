/*
 * Builds what the export commands write or show, working from a data file's translation records.
 * The CSV path makes the whole file image in memory and then hands it over for one atomic write.
 * The untranslated path filters records with is_translated, reduces them to distinct sources and
 * turns that list into a new text document.
 */
#include "projectview/document_export.h"

#include <set>
#include <sstream>

#include "formats/text/txt_format_processor.h"
#include "office/csv.h"
#include "platform/file_descriptor.h"
#include "project/data_file.h"
#include "project/review_notes.h"

namespace qelt {

bool is_translated(const CTranslationRecord& record) {
    return !record.target.empty() || !record.target_tags.empty() || (record.flags & RECORD_TARGET_IS_SOURCE) != 0;
}

EXPORT_CHOICES export_choices(FILE_FORMAT_ID format) {
    switch (format) {
    case FILE_FORMAT_DOCX:
    case FILE_FORMAT_XLSX: return {false, true, true, false};
    case FILE_FORMAT_PPTX: return {false, false, false, false};
    default: return {};
    }
}

std::string bilingual_csv_image(const std::vector<CTranslationRecord>& records) {
    std::ostringstream out;
    out << "\xEF\xBB\xBF";
    for (const CTranslationRecord& record : records) {
        write_csv_field(out, record.source);
        out << ',';
        write_csv_field(out, effective_target(record));
        // A record without a note gives a line of two fields, one with a note a line of three.
        if (!record.note.empty()) {
            out << ',';
            write_csv_field(out, record.note);
        }
        out << '\n';
    }
    return std::move(out).str();
}

std::string write_bilingual_csv(const std::filesystem::path& path, const std::vector<CTranslationRecord>& records) {
    bool created = false;
    // The helper reports through created how far it got, which picks the message on failure.
    if (platform::write_file_atomically(path, bilingual_csv_image(records), 0666, &created).empty()) return {};
    return std::string(created ? BILINGUAL_WRITE_ERROR : BILINGUAL_CREATE_ERROR);
}

std::vector<std::string> untranslated_sources(const std::vector<CTranslationRecord>& records) {
    std::set<std::string> sources;
    for (const CTranslationRecord& record : records)
        if (!is_translated(record)) sources.insert(record.source);
    return {sources.begin(), sources.end()};
}

std::unique_ptr<CDataFile> untranslated_data_file(const std::vector<std::string>& sources, CLanguageSupport* language,
                                                  std::u16string name) {
    std::vector<TEXT_TRIPLE> triples;
    triples.reserve(sources.size());
    // A triple holds note, target and source in that order, so only the source is filled here.
    for (const std::string& source : sources) triples.push_back({"", "", source});
    std::unique_ptr<CDataFile> file = new_text_data_file(language, triples);
    if (file) file->name = std::move(name);
    return file;
}

std::u16string proposed_export_name(std::u16string_view file_name) {
    // Only the last dot counts: "a.b.docx" gives "a.b_". Without a dot rfind gives npos and substr
    // keeps the whole name, so "readme" gives "readme_".
    const std::size_t dot = file_name.rfind(u'.');
    std::u16string name(file_name.substr(0, dot));
    return name + u"_";
}

}  // namespace qelt
