#pragma once
// What the machine-translation page and the language-model page share: the engines in a list whose
// ticks switch them on, and the selected engine's parameters in a grid beside it. The edits of the
// engine shown are kept when another is selected and when the sheet closes.

#include "settingsview/parameter_edits.h"
#include "settingsview/settings_sheet.h"

#include <cstddef>
#include <string>
#include <vector>

class wxCheckListBox;

namespace qelt {

class CParameterListView;

class CEngineListPage : public CSettingsPage {
public:
    wxCheckListBox* engines() const { return list_; }
    CParameterListView* parameters() const { return grid_; }
    // What selecting an engine does: the shown engine's edits are kept, the new one's shown.
    void select_engine(int index);
    // The "path" browse: another model file that passes the page's check, or false.
    bool choose_model_file(std::u16string& path);

protected:
    struct ENGINE_ENTRY {
        std::string name;
        bool disabled = false;
    };
    // The model files the "path" browse offers, e.g. u"模型文件(*.gguf)" and u"gguf".
    CEngineListPage(wxWindow* parent, std::u16string title, std::u16string model_filter,
                    std::u16string model_extension);

    void build() override;
    // The engines as the page opens; called once, when the page is first shown.
    virtual std::vector<ENGINE_ENTRY> load_engines() = 0;
    virtual std::vector<PARAMETER_ROW> engine_rows(std::size_t engine) = 0;
    virtual void store_engine_rows(std::size_t engine, const std::vector<PARAMETER_ROW>& rows) = 0;
    // Why a chosen model file cannot serve (the page has told the user); false when it can.
    virtual bool refuse_model_file(const std::u16string&) { return false; }

    // Ends an edit in progress and keeps the shown engine's rows.
    void keep_shown_rows();
    bool is_ticked(std::size_t engine) const;
    // Some engine's tick differs from how the page opened.
    bool ticks_changed() const;

private:
    std::u16string model_filter_;
    std::u16string model_extension_;
    std::vector<bool> disabled_at_opening_;
    int shown_ = -1;
    wxCheckListBox* list_ = nullptr;
    CParameterListView* grid_ = nullptr;
};

}  // namespace qelt
