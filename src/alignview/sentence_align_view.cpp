/*
 * Shows the sentence pairs of one alignment file as grid rows, lets the user edit and mark them,
 * and aligns or splits regions of them. Cells are read and edited through CDataInterface, which
 * works on the shown file's own pairs, so there is no second copy to keep in step. Aligning and
 * splitting go through run_pairs_task(), which builds a separate list and swaps it in only on
 * success; after_rows_rebuilt() then has to follow. Moving a text between cells needs the open
 * editor committed and closed first and after_cell_shift() afterwards.
 */
#include "alignview/sentence_align_view.h"

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

#include "align/align_dialog_rules.h"
#include "align/align_row_search.h"
#include "alignview/align_editor.h"
#include "alignview/align_option_dialogs.h"
#include "alignview/window_parts.h"
#include "base/worker_pool.h"
#include "grid/grid_resources.h"
#include "grid/section_limits.h"
#include "project/project_file.h"
#include "projectview/project_window.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"

namespace qelt {

using grid::CELL_VALUE;
using grid::CGridColumn;
using grid::CGridDataSource;

namespace {

constexpr std::uint32_t TEXT_COLUMN_FLAGS = grid::COLUMN_STYLED_TEXT | grid::COLUMN_AUTO_HEIGHT | grid::COLUMN_EDITING;
// The row-status image list's icon of the mark a row shows, -1 for none.
int mark_icon(std::uint32_t flags) {
    // A missing mark becomes the zero flag value, which matches no case and so ends at -1.
    switch (shown_align_mark(flags).value_or(ALIGN_FLAGS{})) {
        case ALIGN_LINKED: return 0;
        case ALIGN_CONFIRMED: return 1;
        case ALIGN_ERROR: return 2;
    }
    return -1;
}

}  // namespace

// The cells of the alignment grid read and write the pairs of the shown file.
class CSentenceAlignView::CDataInterface final : public grid::CDataAcessInterface {
public:
    explicit CDataInterface(CSentenceAlignView& view) : view_(view) {}

    std::optional<std::u16string> get_text(const CGridDataSource& source, std::size_t row, std::uint32_t column_id,
                                           bool) override {
        // Only the number column gets its text here, counted from 1: row 0 shows 1. The texts of
        // the pairs come from get_value().
        if (column_id != ALIGN_COLUMN_NUMBER || row >= source.get_count())
            return std::nullopt;
        return utf8_to_wide_replacing(std::to_string(row + 1));
    }

    std::optional<CELL_VALUE> get_value(const CGridDataSource& source, std::size_t row,
                                        std::uint32_t column_id) override {
        auto* record = static_cast<CSentenceRecord*>(source.get_record(row));
        const std::string* text = record ? align_cell_text(*record, column_id) : nullptr;
        if (!text)
            return std::nullopt;
        return CELL_VALUE{grid::VALUE_NARROW_TEXT, *text};
    }

    // While a task reads the pairs, a text that would change one is refused without a message: the
    // editor keeps it and the key that committed it is dropped.
    std::optional<std::u16string> set_value(const CGridDataSource&, std::size_t row, std::uint32_t column_id,
                                            const CELL_VALUE& value, bool& changed) override {
        changed = false;
        if (!view_.file_)
            return std::nullopt;
        CAlignGridRows rows = view_.grid_rows();
        // The empty string is the refusal, nullopt an acceptance. Committing an unchanged text is
        // accepted even during a task, because it leaves the pairs alone.
        if (view_.pairs_in_task_ && rows.changes_cell_text(row, column_id, value.bytes))
            return std::u16string();
        changed = rows.set_cell_text(row, column_id, value.bytes);
        return std::nullopt;
    }

private:
    CSentenceAlignView& view_;
};

CSentenceAlignView::CSentenceAlignView(wxWindow* parent, CProjectFile& project)
    : grid::CScintillaTextGrid(parent), project_(project),
      data_(std::make_unique<CDataInterface>(*this)),
      text_style_(project, {ALIGN_COLUMN_SOURCE, ALIGN_COLUMN_TARGET, ALIGN_COLUMN_NOTE}) {
    Hide();
    set_page_window(this);
    caption = u"双语对齐";
    // The model gets pointers to members of this view, so set_align_file() only has to fill rows_
    // to give the grid another file.
    model().set_data_source(&rows_);
    model().set_selection(&selection_);
    set_font(text_style_.grid_font());
    create_columns();
    create_editor();
    // True tells the grid that the cell is painted. The mark column always answers so, even for a
    // row without a mark, whose cell stays blank.
    draw_cell = [this](wxDC& dc, int row, int, std::uint32_t id, const wxRect& rect) {
        return id == ALIGN_COLUMN_MARK && draw_mark_cell(dc, row, rect);
    };
    body().Bind(wxEVT_RIGHT_DOWN, &CSentenceAlignView::on_right_down, this);
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) { on_context_menu(event.GetPosition()); });
    Bind(wxEVT_IDLE, &CSentenceAlignView::prepare_step, this);
}

// Defined here, where CDataInterface is complete: data_ needs the whole class to delete it.
CSentenceAlignView::~CSentenceAlignView() = default;

void CSentenceAlignView::create_columns() {
    const std::vector<grid::CHeaderSection> sections = {
        {u"", ALIGN_COLUMN_MARK, 32, grid::SECTION_FIXED},
        {u"序号", ALIGN_COLUMN_NUMBER, 80},
        {u"原文", ALIGN_COLUMN_SOURCE, 500},
        {u"译文", ALIGN_COLUMN_TARGET, 500},
        {u"备注", ALIGN_COLUMN_NOTE, 80},
    };
    // Each column owns a proxy of its own, and all of them lead to the single data_, which has to
    // outlive the columns.
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(data_.get()); };
    std::vector<CGridColumn> columns;
    columns.emplace_back(ALIGN_COLUMN_MARK, grid::COLUMN_ALIGN_CENTER, proxy());
    columns.emplace_back(ALIGN_COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER | grid::COLUMN_ACTIVE, proxy());
    for (const std::uint32_t id : {ALIGN_COLUMN_SOURCE, ALIGN_COLUMN_TARGET, ALIGN_COLUMN_NOTE})
        columns.emplace_back(id, TEXT_COLUMN_FLAGS, proxy());
    add_sections(sections);
    set_section_limits(*this, ALIGN_COLUMN_MARK, 32, 32, 32);
    set_section_limits(*this, ALIGN_COLUMN_NUMBER, 80, 50, 300);
    set_section_limits(*this, ALIGN_COLUMN_SOURCE, 500, 50, 2500);
    set_section_limits(*this, ALIGN_COLUMN_TARGET, 500, 50, 2500);
    set_section_limits(*this, ALIGN_COLUMN_NOTE, 80, 0, 10000);
    set_columns(columns);
    // The flag is set straight on the section, which add_sections() must have added by now;
    // refresh_sections() follows so that the header takes the change into account.
    model().header.find_section(ALIGN_COLUMN_TARGET)->flags |= grid::SECTION_FILL;
    model().header.refresh_sections();
}

void CSentenceAlignView::create_editor() {
    text_style_.attach(*this);

    editor_ = new CAlignEditor(*this, &body(), model().metrics());
    grid::CScintillaTextGrid::bind_editor(*editor_);
    text_model().add_editor(editor_);
    grid::CScintillaTextGridModel& text = text_model();
    // One editor serves the three text columns. The other two get null, and their columns carry no
    // editing flag either.
    text.own_editor = [this](const CGridColumn& binding) -> grid::CGridInplaceEditor* {
        const bool text_column = binding.id == ALIGN_COLUMN_SOURCE || binding.id == ALIGN_COLUMN_TARGET ||
                                 binding.id == ALIGN_COLUMN_NOTE;
        return text_column ? editor_ : nullptr;
    };
    // The editor takes the font and the wrapping of the column it opens on; the grid loads the text.
    text.load_own_cell = [this](grid::CGridInplaceEditor&, const CGridColumn& binding, int) {
        // StyleClearAll() copies the default style to all others, so the font has to be set before
        // it. This is repeated at each opening because the one editor moves between columns with
        // their own fonts and wrapping.
        editor_->set_font(text_style_.font_of(binding.id));
        editor_->StyleClearAll();
        editor_->SetWrapMode(text_style_.wrap_of(binding.id));
        return false;
    };
}

// Does first-time work ahead of need, one step per idle event so that input is handled in between:
// the progress window, the options dialog, then the row menu. Until a file is shown on screen no
// step is counted and the handler stays bound. RequestMore() asks for the next idle event without
// waiting for input, and after the third step the handler unbinds itself.
void CSentenceAlignView::prepare_step(wxIdleEvent& event) {
    event.Skip();
    if (!file_ || !IsShownOnScreen())
        return;
    switch (prepared_steps_++) {
    case 0:
        widgets::prepare_progress_window();
        event.RequestMore();
        return;
    case 1:
        if (!align_options_)
            align_options_ = new CGetAlignOptionsDlg(this);
        event.RequestMore();
        return;
    case 2:
        if (const ALIGN_MENU items = align_row_menu(row_menu_state()); !items.empty())
            row_menu(items);
        break;
    default:
        break;
    }
    Unbind(wxEVT_IDLE, &CSentenceAlignView::prepare_step, this);
}

bool CSentenceAlignView::draw_mark_cell(wxDC& dc, int row, const wxRect& rect) {
    const auto* record = static_cast<const CSentenceRecord*>(rows_.get_record(static_cast<std::size_t>(row)));
    const int icon = record ? mark_icon(record->flags) : -1;
    if (icon < 0)
        return true;
    wxImageList& icons = grid::align_editor_icons();
    int width = 0;
    int height = 0;
    // Centres the icon: one 16 wide in a cell 32 wide starts (32 - 16) / 2 = 8 from the left edge.
    icons.GetSize(icon, width, height);
    icons.Draw(icon, dc, rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2,
               wxIMAGELIST_DRAW_TRANSPARENT);
    return true;
}

// Null shows no file. An open edit that is to be kept needs end_edit() before this call, while
// file_ still names the file it belongs to; activate() afterwards refreshes the grid and clears
// the selection.
void CSentenceAlignView::set_align_file(CAlignFile* file) {
    file_ = file;
    rows_.records = file ? &file->pairs : nullptr;
    rows_.reset_index();
    text_model().close_editors();
}

void CSentenceAlignView::activate() {
    rows_.reset_index();
    text_model().refresh(grid::REFRESH_REMOVED);
    selection_.clear();
}

bool CSentenceAlignView::end_edit() {
    return text_model().end_edit();
}

void CSentenceAlignView::reload_rows() {
    after_rows_rebuilt();
}

// A row out of range, such as -1 for none, is ignored. Without a current column the first one is
// scrolled into view, since max(0, -1) is 0.
void CSentenceAlignView::select_row(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.get_count())
        return;
    model().set_current_row(row, false, true, true);
    model().ensure_cell_visible(static_cast<std::size_t>(row), std::max(0, text_model().current_column()));
    invalidate_body();
}

std::uint32_t CSentenceAlignView::current_column_id() {
    const CGridColumn* binding = model().get_column(text_model().current_column());
    return binding ? binding->id : 0;
}

// A key handled here does not reach the grid's own handler, even when its action was refused, for
// example Insert without a current row.
void CSentenceAlignView::handle_key(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code == WXK_INSERT && !event.HasAnyModifiers()) {
        insert_blank_cell();
        return;
    }
    if ((code == WXK_UP || code == WXK_DOWN) && event.GetModifiers() == wxMOD_ALT) {
        move_cell_text(code == WXK_UP ? -1 : 1);
        return;
    }
    // The menu key and Shift+F10 open the row menu at the current row.
    if ((code == WXK_WINDOWS_MENU && !event.HasAnyModifiers()) || (code == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT)) {
        // The menu opens at the lower edge of the current row, 20 pixels in; without a row or a
        // rectangle for it, at (20, 20) of the body.
        const int row = model().current_row();
        grid::GRID_RECT rect;
        const wxPoint at = row >= 0 && model().get_row_rect(rect, static_cast<std::size_t>(row))
                               ? wxPoint(rect.left + 20, rect.bottom)
                               : wxPoint(20, 20);
        on_context_menu(body().ClientToScreen(at));
        return;
    }
    grid::CScintillaTextGrid::handle_key(event);
}

// An editor open on the grid would show a text that moved away: what it holds is stored first.
bool CSentenceAlignView::close_editor_for_shift() {
    if (!end_edit())
        return false;
    text_model().close_editors();
    return true;
}

bool CSentenceAlignView::insert_blank_cell() {
    const int row = model().current_row();
    // The order of the checks matters: the editor is closed only when there is a file and a row,
    // and an edit that cannot be committed stops the insertion before a text moves.
    if (!file_ || row < 0 || !close_editor_for_shift() || !grid_rows().insert_blank_cell(static_cast<std::size_t>(row), current_column_id()))
        return false;
    after_cell_shift();
    selection_.clear();
    return true;
}

bool CSentenceAlignView::move_cell_text(int direction) {
    const int row = model().current_row();
    if (!file_ || row < 0 || !close_editor_for_shift())
        return false;
    // Gives the row the text went to, or nothing when it did not move. The cursor follows it, so
    // repeated Alt+Up keeps carrying the same text.
    const std::optional<std::size_t> moved_to =
        grid_rows().move_cell_text(static_cast<std::size_t>(row), current_column_id(), direction);
    if (!moved_to)
        return false;
    after_cell_shift();
    selection_.clear();
    select_row(static_cast<int>(*moved_to));
    return true;
}

void CSentenceAlignView::after_cell_shift() {
    // The heights are forgotten and the page's rows measured again once, then the open editor
    // takes its row's new height.
    text_model().refresh(grid::REFRESH_CHANGED);
    model().reposition_editors();
}

// Leaves the editor open while the rows are measured again. CallAfter() puts off the step down
// until the current event has been handled, so the editor is not committed in the middle of it.
void CSentenceAlignView::after_cell_split() {
    after_cell_shift();
    // The grid commits the editor and moves on to the row that took the second part.
    CallAfter([this] { editor_model().on_key_down(grid::GRID_KEY::down, {}); });
}

// The pointer in rows_ stays valid, since a task swaps the contents of the vector and not the
// vector itself; only the index is out of date. The editor closes before the refresh because its
// row may now hold another pair.
void CSentenceAlignView::after_rows_rebuilt() {
    rows_.reset_index();
    text_model().close_editors();
    text_model().refresh(grid::REFRESH_REMOVED);
}

void CSentenceAlignView::on_right_down(wxMouseEvent& event) {
    if (!end_edit())
        return;
    body().SetFocus();
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    // A click on a selected row keeps the selection for the menu: with rows 2 to 5 selected, one
    // on 3 keeps all four, while one on 8 counts as an ordinary click there.
    if (row >= 0 && !selection_.is_selected(static_cast<std::size_t>(row)))
        editor_model().on_click_cell({event.GetX(), event.GetY()}, {});
    event.Skip();
}

std::vector<std::size_t> CSentenceAlignView::selected_rows() const {
    return selection_.selected;
}

ROW_MENU_STATE CSentenceAlignView::row_menu_state() {
    ROW_MENU_STATE state;
    state.row_count = file_ ? rows_.get_count() : 0;
    state.selected_count = selection_.selected.size();
    const int row = model().current_row();
    state.current_row_valid = row >= 0 && static_cast<std::size_t>(row) < state.row_count;
    // Without a file the row count is 0 and no row is valid, so the && never reaches file_ when it
    // is null.
    state.partial_region = state.current_row_valid && is_partial_region(file_->pairs, static_cast<std::size_t>(row));
    return state;
}

void CSentenceAlignView::on_context_menu(wxPoint screen_point) {
    const ALIGN_MENU items = align_row_menu(row_menu_state());
    if (items.empty())
        return;
    const int chosen = choose_from_menu(*this, row_menu(items), ScreenToClient(screen_point));
    // Keys and scripts reach a command only through what the menu offered.
    if (chosen != 0 && align_menu_offers(items, chosen))
        run_row_command(chosen);
}

// The menu is kept until the offered items change, so reopening it in the same state costs only a
// comparison. The reference holds until a call with other items, which destroys the old menu.
wxMenu& CSentenceAlignView::row_menu(const ALIGN_MENU& items) {
    if (!row_menu_ || items != row_menu_items_) {
        row_menu_ = std::make_unique<wxMenu>();
        append_align_menu(*row_menu_, items);
        row_menu_items_ = items;
    }
    return *row_menu_;
}

void CSentenceAlignView::run_row_command(int command) {
    if (!file_)
        return;
    switch (command) {
    case ROW_MARK_LINKED: set_mark(ALIGN_LINKED); break;
    case ROW_MARK_CONFIRMED: set_mark(ALIGN_CONFIRMED); break;
    case ROW_MARK_ERROR: set_mark(ALIGN_ERROR); break;
    case ROW_CLEAR_MARKS: clear_marks(); break;
    case ROW_DELETE_RECORDS: delete_selected_rows(); break;
    case ROW_ALIGN_REGION: {
        const int row = model().current_row();
        if (row >= 0 && run_align_with_options({get_region_at(file_->pairs, static_cast<std::size_t>(row))}))
            after_rows_rebuilt();
        break;
    }
    case ROW_ALIGN_ALL:
        if (run_align_with_options(get_all_regions(file_->pairs)))
            after_rows_rebuilt();
        break;
    case ROW_SPLIT_SENTENCES: split_sentences(); break;
    case ROW_SPLIT_CURRENT: split_current_sentence(); break;
    default: break;
    }
}

void CSentenceAlignView::set_mark(ALIGN_FLAGS mark) {
    // Marks change neither the rows nor their heights, so repainting is enough.
    if (grid_rows().set_rows_mark(selected_rows(), mark))
        invalidate_body();
}

void CSentenceAlignView::clear_marks() {
    if (selection_.selected.empty() || !confirm(this, "确认删除所选记录的标记?", ALIGN_CAPTION))
        return;
    if (grid_rows().clear_rows_marks(selected_rows()))
        invalidate_body();
}

void CSentenceAlignView::delete_selected_rows() {
    if (selection_.selected.empty() || !confirm(this, "确认删除所选的记录?", ALIGN_CAPTION))
        return;
    const std::vector<std::size_t> selected = selected_rows();
    text_model().close_editors();
    grid_rows().delete_rows(selected);
    // The old indexes would now name other rows: with rows 3 and 4 deleted, index 3 is the former
    // row 5.
    selection_.clear();
    text_model().refresh(grid::REFRESH_REMOVED);
}

// False means that the pairs were not replaced, whether the user cancelled, a region was refused
// for its size or the task gave no list; callers rebuild the rows only on true.
bool CSentenceAlignView::run_align_with_options(const std::vector<ALIGN_REGION>& regions) {
    if (!align_options_)
        align_options_ = new CGetAlignOptionsDlg(this);
    const std::optional<ALIGN_RUN_OPTIONS> options = align_options_->ask();
    if (!options)
        return false;
    if (const std::string refusal = check_region_sizes(regions); !refusal.empty()) {
        show_error(this, refusal, ALIGN_CAPTION);
        return false;
    }
    // The task keeps the dictionary as published now for as long as it runs.
    DICTIONARY_SNAPSHOT dictionary = project_.dictionary.snapshot();
    const std::uint32_t word = align_options_word(*options);
    return run_pairs_task(ALIGN_CAPTION, [this, regions, dictionary = std::move(dictionary), word](
                                             const std::vector<CSentenceRecord>& pairs, CTaskProgress& progress) {
        return align_region_records(pairs, regions, dictionary.get(), word, &progress, &aligner_memory_);
    });
}

// Runs change on the shown file's pairs and returns true only if its list replaced them. The grid
// is not touched here, so the caller has to rebuild the rows. Meanwhile pairs_in_task_ makes
// set_value() refuse edits that would alter a pair under the task.
bool CSentenceAlignView::run_pairs_task(std::string_view caption, PAIRS_CHANGE change) {
    // The grid keeps painting the pairs while the task reads them and builds its list apart.
    CAlignFile* const file = file_;
    const std::vector<CSentenceRecord>& pairs = file->pairs;
    std::optional<std::vector<CSentenceRecord>> made;
    const std::function<void(CTaskProgress&)> started = task_started;
    pairs_in_task_ = true;
    const int result = widgets::run_with_progress(this, utf8_to_wide_replacing(caption),
                                                  [&pairs, &made, &change, started](CTaskProgress& progress) {
                                                      if (started)
                                                          started(progress);
                                                      made = change(pairs, progress);
                                                  });
    pairs_in_task_ = false;
    // The list is taken only when the run ended with OK, change gave a list, and the view still
    // shows the file the task began with.
    const bool taken = result == wxID_OK && made && file_ == file;
    if (taken) {
        file->pairs.swap(*made);
        file->modified = true;
    }
    // Tens of thousands of texts, the replaced pairs or an unused list: freed on a worker, the page
    // is painted meanwhile.
    if (made)
        release_on_worker(std::make_shared<std::vector<CSentenceRecord>>(std::move(*made)));
    return taken;
}

// The scope chosen in the dialog decides between all regions and the one around the current row;
// aligning afterwards is the user's choice too.
void CSentenceAlignView::split_sentences() {
    const int row = model().current_row();
    const bool has_row = row >= 0 && static_cast<std::size_t>(row) < rows_.get_count();
    const std::optional<SEGMENT_OPTIONS> options = ask_segment_options(this, {has_row, SEGMENT_UNCHOSEN, true});
    if (!options)
        return;
    std::vector<ALIGN_REGION> regions;
    if (options->scope == SEGMENT_ALL)
        regions = get_all_regions(file_->pairs);
    else if (has_row)
        regions.push_back(get_region_at(file_->pairs, static_cast<std::size_t>(row)));
    const bool align = options->align_after_split;
    const bool changed = run_pairs_task(
        "拆分句子", [this, regions, align](const std::vector<CSentenceRecord>& pairs, CTaskProgress& progress) {
            return resegment_regions(pairs, project_, regions, align, &progress);
        });
    if (changed || !has_row)
        after_rows_rebuilt();
}

void CSentenceAlignView::split_current_sentence() {
    const int row = model().current_row();
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.get_count())
        return;
    const std::size_t first = static_cast<std::size_t>(row);
    const bool changed =
        run_pairs_task("拆分句子", [this, first](const std::vector<CSentenceRecord>& pairs, CTaskProgress& progress) {
            // The region is half open: row 7 gives {7, 8}, that row alone. The parts are aligned
            // without asking, unlike in split_sentences().
            return resegment_regions(pairs, project_, {{first, first + 1}}, true, &progress);
        });
    if (!changed)
        return;
    after_rows_rebuilt();
    select_row(row);
}

// Returns a message for the user. It is empty after a match, but also when there is no file or the
// open edit cannot be committed, so empty alone does not prove a match. Committing first lets the
// search see the text as typed.
std::string CSentenceAlignView::search_content(std::uint32_t flags, std::u16string_view pattern,
                                               const std::optional<TEXT_REGEX>& expression) {
    if (!file_ || !end_edit())
        return {};
    text_model().close_editors();
    std::optional<ROW_MATCH> match;
    std::string engine_error;
    {
        wxBusyCursor wait;
        match = search_align_rows(grid_rows(), flags, pattern, expression, model().current_row(), &engine_error);
    }
    // Rows the engine gave up on were not searched: "not found" would not be true of them.
    if (!match)
        return engine_error.empty() ? std::string(CONTENT_NOT_FOUND) : engine_error;
    select_row(match->row);
    return {};
}

}  // namespace qelt
