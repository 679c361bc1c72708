#pragma once
// The term panel under the sentence editor: the terms of the current unit (each on two rows, the
// term and its translation, the first ten numbered for their keys), and a small form that adds a
// word and its translation to the project dictionary as a term or as a plain word.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/panel.h>

#include "editor/term_list_items.h"
#include "grid/grid_view_ctrl.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;

namespace qelt {

class CTermListView : public grid::CGridViewCtrl {
public:
    explicit CTermListView(wxWindow* parent);

    // Lists the terms of the current unit's parse, scrolled to the top with row 0 current.
    void set_terms(std::vector<TERM_LIST_ITEM> items);
    const std::vector<TERM_LIST_ITEM>& items() const { return items_; }
    // The note shown as the tool tip of the term under the mouse; -1 when none.
    int shown_note() const { return shown_note_; }
    void hide_note_tip();

    // The text of a double-clicked row (the term, or its translation).
    std::function<void(std::u16string_view text)> activation_callback;

protected:
    void handle_double_click(wxMouseEvent& event) override;

private:
    class CDataInterface : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(const std::vector<TERM_LIST_ITEM>& items) : items_(items) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;

    private:
        const std::vector<TERM_LIST_ITEM>& items_;
    };

    void on_body_motion(wxMouseEvent& event);

    std::vector<TERM_LIST_ITEM> items_;
    CDataInterface data_{items_};
    grid::CVectorDataSource<std::uint64_t> rows_;
    int shown_note_ = -1;
};

// Positions of the form's parts for a client width, from the label and button text widths and
// the edit and button heights.
struct TERM_EDITOR_LAYOUT {
    wxRect word_edit;
    wxRect translation_edit;
    wxRect term_button;
    wxRect word_button;
    wxPoint word_label;
    wxPoint translation_label;
};
TERM_EDITOR_LAYOUT term_editor_layout(int width, int label_width, int button_text_width, int edit_height,
                                      int button_height, int label_offset);

class CTermEditView : public wxPanel {
public:
    explicit CTermEditView(wxWindow* parent);

    // Replaces a field's text only when it differs, so the caret stays where it was otherwise.
    void set_word_text(std::string_view text);
    void set_translation_text(std::string_view text);
    // which 0: the word field (a selection in the source), else the translation field.
    void set_text(std::string_view text, int which);
    // Hands both fields, trimmed, to the add callback; a beep and nothing else when one is empty.
    void add_term(bool is_term);
    // The height the form needs at the bottom of the panel.
    int form_height() const;

    wxTextCtrl& word_field() const { return *word_; }
    wxTextCtrl& translation_field() const { return *translation_; }
    wxButton& term_button() const { return *term_button_; }
    wxButton& word_button() const { return *word_button_; }

    // (word, translation, is_term, part of speech); the project's answer is not needed here.
    std::function<bool(std::string_view word, std::string_view translation, bool is_term, std::uint16_t part_of_speech)>
        add_callback;

private:
    void lay_out();
    void on_tab(wxKeyEvent& event);

    wxTextCtrl* word_;
    wxTextCtrl* translation_;
    wxButton* term_button_;
    wxButton* word_button_;
    wxStaticText* word_label_;
    wxStaticText* translation_label_;
    int label_width_ = 0;
    int button_text_width_ = 0;
    int label_offset_ = 0;
    int edit_height_ = 0;
    int button_height_ = 0;
};

class CTermPanel : public wxPanel {
public:
    explicit CTermPanel(wxWindow* parent);
    CTermListView& list() const { return *list_; }
    CTermEditView& editor() const { return *editor_; }

private:
    void lay_out();

    CTermListView* list_;
    CTermEditView* editor_;
};

}  // namespace qelt
