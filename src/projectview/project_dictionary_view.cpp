/*
 * Shows the project dictionary as an editable grid over a snapshot of its published state.
 * dictionary_ holds that snapshot, rows_.records points at its entries, and rows_.index maps a
 * displayed row to an entry, so sorting reorders only the index. Changes go through edit(), which
 * refuses when another snapshot has been published since and takes the new one afterwards. A
 * command that changes terms closes the cell editor if rows may move, calls edit(), and only on
 * success reports changed() and redraws.
 */
#include "projectview/project_dictionary_view.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "grid/message_boxes.h"
#include "grid/section_limits.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "projectview/dictionary_view_rows.h"
#include "projectview/project_dialog_rules.h"
#include "textcore/utf8.h"

namespace qelt {

// row is a displayed position; the index turns it into the entry's position. It is not
// range-checked, so it must be below the index's size.
std::string CProjectDictionaryView::cell_text(std::size_t row, std::uint32_t column) {
    return dictionary_cell_text(*dictionary_, rows_.index[row], column);
}

std::string CProjectDictionaryView::store_cell(std::size_t row, std::uint32_t column, std::string_view text,
                                               bool& changed) {
    std::string refusal;
    // Set before edit(), which may return without running the callback; the caller then sees no
    // change and an empty refusal.
    changed = false;
    edit([&](CDynamicDictionaryDatabase& dictionary) {
        refusal = edit_dictionary_cell(dictionary, rows_.index, row, column, text, changed);
        return changed;
    });
    // The parameter hides the member function of the same name, hence this->.
    if (changed) this->changed();
    return refusal;
}

CProjectDictionaryView::CProjectDictionaryView(wxWindow* parent, CProjectFile& project)
    : CPageGridCtrl(parent), project_(project) {
    create_columns();
    // The grid is given the address of rows_, which is why later code updates that object in place
    // instead of replacing it.
    model().set_data_source(&rows_);
    take_fonts();
    caption = utf8_view_to_wide(PROJECT_DICTIONARY_CAPTION);
    draw_cell = [this](wxDC& dc, int row, int, std::uint32_t id, const wxRect& rect) {
        return paint_entry_cell(dc, row, id, rect);
    };
    header().on_section_click = [this](grid::CHeaderSection* section) { sort_by(section->id); };
    // Comes last: it takes the first snapshot and refreshes a grid that by then has its columns,
    // fonts and painter.
    reset_rows();
}

void CProjectDictionaryView::create_columns() {
    using grid::CHeaderSection;
    // The clickable sections are the three columns that sort_by accepts; a further sortable column
    // has to be added in both places.
    add_sections({CHeaderSection(u"序号", DICTIONARY_COLUMN_NUMBER, 50),
                  CHeaderSection(u"原文", DICTIONARY_COLUMN_SOURCE, 150, grid::SECTION_CLICKABLE),
                  CHeaderSection(u"词性", DICTIONARY_COLUMN_PART_OF_SPEECH, 50, grid::SECTION_CLICKABLE),
                  CHeaderSection(u"译文", DICTIONARY_COLUMN_TRANSLATION, 200, grid::SECTION_CLICKABLE | grid::SECTION_FILL),
                  CHeaderSection(u"备注", DICTIONARY_COLUMN_NOTE, 50)});
    set_section_limits(*this, DICTIONARY_COLUMN_NUMBER, 50, 50, 300);
    set_section_limits(*this, DICTIONARY_COLUMN_SOURCE, 150, 50, 2500);
    set_section_limits(*this, DICTIONARY_COLUMN_PART_OF_SPEECH, 50, 50, 200);
    set_section_limits(*this, DICTIONARY_COLUMN_TRANSLATION, 200, 50, 2500);
    const auto proxy = [this] { return cell_access(); };
    // Only the number column lacks COLUMN_EDITING, as its text is a position and not part of an
    // entry.
    set_columns({grid::CGridColumn(DICTIONARY_COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER | grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(DICTIONARY_COLUMN_SOURCE, grid::COLUMN_EDITING, proxy()),
                 grid::CGridColumn(DICTIONARY_COLUMN_PART_OF_SPEECH, grid::COLUMN_EDITING | grid::COLUMN_ALIGN_CENTER,
                                   proxy()),
                 grid::CGridColumn(DICTIONARY_COLUMN_TRANSLATION, grid::COLUMN_EDITING, proxy()),
                 grid::CGridColumn(DICTIONARY_COLUMN_NOTE, grid::COLUMN_EDITING, proxy())});
}

// Terms stand out in bold in every column; the bold twins are made here, since the cache gives
// the regular default font as the bold one of a language without a face of its own.
void CProjectDictionaryView::take_fonts() {
    grid::set_language_fonts(*this, DICTIONARY_COLUMN_SOURCE, project_.source_language, DICTIONARY_COLUMN_TRANSLATION,
                             project_.target_language);
    // The bold fonts are copies derived from the cell fonts, so they are made after the language
    // fonts are set and must be made again when those change.
    interface_bold_font_ = cell_font(DICTIONARY_COLUMN_NUMBER).Bold();
    source_bold_font_ = cell_font(DICTIONARY_COLUMN_SOURCE).Bold();
    target_bold_font_ = cell_font(DICTIONARY_COLUMN_TRANSLATION).Bold();
}

// Part of speech, note and number share the interface bold font, which is derived from the number
// column.
const wxFont& CProjectDictionaryView::font_of(std::uint32_t column, bool bold) const {
    if (!bold) return cell_font(column);
    if (column == DICTIONARY_COLUMN_SOURCE) return source_bold_font_;
    return column == DICTIONARY_COLUMN_TRANSLATION ? target_bold_font_ : interface_bold_font_;
}

// One line, vertically centred, centred in the part-of-speech and number columns.
bool CProjectDictionaryView::paint_entry_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect) {
    const auto* entry = static_cast<const DYNAMIC_DICTIONARY_RECORD*>(rows_.get_record(static_cast<std::size_t>(row)));
    // Without a record the cell is reported as not painted, whereas a cell without text counts as
    // painted although nothing is drawn.
    if (entry == nullptr) return false;
    const grid::CGridColumn* binding = model().find_column(id);
    const std::optional<std::u16string> text =
        binding ? binding->get_cell_text(rows_, static_cast<std::size_t>(row), true) : std::nullopt;
    if (!text) return true;
    dc.SetFont(font_of(id, (entry->flags & DICTIONARY_TERM_FLAG) != 0));
    wxString shown = grid::to_wx(*text);
    // A line break inside an entry becomes a space, so the measured and drawn text stays on one
    // line.
    shown.Replace("\n", " ");
    const wxSize size = dc.GetTextExtent(shown);
    const int margin = model().metrics().margin_x;
    const bool centred = id == DICTIONARY_COLUMN_NUMBER || id == DICTIONARY_COLUMN_PART_OF_SPEECH;
    // A text 20 wide in a cell at x 100 with width 50 starts at 115. A centred text wider than its
    // cell starts left of the cell, and the clip below cuts it off.
    const int x = centred ? rect.x + (rect.width - size.x) / 2 : rect.x + margin;
    // The width is held at 0 for a column narrower than its two margins: width 6 with margin 4
    // would otherwise give -2.
    const wxDCClipper clip(dc, wxRect(rect.x + margin, rect.y, std::max(rect.width - 2 * margin, 0), rect.height));
    dc.DrawText(shown, x, rect.y + (rect.height - size.y) / 2);
    return true;
}

std::string CProjectDictionaryView::status_text() {
    // A negative row means no current one, so the status shows just the total.
    const int row = model().current_row();
    return record_count_status(row >= 0 ? std::optional<std::size_t>(row) : std::nullopt, row_count());
}

// The editor is closed while its row still matches the old index; then the new snapshot is taken,
// and the index is reset over the new records before the refresh.
void CProjectDictionaryView::reset_rows(bool from_top) {
    editor_model().close_editor();
    show_published();
    rows_.reset_index();
    refresh(from_top);
}

// records points into the snapshot held by dictionary_, so the two must be replaced together.
void CProjectDictionaryView::show_published() {
    dictionary_ = project_.dictionary.snapshot();
    rows_.records = &dictionary_->entries;
}

bool CProjectDictionaryView::edit(const std::function<bool(CDynamicDictionaryDatabase& dictionary)>& change) {
    // Compares snapshots by identity. If the dictionary was published anew elsewhere, the index
    // may name other entries, so the change is not run; the view reloads and the user has to
    // repeat the command.
    if (project_.dictionary.snapshot() != dictionary_) {
        reset_rows(false);
        return false;
    }
    const bool edited = project_.dictionary.edit(change);
    // Retaken whatever the outcome, since edit() may have published a new state. The index is not
    // rebuilt here: a change that adds or removes entries has to adjust rows_.index itself.
    show_published();
    return edited;
}

// To be called only after a successful edit, because it marks the whole project as modified.
void CProjectDictionaryView::changed() {
    project_.modified = true;
    if (dictionary_changed) dictionary_changed();
}

bool CProjectDictionaryView::sort_by(std::uint32_t column) {
    // Other columns are turned away before end_edit(), so a request for them leaves an open edit
    // alone.
    if (column != DICTIONARY_COLUMN_SOURCE && column != DICTIONARY_COLUMN_PART_OF_SPEECH &&
        column != DICTIONARY_COLUMN_TRANSLATION)
        return false;
    if (!end_edit()) return false;
    wxBusyCursor wait;
    editor_model().close_editor();
    // Only the order of display changes, not the dictionary, so changed() is not called.
    rows_.index = sorted_dictionary_rows(*dictionary_, std::move(rows_.index), column);
    refresh(true);
    return true;
}

std::string CProjectDictionaryView::search_content(std::uint32_t flags, std::u16string_view pattern,
                                                   const std::optional<TEXT_REGEX>& expression) {
    // An empty result means there is nothing to report: either a row was found or the open edit
    // refused to end.
    if (!end_edit()) return {};
    editor_model().close_editor();
    std::string engine_error;
    std::optional<ROW_MATCH> found;
    {
        // The block limits the busy cursor to the search itself; it is gone before the grid moves
        // and opens an editor.
        wxBusyCursor wait;
        found = find_dictionary_row(*dictionary_, rows_.index, flags, pattern, expression,
                                    std::max(model().current_row(), 0), engine_error);
    }
    // An error from the expression engine takes precedence over the plain not-found text.
    if (!found) return engine_error.empty() ? CONTENT_NOT_FOUND : engine_error;
    model().set_current_row(found->row, false, true, true);
    // Chooses the cell to open: source wins when both flags are set, and the note column is used
    // when neither is. The column follows the flags, not the place of the match.
    std::uint32_t column = DICTIONARY_COLUMN_NOTE;
    if ((flags & FIND_IN_SOURCE) != 0) column = DICTIONARY_COLUMN_SOURCE;
    else if ((flags & FIND_IN_TARGET) != 0) column = DICTIONARY_COLUMN_TRANSLATION;
    editor_model().begin_edit(found->row, model().get_column_index(model().find_column(column)), true, true);
    return {};
}

void CProjectDictionaryView::add_word() {
    // The form spells the word in words of its own: the published dictionary is not changed
    // while a dialog runs. The edit encodes it in the dictionary's words.
    CDynamicDictionaryDatabase form_words;
    DYNAMIC_DICTIONARY_RECORD entry;
    if (!edit_new_word || !edit_new_word(form_words, entry)) return;
    std::string source;
    // The entry's source ids refer to form_words, so they are turned into text here and encoded
    // again for the dictionary inside the edit.
    form_words.source_text(source, entry);
    editor_model().close_editor();
    if (!edit([&](CDynamicDictionaryDatabase& dictionary) {
            entry.source_ids = dictionary.encode_text(source);
            // Follows the new source_ids and comes before the insertion, so the entry goes in with
            // its views updated.
            entry.update_views();
            insert_dictionary_row(dictionary, rows_.index, entry);
            return true;
        }))
        return;
    // Relies on the new entry being last in the index, whatever the sort order: with 5 rows it is
    // row 4.
    const int last = static_cast<int>(rows_.index.size()) - 1;
    selection_.clear();
    refresh_rows();
    model().set_current_row(last, false, true, true);
    changed();
}

void CProjectDictionaryView::mark_selected(bool term) {
    if (!edit([&](CDynamicDictionaryDatabase& dictionary) {
            return mark_dictionary_rows(dictionary, rows_.index, selection_.selected, term);
        }))
        return;
    changed();
    // Marking changes neither the number nor the order of rows, so a repaint is enough and the
    // selection can stay.
    invalidate_body();
}

void CProjectDictionaryView::delete_selected_words() {
    if (selection_.selected.empty()) return;
    if (ask(this, "确认删除所选的记录?", PROJECT_DICTIONARY_CAPTION) != wxID_YES) return;
    editor_model().close_editor();
    if (!edit([&](CDynamicDictionaryDatabase& dictionary) {
            // Deleting nothing counts as no change, so the project is not marked as modified.
            return delete_dictionary_rows(dictionary, rows_.index, selection_.selected) != 0;
        }))
        return;
    changed();
    refresh(false);
}

void CProjectDictionaryView::clear_dictionary() {
    if (ask(this, "清除项目词典中的所有记录?", PROJECT_DICTIONARY_CAPTION) != wxID_YES) return;
    editor_model().close_editor();
    if (!edit([](CDynamicDictionaryDatabase& dictionary) {
            // Qualified because this method hides the free function of the same name.
            qelt::clear_dictionary(dictionary);
            return true;
        }))
        return;
    // The clearing function is not given the index, so it is emptied here, before the refresh
    // could look up entries that are gone.
    rows_.index.clear();
    changed();
    refresh(true);
}

void CProjectDictionaryView::show_row_menu(wxPoint point) {
    wxMenu menu;
    menu.Append(ID_ADD_WORD, wxString::FromUTF8("增加词语"));
    // Adding needs the form that edit_new_word supplies; without that callback the item is shown
    // disabled.
    menu.Enable(ID_ADD_WORD, static_cast<bool>(edit_new_word));
    menu.AppendSeparator();
    // Marking and deleting act on the selection, so their items appear only when there is one.
    if (!selection_.selected.empty()) {
        menu.Append(ID_MARK_TERMS, wxString::FromUTF8("设为术语"));
        menu.Append(ID_MARK_WORDS, wxString::FromUTF8("设为词语"));
        menu.AppendSeparator();
        menu.Append(ID_DELETE_WORDS, wxString::FromUTF8("删除词语"));
        menu.AppendSeparator();
    }
    menu.Append(ID_CLEAR_DICTIONARY, wxString::FromUTF8("清除词典"));
    menu.Enable(ID_CLEAR_DICTIONARY, !rows_.index.empty());
    // The command runs after the menu has returned its id, so its dialogs do not open from within
    // the menu.
    switch (run_row_menu(menu, point)) {
    case ID_ADD_WORD: return add_word();
    case ID_MARK_TERMS: return mark_selected(true);
    case ID_MARK_WORDS: return mark_selected(false);
    case ID_DELETE_WORDS: return delete_selected_words();
    case ID_CLEAR_DICTIONARY:
        if (!rows_.index.empty()) clear_dictionary();
        return;
    default: return;
    }
}

}  // namespace qelt
