// Imports arbitrary bytes as the review file of a small document with notes, approvals and a
// record that stands for its source. Only records whose source and translation a row repeats may
// change, only in their comment, suggestion and approval; messages stay; no empty note is kept.

#include "office/csv.h"
#include "project/data_file.h"
#include "project/review_file.h"
#include "project/review_notes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using qelt::CDataFile;
using qelt::CTranslationRecord;
using qelt::REVISION_ENTRY;

// Each call builds the same document anew, so one copy can take the import while another is kept
// for comparison. Notes are keyed by record index: 0 has two texts and a message, 2 only a
// message, 3 only one text, and 1 has no note.
std::unique_ptr<CDataFile> fixture() {
    auto file = std::make_unique<CDataFile>(u"fuzz.docx");
    const auto add = [&](std::string source, std::string target, std::uint32_t flags) {
        CTranslationRecord record;
        record.source = std::move(source);
        record.target = std::move(target);
        record.flags = flags;
        file->records.push_back(std::move(record));
    };
    add("Hello, world", "你好，世界", 0);
    add("OK", "", qelt::RECORD_TARGET_IS_SOURCE);
    add("Say \"hi\"", "", qelt::RECORD_LOCKED);
    add("a", "甲", 0);
    file->revisions = std::make_unique<qelt::REVISION_MAP>();
    (*file->revisions)[0] = {"意见", "建议", {{qelt::REVIEW_SIDE_PROOFREADING, "问"}}};
    (*file->revisions)[2] = {"", "", {{qelt::REVIEW_SIDE_REVISION, "答"}}};
    (*file->revisions)[3] = {"c", "", {}};
    return file;
}

void check(bool holds) {
    if (!holds) std::abort();
}

// Tells whether a row addresses the record: it needs at least six fields, with the source in the
// second and the translation in the third. The effective target is compared, not the stored one,
// which is empty in records 1 and 2.
bool repeated_by_a_row(const CTranslationRecord& record, const std::vector<std::vector<std::string>>& rows) {
    for (const auto& row : rows)
        if (row.size() >= 6 && row[1] == record.source && row[2] == qelt::effective_target(record)) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Hands over the input whatever the path, so no file named fuzz.csv is needed.
    const qelt::TextFileReader reader = [&text](std::string& out, const std::filesystem::path&) {
        out = text;
        return std::string();
    };
    std::vector<std::vector<std::string>> rows;
    if (!qelt::read_csv_records(rows, "fuzz.csv", reader).empty()) return 0;
    const auto before = fixture();
    const auto file = fixture();
    const bool changed = qelt::import_review_rows(*file, rows);
    // The return value must agree with the modified flag, which relies on the fixture starting
    // unmodified.
    check(changed == file->modified);
    check(file->records.size() == before->records.size());
    for (std::size_t i = 0; i < file->records.size(); ++i) {
        const CTranslationRecord& old_record = before->records[i];
        const CTranslationRecord& new_record = file->records[i];
        check(new_record.source == old_record.source && new_record.target == old_record.target);
        // The locked bit is masked out because an import may change it; the other flags must stay.
        check((new_record.flags & ~qelt::RECORD_LOCKED) == (old_record.flags & ~qelt::RECORD_LOCKED));
        const auto key = static_cast<std::uint32_t>(i);
        const bool note_before = before->revisions->count(key) != 0;
        const bool note_after = file->revisions->count(key) != 0;
        // A record that no row repeats must keep even the locked bit, and its note may not appear,
        // vanish or change.
        if (!repeated_by_a_row(old_record, rows)) {
            check(new_record.flags == old_record.flags && note_before == note_after);
            if (note_after) check(file->revisions->at(key) == before->revisions->at(key));
        }
        const std::vector<qelt::REVIEW_MESSAGE> no_messages;
        // A missing note counts as one without messages, so a new note may bring none and only a
        // note without messages may go: those of records 0 and 2 must stay.
        check((note_after ? file->revisions->at(key).messages : no_messages) ==
              (note_before ? before->revisions->at(key).messages : no_messages));
    }
    for (const auto& [key, note] : *file->revisions) {
        check(key < file->records.size());
        // If an import clears the one text of record 3, for example, its note must be gone.
        check(!note.first_text.empty() || !note.revised_translation.empty() || !note.messages.empty());
    }
    return 0;
}
