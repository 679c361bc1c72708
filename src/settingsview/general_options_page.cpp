/*
 * Shows the general options as check boxes and an interval field with a spin button, and hands
 * them back to the settings store at commit. build reads the store once into loaded_, which stays
 * the baseline that commit compares the controls with. boxes_ is indexed by GENERAL_FLAG, so
 * captions, loaded flags and the values read by shown share one order. shown and commit read the
 * controls and so need build to have run.
 */
#include "settingsview/general_options_page.h"

#include "grid/wx_text.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <algorithm>

namespace qelt {
namespace {

// Captions with their access keys, in the order of GENERAL_FLAG.
constexpr std::array<const char*, general_flag_count> flag_captions = {
    "自动保存时间间隔(&A)", "鼠标取词(&M)",       "精确匹配时自动填写译文(&F)", "翻译划选的内容(&T)",
    "词语输入提示(&I)",     "片段搜索结果排序(&R)", "显示常用符号(&Y)",
};
// The order of the boxes on the page, top to bottom.
constexpr std::array<GENERAL_FLAG, general_flag_count - 1> lower_flags = {
    FLAG_DICT_POPUP, FLAG_AUTO_TRANSLATE, FLAG_TRANSLATION_SELECTION, FLAG_AUTO_COMPLETION,
    FLAG_SORT_PHRASE_SEARCH, FLAG_SHOW_FREQ_SYMBOL,
};

}  // namespace

CGeneralOptionsPage::CGeneralOptionsPage(wxWindow* parent, CSettingsStore& settings)
    : CSettingsPage(parent, u"软件设置"), settings_(settings) {}

void CGeneralOptionsPage::build() {
    loaded_ = load_general_options(settings_);
    const int gap = FromDIP(8);
    for (std::size_t i = 0; i < general_flag_count; ++i) {
        boxes_[i] = new wxCheckBox(this, wxID_ANY, ui_text(flag_captions[i]));
        boxes_[i]->SetValue(loaded_.flags[i]);
    }
    interval_ = new wxTextCtrl(this, wxID_ANY, grid::to_wx(loaded_.interval_text), wxDefaultPosition,
                               wxSize(FromDIP(60), -1), 0, wxTextValidator(wxFILTER_DIGITS));
    spin_ = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    spin_->SetRange(min_autosave_interval, max_autosave_interval);
    // The field shows the stored number as it is, while the button is held to its range: a stored
    // 90 reads 90 in the field and puts the button at 60.
    spin_->SetValue(std::clamp(parse_autosave_interval(loaded_.interval_text).value_or(default_autosave_interval),
                               min_autosave_interval, max_autosave_interval));
    spin_->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent&) { on_spin(1); });
    spin_->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent&) { on_spin(-1); });

    auto* autosave = new wxBoxSizer(wxHORIZONTAL);
    autosave->Add(boxes_[FLAG_AUTOSAVE], wxSizerFlags().CentreVertical());
    autosave->Add(interval_, wxSizerFlags().CentreVertical().Border(wxLEFT, gap));
    autosave->Add(spin_, wxSizerFlags().CentreVertical());
    autosave->Add(new wxStaticText(this, wxID_ANY, ui_text("分钟")), wxSizerFlags().CentreVertical().Border(wxLEFT, gap));

    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(autosave, wxSizerFlags().Border(wxALL, gap * 2));
    // The autosave box already sits in the row above, so lower_flags leaves it out. A new flag has
    // to be named there too, or its box gets no place in the layout.
    for (const GENERAL_FLAG flag : lower_flags)
        layout->Add(boxes_[flag], wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap * 2));
    SetSizer(layout);
}

// Steps from the text in the field, not from the button's own position, so a typed 30 goes up to
// 31. Text without a number counts as 5, and 60 stays 60 on a step up.
void CGeneralOptionsPage::on_spin(int delta) {
    const int current = parse_autosave_interval(grid::from_wx(interval_->GetValue())).value_or(default_autosave_interval);
    const int next = std::clamp(current + delta, min_autosave_interval, max_autosave_interval);
    spin_->SetValue(next);
    interval_->ChangeValue(wxString::Format("%d", next));
}

GENERAL_OPTIONS CGeneralOptionsPage::shown() const {
    GENERAL_OPTIONS options;
    for (std::size_t i = 0; i < general_flag_count; ++i)
        options.flags[i] = boxes_[i]->GetValue();
    options.interval_text = grid::from_wx(interval_->GetValue());
    return options;
}

void CGeneralOptionsPage::commit() {
    // The flag is raised but not lowered here, so a change once noted stays noted.
    if (commit_general_options(settings_, loaded_, shown()))
        editor_settings_changed = true;
}

}  // namespace qelt
