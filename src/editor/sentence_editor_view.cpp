/*
 * Ties a grid with one row per unit to the records of one document and to three embedded editors
 * for source, translation and note. Cells are read through a data interface, and edits go back
 * through it into a commit object that reports to the owners' callbacks. Source text and tagged
 * translations skip that path on loading and go straight into their editors. A document must be
 * set before activate, and deactivate commits the open row before letting the document go, because
 * a switch discards what the editors hold. Merges and splits change the records under the
 * project's memory lock, then rebuild the row index.
 */
#include "editor/sentence_editor_view.h"

#include "editor/review_marks.h"
#include "editor/sentence_editors.h"
#include "editor/tag_keys.h"
#include "grid/grid_resources.h"
#include "grid/section_limits.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>
#include <mutex>

namespace qelt {

using grid::CELL_VALUE;
using grid::CGridColumn;
using grid::CGridDataSource;

namespace {

// Display positions of the editors in the default column order.
constexpr int SOURCE_POSITION = 2;
constexpr int TARGET_POSITION = 3;
constexpr int NOTE_POSITION = 4;
// This is a column id, not a position like the three values above: draw_cell compares it with the
// id it is given, and create_columns names the section and the column with it.
constexpr int STATE_COLUMN = 1;

constexpr std::uint32_t TEXT_COLUMN_FLAGS =
    grid::COLUMN_STYLED_TEXT | grid::COLUMN_AUTO_HEIGHT | grid::COLUMN_EDITING;

// Colours of the editors' marks, tags and revision indicators.
const wxColour TERM_COLOR(0, 0, 255);
const wxColour MARK_COLOR(0, 128, 0);
const wxColour OTHER_MARK_COLOR(0, 128, 255);
const wxColour FORMATTING_TAG_COLOR(128, 128, 128);
const wxColour ELEMENT_TAG_COLOR(128, 204, 204);
// The comparison's marks in the target editor: changed words boxed, words only the translation
// has struck through.
const wxColour CHANGED_WORD_COLOR(0, 255, 0);
const wxColour ONE_SIDE_WORD_COLOR(255, 0, 0);

// The timer ticks more often than the settling time, so a lookup starts on the first tick at least
// 500 ms after the last selection change, usually within about 600 ms.
constexpr int HINT_TIMER_MS = 100;
constexpr int HINT_SETTLE_MS = 500;

// An empty target alone is not enough. A unit whose translation equals its source keeps that as a
// flag, and one holding nothing but tags has target_tags, so both count as translated.
bool is_untranslated(const CTranslationRecord& record) {
    return record.target.empty() && record.target_tags.empty() && (record.flags & RECORD_TARGET_IS_SOURCE) == 0;
}

}  // namespace

// The first matching rule decides. In a review project the lock beats a recorded revision, and a
// revision beats the same-as-source icon; in other projects the same-as-source flag is the only
// thing that gives an icon.
int sentence_state_icon(const CProjectFile& project, const CDataFile& file, int unit) {
    if (unit < 0 || static_cast<std::size_t>(unit) >= file.records.size())
        return -1;
    const CTranslationRecord& record = file.records[static_cast<std::size_t>(unit)];
    if (is_review_project(project.kind)) {
        if ((record.flags & RECORD_LOCKED) != 0)
            return STATE_ICON_LOCKED;
        if (file.revisions) {
            const auto found = file.revisions->find(static_cast<std::uint32_t>(unit));
            if (found != file.revisions->end()) {
                const std::string& recorded = found->second.revised_translation;
                // An empty recorded translation counts as changed before any comparison. Without
                // this test, an empty current translation would compare equal to it and show the
                // kept icon.
                if (recorded.empty())
                    return STATE_ICON_REVISION_CHANGED;
                // A unit flagged as same-as-source is compared by its source text, because that is
                // where its translation is held.
                const std::string_view current =
                    (record.flags & RECORD_TARGET_IS_SOURCE) != 0 ? record.source.view() : record.target.view();
                // Spaces are trimmed on both operands, so a translation that differs from the
                // recorded one by a trailing space still shows as kept.
                return trim_spaces(current) == trim_spaces(recorded) ? STATE_ICON_REVISION_KEPT
                                                                     : STATE_ICON_REVISION_CHANGED;
            }
        }
    }
    return (record.flags & RECORD_TARGET_IS_SOURCE) != 0 ? STATE_ICON_SAME_AS_SOURCE : -1;
}

// The search starts beside the current row and does not wrap. With 5 records and current 3,
// GO_PREVIOUS_EMPTY tests rows 2, 1 and 0 and then gives nothing; GO_NEXT from row 4 gives nothing
// either.
std::optional<int> go_to_unit_row(const CProjectFile& project, const CDataFile& file, int current, int command) {
    const int count = static_cast<int>(file.records.size());
    if (current < 0 || current >= count)
        return std::nullopt;
    const auto record = [&](int row) -> const CTranslationRecord& { return file.records[static_cast<std::size_t>(row)]; };
    // A locked unit is passed over even when it has a revision entry, in line with the state icon,
    // where the lock also comes first.
    const auto reviewed = [&](int row) {
        return file.revisions && file.revisions->count(static_cast<std::uint32_t>(row)) != 0 &&
               (record(row).flags & RECORD_LOCKED) == 0;
    };
    std::function<bool(int)> wanted;
    switch (command) {
    case GO_NEXT:
        return current + 1 < count ? std::optional(current + 1) : std::nullopt;
    case GO_PREVIOUS:
        return current > 0 ? std::optional(current - 1) : std::nullopt;
    case GO_NEXT_EMPTY:
    case GO_PREVIOUS_EMPTY:
        wanted = [&](int row) { return is_untranslated(record(row)); };
        break;
    case GO_NEXT_REVIEWED:
    case GO_PREVIOUS_REVIEWED:
        if (!is_review_project(project.kind) || !file.revisions)
            return std::nullopt;
        wanted = reviewed;
        break;
    default:
        return std::nullopt;
    }
    // The sign of the command is the direction: GO_NEXT_EMPTY is 2 and steps by 1,
    // GO_PREVIOUS_EMPTY is -2 and steps by -1. A new searching command has to keep to this.
    const int step = command > 0 ? 1 : -1;
    for (int row = current + step; row >= 0 && row < count; row += step)
        if (wanted(row))
            return row;
    return std::nullopt;
}

// The cells of the sentence editor's grid read and write the records of the shown document.
class CSentenceEditorView::CDataInterface : public grid::CDataAcessInterface {
public:
    explicit CDataInterface(CSentenceEditorView& view) : view_(view) {}

    // Only the number column gets its text here, computed from the row and not stored in the
    // record. The text columns are served by get_value as UTF-8.
    std::optional<std::u16string> get_text(const CGridDataSource& source, std::size_t row, std::uint32_t column_id,
                                           bool) override {
        if (column_id != SENTENCE_COLUMN_NUMBER || row >= source.get_count())
            return std::nullopt;
        return sentence_row_number(static_cast<int>(row));
    }

    std::optional<CELL_VALUE> get_value(const CGridDataSource& source, std::size_t row,
                                        std::uint32_t column_id) override {
        const auto* record = static_cast<const CTranslationRecord*>(source.get_record(row));
        const std::optional<std::string_view> text = sentence_cell_value(record, static_cast<int>(column_id));
        if (!text)
            return std::nullopt;
        return CELL_VALUE{grid::VALUE_NARROW_TEXT, *text};
    }

    // The result is an error message, so an empty optional means success, and also that no
    // document is shown. The changed flag is cleared first so that the early return reports no
    // change.
    std::optional<std::u16string> set_value(const CGridDataSource&, std::size_t row, std::uint32_t column_id,
                                            const CELL_VALUE& value, bool& changed) override {
        changed = false;
        CDataFile* file = view_.data_file();
        if (!file)
            return std::nullopt;
        EDITED_CELL cell;
        // The translation is taken from the open target editor and the passed value is ignored,
        // because the value is plain text and would lose the tags. The editor must therefore still
        // hold the row being stored.
        if (column_id == SENTENCE_COLUMN_TARGET)
            cell = view_.target_editor().get_text_and_tags();
        else
            cell = TARGET_CONTENT{std::string(value.bytes), {}};
        CCommitCallbacks reports(view_.record_changed, view_.file_changed);
        CSentenceCommit commit(*file, view_.project(), reports);
        const std::string error = commit.commit_cell(static_cast<int>(row), static_cast<int>(column_id), cell, changed);
        if (error.empty())
            return std::nullopt;
        return utf8_view_to_wide(error);
    }

private:
    CSentenceEditorView& view_;
};

// The order of the calls matters: create_columns hands out data_, and apply_editor_styles uses the
// editors that create_editors makes. The data interface only stores a reference to the view here,
// so it may be built before the view is complete.
CSentenceEditorView::CSentenceEditorView(wxWindow* parent, CProjectFile& project)
    : grid::CScintillaTextGrid(parent), project_(project),
      data_(std::make_unique<CDataInterface>(*this)),
      text_style_(project, {SENTENCE_COLUMN_SOURCE, SENTENCE_COLUMN_TARGET, SENTENCE_COLUMN_NOTE}) {
    Hide();
    set_page_window(this);
    caption = u"翻译项目";
    show_focus_rect = false;
    band_columns = 2;
    text_model().row_mode = true;
    model().set_data_source(&rows_);
    set_font(text_style_.grid_font());
    create_columns();
    create_editors();
    apply_editor_styles();
    draw_cell = [this](wxDC& dc, int row, int, std::uint32_t id, const wxRect& rect) {
        return id == STATE_COLUMN && draw_state_cell(dc, row, rect);
    };
    model().hooks.current_row_changed = [this](int row) { on_current_row_changed(row); };
    // The handler does not call Skip, so wxWidgets takes the event as handled and does not pass it
    // on to parent windows.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    // The timer has no owner, so it hands its ticks to its own handlers.
    hint_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (wxGetLocalTimeMillis().GetValue() - selection_tick_ < HINT_SETTLE_MS)
            return;
        // The timer stops before the callback runs. A new selection made during the callback then
        // finds it stopped and starts it again, where stopping afterwards would lose that
        // selection.
        hint_timer_.Stop();
        if (selection_settled)
            selection_settled(pending_selection_);
    });
}

CSentenceEditorView::~CSentenceEditorView() {
    // The tick handler captures this, so ticks must end before the members it reads are destroyed.
    hint_timer_.Stop();
}

void CSentenceEditorView::create_columns() {
    const std::vector<grid::CHeaderSection> sections = {
        {u"", STATE_COLUMN, 32, grid::SECTION_FIXED},
        {u"序号", SENTENCE_COLUMN_NUMBER, 80},
        {u"原文", SENTENCE_COLUMN_SOURCE, 500},
        {u"译文", SENTENCE_COLUMN_TARGET, 500},
        {u"备注", SENTENCE_COLUMN_NOTE, 80},
    };
    // Each column gets a proxy of its own, and they all point to the single data_ object.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(data_.get()); };
    std::vector<CGridColumn> columns;
    // The order in which the columns are added fixes their display positions from 0 to 4.
    // SOURCE_POSITION, TARGET_POSITION and NOTE_POSITION rely on it, so a column added in between
    // shifts them.
    columns.emplace_back(STATE_COLUMN, grid::COLUMN_ALIGN_CENTER, proxy());
    columns.emplace_back(SENTENCE_COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER | grid::COLUMN_ACTIVE, proxy());
    for (const int id : {SENTENCE_COLUMN_SOURCE, SENTENCE_COLUMN_TARGET, SENTENCE_COLUMN_NOTE})
        columns.emplace_back(static_cast<std::uint32_t>(id), TEXT_COLUMN_FLAGS, proxy());
    add_sections(sections);
    // Limits go on the header's own sections: the copies add_sections makes start without them.
    set_section_limits(*this, STATE_COLUMN, 32, 32, 32);
    // The first number repeats the width given to the section in the list above, so keep the two
    // in step.
    set_section_limits(*this, SENTENCE_COLUMN_NUMBER, 80, 50, 300);
    set_section_limits(*this, SENTENCE_COLUMN_SOURCE, 500, 50, 10000);
    set_section_limits(*this, SENTENCE_COLUMN_TARGET, 500, 50, 10000);
    set_section_limits(*this, SENTENCE_COLUMN_NOTE, 80, 0, 10000);
    set_columns(columns);
    // The translation takes what the other columns leave, once the columns exist.
    model().header.find_section(SENTENCE_COLUMN_TARGET)->flags |= grid::SECTION_FILL;
    model().header.refresh_sections();
}

// The editors are child windows of the grid body, and wxWidgets deletes children with their
// parent. The raw pointers are therefore never deleted by the view.
void CSentenceEditorView::create_editors() {
    wxWindow* body = &this->body();
    source_editor_ = new CSourceEditor(*this, body);
    target_editor_ = new CTargetEditor(*this, body);
    note_editor_ = new CSentenceEditor(*this, body);
    source_editor_->set_font(text_style_.source_font());
    target_editor_->set_font(text_style_.target_font());
    note_editor_->set_font(text_style_.grid_font());
    bind_editor(*source_editor_, SOURCE_POSITION);
    bind_editor(*target_editor_, TARGET_POSITION);
    bind_editor(*note_editor_, NOTE_POSITION);
    source_editor_->on_update_ui = [this](grid::CScintillaInplaceEditor*, wxStyledTextEvent&) {
        on_source_selection(source_editor_->get_selected_untagged_text());
    };
    // A selection in the translation is reported at once as editor 1 and never enters the settling
    // timer, which serves the source editor (editor 0) alone.
    target_editor_->on_update_ui = [this](grid::CScintillaInplaceEditor*, wxStyledTextEvent&) {
        const std::string text = target_editor_->get_selected_untagged_text();
        if (!text.empty() && selection_changed)
            selection_changed(text, 1);
    };
    // Typing makes the document modified at once, not only at the row's commit: Save (and Ctrl+S)
    // is offered only for a modified project, and saving commits the open row first.
    target_editor_->on_text_changed = [this](grid::CScintillaInplaceEditor* editor, wxStyledTextEvent&) {
        if (file_)
            file_->modified = true;
        if (target_edited)
            target_edited(editor);
    };
    // Notes mark the document modified while typing too, but they do not call target_edited.
    note_editor_->on_text_changed = [this](grid::CScintillaInplaceEditor*, wxStyledTextEvent&) {
        if (file_)
            file_->modified = true;
    };
    target_editor_->AutoCompSetIgnoreCase(true);

    text_style_.attach(*this);
    for (CSentenceEditor* editor : all_editors())
        editor->set_metrics(model().metrics());

    grid::CScintillaTextGridModel& text = text_model();
    // The same three editors serve whichever row is open. The state and number columns get a null
    // pointer and so have no editor.
    text.own_editor = [this](const CGridColumn& binding) -> grid::CGridInplaceEditor* {
        switch (binding.id) {
        case SENTENCE_COLUMN_SOURCE: return source_editor_;
        case SENTENCE_COLUMN_TARGET: return target_editor_;
        case SENTENCE_COLUMN_NOTE: return note_editor_;
        default: return nullptr;
        }
    };
    // A false result leaves the loading to the grid, which then fills the editor with the cell's
    // plain value.
    text.load_own_cell = [this](grid::CGridInplaceEditor& editor, const CGridColumn& binding, int row) {
        return load_cell(editor, binding, row);
    };
}

void CSentenceEditorView::bind_editor(CSentenceEditor& editor, int position) {
    // The two-argument function hides the base's one of the same name, so this call has to be
    // qualified.
    grid::CScintillaTextGrid::bind_editor(editor);
    editor.column = position;
    text_model().add_editor(&editor);
    // Skip lets the text control handle the focus event itself as well. The row test ignores an
    // editor that is closed or still belongs to a row other than the current one.
    editor.Bind(wxEVT_SET_FOCUS, [this, &editor](wxFocusEvent& event) {
        event.Skip();
        // The editor the user moved to becomes the current cell of the row.
        if (editor.row >= 0 && editor.row == model().current_row())
            text_model().focus_editor(editor);
    });
}

// The pointers are null until create_editors has made the editors, so loops over them must come
// after that.
std::array<CSentenceEditorView::CSentenceEditor*, 3> CSentenceEditorView::all_editors() const {
    return {source_editor_, target_editor_, note_editor_};
}

void CSentenceEditorView::apply_editor_styles() {
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    for (CSentenceEditor* editor : all_editors()) {
        editor->StyleSetBackground(wxSTC_STYLE_DEFAULT, window);
        // StyleClearAll copies the default style over the other styles. The background has to be
        // set before it and the tag and mark colours after it, or they would be overwritten.
        editor->StyleClearAll();
    }
    for (CSentenceEditor* editor : std::initializer_list<CSentenceEditor*>{source_editor_, target_editor_}) {
        editor->StyleSetForeground(STYLE_FORMATTING_TAG, FORMATTING_TAG_COLOR);
        // Scintilla keeps the user from typing into text of an unchangeable style, which protects
        // the tags from being edited in part.
        editor->StyleSetChangeable(STYLE_FORMATTING_TAG, false);
        editor->StyleSetForeground(STYLE_ELEMENT_TAG, ELEMENT_TAG_COLOR);
        editor->StyleSetChangeable(STYLE_ELEMENT_TAG, false);
    }
    source_editor_->StyleSetForeground(1, TERM_COLOR);
    source_editor_->StyleSetForeground(2, MARK_COLOR);
    source_editor_->StyleSetForeground(3, OTHER_MARK_COLOR);
    // The mouse has to rest for 200 ms before Scintilla sends its dwell event.
    source_editor_->SetMouseDwellTime(200);
    target_editor_->IndicatorSetStyle(DIFF_CHANGED_INDICATOR, wxSTC_INDIC_STRAIGHTBOX);
    target_editor_->IndicatorSetForeground(DIFF_CHANGED_INDICATOR, CHANGED_WORD_COLOR);
    target_editor_->IndicatorSetStyle(DIFF_ONE_SIDE_INDICATOR, wxSTC_INDIC_STRIKE);
    target_editor_->IndicatorSetForeground(DIFF_ONE_SIDE_INDICATOR, ONE_SIDE_WORD_COLOR);
    // Scintilla separates list entries by a space unless told otherwise. With a tab, one entry can
    // hold several words.
    target_editor_->AutoCompSetSeparator('\t');
    // The list stays open when the caret returns to where it was when the list appeared.
    target_editor_->AutoCompSetCancelAtStart(false);
    source_editor_->SetWrapMode(text_style_.wrap_of(SENTENCE_COLUMN_SOURCE));
    target_editor_->SetWrapMode(text_style_.wrap_of(SENTENCE_COLUMN_TARGET));
}

bool CSentenceEditorView::build_display_text(std::size_t record, std::string& text, std::vector<TAG_SPAN>& spans,
                                             int level) const {
    if (!file_)
        return false;
    // A negative level stands for the view's own level. The qualified name is needed because the
    // member function hides the free one.
    return qelt::build_display_text(*file_, static_cast<int>(record), level < 0 ? tag_level_ : level, text, spans);
}

// Both the editor and the column must match. Notes fall through to false, so the grid loads them.
bool CSentenceEditorView::load_cell(grid::CGridInplaceEditor& editor, const CGridColumn& binding, int row) {
    if (&editor == source_editor_ && binding.id == SENTENCE_COLUMN_SOURCE)
        return load_source(row);
    if (&editor == target_editor_ && binding.id == SENTENCE_COLUMN_TARGET)
        return load_target(row);
    return false;
}

bool CSentenceEditorView::load_source(int row) {
    std::string text;
    // The tags are written into source_tags_ itself, so source_tags() describes the text now in
    // the source editor.
    if (row < 0 || !build_display_text(static_cast<std::size_t>(row), text, source_tags_))
        return false;
    source_editor_->load_source(text, source_tags_);
    return true;
}

bool CSentenceEditorView::load_target(int row) {
    if (!file_ || row < 0 || static_cast<std::size_t>(row) >= file_->records.size())
        return false;
    const CTranslationRecord& record = file_->records[static_cast<std::size_t>(row)];
    // This must come before the test below, which asks the editor whether it is read-only. A
    // locked row of a revision project is thus loaded here even when it is plain text, while an
    // unlocked plain row is left to the grid. Other project kinds leave the editor's state as it
    // is.
    if (project_.kind == PROJECT_REVISION)
        target_editor_->SetReadOnly((record.flags & RECORD_LOCKED) != 0);
    if ((record.flags & RECORD_TARGET_IS_SOURCE) == 0 && record.target_tags.empty() && !target_editor_->GetReadOnly())
        return false;  // plain text: the grid loads the cell's value
    std::string text;
    std::vector<TAG_SPAN> spans;
    build_target_display_text(*file_, row, text, spans);
    target_editor_->load_tagged_text(text, spans);
    return true;
}

// Needed whenever the document or its number of records changes, since the grid counts and finds
// its rows through this index.
void CSentenceEditorView::reset_row_index() {
    rows_.records = file_ ? &file_->records : nullptr;
    rows_.reset_index();
}

void CSentenceEditorView::set_data_file(CDataFile* file) {
    file_ = file;
    if (file_ && file_->processor)
        file_->processor->prepare_preview_model();
    reset_row_index();
    // Both values refer to the document being left. Clearing them makes the first row of the next
    // document count as new and keeps an unrelated row from being remeasured.
    reported_record_ = nullptr;
    previous_row_ = -1;
    // Switching documents drops what the editors held: nothing is committed.
    text_model().close_editors();
    source_tags_.clear();
}

std::optional<std::size_t> CSentenceEditorView::current_row() const {
    const int row = current_record_index();
    return row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row));
}

std::size_t CSentenceEditorView::shown_rows() const {
    return rows_.get_count();
}

// Gives -1 for no document, no current row, or a row beyond the records, so callers can index the
// records after testing the sign. The cast only serves to reach model() from a const method.
int CSentenceEditorView::current_record_index() const {
    const int row = const_cast<CSentenceEditorView*>(this)->model().current_row();
    if (!file_ || row < 0 || static_cast<std::size_t>(row) >= file_->records.size())
        return -1;
    return row;
}

std::string CSentenceEditorView::current_source_text() const {
    const int row = current_record_index();
    return row < 0 ? std::string() : file_->records[static_cast<std::size_t>(row)].source.str();
}

void CSentenceEditorView::set_tag_level(int level) {
    tag_level_ = level;
    const int row = current_record_index();
    // A hidden source editor needs no reload, because its next load reads tag_level_ anyway.
    if (row >= 0 && source_editor_->visible)
        load_source(row);
}

void CSentenceEditorView::reload_rows() {
    if (file_)
        refresh(grid::REFRESH_EDITING);
}

void CSentenceEditorView::source_patched(std::size_t row) {
    const int unit = static_cast<int>(row);
    if (!file_ || row >= file_->records.size()) return;
    if (current_record_index() == unit) {
        repaint_state_cell(unit);
        reload_source_editor();
    }
    // The owners are called directly here. For the current row, on_current_row_changed would stay
    // silent, since the record's address is the same and only its content differs.
    if (current_record_changed) current_record_changed(&file_->records[row], unit);
    if (file_changed) file_changed(file_, unit, FILE_CHANGE_TRANSLATION);
}

void CSentenceEditorView::activate() {
    grid::CGridModel& grid = model();
    reset_row_index();
    grid.reset_row_heights();
    const std::size_t count = grid.row_count();
    // The scroll position may come from a longer document. With top row 12 and 10 rows it moves to
    // row 9, and an empty document goes to 0.
    if (grid.top_row() >= count)
        grid.set_vertical_scroll_pos(count > 0 ? count - 1 : 0);
    // Clearing the row first means that the early returns below leave no row of the former
    // document current.
    grid.set_current_row(-1, false, false, false);
    grid.update_scroll_bars();
    invalidate_body();
    if (!file_)
        return;
    // deactivate stores the row here as an unsigned number. No current row is -1, stored as
    // 0xFFFFFFFF, which turns back into -1 and is refused by the test below.
    const int row = static_cast<int>(file_->file_value);
    if (row < 0 || static_cast<std::size_t>(row) >= count)
        return;
    grid.set_current_row(row, false, true, true);
    // The target editor opens without taking the keyboard focus, unlike in select_and_edit.
    begin_edit(row, TARGET_POSITION, true, false);
}

void CSentenceEditorView::deactivate() {
    if (file_) {
        // The commit must come before set_data_file, which closes the editors without storing
        // anything. The timer is stopped so that no pending selection of this document is looked
        // up later.
        end_edit();
        file_->file_value = static_cast<std::uint32_t>(current_record_index());
        hint_timer_.Stop();
    }
    set_data_file(nullptr);
}

bool CSentenceEditorView::end_edit() {
    return text_model().end_edit();
}

void CSentenceEditorView::begin_edit(int row, int position, bool open, bool focus) {
    text_model().set_current_column(position);
    text_model().begin_edit(row, position, open, focus);
}

void CSentenceEditorView::select_and_edit(int row) {
    if (!file_)
        return;
    model().set_current_row(row, false, true, true);
    // The row is read back from the model, so the editors open on the row that really became
    // current.
    const int current = model().current_row();
    if (current >= 0 && static_cast<std::size_t>(current) < rows_.get_count())
        begin_edit(current, TARGET_POSITION, true, true);
}

void CSentenceEditorView::go_to_unit(int command) {
    const int current = model().current_row();
    // end_edit stands last, so it runs only when there is a row to leave. If it returns false the
    // move is given up and the user stays on the row.
    if (!file_ || current < 0 || rows_.get_count() == 0 || !end_edit())
        return;
    if (const std::optional<int> row = go_to_unit_row(project_, *file_, current, command))
        select_and_edit(*row);
}

void CSentenceEditorView::on_current_row_changed(int row) {
    // An edit may have changed the height of the row that was left.
    if (previous_row_ >= 0 && previous_row_ != row)
        text_model().remeasure_row(previous_row_);
    previous_row_ = row;
    text_model().remeasure_row(row);
    CTranslationRecord* record =
        row >= 0 ? static_cast<CTranslationRecord*>(rows_.get_record(static_cast<std::size_t>(row))) : nullptr;
    // The same record is not reported twice. Code that needs a fresh report for an unchanged
    // address, as after a merge, first sets reported_record_ to null. Moving from a unit to no row
    // reports a null record with row -1.
    if (record == reported_record_)
        return;
    reported_record_ = record;
    if (current_record_changed)
        current_record_changed(record, row);
}

void CSentenceEditorView::repaint_state_cell(int row) {
    if (row >= 0)
        model().hooks.redraw_rows(row, -1);
}

void CSentenceEditorView::reload_source_editor() {
    const int row = current_record_index();
    if (row < 0)
        return;
    load_source(row);
    model().header.refresh_sections();
    // The new source text may wrap to a different number of lines, so the measured heights no
    // longer hold.
    model().reset_row_heights();
    invalidate_body();
}

bool CSentenceEditorView::draw_state_cell(wxDC& dc, int row, const wxRect& rect) {
    if (!file_)
        return true;
    const bool current = row == model().current_row();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(current ? select_color : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    // The fill stops one pixel above the lower edge of the cell: a height of 24 paints 23.
    dc.DrawRectangle(rect.x, rect.y, rect.width, rect.height - 1);
    const int icon = sentence_state_icon(project_, *file_, row);
    if (icon >= 0) {
        wxImageList& icons = grid::align_editor_icons();
        int width = 0;
        int height = 0;
        icons.GetSize(icon, width, height);
        icons.Draw(icon, dc, rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2,
                   wxIMAGELIST_DRAW_TRANSPARENT);
    }
    const CTranslationRecord& record = file_->records[static_cast<std::size_t>(row)];
    // The patch mark is painted after the icon and covers it where they overlap. It is a square in
    // the upper left corner with half the cell's width as its side, so a width of 32 gives 16 by
    // 16.
    if ((record.flags & RECORD_SOURCE_PATCHED) != 0) {
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)));
        dc.DrawRectangle(rect.x, rect.y, rect.width / 2, rect.width / 2);
    }
    return true;
}

bool CSentenceEditorView::get_target_styled_text(STYLED_TEXT& cells) const {
    if (!target_editor_ || !target_editor_->visible)
        return false;
    cells = target_editor_->get_styled_cells();
    return true;
}

void CSentenceEditorView::set_target_marks(const DIFF_MARKS& marks) {
    if (target_editor_)
        apply_diff_marks(*target_editor_, marks);
}

void CSentenceEditorView::on_source_selection(const std::string& text) {
    if (!text.empty() && selection_changed)
        selection_changed(text, 0);
    // The editor's update event also comes when the selected text is the same. Without this test,
    // such events would keep pushing selection_tick_ forward and the lookup would be delayed.
    if (text == pending_selection_)
        return;
    pending_selection_ = text;
    // A running timer is not restarted, only the time moves on. Changes at 0 and 300 ms lead to
    // one lookup, on the first tick from 800 ms. An empty selection settles in the same way and
    // reaches selection_settled as empty text.
    selection_tick_ = wxGetLocalTimeMillis().GetValue();
    if (!hint_timer_.IsRunning())
        hint_timer_.Start(HINT_TIMER_MS);
}

void CSentenceEditorView::after_structure_change(int row, int event) {
    reset_row_index();
    // After a merge or split the same address can hold a different unit, so the pointer must not
    // be used to decide that nothing changed.
    reported_record_ = nullptr;
    refresh(grid::REFRESH_EDITING);
    if (file_changed)
        file_changed(file_, row, event);
    const int current = model().current_row();
    if (current >= 0 && current_record_changed) {
        // The record is remembered before the callback, so a later row event for the same record
        // does not report it again.
        reported_record_ = static_cast<CTranslationRecord*>(rows_.get_record(static_cast<std::size_t>(current)));
        current_record_changed(const_cast<CTranslationRecord*>(reported_record_), current);
    }
}

// Shared course of merge and split: commit the row, announce the change, run it under the lock,
// then refresh. The typed text is stored first because the operation works on the records, and a
// commit that fails cancels the key.
void CSentenceEditorView::run_unit_key(int caret, int event, UNIT_KEY run) {
    const int row = current_record_index();
    if (row < 0 || !end_edit())
        return;
    const STYLED_TEXT cells = source_editor_->get_styled_cells();
    const std::size_t at = static_cast<std::size_t>(caret);
    // The owners stop what they do with the unit before the data file is asked to change it.
    const std::optional<std::size_t> split = event == FILE_CHANGE_SPLIT ? split_position(cells, at) : std::nullopt;
    // The announcement is made only when the caret position allows the operation, so the owners do
    // not stop their work for a key that does nothing.
    if (structure_changing && (split || (event == FILE_CHANGE_MERGED && caret_allows_merge(cells, at))))
        structure_changing(row, split);
    PREVIEW_CHANGE change;
    UNIT_KEY_RESULT result = UNIT_KEY_RESULT::nothing;
    {
        // The lookup threads read the units and the file's memory under this lock.
        const std::lock_guard lock(project_.memories_mutex);
        const std::size_t next = static_cast<std::size_t>(row) + 1;
        // The id of the following unit is read before run, since a merge takes that unit away.
        // Merging row 4 notes the id of record 5; a split or the last row gives 0.
        const std::uint32_t merged_away =
            event == FILE_CHANGE_MERGED && next < file_->records.size() ? file_->records[next].id : 0;
        result = run(*file_, row, cells, at, change);
        // The memory is updated under the same lock, so lookup threads cannot see the changed
        // units with the old memory. The lock ends with this block, before the callbacks below.
        if (result == UNIT_KEY_RESULT::done)
            update_memory_after_unit_change(*file_, row, merged_away);
    }
    switch (result) {
    case UNIT_KEY_RESULT::nothing:
        return;
    case UNIT_KEY_RESULT::refused:
        wxBell();
        return;
    case UNIT_KEY_RESULT::done:
        after_structure_change(row, event);
        // The refresh may load the source editor again, so the caret is put back after it.
        source_editor_->GotoPos(caret);
        if (send_preview_message && !change.command.empty())
            send_preview_message(utf8_to_wide_replacing(change.command), change.texts, 0);
        return;
    }
}

void CSentenceEditorView::merge_at_caret(int caret) {
    // The qualified name picks the free function that does the work, because the member of the
    // same name hides it here.
    run_unit_key(caret, FILE_CHANGE_MERGED, qelt::merge_at_caret);
}

void CSentenceEditorView::split_at_caret(int caret) {
    run_unit_key(caret, FILE_CHANGE_SPLIT, qelt::split_at_caret);
}

void install_sentence_editor_view() {
    install_sentence_editor_factory([](wxWindow* parent, CProjectFile& project) -> CSentenceEditorPage* {
        // The new view is a child window of the parent, which deletes it, so the caller receives a
        // pointer it does not have to free.
        return new CSentenceEditorView(parent, project);
    });
}

}  // namespace qelt
