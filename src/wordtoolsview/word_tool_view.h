#pragma once
// What the word-frequency and phrase extraction windows share: the fonts of their lists, a list
// cell drawn on one line, showing a list from the top, the splitter that puts the sentences of the
// current row above the list, Escape closing the window, and the background search of the list's
// current row.

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <wx/font.h>
#include <wx/string.h>

#include "grid/dc_text_measurer.h"
#include "grid/grid_editor_ctrl.h"
#include "widgets/window_message_sink.h"
#include "wordtools/match_worker.h"

class wxBoxSizer;
class wxDC;
class wxSizer;
class wxDialog;
class wxSplitterWindow;

namespace qelt {

class CProjectFile;

// The fonts of a word tool's list: the interface font and the fonts of the project's two
// languages, each with a bold twin for the rows marked as terms. Texts are shaped in them once and
// kept, so a page that comes back paints without shaping anything again.
class CWordToolFonts {
public:
    enum KIND { interface_text, source_text, target_text };

    // The toolkit's default font for every kind when there is no font cache.
    explicit CWordToolFonts(const CProjectFile& project);
    const wxFont& get(KIND kind) const { return regular_[kind]; }
    // The text of a list column: the source language's in the source column, the target
    // language's in the target column, the interface font's in the others; style 1 is bold.
    const grid::CDcTextMeasurer& column(std::uint32_t id, std::uint32_t source_column,
                                        std::uint32_t target_column) const;

private:
    wxFont regular_[3];
    std::unique_ptr<grid::CDcTextMeasurer> text_[3];
};

// Draws a cell's text (none: nothing) on one line, bold or not, vertically centred and aligned as
// the list's column says.
void paint_line_cell(wxDC& dc, grid::CGridViewCtrl& list, std::uint32_t id, const std::optional<std::u16string>& text,
                     const grid::CDcTextMeasurer& measurer, bool bold, const wxRect& rect);

// Hooks a word tool's list up: its cell painter, sorting by a header click, the search of each
// row that becomes current, and cell editors that undo typing.
using LIST_CELL_PAINTER = std::function<bool(wxDC& dc, int row, std::uint32_t id, const wxRect& rect)>;
void hook_up_list(grid::CGridEditorCtrl& list, LIST_CELL_PAINTER paint, std::function<void(std::uint32_t column_id)> sort,
                  std::function<void(int row)> request_matches);

// Shows the grid's rows from the top with the first one made current anew, so that the view's
// current-row step runs even when that row was current before (none without rows).
void show_rows_from_top(grid::CGridViewCtrl& grid);

// The splitter of a word tool window, to hold the sentences of the current row above the list;
// each pane keeps half of the height as the window is resized.
wxSplitterWindow* make_word_tool_splitter(wxWindow* parent, int id);
// Lays a word tool window out: the splitter with its two panes over a row of buttons, `left` at
// the left edge and `right` at the right. The window opens at `size` (in DIPs), its smallest size.
void lay_out_word_tool_window(wxDialog& dialog, wxSplitterWindow& splitter, wxWindow* sentences, wxWindow* list,
                              wxWindow* left, std::initializer_list<wxWindow*> right, wxSize size);

// A label before its field, for the small parameter dialogs of the word tools.
wxBoxSizer* labelled_field(wxWindow* parent, const char* label, wxWindow* field);
// Puts "确定" and "取消" under the fields, Enter confirming, and centres the dialog on its owner.
void finish_parameter_dialog(wxDialog& dialog, wxSizer* fields);
// Shows why a field's value is refused, under the dialog's caption, and puts the focus back there.
void refuse_field(wxWindow& dialog, wxWindow& field, std::string_view message, std::string_view caption);

// Whether a cell of the list holds typing that is neither kept nor given up yet.
bool list_is_editing(grid::CGridEditorCtrl& list);
// Escape closes the window through `close` (the word tools have no "取消" button), except while a
// cell of the list is being typed into: there it gives up the typing.
void close_on_escape(wxDialog& dialog, grid::CGridEditorCtrl& list, std::function<void()> close);

// The background search of a list's current row. The worker reaches the list through a sink that
// goes before the list does; a search still running when the list closes gives up and is joined.
template <typename Request, typename Result>
class CListMatchWorker {
public:
    using WORKER = CMatchWorker<Request, Result>;

    CListMatchWorker(wxEvtHandler& list, typename WORKER::MATCHER matcher, std::function<void()> ready)
        : sink_(std::make_shared<widgets::CWindowMessageSink>(
              list,
              [ready = std::move(ready)](unsigned message, const std::any&) {
                  if (message == WM_MATCHES_READY) ready();
              })),
          worker_(std::make_unique<WORKER>(std::move(matcher), sink_)) {}

    ~CListMatchWorker() {
        sink_->detach();
        worker_.reset();
    }

    CListMatchWorker(const CListMatchWorker&) = delete;
    CListMatchWorker& operator=(const CListMatchWorker&) = delete;

    WORKER* operator->() const { return worker_.get(); }

private:
    std::shared_ptr<widgets::CWindowMessageSink> sink_;
    std::unique_ptr<WORKER> worker_;
};

}  // namespace qelt
