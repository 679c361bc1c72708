#pragma once
// The in-place editor of the grids' editable rich-text cells: a styled-text box that loads a
// cell's RTF document with its bold and coloured runs and gives back a document in the cell
// builders' own form, so an edited cell reads and paints as the builders' cells do.

#include "grid/edit_target.h"
#include "grid/grid_editor_model.h"
#include "grid/inplace_editors.h"
#include "grid/rtf_reader.h"
#include "textcore/rtf_builder.h"

#include <wx/richtext/richtextctrl.h>

#include <string>
#include <string_view>

namespace qelt::grid {
class CRichTextGridCtrl;
}

namespace qelt::widgets {

// Puts a window font into a cell builder's font table: its face, and its size in half points at
// the screen's resolution. Fonts here carry no character set of their own; the text is UTF-8
// through the document's code page, so the entry names the default one.
void set_rtf_font(CRtfBuilder& builder, const wxFont& font);

class CRichTextInplaceEditor : public wxRichTextCtrl,
                               public grid::CGridInplaceEditor,
                               public grid::IEditTarget {
public:
    // A hidden child of the grid body, in the body's font.
    CRichTextInplaceEditor(wxWindow* body, const grid::CELL_METRICS& metrics);

    // Rich cells travel only as RTF.
    void set_wide_text(const grid::CGridColumn&, const std::optional<std::u16string>&, int) override {}
    void set_text(const grid::CGridColumn& binding, std::string_view rtf) override;
    std::optional<std::string> get_utf8_text() const override;
    void move_to_cell(const grid::GRID_RECT& rect) override;
    void select_all() override { SelectAll(); }
    void show(bool on) override { Show(on); }
    void set_focus() override { SetFocus(); }
    void post_delete() override;
    void post_char(char32_t code) override;
    grid::TEXT_CONTROL_KIND get_edit_kind() const override { return grid::TEXT_CONTROL_KIND::rich_text; }

    // The content as text with its bold and coloured runs; line feeds separate paragraphs.
    grid::STYLED_TEXT styled_text() const;
    const std::string& loaded_rtf() const { return loaded_rtf_; }
    // The lines the content takes at the cell's text width, as the grid measures the row.
    int line_count() const { return line_count_; }

    grid::INPLACE_EDITOR_HOOKS hooks;

private:
    void bind_events();
    void on_key_down(wxKeyEvent& event);
    // Replaces the content without counting it as the user's change.
    void load(const grid::STYLED_TEXT& text);
    void restore_loaded();
    // Tells the grid when the content gained or lost a line; the row is measured again.
    void check_line_count();
    int count_lines() const;

    grid::CELL_METRICS metrics_;
    wxFont font_;
    wxRichTextAttr base_style_;
    // Holds the font of the documents the editor writes.
    CRtfBuilder builder_;
    std::string loaded_rtf_;
    bool loading_ = true;
    int line_count_ = 0;
};

// Lets a rich-text grid edit its editable rich-text columns with one shared editor of this kind.
void use_rich_text_editor(grid::CRichTextGridCtrl& grid);

}  // namespace qelt::widgets
