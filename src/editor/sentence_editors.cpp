/*
 * Shows sentences with protected tags in Scintilla controls and turns their content back into text
 * and tag codes. Text travels as STYLED_TEXT, a character byte with a style byte per cell, where
 * STYLE_TAG_BIT in the style marks tag text. A key press goes to on_own_key first, which holds the
 * split and merge keys of the source and the tag and suggestion keys of the translation; what that
 * declines is tried as row navigation and then left to the base class. The translation strips tag
 * styles from a selection before it is cut, replaced or cleared, and restores them after undo or
 * redo.
 */
#include "editor/sentence_editors.h"

#include "editor/tag_keys.h"
#include "grid/grid_keys.h"
#include "project/project_file.h"
#include "textcore/utf8.h"

#include <wx/utils.h>

#include <algorithm>

namespace qelt {

namespace {

// AddStyledText takes text and styles interleaved, so two cells 'a' and 'b' become four bytes: a,
// its style, b, its style.
wxMemoryBuffer to_buffer(const STYLED_TEXT& cells) {
    wxMemoryBuffer buffer;
    for (const STYLED_CELL& cell : cells) {
        buffer.AppendByte(cell.ch);
        buffer.AppendByte(static_cast<char>(cell.style));
    }
    return buffer;
}

bool plain_key(const wxKeyEvent& event) {
    return !event.ControlDown() && !event.AltDown() && !event.ShiftDown();
}

// The longest form a character may take in the editor's bytes.
constexpr int LONGEST_CHARACTER = 15;

}  // namespace

bool editor_character_at(wxStyledTextCtrl& editor, int position, std::uint32_t& code) {
    // At the end of the text PositionAfter returns the position it was given, so the test for an
    // empty range below also rejects a caret behind the last character.
    const int end = editor.PositionAfter(position);
    if (position < 0 || end <= position || end - position > LONGEST_CHARACTER)
        return false;
    // The buffer may point into the string: the string must outlive it.
    const wxString text = editor.GetTextRange(position, end);
    const wxScopedCharBuffer utf8 = text.ToUTF8();
    if (utf8.length() == 0)
        return false;
    const UTF8_SEQUENCE sequence = decode_utf8_sequence(utf8.data(), utf8.length());
    // The code is written even when decoding fails, so a caller may use it only after a true
    // result.
    code = sequence.code;
    return sequence.length != 0;
}

CSentenceEditorView::CSentenceEditor::CSentenceEditor(CSentenceEditorView& view, wxWindow* body)
    : CScintillaInplaceEditor(body, view.model().metrics()), view_(view) {}

void CSentenceEditorView::CSentenceEditor::select_all() {
    SetSelection(0, 0);
}

void CSentenceEditorView::CSentenceEditor::set_editor_text(const std::string& text, int caret) {
    // An open completion list belongs to the text about to be replaced, so it is closed first.
    if (on_autocompletion && AutoCompActive())
        AutoCompCancel();
    BeginUndoAction();
    ClearAll();
    AddTextRaw(text.data(), static_cast<int>(text.size()));
    EndUndoAction();
    // A negative caret, the default, means the end of the new text; a suggestion taken with F7
    // passes 0 to start in front of it.
    GotoPos(caret < 0 ? GetTextLength() : caret);
    // Makes the new caret column the one that Up and Down aim for; otherwise they would still aim
    // for the column used in the old text.
    ChooseCaretX();
    modified = true;
}

// Leaves the modified flag alone, because loading a record and copying the source share this
// method and need different answers.
void CSentenceEditorView::CSentenceEditor::set_tagged_text(std::string_view text, const std::vector<TAG_SPAN>& spans) {
    BeginUndoAction();
    ClearAll();
    AddStyledText(to_buffer(styled_display_text(text, spans)));
    EndUndoAction();
}

void CSentenceEditorView::CSentenceEditor::load_tagged_text(std::string_view text,
                                                             const std::vector<TAG_SPAN>& spans) {
    load([&] {
        const bool read_only = GetReadOnly();
        // Scintilla ignores changes to a read-only document even when the program makes them, so
        // the flag is lifted for the load and then put back as it was.
        SetReadOnly(false);
        set_tagged_text(text, spans);
        SetReadOnly(read_only);
        // This has to follow the insertion: with the history kept, the user could undo the load
        // itself and end up with an empty editor.
        EmptyUndoBuffer();
        SetSavePoint();
        GotoPos(0);
        ChooseCaretX();
    });
}

void CSentenceEditorView::CSentenceEditor::set_styled_text(const STYLED_TEXT& cells) {
    BeginUndoAction();
    ClearAll();
    AddStyledText(to_buffer(cells));
    EndUndoAction();
}

STYLED_TEXT CSentenceEditorView::CSentenceEditor::get_styled_cells(int start, int end) const {
    // GetStyledText is not declared const, hence the cast; the calls made through it only read.
    auto& self = const_cast<CSentenceEditor&>(*this);
    const int length = self.GetTextLength();
    if (end < 0 || end > length)
        end = length;
    STYLED_TEXT cells;
    if (start >= end)
        return cells;
    const wxMemoryBuffer buffer = self.GetStyledText(start, end);
    const auto* bytes = static_cast<const unsigned char*>(buffer.GetData());
    cells.reserve(buffer.GetDataLen() / 2);
    // The bytes come in pairs, and the bound i + 1 skips an odd byte left at the end. A zero
    // character ends the result early, so cells behind it are not returned.
    for (std::size_t i = 0; i + 1 < buffer.GetDataLen(); i += 2) {
        if (bytes[i] == 0)
            break;
        const std::uint8_t style = bytes[i + 1];
        cells.push_back({static_cast<char>(bytes[i]),
                         static_cast<std::uint8_t>((style & STYLE_TAG_BIT) != 0 ? style & 0x1F : 0)});
    }
    return cells;
}

std::string CSentenceEditorView::CSentenceEditor::get_untagged_text(int start, int end) const {
    std::string text;
    for (const STYLED_CELL& cell : get_styled_cells(start, end))
        if ((cell.style & STYLE_TAG_BIT) == 0)
            text += cell.ch;
    return text;
}

std::string CSentenceEditorView::CSentenceEditor::get_selected_untagged_text() const {
    // With nothing selected both ends are equal and the result is empty; it takes a negative end
    // to mean the whole text.
    return get_untagged_text(GetSelectionStart(), GetSelectionEnd());
}

// Works on screen coordinates rather than line numbers, so a long line that wraps counts as
// several. The left edge of the caret's row is position 0 only on the top row.
bool CSentenceEditorView::CSentenceEditor::caret_on_first_line() {
    const wxPoint caret = PointFromPosition(GetCurrentPos());
    return PositionFromPoint(wxPoint(0, caret.y)) == 0;
}

bool CSentenceEditorView::CSentenceEditor::caret_on_last_line() {
    const wxPoint caret = PointFromPosition(GetCurrentPos());
    // One text height below the caret. Under the last row that point resolves to the end of the
    // text; over a further row that holds text it gives that row's start, which lies before the
    // end.
    const int below = caret.y + TextHeight(LineFromPosition(GetCurrentPos()));
    return PositionFromPoint(wxPoint(0, below)) >= GetTextLength();
}

bool CSentenceEditorView::CSentenceEditor::on_key_down(wxKeyEvent& event) {
    if (on_own_key(event))
        return true;
    const bool list_open = on_autocompletion && AutoCompActive();
    switch (event.GetKeyCode()) {
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN:
        post_key(event);
        return true;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        // With a list open the arrows choose an entry, with Shift they extend the selection, and
        // inside the text they move the caret; returning false leaves all three to the control.
        if (list_open || event.ShiftDown() || !caret_on_first_line())
            return false;
        post_key(event);
        return true;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        if (list_open || event.ShiftDown() || !caret_on_last_line())
            return false;
        post_key(event);
        return true;
    default:
        return CScintillaInplaceEditor::on_key_down(event);
    }
}

CSentenceEditorView::CSourceEditor::CSourceEditor(CSentenceEditorView& view, wxWindow* body)
    : CSentenceEditor(view, body) {
    SetReadOnly(true);
}

void CSentenceEditorView::CSourceEditor::load_source(std::string_view text, const std::vector<TAG_SPAN>& spans) {
    load_tagged_text(text, spans);
}

bool CSentenceEditorView::CSourceEditor::on_own_key(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool enter = key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
    if (enter && event.AltDown()) {
        // Always used up, so the window menu never opens on it.
        if (view_.project().kind == PROJECT_TRANSLATION)
            view_.split_at_caret(GetCurrentPos());
        return true;
    }
    // Delete has nothing to remove in read-only text, so it is free to serve for merging. Outside
    // translation projects it is used up without effect.
    if ((key == WXK_DELETE || key == WXK_NUMPAD_DELETE) && plain_key(event)) {
        if (view_.project().kind == PROJECT_TRANSLATION)
            view_.merge_at_caret(GetCurrentPos());
        return true;
    }
    return false;
}

CSentenceEditorView::CTargetEditor::CTargetEditor(CSentenceEditorView& view, wxWindow* body)
    : CSentenceEditor(view, body) {
    if (view.project().kind == PROJECT_PROOFREADING)
        SetReadOnly(true);
    Bind(wxEVT_STC_MODIFIED, [this](wxStyledTextEvent& event) {
        event.Skip();
        const int type = event.GetModificationType();
        // Passes over typing and the program's own edits, which set neither the undo nor the redo
        // flag. Bringing back a deleted tag with undo carries both the insert and the undo flag
        // and goes on.
        if ((type & wxSTC_MOD_INSERTTEXT) == 0 || (type & (wxSTC_PERFORMED_UNDO | wxSTC_PERFORMED_REDO)) == 0)
            return;
        // Styles may not change inside the change notification.
        const int start = event.GetPosition();
        const int end = start + event.GetLength();
        CallAfter([this, start, end] { restore_tag_styles(start, end); });
    });
}

void CSentenceEditorView::CTargetEditor::restore_tag_styles(int start, int end) {
    STYLED_TEXT cells = get_styled_cells();
    // The call was deferred, so the text may have shrunk since: an insertion noted as 10 to 20 is
    // cut to 10 to 15 if 15 cells are left.
    end = std::min(end, static_cast<int>(cells.size()));
    if (start >= end || !toggle_tags(cells, static_cast<std::size_t>(start), static_cast<std::size_t>(end)))
        return;
    // Only styles are written here, not text. Scintilla keeps styling out of the undo history, so
    // the user can go on undoing or redoing afterwards.
    StartStyling(start);
    for (int i = start; i < end; ++i)
        SetStyling(1, cells[static_cast<std::size_t>(i)].style);
}

TARGET_CONTENT CSentenceEditorView::CTargetEditor::get_text_and_tags() const {
    // The qualified name is needed, since the bare one would find this member and not the free
    // function.
    return qelt::get_text_and_tags(get_styled_cells());
}

void CSentenceEditorView::CTargetEditor::replace_cells(const STYLED_TEXT& cells, int caret) {
    const int first_line = GetFirstVisibleLine();
    set_styled_text(cells);
    GotoPos(caret);
    // Comes last because both the replacement and GotoPos may scroll the view.
    SetFirstVisibleLine(first_line);
    modified = true;
}

void CSentenceEditorView::CTargetEditor::toggle_selection_tags() {
    const int start = GetSelectionStart();
    const int end = GetSelectionEnd();
    STYLED_TEXT cells = get_styled_cells();
    if (toggle_tags(cells, static_cast<std::size_t>(start), static_cast<std::size_t>(end))) {
        replace_cells(cells, end);
        SetSelection(start, end);
    }
    // Runs whether or not the toggle changed anything.
    if (view_.target_edited)
        view_.target_edited(this);
}

bool CSentenceEditorView::CTargetEditor::insert_missing_tag() {
    STYLED_TEXT cells = get_styled_cells();
    std::size_t caret = static_cast<std::size_t>(GetCurrentPos());
    if (!qelt::insert_missing_tag(cells, caret, view_.source_tags()))
        return false;
    replace_cells(cells, static_cast<int>(caret));
    return true;
}

void CSentenceEditorView::CTargetEditor::copy_source() {
    std::string text;
    std::vector<TAG_SPAN> spans;
    const int row = view_.current_record_index();
    // The row is tested before the cast, which would turn -1 into a huge index. If no text can be
    // built, the translation stays as it was.
    if (row < 0 || !view_.build_display_text(static_cast<std::size_t>(row), text, spans, TAG_LEVEL_ALL))
        return;
    set_tagged_text(text, spans);
    modified = true;
}

// Scintilla refuses to delete a range that holds protected text, so the selection is first set to
// style 0. For a selection from 4 to 9 that restyles five bytes.
void CSentenceEditorView::CTargetEditor::unprotect_selection() {
    const int start = GetSelectionStart();
    const int end = GetSelectionEnd();
    if (start >= end)
        return;
    StartStyling(start);
    SetStyling(end - start, 0);
}

void CSentenceEditorView::CTargetEditor::Cut() {
    unprotect_selection();
    CSentenceEditor::Cut();
}

void CSentenceEditorView::CTargetEditor::Paste() {
    unprotect_selection();
    CSentenceEditor::Paste();
}

void CSentenceEditorView::CTargetEditor::Clear() {
    unprotect_selection();
    CSentenceEditor::Clear();
}

bool CSentenceEditorView::CTargetEditor::on_own_key(wxKeyEvent& event) {
    if (view_.project().kind == PROJECT_PROOFREADING)
        return false;
    const int key = event.GetKeyCode();
    // Windows reports AltGr as Ctrl and Alt together, so leaving Alt out keeps characters typed
    // with AltGr from triggering commands.
    const bool ctrl = event.ControlDown() && !event.AltDown();
    // The toolkit's own cut and paste keys reach the text without the calls above.
    if ((ctrl && (key == 'X' || key == 'V')) || (event.ShiftDown() && (key == WXK_DELETE || key == WXK_INSERT))) {
        unprotect_selection();
        // The key is not used up: the control still has to do the cut or paste, now on unprotected
        // text.
        return false;
    }
    if (ctrl && key == 'T') {
        toggle_selection_tags();
        return true;
    }
    if ((ctrl && !event.ShiftDown() && key == '1') || (plain_key(event) && key == WXK_F6)) {
        if (view_.apply_best_match)
            view_.apply_best_match();
        return true;
    }
    if (!plain_key(event)) {
        if (event.AltDown() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
            // Queued on the view, so the fill starts after this key event has been dealt with and
            // not in the middle of it.
            if (view_.fill_from_memory)
                view_.CallAfter([this] { view_.fill_from_memory(); });
            return true;
        }
        return false;
    }
    switch (key) {
    case WXK_F5:
        insert_missing_tag();
        return true;
    case WXK_F7: {
        std::string suggestion;
        // Without a suggestion, or with an empty one, the translation is kept, but the key still
        // counts as used.
        if (view_.get_suggestion && view_.get_suggestion(suggestion) && !suggestion.empty())
            set_editor_text(suggestion, 0);
        return true;
    }
    case WXK_F8:
        copy_source();
        return true;
    default:
        return false;
    }
}

}  // namespace qelt
