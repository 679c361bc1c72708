#pragma once
// The editing layer of the grid without its windows: the current cell, the in-place editors laid
// over it, committing through the column's data interface with refusals that keep the editor
// open, and the keys and clicks that move between editable cells.

#include "grid/grid_model.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::grid {

// An in-place editor as the grid sees it; the windows implement it over a text control.
class CGridInplaceEditor {
public:
    virtual ~CGridInplaceEditor() = default;

    // The chosen label of a value-list column.
    virtual std::uint32_t get_selected_index() const { return 0; }
    virtual std::u16string get_text() const { return {}; }
    // Loads a cell: a text, or without one the label at index; never leaves the editor modified.
    virtual void set_wide_text(const CGridColumn& binding, const std::optional<std::u16string>& text, int index) = 0;
    // Loads a typed text cell as its bytes: UTF-16 units when wide_value is set, else UTF-8.
    virtual void set_text(const CGridColumn& /*binding*/, std::string_view /*bytes*/) {}
    // The whole text as UTF-8; nothing when the editor's content cannot be read.
    virtual std::optional<std::string> get_utf8_text() const { return std::nullopt; }
    virtual void move_to_cell(const GRID_RECT& rect) = 0;
    virtual void select_all() {}
    virtual void hide_pick_list() {}
    virtual void show(bool on) = 0;
    virtual void set_focus() = 0;
    // A key or character the grid hands on, handled after the current event returns.
    virtual void post_delete() = 0;
    virtual void post_char(char32_t code) = 0;

    const CGridColumn* binding = nullptr;
    GRID_RECT cell_rect;
    int row = -1;
    int column = -1;
    bool visible = false;
    bool modified = false;
    // The cell came as UTF-16 and goes back as UTF-16.
    bool wide_value = false;
};

// Where a pick list of label_count labels opens for a cell, in body coordinates: right-aligned
// with the cell and at least as wide, below it, or above it when it would leave the body's
// client_height and there is at least as much room above.
GRID_RECT pick_list_rect(const GRID_RECT& cell, int text_width, std::size_t label_count, std::uint32_t max_rows,
                         int item_height, int client_height);

// The prefix typed into an open pick list: a pause of more than two seconds starts a new one,
// and a prefix holds at most 32 characters.
class CTypeAhead {
public:
    const std::u16string& type(char16_t c, std::uint64_t now_ms);
    void clear() { prefix_.clear(); }
    const std::u16string& prefix() const { return prefix_; }

private:
    std::u16string prefix_;
    std::uint64_t last_ms_ = 0;
};

struct GRID_EDITOR_HOOKS {
    // A new default editor, single- or multi-line; the grid keeps one of each.
    std::function<CGridInplaceEditor*(bool multi_line)> make_editor;
    // The one editor of editable rich-text columns; none leaves them without an editor.
    std::function<CGridInplaceEditor*()> make_rich_text_editor;
    // Shows a refusal text in a box under the grid's caption.
    std::function<void(const std::u16string& text)> show_refusal;
    std::function<void()> focus_body;
    // Readies an editor for a plain-text cell of the column before its text is loaded (the
    // column's font).
    std::function<void(CGridInplaceEditor& editor, const CGridColumn& binding)> prepare_editor;
};

class CGridEditorModel : public CGridModel {
public:
    // The editor of a column; null when the column is not editable.
    virtual CGridInplaceEditor* create_editor(const CGridColumn& binding);
    // Makes (row, position) the edited cell: places, loads, shows or hides editors; open false
    // only closes them.
    void begin_edit(int row, int position, bool open, bool focus);
    // Commits the open editor; false when the value was refused (the editor stays open).
    virtual bool end_edit();
    virtual bool commit_editor(const CGridColumn& binding, int row, CGridInplaceEditor& editor);
    void hide_editors();
    // Hides the editors and leaves no open one, so that what was typed is never committed.
    void close_editor();
    void reposition_editors() override;

    int get_first_editable_column();
    int get_last_editable_column();
    int get_previous_editable_column(int position);
    int get_next_editable_column(int position);

    virtual void on_key_down(GRID_KEY key, KEY_MODIFIERS modifiers);
    void on_char(char32_t code);
    void on_click_cell(GRID_POINT point, KEY_MODIFIERS modifiers);
    void on_lbutton_dblclk(GRID_POINT point);
    // The body or the grid got the focus: an open editor takes it.
    void on_set_focus();
    // An editor's text gained or lost a line: the current row is measured again.
    void on_editor_resize() { remeasure_row(current_row_); }
    // Measures a row again; when its height changed the cache takes it, the body is repainted,
    // the editors move and the scroll bars follow. True when it changed.
    bool remeasure_row(int row);
    void on_sections_reordering();
    void on_sections_reordered();

    std::optional<std::u16string> get_cell_display_text(const CGridColumn& binding, std::size_t row) override;

    int current_column() const { return current_column_; }
    CGridInplaceEditor* open_editor() const { return open_editor_; }
    const std::vector<CGridInplaceEditor*>& editors() const { return editors_; }

    GRID_EDITOR_HOOKS editor_hooks;
    bool row_mode = false;

protected:
    // Loads a cell of a column the generic editor does not load as plain text: here the RTF of
    // a rich-text cell.
    virtual void load_special_cell(CGridInplaceEditor& editor, const CGridColumn& binding, int row);
    // Writes an editor's UTF-8 text back as the cell's typed value, UTF-16 when it came so.
    std::optional<std::u16string> commit_typed_text(const CGridColumn& binding, int row, CGridInplaceEditor& editor);
    // Shows a refusal and gives its editor the focus back.
    void refuse(CGridInplaceEditor& editor, const std::u16string& refusal);

    int current_column_ = -1;
    CGridInplaceEditor* open_editor_ = nullptr;
    std::vector<CGridInplaceEditor*> editors_;

private:
    bool is_editable_column(int position);
    void set_current_cell_row(int row);
    void load_editor(CGridInplaceEditor& editor, int row, int position);

    CGridColumn* current_binding_ = nullptr;
    CGridInplaceEditor* single_line_editor_ = nullptr;
    CGridInplaceEditor* multi_line_editor_ = nullptr;
    CGridInplaceEditor* rich_text_editor_ = nullptr;
};

}  // namespace qelt::grid
