/*
 * Fills the controls of the general settings page from the project and writes each edit straight
 * back to it. build() creates the controls and binds their events to apply_rate, apply_options and
 * apply_language_choice, which rely on project_general_rules for parsing, option bits and list
 * rows. The rate is also applied through can_leave and on_cancel, so typed text counts even
 * without a focus change. A new rate or a click on an option box sets changed, which is read after
 * the sheet closes.
 */
#include "settingsview/project_general_page.h"

#include "base/language_names.h"
#include "grid/wx_text.h"
#include "text/language_support.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qelt {
namespace {

// Captions run in the order of option_box_bits: one index picks the caption here, the bit there
// and the control in boxes_, so both tables must be reordered together.
constexpr std::array<const char*, option_box_count> option_captions = {
    "相似句子使用自动替换翻译(&R)", "译文首字母大写(&U)", "使用参考译文的样式码(&S)", "自动填充句尾空格(&P)",
    "自动转换半角符号(&H)",
};

wxString language_label(const char* prefix, std::uint16_t language) {
    const char16_t* name = get_language_name(language);
    // A code without a known name leaves the bare prefix, with no trailing space.
    if (!name)
        return ui_text(prefix);
    return ui_text(std::string(prefix) + " ") + grid::to_wx(name);
}

}  // namespace

CProjectGeneralPage::CProjectGeneralPage(wxWindow* parent, CProjectFile& project)
    : CSettingsPage(parent, u"项目设置"), project_(project) {}

wxChoice* CProjectGeneralPage::make_language_list(const std::string& code) {
    auto* list = new wxChoice(this, wxID_ANY);
    list->Append(ui_text(default_language_label));
    for (const LANGUAGE_NAME_ENTRY& entry : language_name_table())
        list->Append(ui_text(entry.chinese_name));
    // Works because the rows were appended in the order custom_language_row counts: the default
    // label at 0, then table entry i at i + 1.
    list->SetSelection(custom_language_row(code));
    return list;
}

void CProjectGeneralPage::build() {
    const int gap = FromDIP(8);
    source_label_ = new wxStaticText(this, 1010, language_label("原文语言:", project_.source_language));
    target_label_ = new wxStaticText(this, 1011, language_label("译文语言:", project_.target_language));
    source_codes_ = make_language_list(project_.custom_source_language);
    target_codes_ = make_language_list(project_.custom_target_language);
    rate_ = new wxTextCtrl(this, 1006, grid::to_wx(format_match_rate(project_.min_match_rate)));
    for (std::size_t box = 0; box < option_box_count; ++box) {
        boxes_[box] = new wxCheckBox(this, wxID_ANY, ui_text(option_captions[box]));
        boxes_[box]->SetValue(is_option_box_checked(project_.options, box));
        boxes_[box]->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { apply_options(); });
    }
    source_codes_->Bind(wxEVT_CHOICE,
                        [this](wxCommandEvent&) { apply_language_choice(*source_codes_, project_.custom_source_language); });
    target_codes_->Bind(wxEVT_CHOICE,
                        [this](wxCommandEvent&) { apply_language_choice(*target_codes_, project_.custom_target_language); });
    rate_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // wxWidgets needs a focus event skipped so that the native control also handles the loss
        // of focus.
        event.Skip();
        apply_rate();
    });

    auto* fields = new wxFlexGridSizer(2, gap, gap * 2);
    fields->Add(source_label_, wxSizerFlags().CentreVertical());
    fields->Add(target_label_, wxSizerFlags().CentreVertical());
    auto* source_row = new wxBoxSizer(wxHORIZONTAL);
    source_row->Add(new wxStaticText(this, wxID_ANY, ui_text("自定义原文语言(&L):")), wxSizerFlags().CentreVertical());
    source_row->Add(source_codes_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap));
    auto* target_row = new wxBoxSizer(wxHORIZONTAL);
    target_row->Add(new wxStaticText(this, wxID_ANY, ui_text("自定义译文语言(&T):")), wxSizerFlags().CentreVertical());
    target_row->Add(target_codes_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap));
    fields->Add(source_row);
    fields->Add(target_row);
    auto* rate_row = new wxBoxSizer(wxHORIZONTAL);
    rate_row->Add(new wxStaticText(this, wxID_ANY, ui_text("记忆库最小匹配度(&M):")), wxSizerFlags().CentreVertical());
    rate_row->Add(rate_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap));

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags().Border(wxALL, gap * 2));
    layout->Add(rate_row, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap * 2));
    for (wxCheckBox* box : boxes_)
        layout->Add(box, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap * 2));
    SetSizer(layout);
}

void CProjectGeneralPage::apply_rate() {
    // rate_ stays null until build() runs, and can_leave and on_cancel come here without checking
    // that it did.
    if (!rate_)
        return;
    if (const std::optional<double> rate = parse_match_rate(grid::from_wx(rate_->GetValue()));
        rate && *rate != project_.min_match_rate) {
        project_.min_match_rate = *rate;
        changed = true;
    }
    // Runs whether or not a rate was accepted: "30" turns into "50%", and text without a number
    // turns back into the stored rate. ChangeValue sends no text event.
    rate_->ChangeValue(grid::to_wx(format_match_rate(project_.min_match_rate)));
}

void CProjectGeneralPage::apply_options() {
    std::array<bool, option_box_count> checked{};
    for (std::size_t box = 0; box < option_box_count; ++box)
        checked[box] = boxes_[box]->GetValue();
    {
        // options_from_boxes keeps the other bits as it read them, so the read and the write stay
        // under one lock; a thread changing options under the same mutex could otherwise lose its
        // update.
        const std::lock_guard guard(project_.binding_mutex);
        project_.options = options_from_boxes(project_.options, checked);
    }
    changed = true;
}

void CProjectGeneralPage::apply_language_choice(wxChoice& list, std::string& code) {
    // code is the project's own string, changed in place; choosing the language already stored
    // skips the store.
    if (apply_custom_language_row(list.GetSelection(), code))
        project_.store_custom_languages();
}

}  // namespace qelt
