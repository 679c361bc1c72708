/*
 * Collects a pattern and options, checks them and passes them to a search function supplied by the
 * owner. The button calls find(true), which reads the controls into an option word, converts the
 * pattern, has it compiled where needed and shows whatever text search_ returns. Esc hides the
 * window without destroying it, so the pattern and the marks are still there when it is shown
 * again.
 */
#include "app/find_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "grid/wx_text.h"
#include "search/row_search.h"

namespace qelt::app {

namespace {

constexpr const char* FIND_CAPTION = "查找";

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

}  // namespace

CFindDialogWithMessageFilter::CFindDialogWithMessageFilter(wxWindow* parent, std::uint32_t options, SEARCH search)
    : wxDialog(parent, wxID_ANY, ui(FIND_CAPTION)), options_(options), search_(std::move(search)) {
    auto* label = new wxStaticText(this, wxID_ANY, ui("查找内容(&N):"));
    pattern_ = new wxTextCtrl(this, ID_FIND_PATTERN, wxString(), wxDefaultPosition, wxSize(FromDIP(280), -1));
    auto* find_next = new wxButton(this, ID_FIND_NEXT_BUTTON, ui("查找下一个(&F)"));
    find_next->SetDefault();

    regex_ = new wxCheckBox(this, ID_FIND_REGEX, ui("正则表达式(&X)"));
    whole_word_ = new wxCheckBox(this, ID_FIND_WHOLE_WORD, ui("全字匹配(&W)"));
    match_case_ = new wxCheckBox(this, ID_FIND_MATCH_CASE, ui("区分大小写(&C)"));
    wrap_ = new wxCheckBox(this, ID_FIND_WRAP, ui("循环(&R)"));
    wrap_->SetValue((options & FIND_WRAP_AROUND) != 0);

    // The buttons are children of the static box, as wxStaticBoxSizer expects, and wxRB_GROUP on
    // the first button of each box starts a separate group: choosing a place does not clear the
    // direction.
    auto* place = new wxStaticBoxSizer(wxVERTICAL, this, ui("位置"));
    source_ = new wxRadioButton(place->GetStaticBox(), ID_FIND_SOURCE, ui("原文(&S)"), wxDefaultPosition,
                                wxDefaultSize, wxRB_GROUP);
    target_ = new wxRadioButton(place->GetStaticBox(), ID_FIND_TARGET, ui("译文(&T)"));
    note_ = new wxRadioButton(place->GetStaticBox(), ID_FIND_NOTE, ui("备注(&O)"));
    source_->SetValue(true);
    auto* direction = new wxStaticBoxSizer(wxVERTICAL, this, ui("方向"));
    // Kept local because down_ alone tells the direction: when it is off, options_from_controls
    // reports FIND_UP.
    auto* up = new wxRadioButton(direction->GetStaticBox(), ID_FIND_UP, ui("向上(&U)"), wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
    down_ = new wxRadioButton(direction->GetStaticBox(), ID_FIND_DOWN, ui("向下(&D)"));
    down_->SetValue(true);

    const int gap = FromDIP(8);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(label, wxSizerFlags().CentreVertical().Border(wxRIGHT, gap));
    top->Add(pattern_, wxSizerFlags(1).CentreVertical().Border(wxRIGHT, gap));
    top->Add(find_next, wxSizerFlags().CentreVertical());
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    for (wxCheckBox* box : {regex_, whole_word_, match_case_, wrap_}) boxes->Add(box, wxSizerFlags().Border(wxBOTTOM, gap / 2));
    for (wxRadioButton* button : {source_, target_, note_}) place->Add(button, wxSizerFlags().Border(wxALL, gap / 2));
    for (wxRadioButton* button : {up, down_}) direction->Add(button, wxSizerFlags().Border(wxALL, gap / 2));
    auto* options_row = new wxBoxSizer(wxHORIZONTAL);
    options_row->Add(boxes, wxSizerFlags(1).Border(wxRIGHT, gap));
    options_row->Add(place, wxSizerFlags(1).Expand().Border(wxRIGHT, gap));
    options_row->Add(direction, wxSizerFlags(1).Expand());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(top, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(options_row, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap));
    SetSizerAndFit(layout);

    find_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { find(true); });
    regex_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { on_regex_clicked(); });
    // Enter in the pattern presses the default button. The window has no "取消" button for the
    // toolkit to press on Esc, so Esc hides it here, as the close box does.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Skip() passes other keys on to normal handling. wxEVT_CHAR_HOOK sees keys before the
        // focused control does, so without it nothing could be typed into the pattern.
        if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
        Hide();
    });
    CentreOnParent();
}

// Builds the word afresh from the controls. With "译文", "向下" and "循环" chosen and the other boxes
// off it is FIND_IN_TARGET | FIND_DOWN | FIND_WRAP_AROUND; the radio groups allow one place bit
// and one direction bit.
std::uint32_t CFindDialogWithMessageFilter::options_from_controls() const {
    std::uint32_t options = 0;
    if (source_->GetValue())
        options |= FIND_IN_SOURCE;
    else if (target_->GetValue())
        options |= FIND_IN_TARGET;
    else if (note_->GetValue())
        options |= FIND_IN_NOTE;
    options |= down_->GetValue() ? FIND_DOWN : FIND_UP;
    // Disabled boxes keep their marks, and the marks count.
    if (regex_->GetValue()) options |= FIND_REGEX;
    if (whole_word_->GetValue()) options |= FIND_WHOLE_WORD;
    if (match_case_->GetValue()) options |= FIND_MATCH_CASE;
    if (wrap_->GetValue()) options |= FIND_WRAP_AROUND;
    return options;
}

// Whole word and case can be changed only in plain mode. The boxes are disabled without being
// cleared, so their marks are unchanged when the regular expression is switched off again.
void CFindDialogWithMessageFilter::on_regex_clicked() {
    const bool plain = !regex_->GetValue();
    whole_word_->Enable(plain);
    match_case_->Enable(plain);
}

// The focus returns to the pattern once the box is closed, so the user can correct it at once.
void CFindDialogWithMessageFilter::refuse(const char* message) {
    wxMessageDialog box(this, ui(message), ui(FIND_CAPTION), wxOK | wxICON_ERROR);
    box.ShowModal();
    pattern_->SetFocus();
}

bool CFindDialogWithMessageFilter::find(bool interactive) {
    // Stored before the pattern is checked, so options() follows the controls even after a refused
    // search.
    options_ = options_from_controls();
    const std::u16string pattern = grid::from_wx(pattern_->GetValue());
    if (pattern.empty()) {
        // A non-interactive caller gets false and no box; an interactive one gets true, because
        // the message has told the user.
        if (!interactive) return false;
        refuse("未指定查找的内容。");
        return true;
    }
    std::optional<TEXT_REGEX> expression;
    if (!compile_find_pattern(options_, pattern, expression)) {
        if (!interactive) return false;
        refuse("不正确的正则表达式。");
        return true;
    }
    // An empty std::function would throw when called, so without a search the call ends here.
    if (!search_) return true;
    const std::string message = search_(options_, pattern, expression);
    if (!message.empty()) {
        wxMessageDialog box(this, ui(message), ui(FIND_CAPTION), wxOK | wxICON_INFORMATION);
        box.ShowModal();
    }
    return true;
}

}  // namespace qelt::app
