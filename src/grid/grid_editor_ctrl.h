#pragma once
// A grid whose cells are edited in place: the editing rules of CGridEditorModel on the grid
// window, with the default editors and the refusal box under the grid's caption.

#include "grid/grid_editor_model.h"
#include "grid/grid_view_ctrl.h"
#include "grid/inplace_editors.h"

#include <string>

namespace qelt::grid {

class CGridEditorCtrl : public CGridViewCtrl {
public:
    explicit CGridEditorCtrl(wxWindow* parent);
    // A grid whose editing rules are a derived model.
    CGridEditorCtrl(wxWindow* parent, std::unique_ptr<CGridEditorModel> model);

    CGridEditorModel& editor_model() { return static_cast<CGridEditorModel&>(*model_); }

    // The hooks every in-place editor hands its keys, wheel and growth to.
    void bind_editor_hooks(INPLACE_EDITOR_HOOKS& hooks);

    // The caption of the box that shows a refused value.
    std::u16string caption = u"错误信息";
    // Tab past the last editable cell (Shift+Tab before the first) takes the keyboard on to the
    // control beside the grid, for grids in a dialog whose buttons the keyboard must reach; other
    // grids keep it.
    bool tab_leaves_at_ends = false;

protected:
    void handle_key(wxKeyEvent& event) override;
    void handle_char(wxKeyEvent& event) override;
    void handle_left_down(wxMouseEvent& event) override;
    void handle_double_click(wxMouseEvent& event) override;
    void handle_set_focus() override;
    void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) override;

private:
    void run_key(GRID_KEY key, KEY_MODIFIERS modifiers);
    CGridInplaceEditor* make_editor(bool multi_line);
    void take_column_font(CGridInplaceEditor& editor, std::uint32_t id);
    void show_refusal(const std::u16string& text);
};

}  // namespace qelt::grid
