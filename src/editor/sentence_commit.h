#pragma once
// How the sentence editor stores what the translator typed when the editing of a row ends: the
// translation with its tags, the note, and the record flags that follow from them.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/edit_target.h"
#include "project/tag_code.h"

namespace qelt {

class CDataFile;
class CProjectFile;
struct CTranslationRecord;

// Which part of a record a commit changed, as the owners' callbacks receive it.
inline constexpr int RECORD_PART_TARGET = 2;
inline constexpr int RECORD_PART_NOTE = 3;
// The kinds of file change the owners learn of: a stored translation, a split, a merge.
inline constexpr int FILE_CHANGE_TRANSLATION = 1;
inline constexpr int FILE_CHANGE_SPLIT = 2;
inline constexpr int FILE_CHANGE_MERGED = 3;

// Column ids of the sentence editor's grid.
inline constexpr int SENTENCE_COLUMN_NUMBER = 2;
inline constexpr int SENTENCE_COLUMN_SOURCE = 3;
inline constexpr int SENTENCE_COLUMN_TARGET = 4;
inline constexpr int SENTENCE_COLUMN_NOTE = 5;

using grid::EDITOR_READ_ERROR;

// The owners of the sentence editor learn of every stored change through this.
class CSentenceCommitObserver {
public:
    virtual ~CSentenceCommitObserver() = default;
    virtual void record_changed(CTranslationRecord& record, int row, int part) = 0;
    virtual void file_changed(CDataFile& file, int row, int kind) = 0;
};

// Passes the reports on to an owner's callbacks, read at each report so that later bindings
// count; an empty callback is skipped.
class CCommitCallbacks final : public CSentenceCommitObserver {
public:
    using RECORD_CHANGED = std::function<void(CTranslationRecord* record, int row, int part)>;
    using FILE_CHANGED = std::function<void(CDataFile* file, int row, int kind)>;

    CCommitCallbacks(const RECORD_CHANGED& record_changed, const FILE_CHANGED& file_changed)
        : record_changed_(record_changed), file_changed_(file_changed) {}
    void record_changed(CTranslationRecord& record, int row, int part) override {
        if (record_changed_)
            record_changed_(&record, row, part);
    }
    void file_changed(CDataFile& file, int row, int kind) override {
        if (file_changed_)
            file_changed_(&file, row, kind);
    }

private:
    const RECORD_CHANGED& record_changed_;
    const FILE_CHANGED& file_changed_;
};

// The target editor's content: the text without tags, and each tag with its byte offset in it.
struct TARGET_CONTENT {
    std::string text;
    std::vector<TAG_CODE> tags;

    bool operator==(const TARGET_CONTENT&) const = default;
};

// The UTF-8 text of a cell of the record: the source (column 3), the target or, while the record
// stands for its source, the source (column 4), the note (column 5); none for other columns and
// without a record.
std::optional<std::string_view> sentence_cell_value(const CTranslationRecord* record, int column_id);
// The row number column's text: the row counted from 1.
std::u16string sentence_row_number(int row);

// Upper-cases a lower-case first letter, unless its upper-case form is another number of UTF-8
// bytes (the tag offsets behind it would move); true when the text changed.
bool capitalize_first_letter(std::string& text);

// One edited cell as the grid hands it over: the editor's content, or nothing when the editor
// could not be read. The note column uses only the text.
using EDITED_CELL = std::optional<TARGET_CONTENT>;

// After translations of the rows were stored: the file's memory takes their pairs, and so does the
// group memory when the project is bound to a group.
void remember_committed_translations(CProjectFile& project, CDataFile& file, const std::vector<int>& rows);

class CSentenceCommit {
public:
    CSentenceCommit(CDataFile& file, const CProjectFile& project, CSentenceCommitObserver& observer)
        : file_(file), project_(project), observer_(observer) {}

    // Stores the translation of the row; true when the record changed.
    bool commit_target(int row, TARGET_CONTENT content);
    // Stores the note of the row; true when the record changed.
    bool commit_note(int row, std::string_view note);
    // Commits one edited cell of the row's target or note column. An emptied editor stores the
    // empty text; an editor that could not be read is refused with EDITOR_READ_ERROR and changes
    // nothing. An error text, empty when accepted.
    std::string commit_cell(int row, int column_id, const EDITED_CELL& cell, bool& changed);

private:
    CTranslationRecord* record_of(int row);
    // Whether the text and tags are the unit's own source with all of its tags.
    bool equals_source(int row, const CTranslationRecord& record, const TARGET_CONTENT& content) const;

    CDataFile& file_;
    const CProjectFile& project_;
    CSentenceCommitObserver& observer_;
};

}  // namespace qelt
