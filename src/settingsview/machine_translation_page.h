#pragma once
// The machine-translation page of the software settings: each engine switched on or off and its
// parameters edited on a copy of the engine manager's list, handed back when the sheet closes and
// something changed.

#include "mt/mt_engine_manager.h"
#include "settingsview/parameter_edits.h"
#include "settingsview/settings_sheet.h"

#include <string>
#include <vector>

class wxCheckListBox;

namespace qelt {

class CParameterListView;

// Engine parameters as the parameter grid shows them, and back.
std::vector<PARAMETER_ROW> rows_of_engine(const mt::MT_ENGINE_SETTINGS& engine);
void store_engine_rows(mt::MT_ENGINE_SETTINGS& engine, const std::vector<PARAMETER_ROW>& rows);

class CMachineTranslationPage final : public CSettingsPage {
public:
    CMachineTranslationPage(wxWindow* parent, mt::CMTEngineManager* manager);

    // Why the engine settings could not be stored; empty when they were or nothing changed.
    std::string save_error;

    wxCheckListBox* engines() const { return engines_; }
    CParameterListView* parameters() const { return grid_; }
    // What selecting an engine does: the shown engine's edits are kept, the new one's shown.
    void select_engine(int index);
    // The "path" browse: another model file that passes the check, or false.
    bool choose_model_file(std::u16string& path);

protected:
    void build() override;
    void commit() override;

private:
    void keep_shown_rows();

    mt::CMTEngineManager* manager_;
    std::vector<mt::MT_ENGINE_SETTINGS> working_;
    std::vector<bool> disabled_at_opening_;
    int shown_ = -1;
    wxCheckListBox* engines_ = nullptr;
    CParameterListView* grid_ = nullptr;
};

}  // namespace qelt
