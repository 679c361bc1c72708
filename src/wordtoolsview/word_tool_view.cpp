/*
 * Holds the steps that a word tool window and its list are put together from. hook_up_list gives a
 * list its painter, sorting, search and cell editors; from then on each change of the current row
 * to a real row asks for a search, and show_rows_from_top uses this to start one for the first
 * row. The remaining functions build the window around the list: splitter, button row, parameter
 * fields and the handling of Escape.
 */
#include "wordtoolsview/word_tool_view.h"

#include "grid/font_cache.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "widgets/dialog_buttons.h"
#include "wordtoolsview/undoable_cell_editor.h"

#include <wx/dc.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/splitter.h>

#include <algorithm>

namespace qelt {

CWordToolFonts::CWordToolFonts(const CProjectFile& project) {
    grid::CFontCache* fonts = grid::font_cache();
    // Every kind starts with the toolkit's font, so all three are usable even when no cache
    // replaces them below.
    for (wxFont& font : regular_) font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (fonts != nullptr) {
        regular_[interface_text] = fonts->default_font();
        regular_[source_text] = fonts->get_font(project.source_language);
        regular_[target_text] = fonts->get_font(project.target_language);
    }
    // The measurers make the bold twins themselves: the cache gives a language without a face of
    // its own the regular default font as its bold one, and a term's row must still stand out.
    for (int kind = interface_text; kind <= target_text; ++kind)
        text_[kind] = std::make_unique<grid::CDcTextMeasurer>(regular_[kind]);
}

const grid::CDcTextMeasurer& CWordToolFonts::column(std::uint32_t id, std::uint32_t source_column,
                                                    std::uint32_t target_column) const {
    if (id == source_column) return *text_[source_text];
    if (id == target_column) return *text_[target_text];
    return *text_[interface_text];
}

void paint_line_cell(wxDC& dc, grid::CGridViewCtrl& list, std::uint32_t id, const std::optional<std::u16string>& cell,
                     const grid::CDcTextMeasurer& measurer, bool bold, const wxRect& rect) {
    if (!cell || cell->empty()) return;
    // One line, as the grid's own one-line cells show a text with line breaks.
    std::u16string line = *cell;
    // Each break becomes one space, so "\r\n" leaves two. The cell's own text is not touched, as
    // `line` is a copy.
    std::replace(line.begin(), line.end(), u'\n', u' ');
    std::replace(line.begin(), line.end(), u'\r', u' ');
    const std::shared_ptr<const grid::CShapedText> text = measurer.shaped(line, bold ? 1 : 0);
    const grid::CGridColumn* column = list.model().find_column(id);
    // A column that is not found counts as having no flags, and its text is aligned left.
    const std::uint32_t column_flags = column != nullptr ? column->flags : 0;
    const int margin = list.model().metrics().margin_x;
    int x = rect.x + margin;
    // With a cell at x 100, 50 wide, a margin of 4 and a text 20 wide, GetRight() is 149, the last
    // pixel inside, and the text starts at 149 - 4 - 20 = 125. Centred it starts at 100 + 30 / 2 =
    // 115, and on the left at 104. Right wins if both flags are set.
    if ((column_flags & grid::COLUMN_ALIGN_RIGHT) != 0) x = rect.GetRight() - margin - text->width();
    else if ((column_flags & grid::COLUMN_ALIGN_CENTER) != 0) x = rect.x + (rect.width - text->width()) / 2;
    // A text wider than its cell would run into the neighbours, and a centred one would even start
    // left of the cell. The clipper works only while it lives, so it needs a name and has to come
    // before the painting.
    const wxDCClipper clip(dc, rect);
    text->paint_line(dc, x, rect.y + (rect.height - text->height()) / 2);
}

void hook_up_list(grid::CGridEditorCtrl& list, LIST_CELL_PAINTER paint, std::function<void(std::uint32_t column_id)> sort,
                  std::function<void(int row)> request_matches) {
    list.draw_cell = [paint = std::move(paint)](wxDC& dc, int row, int, std::uint32_t id, const wxRect& rect) {
        return paint(dc, row, id, rect);
    };
    list.header().on_section_click = [sort = std::move(sort)](grid::CHeaderSection* section) { sort(section->id); };
    // The row is -1 when nothing is current, as in the middle of show_rows_from_top; there is no
    // record to search for then.
    list.model().hooks.current_row_changed = [request_matches = std::move(request_matches)](int row) {
        if (row >= 0) request_matches(row);
    };
    // `list` is captured by reference, which holds because the list stores this function itself.
    // The editor is a child window of the body, so the toolkit destroys it with its parent.
    list.editor_model().editor_hooks.make_editor = [&list](bool multi_line) {
        auto* editor = new CUndoableCellEditor(&list.body(), multi_line, list.model().metrics());
        list.bind_editor_hooks(editor->hooks);
        return editor;
    };
}

void show_rows_from_top(grid::CGridViewCtrl& grid) {
    grid.model().reset_row_heights();
    grid.model().set_top_row(0);
    grid.model().set_current_row(-1, false, true, false);
    // An empty grid stays at -1, so no search is asked for.
    grid.model().set_current_row(grid.model().row_count() == 0 ? -1 : 0, false, true, false);
    grid.refresh_rows();
}

wxSplitterWindow* make_word_tool_splitter(wxWindow* parent, int id) {
    auto* splitter = new wxSplitterWindow(parent, id, wxDefaultPosition, wxDefaultSize,
                                          wxSP_LIVE_UPDATE | wxSP_3DSASH | wxCLIP_CHILDREN);
    splitter->SetSashGravity(0.5);
    // With a minimum of 0 the user can drag the sash right to an edge and close a pane.
    splitter->SetMinimumPaneSize(0);
    return splitter;
}

void lay_out_word_tool_window(wxDialog& dialog, wxSplitterWindow& splitter, wxWindow* sentences, wxWindow* list,
                              wxWindow* left, std::initializer_list<wxWindow*> right, wxSize size) {
    splitter.SplitHorizontally(sentences, list);
    const int gap = dialog.FromDIP(8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(left);
    buttons->AddStretchSpacer();
    for (wxWindow* button : right) buttons->Add(button, wxSizerFlags().Border(wxLEFT, gap));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(&splitter, wxSizerFlags(1).Expand().Border(wxALL, 2));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxALL, gap));
    dialog.SetSizer(layout);
    dialog.SetSize(dialog.FromDIP(size));
    // Taken after SetSize, so the size the window opens with is also its smallest.
    dialog.SetMinSize(dialog.GetSize());
    // The splitter's height is known only once the dialog has its size and layout, so halving it
    // any earlier would use a wrong height.
    splitter.SetSashPosition(splitter.GetClientSize().y / 2);
    dialog.CentreOnParent();
}

// The caller has to put the returned sizer into another one, which then owns it. The field takes
// all the width that the label leaves.
wxBoxSizer* labelled_field(wxWindow* parent, const char* label, wxWindow* field) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, grid::utf8_to_wx(label)), wxSizerFlags().CentreVertical());
    row->Add(field, wxSizerFlags(1).CentreVertical().Border(wxLEFT, parent->FromDIP(4)));
    return row;
}

void finish_parameter_dialog(wxDialog& dialog, wxSizer* fields) {
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags(1).Expand().Border(wxALL, dialog.FromDIP(10)));
    layout->Add(widgets::ok_cancel_buttons(dialog, true, true),
                wxSizerFlags().Expand().Border(wxALL, dialog.FromDIP(8)));
    // Fitting comes before centring, which needs the final size.
    dialog.SetSizerAndFit(layout);
    dialog.CentreOnParent();
    widgets::confirm_on_enter(dialog);
}

void refuse_field(wxWindow& dialog, wxWindow& field, std::string_view message, std::string_view caption) {
    wxMessageBox(grid::utf8_to_wx(message), grid::utf8_to_wx(caption), wxOK | wxICON_ERROR, &dialog);
    // The message box is modal, so the focus moves only after it has been closed.
    field.SetFocus();
}

bool list_is_editing(grid::CGridEditorCtrl& list) {
    // An editor left open after Enter kept its text (on the last row nothing takes its place), or
    // after Escape gave the typing up, holds nothing to give up: Escape then closes the window.
    const grid::CGridInplaceEditor* editor = list.editor_model().open_editor();
    return editor != nullptr && editor->visible && editor->modified;
}

void close_on_escape(wxDialog& dialog, grid::CGridEditorCtrl& list, std::function<void()> close) {
    // Escape is this handler's alone: the toolkit's own would press the window's OK button, which
    // keeps what is being typed into a cell and closes the window.
    dialog.SetEscapeId(wxID_NONE);
    // The dialog gets this event before the focused control does. Returning without Skip ends the
    // key here; Skip passes it on, which is how Escape still reaches a cell that is being typed
    // into.
    dialog.Bind(wxEVT_CHAR_HOOK, [&list, close = std::move(close)](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers() && !list_is_editing(list)) {
            close();
            return;
        }
        event.Skip();
    });
}

}  // namespace qelt
