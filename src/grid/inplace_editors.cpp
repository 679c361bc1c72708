/*
 * Provides the controls that edit a grid cell in place: a text box, its drop button and the pick
 * list that opens from it. The grid loads a value with set_wide_text, places the editor with
 * move_to_cell and reads back the text, the index and the modified flag. Keys and wheel turns
 * meant for the grid are passed on through hooks after the current event has finished. Button and
 * list are children of the grid body rather than of the editor, so their positions are in body
 * coordinates. The loaded text and index are kept beside the current ones, so that Escape can
 * restore them.
 */
#include "grid/inplace_editors.h"

#include "grid/grid_keys.h"
#include "grid/wx_text.h"

#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/time.h>

#include <algorithm>

namespace qelt::grid {
namespace {

// The editor's drop button: the column's labels open below the cell. A press that opened the
// list holds the mouse, so that dragging on into the list picks as a click there would.
class CDropButton : public wxWindow {
public:
    // Links the button to its editor without knowing its type. The button calls these without
    // testing them, so all four must be set.
    struct HOOKS {
        // Opens or closes the list; true when it is showing afterwards.
        std::function<bool()> pressed;
        // Chooses the look in paint: three dots when a click browses for a value, a combo box
        // arrow otherwise.
        std::function<bool()> browses;
        // Whether a point of the body lies on the open list, and a press at such a point.
        std::function<bool(const wxPoint& body_point)> over_list;
        std::function<void(const wxPoint& body_point)> press_list;
    };

    CDropButton(wxWindow* body, HOOKS hooks) : wxWindow(body, wxID_ANY), hooks_(std::move(hooks)) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { paint(); });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { on_left_down(); });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& event) { on_motion(event); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { release(); });
        // The capture is already gone here, so only the look is reset; ReleaseMouse would be
        // wrong.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { set_pressed(false); });
    }

    bool is_pressed() const { return pressed_; }

private:
    void paint() {
        wxPaintDC dc(this);
        const int flags = pressed_ ? int{wxCONTROL_PRESSED} : 0;
        if (!hooks_.browses()) {
            wxRendererNative::Get().DrawComboBoxDropButton(this, dc, GetClientRect(), flags);
            return;
        }
        wxRendererNative::Get().DrawPushButton(this, dc, GetClientRect(), flags);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        const wxSize size = GetClientSize();
        // Centres three dots of 2 pixels: a button 17 wide gives a = 7 and dots at 4, 7 and 10.
        const int a = size.x / 2 - 1;
        for (const int x : {a - 3, a, a + 3})
            dc.DrawRectangle(x, size.y / 2, 2, 2);
    }

    void on_left_down() {
        // When the click closed the list or ran a browse, no list is showing to drag into, so the
        // mouse is not captured.
        if (!hooks_.pressed())
            return;
        CaptureMouse();
        set_pressed(true);
    }

    void on_motion(wxMouseEvent& event) {
        // The event is relative to the button; adding its position gives the body point the hooks
        // expect.
        const wxPoint point = GetPosition() + event.GetPosition();
        if (!pressed_ || !hooks_.over_list(point))
            return;
        // The button lets go of the mouse first, because press_list makes the list capture it.
        release();
        hooks_.press_list(point);
    }

    void release() {
        if (!pressed_)
            return;
        // The capture may have gone already, and wxWidgets asserts on releasing a mouse that is
        // not held.
        if (HasCapture())
            ReleaseMouse();
        set_pressed(false);
    }

    void set_pressed(bool pressed) {
        pressed_ = pressed;
        Refresh(false);
    }

    HOOKS hooks_;
    bool pressed_ = false;
};

// Lets choices() return a reference even when no column is bound.
const std::vector<std::u16string> no_choices;

}  // namespace

// The hook runs after the key event, since moving the grid may hide or reload the editor that is
// still handling it. Key and modifiers are taken now because the event will be gone by then; hooks
// is held by reference and must outlive the posted call.
void post_key_to_grid(wxWindow& editor, const INPLACE_EDITOR_HOOKS& hooks, const wxKeyEvent& event) {
    if (!hooks.post_key)
        return;
    const GRID_KEY key = grid_key_of(event.GetKeyCode());
    const KEY_MODIFIERS modifiers = modifiers_of(event);
    editor.CallAfter([&hooks, key, modifiers] { hooks.post_key(key, modifiers); });
}

void bind_wheel_to_grid(wxWindow& editor, const INPLACE_EDITOR_HOOKS& hooks) {
    // The handler does not skip the event, so the control itself does not scroll. The hook is
    // looked up at each turn of the wheel and may therefore be set after binding.
    editor.Bind(wxEVT_MOUSEWHEEL, [&editor, &hooks](wxMouseEvent& event) {
        if (!hooks.post_wheel)
            return;
        const int delta = event.GetWheelRotation();
        const KEY_MODIFIERS modifiers = modifiers_of(event);
        editor.CallAfter([&hooks, delta, modifiers] { hooks.post_wheel(delta, modifiers); });
    });
}

void drop_grid_chars(wxWindow& editor) {
    editor.Bind(wxEVT_CHAR, [](wxKeyEvent& event) {
        const int code = event.GetKeyCode();
        // Tab and Enter are swallowed here, as an event that is not skipped never reaches the
        // native control.
        if (code != WXK_TAB && code != WXK_RETURN && code != WXK_NUMPAD_ENTER)
            event.Skip();
    });
}

// A cell of 100 by 20 at the origin with margins 4 and 2 gives x 3, y 1, width 95 and height 19.
// The floor of 1 keeps a tiny cell from producing a zero or negative size, and wxWidgets reads -1
// as a default.
wxRect text_editor_rect(const GRID_RECT& cell, const CELL_METRICS& metrics) {
    return {cell.left + metrics.margin_x - 1, cell.top + metrics.margin_y - 1,
            std::max(1, cell.width() - metrics.margin_x - 1), std::max(1, cell.height() - metrics.margin_y + 1)};
}

CSimplePickListCtrl::CSimplePickListCtrl(wxWindow* body)
    : wxListBox(body, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxWANTS_CHARS) {
    SetFont(body->GetFont());
    Hide();
    Bind(wxEVT_KEY_DOWN, &CSimplePickListCtrl::on_key_down, this);
    Bind(wxEVT_CHAR, &CSimplePickListCtrl::on_char, this);
    Bind(wxEVT_LEFT_UP, &CSimplePickListCtrl::on_left_up, this);
    Bind(wxEVT_MOTION, &CSimplePickListCtrl::on_motion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { tracking_press_ = false; });
}

// Takes over a press that began on the drop button; point is in list coordinates. From here
// on_motion follows the drag and on_left_up ends it, so the button must have released the mouse.
void CSimplePickListCtrl::press_at(const wxPoint& point) {
    select_at(point);
    tracking_press_ = true;
    CaptureMouse();
}

void CSimplePickListCtrl::select_at(const wxPoint& point) {
    const int item = HitTest(point);
    // Between or below the items the last selection stays.
    if (item != wxNOT_FOUND)
        SetSelection(item);
}

void CSimplePickListCtrl::on_motion(wxMouseEvent& event) {
    event.Skip();
    if (tracking_press_ && event.LeftIsDown())
        select_at(event.GetPosition());
}

void CSimplePickListCtrl::on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Enter takes the choice and Escape drops it, but only without Ctrl or Shift; other
    // combinations go on to the list box.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) && !event.ControlDown() &&
        !event.ShiftDown()) {
        close(key != WXK_ESCAPE);
        return;
    }
    if (event.AltDown() && (key == WXK_UP || key == WXK_DOWN)) {
        close(false);
        return;
    }
    event.Skip();
}

// Printable characters are not skipped, so the native list search does not compete with this one.
// Backspace and Escape start the prefix afresh.
void CSimplePickListCtrl::on_char(wxKeyEvent& event) {
    const wxChar c = event.GetUnicodeKey();
    if (c == WXK_NONE || c < 0x20) {
        if (c == WXK_BACK || c == WXK_ESCAPE)
            type_ahead_.clear();
        event.Skip();
        return;
    }
    const std::u16string prefix = type_ahead_.type(static_cast<char16_t>(c), static_cast<std::uint64_t>(wxGetLocalTimeMillis().GetValue()));
    const wxString wanted = to_wx(prefix).Lower();
    // The search begins at the top and ignores case: with Alpha, Beta and Berlin, "be" selects
    // Beta and "ber" Berlin. Without a match the selection stays.
    for (unsigned i = 0; i < GetCount(); ++i) {
        if (GetString(i).Lower().StartsWith(wanted)) {
            SetSelection(static_cast<int>(i));
            break;
        }
    }
}

void CSimplePickListCtrl::on_left_up(wxMouseEvent& event) {
    event.Skip();
    if (tracking_press_) {
        tracking_press_ = false;
        if (HasCapture())
            ReleaseMouse();
    }
    // Worked out now because the event is gone when the posted call runs. Releasing the button
    // outside the list closes it without taking a choice.
    const bool inside = GetClientRect().Contains(event.GetPosition());
    // The toolkit selects the item first; the choice is read after this event.
    CallAfter([this, inside] { close(inside); });
}

CDefaultGridInplaceEditor::CDefaultGridInplaceEditor(wxWindow* body, bool multi_line, const CELL_METRICS& metrics,
                                                     long extra_style)
    : wxTextCtrl(body, wxID_ANY, wxEmptyString, wxPoint(-10000, -10000), wxSize(1, 1),
                 wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxBORDER_NONE |
                     (multi_line ? wxTE_MULTILINE : 0) | extra_style),
      body_(body), multi_line_(multi_line), metrics_(metrics) {
    SetFont(body->GetFont());
    Hide();
    Bind(wxEVT_KEY_DOWN, &CDefaultGridInplaceEditor::on_key_down, this);
    Bind(wxEVT_CHAR, &CDefaultGridInplaceEditor::on_char, this);
    Bind(wxEVT_TEXT, &CDefaultGridInplaceEditor::on_text, this);
    bind_wheel_to_grid(*this, hooks);
}

std::uint32_t CDefaultGridInplaceEditor::get_selected_index() const {
    // No selection (-1) is reported as 0, the same as the first label.
    return current_index_ < 0 ? 0 : static_cast<std::uint32_t>(current_index_);
}

std::u16string CDefaultGridInplaceEditor::get_text() const {
    return from_wx(GetValue());
}

// A given text wins over the index and sets it to -1; otherwise the index picks a label, and one
// out of range gives an empty text. What is loaded here is what restore_loaded returns to.
void CDefaultGridInplaceEditor::set_wide_text(const CGridColumn& column, const std::optional<std::u16string>& text,
                                              int index) {
    loading_ = true;
    if (text) {
        loaded_text_ = *text;
        index = -1;
    } else {
        loaded_text_ = index >= 0 && static_cast<std::size_t>(index) < column.labels.size()
                           ? column.labels[static_cast<std::size_t>(index)]
                           : std::u16string();
    }
    ChangeValue(to_wx(loaded_text_));
    SelectAll();
    loaded_index_ = index;
    current_index_ = index;
    modified = false;
    loading_ = false;
}

void CDefaultGridInplaceEditor::place_button() {
    if (!has_drop_button()) {
        if (button_)
            button_->Hide();
        return;
    }
    // Made on first need and then reused for later cells. Its hooks capture this, so it must not
    // be used once the editor is gone.
    if (!button_)
        button_ = new CDropButton(body_, {[this] { return toggle_pick_list(); }, [this] { return browses(); },
                                          [this](const wxPoint& point) { return pick_list_shows_at(point); },
                                          [this](const wxPoint& point) {
                                              // pick_list_ needs no test: the button gets here
                                              // only after pick_list_shows_at returned true. The
                                              // subtraction turns the body point into list
                                              // coordinates.
                                              pick_list_->press_at(point - pick_list_->GetPosition());
                                          }});
    const int width = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    button_->SetSize(cell_rect.right - width, cell_rect.top, width, cell_rect.height());
    button_->Show(visible || IsShown());
}

// Stores the cell before place_button, which reads it, and closes a list that still hangs below
// the old cell.
void CDefaultGridInplaceEditor::move_to_cell(const GRID_RECT& rect) {
    cell_rect = rect;
    hide_pick_list();
    const int reserve = has_drop_button() ? wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this) : 0;
    // The text starts at the cell's margin; a single line sits in the middle of a taller cell.
    const int left = rect.left + metrics_.margin_x;
    int top = rect.top + 1;
    int height = rect.height() - 1;
    if (!multi_line_) {
        // In a cell 40 tall with a character height of 16 the line is 20 and starts 10 below the
        // top. In a cell 14 tall it starts at the top and is cut to 14.
        const int line = GetCharHeight() + 4;
        top = rect.top + std::max(0, (rect.height() - line) / 2);
        height = std::min(rect.height(), line);
    }
    SetSize(left, top, std::max(1, rect.width() - reserve - metrics_.margin_x), std::max(1, height));
    place_button();
}

// Closes the list without taking its selection or moving the focus, unlike on_pick_list_closed.
void CDefaultGridInplaceEditor::hide_pick_list() {
    if (pick_list_ && pick_list_->IsShown())
        pick_list_->Hide();
}

void CDefaultGridInplaceEditor::show(bool on) {
    Show(on);
    if (!on)
        hide_pick_list();
    if (button_)
        button_->Show(on && has_drop_button());
}

void CDefaultGridInplaceEditor::set_focus() {
    SetFocus();
}

void CDefaultGridInplaceEditor::post_delete() {
    // Whether typing is allowed is tested when the call runs, so it reflects the state the editor
    // has by then.
    CallAfter([this] {
        if (takes_typing())
            RemoveSelection();
    });
}

void CDefaultGridInplaceEditor::post_char(char32_t code) {
    CallAfter([this, code] {
        if (takes_typing())
            WriteText(wxString(wxUniChar(static_cast<unsigned>(code))));
    });
}

const std::vector<std::u16string>& CDefaultGridInplaceEditor::choices() const {
    return binding ? binding->labels : no_choices;
}

// loading_ keeps on_text from taking a change made by code for one made by the user.
void CDefaultGridInplaceEditor::load_text(const std::u16string& text) {
    loading_ = true;
    ChangeValue(to_wx(text));
    loading_ = false;
}

void CDefaultGridInplaceEditor::restore_loaded() {
    load_text(loaded_text_);
    if (takes_typing())
        SelectAll();
    current_index_ = loaded_index_;
    modified = false;
    // on_text ignored the reload, so the growth hook has to be called here.
    if (multi_line_ && hooks.text_grown)
        hooks.text_grown();
}

void CDefaultGridInplaceEditor::on_key_down(wxKeyEvent& event) {
    // Runs before any key is handled, so typing brings a cell that was scrolled away back into
    // view.
    if (hooks.ensure_visible)
        hooks.ensure_visible(row, column);
    const int key = event.GetKeyCode();
    if (event.AltDown() && (key == WXK_UP || key == WXK_DOWN)) {
        if (has_drop_button()) {
            toggle_pick_list();
            return;
        }
        event.Skip();
        return;
    }
    switch (key) {
    case WXK_ESCAPE:
        restore_loaded();
        return;
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        post_key_to_grid(*this, hooks, event);
        return;
    case WXK_UP:
    case WXK_DOWN:
    case WXK_PAGEUP:
    case WXK_PAGEDOWN:
        // A multi-line text keeps these keys for its own caret; a single line has no use for them
        // and lets the grid move.
        if (!multi_line_ && hooks.post_key) {
            post_key_to_grid(*this, hooks, event);
            return;
        }
        break;
    case WXK_DELETE:
        // A read-only text drops Delete here, while on_char does the same for typed characters.
        if (!takes_typing())
            return;
        break;
    default:
        break;
    }
    event.Skip();
}

void CDefaultGridInplaceEditor::on_char(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (!takes_typing() || key == WXK_TAB || key == WXK_RETURN)
        return;
    event.Skip();
}

void CDefaultGridInplaceEditor::on_text(wxCommandEvent&) {
    if (loading_)
        return;
    modified = true;
    if (multi_line_ && hooks.text_grown)
        hooks.text_grown();
}

bool CDefaultGridInplaceEditor::show_pick_list() {
    if (!has_drop_button())
        return false;
    if (pick_list_ && pick_list_->IsShown())
        return true;
    if (!pick_list_) {
        pick_list_ = new CSimplePickListCtrl(body_);
        pick_list_->on_close = [this](bool accepted) { on_pick_list_closed(accepted); };
    }
    // Refilled at each opening, because the same list serves whatever column is bound now.
    pick_list_->Clear();
    int text_width = 0;
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const std::vector<std::u16string>& labels = choices();
    for (const std::u16string& label : labels) {
        pick_list_->Append(to_wx(label));
        text_width = std::max(text_width, dc.GetTextExtent(to_wx(label)).x);
    }
    // Without an index the first label that starts with the current text is selected, ignoring
    // case. An empty text matches the first label.
    if (loaded_index_ < 0 || current_index_ < 0) {
        const wxString text = GetValue().Lower();
        for (unsigned i = 0; i < pick_list_->GetCount(); ++i)
            if (pick_list_->GetString(i).Lower().StartsWith(text)) {
                pick_list_->SetSelection(static_cast<int>(i));
                break;
            }
    } else if (static_cast<unsigned>(current_index_) < pick_list_->GetCount()) {
        pick_list_->SetSelection(current_index_);
    }
    const int item_height = pick_list_->GetCharHeight() + 4;
    // Without labels there is no widest one to measure, so 100 serves as the width.
    const GRID_RECT rect = pick_list_rect(cell_rect, labels.empty() ? 100 : text_width, labels.size(), options,
                                          item_height, body_->GetClientSize().y);
    // Kept in body coordinates for pick_list_shows_at, which the button asks during a drag.
    pick_list_->drop_rect = rect;
    pick_list_->SetSize(rect.left, rect.top, rect.width(), rect.height());
    pick_list_->Show();
    pick_list_->Raise();
    pick_list_->SetFocus();
    return true;
}

// Returns whether the list is showing afterwards, which decides if the button captures the mouse.
bool CDefaultGridInplaceEditor::toggle_pick_list() {
    if (pick_list_ && pick_list_->IsShown()) {
        hide_pick_list();
        return false;
    }
    return show_pick_list();
}

bool CDefaultGridInplaceEditor::pick_list_shows_at(const wxPoint& body_point) const {
    if (!pick_list_ || !pick_list_->IsShown())
        return false;
    return pick_list_->drop_rect.contains(body_point.x, body_point.y);
}

void CDefaultGridInplaceEditor::on_pick_list_closed(bool accepted) {
    // A mouse release posts its close, so the list may have been hidden before this runs; the late
    // call must not change the value.
    if (!pick_list_ || !pick_list_->IsShown())
        return;
    if (accepted) {
        current_index_ = pick_list_->GetSelection();
        const std::vector<std::u16string>& labels = choices();
        if (current_index_ >= 0 && static_cast<std::size_t>(current_index_) < labels.size()) {
            const std::u16string& label = labels[static_cast<std::size_t>(current_index_)];
            // load_text silences on_text, so the flag is set by hand, and before the new label
            // replaces the text.
            if (label != loaded_text_)
                modified = true;
            load_text(label);
            if (takes_typing())
                SelectAll();
            if (multi_line_ && hooks.text_grown)
                hooks.text_grown();
        }
        // The index counts too: going from one label to another with the same text is still a
        // change, and so is picking a label when the value was loaded as plain text.
        if (current_index_ != loaded_index_)
            modified = true;
    }
    pick_list_->Hide();
    SetFocus();
}

CSimpleGridInplaceCombobox::CSimpleGridInplaceCombobox(wxWindow* body, const CELL_METRICS& metrics)
    : CDefaultGridInplaceEditor(body, false, metrics) {}

void CSimpleGridInplaceCombobox::set_wide_text(const CGridColumn&, const std::optional<std::u16string>& text,
                                               int index) {
    if (text) {
        load_text(*text);
        SelectAll();
        loaded_text_ = *text;
        // Unlike the base class, a given text is looked up among the values. With a and b, the
        // text b gives index 1 and c gives -1; case matters, and the first of equal values wins.
        const auto match = std::find(values.begin(), values.end(), *text);
        index = match == values.end() ? -1 : static_cast<int>(match - values.begin());
    } else {
        loaded_text_ = index >= 0 && static_cast<std::size_t>(index) < values.size()
                           ? values[static_cast<std::size_t>(index)]
                           : std::u16string();
        load_text(loaded_text_);
    }
    loaded_index_ = index;
    current_index_ = index;
    modified = false;
}

bool CSimpleGridInplaceCombobox::show_pick_list() {
    if (!browse)
        return CDefaultGridInplaceEditor::show_pick_list();
    std::u16string text = get_text();
    // browse gets the current text and may replace it; when it returns false the editor stays as
    // it was.
    if (browse(text)) {
        load_text(text);
        modified = true;
    }
    // No list is showing after a browse, so the drop button must not hold the mouse.
    return false;
}

}  // namespace qelt::grid
