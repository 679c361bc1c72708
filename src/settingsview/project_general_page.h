#pragma once
// The first page of the project settings: the project's languages, custom language codes, the
// minimum match rate and five editing options. Every change reaches the project at once.

#include "settingsview/project_general_rules.h"
#include "settingsview/settings_sheet.h"

#include <array>

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace qelt {

class CProjectGeneralPage final : public CSettingsPage {
public:
    CProjectGeneralPage(wxWindow* parent, CProjectFile& project);

    bool changed = false;

    wxTextCtrl* rate_field() const { return rate_; }
    wxCheckBox* option_box(std::size_t box) const { return boxes_[box]; }
    wxChoice* source_codes() const { return source_codes_; }
    wxChoice* target_codes() const { return target_codes_; }
    wxStaticText* source_label() const { return source_label_; }
    wxStaticText* target_label() const { return target_label_; }

    // What leaving the rate field does: applies the typed rate and shows the stored one.
    void apply_rate();
    // What a click on an option box does.
    void apply_options();
    void apply_language_choice(wxChoice& list, std::string& code);

    void on_cancel() override { apply_rate(); }
    bool can_leave() override {
        apply_rate();
        return true;
    }

protected:
    void build() override;

private:
    wxChoice* make_language_list(const std::string& code);

    CProjectFile& project_;
    wxStaticText* source_label_ = nullptr;
    wxStaticText* target_label_ = nullptr;
    wxChoice* source_codes_ = nullptr;
    wxChoice* target_codes_ = nullptr;
    wxTextCtrl* rate_ = nullptr;
    std::array<wxCheckBox*, option_box_count> boxes_{};
};

}  // namespace qelt
