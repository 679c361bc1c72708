/*
 * Keeps the words in records_ and the order they are shown in as a separate index of positions, so
 * a row number is turned into a record through rows_. The grid reads and writes its cells through
 * one data interface, which the painter uses as well. A row that becomes current goes to the
 * background worker, and its sentences come back through on_matches_ready to the match grid.
 * Replacing or sorting the rows shows the list from the top again, which starts a search for the
 * new first row.
 */
#include "wordtoolsview/word_list_view.h"

#include "grid/file_dialogs.h"
#include "grid/font_cache.h"
#include "grid/section_limits.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "text/language_support.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"
#include "widgets/window_message_sink.h"
#include "wordtools/sentence_match.h"
#include "wordtools/word_list.h"
#include "wordtools/word_list_csv.h"
#include "wordtoolsview/word_match_view.h"

#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

namespace qelt {
namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

std::u16string decimal(std::uint64_t value) { return utf8_to_wide_replacing(std::to_string(value)); }

grid::FILE_DIALOG_REQUEST csv_request(std::string_view title) {
    return {{{u"CSV文件(*.csv)", u"*.csv"}}, u"csv", utf8_to_wide_replacing(title), {}};
}

}  // namespace

// The cells of the four columns; only the translation is written.
class CWordListView::CDataInterface final : public grid::CDataAcessInterface {
public:
    std::optional<std::u16string> get_text(const grid::CGridDataSource& rows, std::size_t row, std::uint32_t column_id,
                                           bool) override {
        const auto* record = static_cast<const WORD_FREQ_RECORD*>(rows.get_record(row));
        if (record == nullptr) return std::nullopt;
        switch (column_id) {
        // The number counts shown rows and is not stored: row 0 shows 1, and still does after a
        // sort, whichever record stands there.
        case WORD_COLUMN_NUMBER: return decimal(row + 1);
        case WORD_COLUMN_WORD: return utf8_to_wide_replacing(record->word);
        case WORD_COLUMN_TRANSLATION:
            if (record->translation.empty()) return std::nullopt;
            return utf8_to_wide_replacing(record->translation);
        case WORD_COLUMN_FREQUENCY: return decimal(record->frequency);
        default: return std::nullopt;
        }
    }

    // `changed` is written only for the translation column of an existing record; otherwise the
    // caller's value stands. No text is returned in any case.
    std::optional<std::u16string> set_text(const grid::CGridDataSource& rows, std::size_t row, std::uint32_t column_id,
                                           std::u16string_view text, bool& changed) override {
        auto* record = static_cast<WORD_FREQ_RECORD*>(rows.get_record(row));
        if (record != nullptr && column_id == WORD_COLUMN_TRANSLATION)
            changed = set_word_translation(*record, wide_to_utf8(text));
        return std::nullopt;
    }
};

// The matcher holds `source` and the language support by reference, so these have to outlive the
// view, as does the project. worker_ is the last member declared and so the first destroyed: a
// running search is joined while the rest of the view still exists.
CWordListView::CWordListView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source,
                             CWordMatchView& matches)
    : grid::CGridEditorCtrl(parent), project_(project), source_(source), matches_(matches),
      data_(std::make_unique<CDataInterface>()), fonts_(project),
      worker_(*this,
              [&source, &language = source_language_support(project)](
                  const WORD_FREQ_RECORD& request, std::vector<CSourceMatchSegmentInfo>& results,
                  const std::function<bool()>& changed) {
                  return find_sentences_with_word(source, language, request, results, changed);
              },
              [this] { on_matches_ready(); }) {
    // Points at the vector itself and not at its elements, so it stays right when records_ grows
    // or is replaced.
    rows_.records = &records_;
    create_columns();
    model().set_data_source(&rows_);
    if (grid::font_cache() != nullptr) set_font(fonts_.get(CWordToolFonts::interface_text));
    const auto paint = [this](wxDC& dc, int row, std::uint32_t id, const wxRect& rect) {
        return paint_word_cell(dc, row, id, rect);
    };
    hook_up_list(*this, paint, [this](std::uint32_t id) { sort_by(id); }, [this](int row) { request_matches(row); });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { on_context_menu(event.GetPosition()); });
    // A mouse event is in the body's own coordinates, while on_context_menu takes a point of the
    // screen, as the context menu event already gives.
    body().Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
        on_context_menu(body().ClientToScreen(event.GetPosition()));
    });
}

void CWordListView::create_columns() {
    using grid::CHeaderSection;
    // The ids tie each header section to the column of the same id below, and they reach get_text,
    // set_text and sort_by too. The number section is not clickable: its values follow whatever
    // order is shown.
    add_sections({CHeaderSection(u"序号", WORD_COLUMN_NUMBER, 50),
                  CHeaderSection(u"词语", WORD_COLUMN_WORD, 150, grid::SECTION_FILL | grid::SECTION_CLICKABLE),
                  CHeaderSection(u"译文", WORD_COLUMN_TRANSLATION, 150, grid::SECTION_CLICKABLE),
                  CHeaderSection(u"词频", WORD_COLUMN_FREQUENCY, 50, grid::SECTION_CLICKABLE)});
    set_section_limits(*this, WORD_COLUMN_NUMBER, 50, 30, 80);
    set_section_limits(*this, WORD_COLUMN_WORD, 150, 0, 10000);
    set_section_limits(*this, WORD_COLUMN_TRANSLATION, 150, 0, 10000);
    set_section_limits(*this, WORD_COLUMN_FREQUENCY, 50, 30, 100);
    // Each column gets a proxy of its own, but all of them lead to the one data_, which therefore
    // has to exist before this runs.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(data_.get()); };
    set_columns({grid::CGridColumn(WORD_COLUMN_NUMBER, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER, proxy()),
                 grid::CGridColumn(WORD_COLUMN_WORD, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(WORD_COLUMN_TRANSLATION, grid::COLUMN_EDITING, proxy()),
                 grid::CGridColumn(WORD_COLUMN_FREQUENCY, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_RIGHT, proxy())});
}

// Each cell in its language's face, bold on a term's row; one line, aligned as its column.
bool CWordListView::paint_word_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect) {
    const auto* record = static_cast<const WORD_FREQ_RECORD*>(rows_.get_record(static_cast<std::size_t>(row)));
    if (record == nullptr) return false;
    const bool bold = (record->flags & WORD_TERM_MARK) != 0;
    paint_line_cell(dc, *this, id, data_->get_text(rows_, static_cast<std::size_t>(row), id, true),
                    fonts_.column(id, WORD_COLUMN_WORD, WORD_COLUMN_TRANSLATION), bold, rect);
    return true;
}

// The order matters. An open editor belongs to a row of the old list, so it is hidden before the
// records go. The index is reset only after the move: when five records are replaced by two, the
// old positions 2 to 4 would point past the end.
void CWordListView::replace_records(std::vector<WORD_FREQ_RECORD> records) {
    editor_model().hide_editors();
    records_ = std::move(records);
    rows_.reset_index();
    show_rows_from_top(*this);
}

void CWordListView::append_record(WORD_FREQ_RECORD record) {
    records_.push_back(std::move(record));
    // The index holds positions in records_: with three records shown as 2, 0, 1 the new one makes
    // it 2, 0, 1, 3. This comes before the row is made current, because the search looks the
    // record up by its row.
    rows_.index.push_back(records_.size() - 1);
    model().set_current_row(static_cast<int>(rows_.index.size() - 1), false, true, false);
    refresh_rows();
}

// The pointer leads into records_, so adding or replacing records can leave it dangling; do not
// keep it. A row of -1 is refused before the cast, which would turn it into a huge index.
WORD_FREQ_RECORD* CWordListView::current_record() {
    const int row = model().current_row();
    if (row < 0) return nullptr;
    return static_cast<WORD_FREQ_RECORD*>(rows_.get_record(static_cast<std::size_t>(row)));
}

bool CWordListView::set_current_translation(std::string_view translation) {
    WORD_FREQ_RECORD* record = current_record();
    if (record == nullptr || !set_word_translation(*record, translation)) return false;
    model().hooks.redraw_rows(model().current_row(), -1);
    return true;
}

void CWordListView::request_matches(int row) {
    const auto* record = static_cast<const WORD_FREQ_RECORD*>(rows_.get_record(static_cast<std::size_t>(row)));
    if (record != nullptr) worker_->request(*record);
}

void CWordListView::on_matches_ready() { matches_.set_matches(worker_->published_results()); }

bool CWordListView::sort_by(std::uint32_t column_id) {
    // An open editor has to finish first, since it stands at a row where another record may be
    // after the sort. If it cannot end, the old order stays.
    if (rows_.index.empty() || !editor_model().end_edit()) return false;
    if (!sort_word_rows(rows_.index, records_, static_cast<int>(column_id))) return false;
    show_rows_from_top(*this);
    return true;
}

bool CWordListView::toggle_term_mark() {
    WORD_FREQ_RECORD* record = current_record();
    if (record == nullptr) return false;
    // Flips the one bit and keeps the record's other flags.
    record->flags ^= WORD_TERM_MARK;
    model().hooks.redraw_rows(model().current_row(), -1);
    return true;
}

void CWordListView::handle_key(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    // Shift or Alt with F5 toggles too; only Ctrl+F5 goes on to the grid. The key counts as
    // handled even without a current row.
    if (code == WXK_F5 && !event.ControlDown()) {
        toggle_term_mark();
        return;
    }
    // The menu key and Shift+F10 open the list's menu at the current row.
    if ((code == WXK_WINDOWS_MENU && !event.HasAnyModifiers()) ||
        (code == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT)) {
        grid::GRID_RECT rect;
        // The menu opens just under the current row, 20 pixels in from its left edge. Without a
        // current row, or when that row has no rectangle, the body's point (20, 20) serves.
        const int row = model().current_row();
        const wxPoint at = row >= 0 && model().get_row_rect(rect, static_cast<std::size_t>(row))
                               ? wxPoint(rect.left + 20, rect.bottom)
                               : wxPoint(20, 20);
        on_context_menu(body().ClientToScreen(at));
        return;
    }
    grid::CGridEditorCtrl::handle_key(event);
}

void CWordListView::on_context_menu(wxPoint screen_point) {
    wxMenu menu;
    menu.Append(ID_IMPORT_WORD_LIST, ui("导入词表(&I)"));
    menu.AppendSeparator();
    menu.Append(ID_EXPORT_WORD_LIST, ui("导出词表(&E)"));
    menu.Enable(ID_EXPORT_WORD_LIST, !records_.empty());
    // The keyboard gives no point: the menu opens at the top left of the list.
    if (screen_point == wxDefaultPosition) screen_point = body().ClientToScreen(wxPoint(20, 20));
    const int chosen = choose_from_menu(*this, menu, ScreenToClient(screen_point));
    // Export is checked again here because choose_from_menu can be replaced and might answer with
    // the disabled item.
    if (chosen == ID_IMPORT_WORD_LIST) import_word_list();
    else if (chosen == ID_EXPORT_WORD_LIST && !records_.empty()) export_word_list();
}

void CWordListView::export_word_list() {
    std::filesystem::path path;
    if (!grid::show_save_file_dialog(csv_request(EXPORT_WORD_LIST_CAPTION), path)) return;
    // `qelt::` is needed: inside the class the plain name finds this member function, which hides
    // the free one. The index goes along because the shown order is kept there. An empty string
    // means success.
    const std::string error = qelt::export_word_list(path, records_, rows_.index);
    if (error.empty()) return;
    wxMessageBox(ui(std::string(SAVE_CSV_FAILED) + "\n" + error), ui(EXPORT_WORD_LIST_CAPTION), wxOK | wxICON_ERROR,
                 this);
}

// The current list stays untouched until every step has worked: no file chosen, a file that fails
// to read, a task that is not done and a result without words each return before replace_records.
void CWordListView::import_word_list() {
    std::filesystem::path path;
    if (!grid::show_open_file_dialog(csv_request(IMPORT_WORD_LIST_CAPTION), path)) return;
    std::vector<IMPORT_UNIT> rows;
    if (const std::string error = read_csv_triples(rows, path, load_text_file); !error.empty()) {
        wxMessageBox(ui(error), ui(IMPORT_WORD_LIST_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    std::vector<WORD_FREQ_RECORD> imported;
    bool done = false;
    const CLanguageSupport& language = source_language_support(project_);
    // The task captures these locals by reference, so this relies on the call returning only once
    // the task is over. The task fills `imported` and leaves records_, which the grid goes on
    // reading, alone.
    widgets::run_with_progress(this, utf8_to_wide_replacing(IMPORT_WORD_LIST_CAPTION), [&](CTaskProgress& progress) {
        if (task_started) task_started(progress);
        done = import_word_rows(rows, source_, language, imported, progress);
    });
    if (!done) return;
    if (imported.empty()) {
        wxMessageBox(ui(kNothingToImport), ui(IMPORT_WORD_LIST_CAPTION), wxOK | wxICON_ERROR, this);
        return;
    }
    replace_records(std::move(imported));
    if (list_changed) list_changed();
}

}  // namespace qelt
