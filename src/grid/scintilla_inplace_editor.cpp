/*
 * Edits one grid cell at a time in a Scintilla window that is loaded again for each cell. A load
 * takes a snapshot of the text and its styles, which Escape puts back, and counts the wrapped
 * lines. Later changes recount them and tell the grid when the number differs. The loading flag
 * keeps changes made by the program from passing as the user's; it starts set, so nothing counts
 * as typing before the first load or move.
 */
#include "grid/scintilla_inplace_editor.h"

#include "grid/dc_text_measurer.h"
#include "grid/text_layout.h"
#include "grid/wx_text.h"
#include "textcore/utf8.h"

#include <wx/settings.h>

namespace qelt::grid {

CScintillaInplaceEditor::CScintillaInplaceEditor(wxWindow* body, const CELL_METRICS& metrics)
    : wxStyledTextCtrl(body, wxID_ANY, wxPoint(-10000, -10000), wxSize(1, 1), wxCLIP_SIBLINGS | wxCLIP_CHILDREN),
      metrics_(metrics) {
    // Created far outside the body, one pixel in size and hidden, so nothing flashes up before the
    // grid moves the editor to a cell and shows it.
    Hide();
    SetCodePage(wxSTC_CP_UTF8);
    for (int margin = 0; margin < 5; ++margin)
        SetMarginWidth(margin, 0);
    SetMarginLeft(0);
    SetMarginRight(0);
    SetUseVerticalScrollBar(false);
    // Lines wrap inside the cell, so a horizontal bar would only cover the text.
    SetUseHorizontalScrollBar(false);
    SetWrapMode(wxSTC_WRAP_WORD);
    SetTabWidth(4);
    SetSelForeground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    SetSelBackground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    // Also creates the measurer that the line count dereferences, so it has to run before any load
    // or move.
    set_font(body->GetFont());
    bind_notifications();
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (!on_key_down(event))
            event.Skip();
    });
    drop_grid_chars(*this);
    bind_wheel_to_grid(*this, hooks);
}

void CScintillaInplaceEditor::bind_notifications() {
    Bind(wxEVT_STC_SAVEPOINTREACHED, [this](wxStyledTextEvent&) { modified = false; });
    Bind(wxEVT_STC_SAVEPOINTLEFT, [this](wxStyledTextEvent&) { modified = true; });
    Bind(wxEVT_STC_MODIFIED, &CScintillaInplaceEditor::on_modified, this);
    Bind(wxEVT_STC_UPDATEUI, [this](wxStyledTextEvent& event) {
        if (on_update_ui)
            on_update_ui(this, event);
    });
    for (const auto type : {wxEVT_STC_DWELLSTART, wxEVT_STC_DWELLEND})
        Bind(type, [this](wxStyledTextEvent& event) {
            if (on_dwell)
                on_dwell(this, event);
        });
    for (const auto type : {wxEVT_STC_CHARADDED, wxEVT_STC_AUTOCOMP_SELECTION, wxEVT_STC_AUTOCOMP_CANCELLED,
                            wxEVT_STC_AUTOCOMP_CHAR_DELETED})
        Bind(type, [this](wxStyledTextEvent& event) {
            if (on_autocompletion)
                on_autocompletion(this, event);
            event.Skip();
        });
}

void CScintillaInplaceEditor::on_modified(wxStyledTextEvent& event) {
    event.Skip();
    // Style changes arrive through the same event, so only inserted or deleted text goes further.
    // The line count comes before the owner's callback, which therefore sees the new number in
    // display_lines().
    if (loading_ || (event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) == 0)
        return;
    update_line_count();
    if (on_text_changed)
        on_text_changed(this, event);
    modified = true;
}

void CScintillaInplaceEditor::set_font(const wxFont& font) {
    StyleSetFont(wxSTC_STYLE_DEFAULT, const_cast<wxFont&>(font));
    // The measurer works in one font, so a new font needs a new one. The line count is not renewed
    // here; the next load, move or text change does that.
    measurer_ = std::make_unique<CDcTextMeasurer>(StyleGetFont(wxSTC_STYLE_DEFAULT));
}

void CScintillaInplaceEditor::load(const std::function<void()>& change) {
    // An open completion list belongs to the old text, so it is closed before that text is
    // replaced.
    if (on_autocompletion && AutoCompActive())
        AutoCompCancel();
    loading_ = true;
    change();
    // Taken after the change has run, so styles that it applies are part of what Escape restores.
    // The line count is stored directly here, without telling the grid of growth.
    loaded_text_ = get_utf8_text().value_or(std::string());
    loaded_cells_ = styled_content();
    display_lines_ = count_display_lines();
    loading_ = false;
    modified = false;
}

void CScintillaInplaceEditor::set_wide_text(const CGridColumn& binding, const std::optional<std::u16string>& text,
                                            int) {
    // Plain cells come as UTF-16 text: loaded like a UTF-16 value.
    const std::u16string value = text.value_or(std::u16string());
    wide_value = true;
    // set_text takes bytes: 3 UTF-16 units go over as 6 bytes and are halved back to 3 there.
    set_text(binding, std::string_view(reinterpret_cast<const char*>(value.data()), value.size() * 2));
}

void CScintillaInplaceEditor::set_text(const CGridColumn&, std::string_view bytes) {
    const std::string text = wide_value ? wide_to_utf8_replacing(std::u16string_view(
                                              reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2))
                                        : std::string(bytes);
    load([this, &text] {
        ClearAll();
        AddTextRaw(text.data(), static_cast<int>(text.size()));
        // The editor is reused from cell to cell; without this, Undo would bring back the text of
        // the cell before. The save point that follows marks the new text as unmodified.
        EmptyUndoBuffer();
        SetUndoCollection(true);
        SetSavePoint();
        SetOvertype(false);
        GotoPos(0);
        // Remembers the caret's horizontal place, which moves up and down aim for.
        ChooseCaretX();
    });
}

std::optional<std::string> CScintillaInplaceEditor::get_utf8_text() const {
    const int length = GetTextLength();
    if (length == 0)
        return std::string();
    const wxCharBuffer buffer = const_cast<CScintillaInplaceEditor*>(this)->GetTextRaw();
    // The length counts UTF-8 bytes. A buffer shorter than that gives no value, which callers can
    // tell from the empty string of an empty cell.
    if (!buffer.data() || buffer.length() < static_cast<std::size_t>(length))
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void CScintillaInplaceEditor::move_to_cell(const GRID_RECT& rect) {
    loading_ = true;
    cell_rect = rect;
    SetSize(text_editor_rect(rect, metrics_));
    Refresh(false);
    // Recounted after the resize, because wrapping depends on the client width. The grid is not
    // told, as it is the one that placed the editor.
    display_lines_ = count_display_lines();
    loading_ = false;
}

int CScintillaInplaceEditor::count_display_lines() {
    // Counted with the grid's own layout, which also measures the row: Scintilla lays wrapped
    // lines out only when it paints, so its own count lags behind the typing. A key counts two or
    // three times; a DC and a measurer made for each count cost a keystroke more than the layout.
    std::string text = get_utf8_text().value_or(std::string());
    return static_cast<int>(
        layout_text(utf8_to_wide_replacing(text), {}, GetClientSize().x, true, *measurer_).lines.size());
}

void CScintillaInplaceEditor::update_line_count() {
    const int lines = count_display_lines();
    if (lines == display_lines_)
        return;
    display_lines_ = lines;
    // Called for fewer lines as well as for more: going from 3 lines to 2 also reports.
    if (hooks.text_grown)
        hooks.text_grown();
}

void CScintillaInplaceEditor::post_key(wxKeyEvent& event) {
    post_key_to_grid(*this, hooks, event);
}

bool CScintillaInplaceEditor::on_key_down(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // With the owner's completion list open, false lets the key through to Scintilla, which
        // accepts or closes the list. Otherwise Tab and Enter go to the grid and Escape restores
        // the text.
        if (completion_open())
            return false;
        post_key(event);
        return true;
    case WXK_ESCAPE:
        if (completion_open())
            return false;
        restore_loaded_text();
        return true;
    default:
        return false;
    }
}

void CScintillaInplaceEditor::restore_loaded_text() {
    // One undo step, so Undo brings the edit back; nothing to undo when nothing was changed.
    if (styled_content() != loaded_cells_) {
        const bool read_only = GetReadOnly();
        // A read-only editor would ignore both the clearing and the insertion.
        SetReadOnly(false);
        BeginUndoAction();
        ClearAll();
        wxMemoryBuffer cells;
        cells.AppendData(loaded_cells_.data(), loaded_cells_.size());
        AddStyledText(cells);
        EndUndoAction();
        SetReadOnly(read_only);
    }
    SelectAll();
    // The restored text becomes the save point. An Undo after Escape leaves it again, which sets
    // modified, so the edit brought back can still be committed.
    SetSavePoint();
    update_line_count();
    modified = false;
}

std::string CScintillaInplaceEditor::styled_content() {
    // Each text byte is followed by its style byte, so "ab" gives 4 bytes.
    const wxMemoryBuffer cells = GetStyledText(0, GetTextLength());
    return std::string(static_cast<const char*>(cells.GetData()), cells.GetDataLen());
}

void CScintillaInplaceEditor::place_caret_at_body_point(int x, int y) {
    // Body and editor have different origins, so the point goes through screen coordinates. The
    // editor must already stand at its cell.
    const wxPoint local = ScreenToClient(GetParent()->ClientToScreen(wxPoint(x, y)));
    const int position = PositionFromPoint(local);
    SetSelection(position, position);
    ChooseCaretX();
}

void CScintillaInplaceEditor::post_delete() {
    // Runs from the event loop, after the handler that asked for it has finished.
    CallAfter([this] { CmdKeyExecute(wxSTC_CMD_CLEAR); });
}

void CScintillaInplaceEditor::post_char(char32_t code) {
    CallAfter([this, code] {
        std::string text;
        append_utf8(text, code);
        // The length is in bytes, not characters: U+20AC is added as 3 bytes.
        AddTextRaw(text.data(), static_cast<int>(text.size()));
    });
}

}  // namespace qelt::grid
