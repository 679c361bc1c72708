#pragma once
// The source-style in-place editor of the grids' styled-text cells: it holds a cell's text as
// UTF-8 (a UTF-16 cell is converted on loading and goes back as UTF-16), hands Tab, Enter and
// the wheel to its grid, and turns Escape into a restore of the loaded text that Undo takes back.

#include "grid/dc_text_measurer.h"
#include "grid/edit_target.h"
#include "grid/grid_editor_model.h"
#include "grid/inplace_editors.h"

#include <wx/stc/stc.h>

#include <functional>
#include <memory>
#include <string>

namespace qelt::grid {

class CScintillaInplaceEditor : public wxStyledTextCtrl, public CGridInplaceEditor, public IEditTarget {
public:
    // The editor's notifications as the owning view receives them.
    using NOTIFY = std::function<void(CScintillaInplaceEditor* editor, wxStyledTextEvent& event)>;

    CScintillaInplaceEditor(wxWindow* body, const CELL_METRICS& metrics);

    void set_wide_text(const CGridColumn& binding, const std::optional<std::u16string>& text, int index) override;
    void set_text(const CGridColumn& binding, std::string_view bytes) override;
    std::optional<std::string> get_utf8_text() const override;
    void move_to_cell(const GRID_RECT& rect) override;
    void select_all() override { SelectAll(); }
    void show(bool on) override { Show(on); }
    void set_focus() override { SetFocus(); }
    void post_delete() override;
    void post_char(char32_t code) override;
    TEXT_CONTROL_KIND get_edit_kind() const override { return TEXT_CONTROL_KIND::scintilla; }

    // The default style's font; the view's styles start from it.
    void set_font(const wxFont& font);
    // Recounts the display lines and tells the grid when their number changed.
    void update_line_count();
    // Puts the caret where a click at a point of the grid body landed.
    void place_caret_at_body_point(int x, int y);
    void set_metrics(const CELL_METRICS& metrics) { metrics_ = metrics; }

    int display_lines() const { return display_lines_; }
    const std::string& loaded_text() const { return loaded_text_; }

    INPLACE_EDITOR_HOOKS hooks;
    NOTIFY on_update_ui;
    NOTIFY on_text_changed;
    NOTIFY on_dwell;
    // When set, an open completion list is the owner's: Tab, Enter and Escape go to it.
    NOTIFY on_autocompletion;

protected:
    // Runs the common keys; true when the key was used up.
    virtual bool on_key_down(wxKeyEvent& event);
    // Replaces the text while change notifications are not the user's; what it leaves is what
    // Escape restores.
    void load(const std::function<void()>& change);
    bool completion_open() { return on_autocompletion && AutoCompActive(); }
    void post_key(wxKeyEvent& event);

private:
    void bind_notifications();
    void on_modified(wxStyledTextEvent& event);
    void restore_loaded_text();
    int count_display_lines();
    // Character and style bytes, as Scintilla keeps them.
    std::string styled_content();

    CELL_METRICS metrics_;
    std::string loaded_text_;
    // What Escape restores: the loaded text with its styles (tags stay protected).
    std::string loaded_cells_;
    bool loading_ = true;
    int display_lines_ = 0;
    // Lays the text out for the line count in the editor's font, with the texts it shaped last.
    std::unique_ptr<CDcTextMeasurer> measurer_;
};

}  // namespace qelt::grid
