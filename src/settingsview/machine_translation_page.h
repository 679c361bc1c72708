#pragma once
// The machine-translation page of the software settings: each engine switched on or off and its
// parameters edited on a copy of the engine manager's list, handed back when the sheet closes and
// something changed.

#include "mt/mt_engine_manager.h"
#include "settingsview/engine_list_page.h"
#include "settingsview/parameter_edits.h"

#include <string>
#include <vector>

namespace qelt {

// Engine parameters as the parameter grid shows them, and back.
std::vector<PARAMETER_ROW> rows_of_engine(const mt::MT_ENGINE_SETTINGS& engine);
void store_engine_rows(mt::MT_ENGINE_SETTINGS& engine, const std::vector<PARAMETER_ROW>& rows);

class CMachineTranslationPage final : public CEngineListPage {
public:
    CMachineTranslationPage(wxWindow* parent, mt::CMTEngineManager* manager);

    // Why the engine settings could not be stored; empty when they were or nothing changed.
    std::string save_error;

protected:
    std::vector<ENGINE_ENTRY> load_engines() override;
    std::vector<PARAMETER_ROW> engine_rows(std::size_t engine) override;
    void store_engine_rows(std::size_t engine, const std::vector<PARAMETER_ROW>& rows) override;
    bool refuse_model_file(const std::u16string& path) override;
    void commit() override;

private:
    mt::CMTEngineManager* manager_;
    std::vector<mt::MT_ENGINE_SETTINGS> working_;
};

}  // namespace qelt
