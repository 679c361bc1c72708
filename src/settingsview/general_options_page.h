#pragma once
// The first page of the software settings: autosave, the editor's helpers and the symbol toolbar,
// kept in the settings store.

#include "settingsview/general_options.h"
#include "settingsview/settings_sheet.h"

#include <array>

class wxCheckBox;
class wxSpinButton;
class wxTextCtrl;

namespace qelt {

class CGeneralOptionsPage final : public CSettingsPage {
public:
    CGeneralOptionsPage(wxWindow* parent, CSettingsStore& settings);

    // Set by the commit when an option that open editors read changed.
    bool editor_settings_changed = false;

    wxCheckBox* flag_box(GENERAL_FLAG flag) const { return boxes_[flag]; }
    wxTextCtrl* interval_field() const { return interval_; }
    wxSpinButton* interval_spin() const { return spin_; }

protected:
    void build() override;
    void commit() override;

private:
    GENERAL_OPTIONS shown() const;
    void on_spin(int delta);

    CSettingsStore& settings_;
    GENERAL_OPTIONS loaded_;
    std::array<wxCheckBox*, general_flag_count> boxes_{};
    wxTextCtrl* interval_ = nullptr;
    wxSpinButton* spin_ = nullptr;
};

}  // namespace qelt
