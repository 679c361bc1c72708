#pragma once
// The default in-place editor of the grids: a text box laid over the cell, single- or
// multi-line, with a drop button and a pick list for columns whose values are labels.

#include "grid/edit_target.h"
#include "grid/grid_editor_model.h"

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <functional>

namespace qelt::grid {

// What an editor hands back to its grid; the grid handles it after the editor's event returns.
struct INPLACE_EDITOR_HOOKS {
    std::function<void(GRID_KEY key, KEY_MODIFIERS modifiers)> post_key;
    std::function<void(int delta, KEY_MODIFIERS modifiers)> post_wheel;
    std::function<void(int row, int column)> ensure_visible;
    std::function<void()> text_grown;
};

// What an editor window hands to its grid: a key, posted so the grid handles it after the
// editor's event returns; the wheel, which scrolls the grid; and the line breaks and tabs it
// would type, which never reach its text because those keys belong to the grid.
void post_key_to_grid(wxWindow& editor, const INPLACE_EDITOR_HOOKS& hooks, const wxKeyEvent& event);
void bind_wheel_to_grid(wxWindow& editor, const INPLACE_EDITOR_HOOKS& hooks);
void drop_grid_chars(wxWindow& editor);
// Where a multi-line editor covers a cell: over the cell's text, at least one pixel in size (a
// parked editor is a 1 x 1 cell off screen).
wxRect text_editor_rect(const GRID_RECT& cell, const CELL_METRICS& metrics);

// The drop-down list of a cell's labels, a child of the grid body.
class CSimplePickListCtrl : public wxListBox {
public:
    explicit CSimplePickListCtrl(wxWindow* body);
    // A press at a point of the list that began elsewhere (on the drop button): the item there is
    // selected and the list follows the mouse until the button is released.
    void press_at(const wxPoint& point);
    // Called with true when a label was chosen, false when the list closes without a choice.
    std::function<void(bool accepted)> on_close;
    GRID_RECT drop_rect;

private:
    void on_key_down(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);
    void on_left_up(wxMouseEvent& event);
    void on_motion(wxMouseEvent& event);
    void select_at(const wxPoint& point);
    void close(bool accepted) {
        if (on_close)
            on_close(accepted);
    }
    CTypeAhead type_ahead_;
    bool tracking_press_ = false;
};

class CDefaultGridInplaceEditor : public wxTextCtrl, public CGridInplaceEditor, public IEditTarget {
public:
    // `extra_style`: toolkit styles added to the text box (wxTE_PASSWORD for a field that hides
    // what is typed).
    CDefaultGridInplaceEditor(wxWindow* body, bool multi_line, const CELL_METRICS& metrics, long extra_style = 0);

    std::uint32_t get_selected_index() const override;
    std::u16string get_text() const override;
    void set_wide_text(const CGridColumn& column, const std::optional<std::u16string>& text, int index) override;
    void move_to_cell(const GRID_RECT& rect) override;
    void hide_pick_list() override;
    void show(bool on) override;
    void set_focus() override;
    void post_delete() override;
    void post_char(char32_t code) override;
    TEXT_CONTROL_KIND get_edit_kind() const override { return TEXT_CONTROL_KIND::edit; }

    // Opens the list of labels; true when it shows.
    virtual bool show_pick_list();
    // Closes an open list, else opens it; true when it shows afterwards.
    bool toggle_pick_list();
    void on_pick_list_closed(bool accepted);
    // The values the pick list offers: the column's labels.
    virtual const std::vector<std::u16string>& choices() const;
    virtual bool has_drop_button() const { return !choices().empty(); }
    // Whether typed text goes into the box; value lists take values only from the list.
    virtual bool takes_typing() const { return !is_value_list(); }
    CSimplePickListCtrl* pick_list() const { return pick_list_; }
    wxWindow* drop_button() const { return button_; }
    const std::u16string& loaded_text() const { return loaded_text_; }

    INPLACE_EDITOR_HOOKS hooks;
    // The largest number of rows the pick list shows.
    std::uint32_t options = 8;

protected:
    // Shows text as the box's content without counting it as the user's change.
    void load_text(const std::u16string& text);
    bool is_value_list() const { return binding && binding->is_value_list(); }
    // Drawn as "…" instead of an arrow: the button runs a browse operation.
    virtual bool browses() const { return false; }

private:
    void on_key_down(wxKeyEvent& event);
    void on_char(wxKeyEvent& event);
    void on_text(wxCommandEvent& event);
    void restore_loaded();
    void place_button();
    bool pick_list_shows_at(const wxPoint& body_point) const;

    wxWindow* body_;
    bool multi_line_;
    CELL_METRICS metrics_;
    wxWindow* button_ = nullptr;
    CSimplePickListCtrl* pick_list_ = nullptr;
    bool loading_ = false;

protected:
    std::u16string loaded_text_;
    int loaded_index_ = -1;
    int current_index_ = -1;
};

// A single-line box whose value comes only from its own list of values or from a browse
// operation (choosing a file, for instance); typing changes nothing.
class CSimpleGridInplaceCombobox : public CDefaultGridInplaceEditor {
public:
    CSimpleGridInplaceCombobox(wxWindow* body, const CELL_METRICS& metrics);

    void set_wide_text(const CGridColumn& column, const std::optional<std::u16string>& text, int index) override;
    bool show_pick_list() override;
    const std::vector<std::u16string>& choices() const override { return values; }
    bool has_drop_button() const override { return !values.empty() || static_cast<bool>(browse); }
    bool takes_typing() const override { return false; }

    std::vector<std::u16string> values;
    // Runs instead of the list when set: given the current text, true when it replaced it.
    std::function<bool(std::u16string& text)> browse;

protected:
    bool browses() const override { return static_cast<bool>(browse); }
};

}  // namespace qelt::grid
