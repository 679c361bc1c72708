/*
 * Fills a two-column grid with terms, runs a small two-field form and stacks the two in one panel.
 * The grid reads its cells through data_, which refers to the same items_ vector that set_terms
 * replaces, so rows_ only tells it how many rows there are. The form measures its texts once at
 * construction and places its parts from those sizes on each resize. Results leave through
 * activation_callback and add_callback, and either may be unset.
 */
#include "editor/term_panel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "grid/section_limits.h"
#include "grid/wx_text.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

// These ids tie header sections, grid columns and get_text together, so a new column needs the
// same id in all three.
enum TERM_COLUMN : std::uint32_t { COLUMN_NUMBER = 1, COLUMN_TERM = 2 };

// The field's text as UTF-8 (the buffer may point into the string, so the string is kept).
std::string field_utf8(const wxTextCtrl& field) {
    const wxString value = field.GetValue();
    const wxScopedCharBuffer utf8 = value.ToUTF8();
    return std::string(utf8.data(), utf8.length());
}

// A field holding only spaces comes out empty, which is what lets add_term refuse it.
std::string field_text(const wxTextCtrl& field) { return trim_unicode_spaces_copy(field_utf8(field)); }

// The comparison uses the untrimmed text, so a difference in outer spaces counts as a change.
// ChangeValue, unlike SetValue, sends no text event.
void set_field_text(wxTextCtrl& field, std::string_view text) {
    if (field_utf8(field) != text)
        field.ChangeValue(grid::utf8_to_wx(text));
}

}  // namespace

std::optional<std::u16string> CTermListView::CDataInterface::get_text(const grid::CGridDataSource&, std::size_t row,
                                                                      std::uint32_t column_id, bool) {
    std::u16string text;
    if (column_id == COLUMN_NUMBER)
        text = term_number_text(items_, row);
    else if (column_id == COLUMN_TERM)
        text = term_row_text(items_, row);
    // The text functions return an empty string outside the rows, so a stale row number ends here
    // as "no text", as does an unknown column.
    if (text.empty())
        return std::nullopt;
    return text;
}

CTermListView::CTermListView(wxWindow* parent) : grid::CGridViewCtrl(parent) {
    using grid::CHeaderSection;
    const int number_width = menu_bar_height(*this);
    add_sections({CHeaderSection(u"#", COLUMN_NUMBER, number_width, grid::SECTION_FIXED),
                  CHeaderSection(u"术语", COLUMN_TERM, 100, grid::SECTION_FILL)});
    // The three equal values pin the number column to one width; the term column has a range and
    // fills the rest.
    set_section_limits(*this, COLUMN_NUMBER, number_width, number_width, number_width);
    set_section_limits(*this, COLUMN_TERM, 100, 30, 10000);
    // Each column owns its proxy, but both proxies point to the one data_ member, which stays
    // owned by the list.
    set_columns({grid::CGridColumn(COLUMN_NUMBER, grid::COLUMN_ALIGN_CENTER,
                                   std::make_unique<grid::CDataAcessInterfaceProxy>(&data_)),
                 grid::CGridColumn(COLUMN_TERM, 0, std::make_unique<grid::CDataAcessInterfaceProxy>(&data_))});
    model().set_data_source(&rows_);
    // A click in the list must leave the keyboard in the editor.
    body().focus_on_click = false;
    body().Bind(wxEVT_MOTION, &CTermListView::on_body_motion, this);
    body().Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        hide_note_tip();
        event.Skip();
    });
}

// The tip goes first because shown_note_ is an index into the old items; kept, it would make
// on_body_motion take a new term at the same index for the one already shown. The values in rows_
// are plain zeros and only their number counts: 3 terms give 6 rows. An empty list has current row
// -1.
void CTermListView::set_terms(std::vector<TERM_LIST_ITEM> items) {
    hide_note_tip();
    items_ = std::move(items);
    rows_.rows.assign(term_row_count(items_), 0);
    model().set_top_row(0);
    model().set_current_row(rows_.rows.empty() ? -1 : 0, false, true, false);
    refresh_rows();
}

void CTermListView::hide_note_tip() {
    if (shown_note_ < 0)
        return;
    body().UnsetToolTip();
    shown_note_ = -1;
}

// Skipping the event at the start lets the grid's own mouse handling run whichever way this method
// returns.
void CTermListView::on_body_motion(wxMouseEvent& event) {
    event.Skip();
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    if (row < 0) {
        hide_note_tip();
        return;
    }
    // Both rows of a term share its note: rows 4 and 5 give term 2, so moving between them leaves
    // the tip alone.
    const int term = row / 2;
    if (term == shown_note_)
        return;
    if (static_cast<std::size_t>(term) >= items_.size() || items_[static_cast<std::size_t>(term)].note.empty()) {
        hide_note_tip();
        return;
    }
    body().SetToolTip(grid::to_wx(items_[static_cast<std::size_t>(term)].note));
    shown_note_ = term;
}

// Only the current row reacts. The callback gets a view of a local copy, so it may call set_terms
// without losing the text, but must copy what it wants to keep.
void CTermListView::handle_double_click(wxMouseEvent& event) {
    const int row = model().row_from_point({event.GetX(), event.GetY()});
    if (row < 0 || row != model().current_row() || !activation_callback)
        return;
    const std::u16string text = term_row_text(items_, static_cast<std::size_t>(row));
    if (!text.empty())
        activation_callback(text);
}

// With width 300, label 40, button text 60, edit height 20, button height 24 and label offset 2,
// the fields are 238 wide at x 52, y 10 and 43. The buttons are 110 wide at y 68, x 8 and 180.
TERM_EDITOR_LAYOUT term_editor_layout(int width, int label_width, int button_text_width, int edit_height,
                                      int button_height, int label_offset) {
    const int h = edit_height;
    const int b = button_height;
    const int edit_left = label_width + 12;
    int edit_right = width - 10;
    // Keeps the fields at least 50 wide. At width 100 and label width 40 the edges would be 52 and
    // 90, so the right one moves to 102, past the client area.
    if (edit_right - edit_left < 50)
        edit_right = label_width + 62;
    TERM_EDITOR_LAYOUT layout;
    layout.word_edit = wxRect(edit_left, h / 2, edit_right - edit_left, h);
    // A gap of an eighth of a button between the fields keeps them apart however small the font.
    layout.translation_edit = wxRect(edit_left, h + h / 2 + b / 8 + h / 2, edit_right - edit_left, h);
    const int button_top = layout.translation_edit.y + h + h / 4;
    // Each button gets 8 to 50 pixels beyond its text, as half the width allows. In a narrow panel
    // the max below keeps the second button 8 pixels right of the first instead of letting them
    // overlap.
    const int extra = std::clamp((width - 18) / 2 - button_text_width, 8, 50);
    const int button_width = button_text_width + extra;
    layout.term_button = wxRect(8, button_top, button_width, b);
    const int word_button_left = std::max(width - 10 - button_width, 8 + button_width + 8);
    layout.word_button = wxRect(word_button_left, button_top, button_width, b);
    layout.word_label = wxPoint(8, h / 2 + label_offset);
    layout.translation_label = wxPoint(8, layout.translation_edit.y + label_offset);
    return layout;
}

CTermEditView::CTermEditView(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    const wxString word_label = wxString::FromUTF8("词语:");
    const wxString word_button = wxString::FromUTF8("定义新词");
    word_label_ = new wxStaticText(this, wxID_ANY, word_label);
    translation_label_ = new wxStaticText(this, wxID_ANY, wxString::FromUTF8("翻译:"));
    // Without wxTE_PROCESS_TAB the Tab key would go to dialog navigation and not reach on_tab as a
    // character.
    word_ = new wxTextCtrl(this, 1, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_TAB);
    translation_ = new wxTextCtrl(this, 2, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_TAB);
    term_button_ = new wxButton(this, wxID_ANY, wxString::FromUTF8("定义术语"));
    word_button_ = new wxButton(this, wxID_ANY, word_button);
    // One label and one button text are measured for both of their kind, so a longer text in the
    // other one would not widen the layout.
    label_width_ = GetTextExtent(word_label).x;
    button_text_width_ = GetTextExtent(word_button).x;
    const int text_height = GetTextExtent(word_label).y;
    // The text height sets a minimum, and the control's own best size wins when larger: text 15
    // high asks for at least 20.
    edit_height_ = std::max(text_height * 4 / 3, word_->GetBestSize().y);
    button_height_ = std::max(2 * text_height, term_button_->GetBestSize().y);
    label_offset_ = (edit_height_ - text_height) / 2;
    term_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { add_term(true); });
    word_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { add_term(false); });
    word_->Bind(wxEVT_CHAR, &CTermEditView::on_tab, this);
    translation_->Bind(wxEVT_CHAR, &CTermEditView::on_tab, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

// Must stay in step with term_editor_layout. For edit height 20 and button height 24 it gives 80 +
// 24 - 10 + 3 = 97, while the buttons end at 92, leaving a quarter of an edit height below them.
int CTermEditView::form_height() const {
    return 4 * edit_height_ + button_height_ - edit_height_ / 2 + button_height_ / 8;
}

void CTermEditView::lay_out() {
    const TERM_EDITOR_LAYOUT layout = term_editor_layout(GetClientSize().x, label_width_, button_text_width_,
                                                         edit_height_, button_height_, label_offset_);
    word_->SetSize(layout.word_edit);
    translation_->SetSize(layout.translation_edit);
    term_button_->SetSize(layout.term_button);
    word_button_->SetSize(layout.word_button);
    word_label_->Move(layout.word_label);
    translation_label_->Move(layout.translation_label);
}

// With two fields, Tab and Shift+Tab both mean "the other one". Other keys must be skipped or they
// would not be typed.
void CTermEditView::on_tab(wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_TAB) {
        event.Skip();
        return;
    }
    (event.GetEventObject() == word_ ? translation_ : word_)->SetFocus();
}

void CTermEditView::set_word_text(std::string_view text) { set_field_text(*word_, text); }

void CTermEditView::set_translation_text(std::string_view text) { set_field_text(*translation_, text); }

void CTermEditView::set_text(std::string_view text, int which) {
    if (which == 0)
        set_word_text(text);
    else
        set_translation_text(text);
}

// The fields keep their text afterwards and the callback's result is ignored. The callback
// receives views of local strings, valid only during the call.
void CTermEditView::add_term(bool is_term) {
    const std::string word = field_text(*word_);
    const std::string translation = field_text(*translation_);
    if (word.empty() || translation.empty()) {
        wxBell();
        return;
    }
    if (add_callback)
        add_callback(word, translation, is_term, 0);
}

// The size handler is bound last because lay_out uses both children. The parent window owns them.
CTermPanel::CTermPanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    list_ = new CTermListView(this);
    editor_ = new CTermEditView(this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { lay_out(); });
}

void CTermPanel::lay_out() {
    const wxSize client = GetClientSize();
    // Capping the form at the client height keeps the list from getting a negative one: with a
    // form of 97, a client 300 high leaves 203 for the list, and one 60 high leaves 0.
    const int form = std::min(editor_->form_height(), client.y);
    list_->SetSize(0, 0, client.x, client.y - form);
    editor_->SetSize(0, client.y - form, client.x, form);
}

}  // namespace qelt
