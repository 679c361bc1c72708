#pragma once
// The AI settings sheet (command "AI设置"): the language-model engines switched on or off with
// their parameters, and the AI assistants. Changes are handed to the engine manager when the sheet
// closes however it closes.

#include "settingsview/parameter_edits.h"
#include "settingsview/settings_sheet.h"

#include <functional>
#include <string>
#include <vector>

class wxCheckListBox;
class wxListCtrl;

namespace qelt {

namespace llm {
class CLLMEngineInfo;
class CLLMEngineManager;
}  // namespace llm

class CParameterListView;

inline constexpr int WM_LLM_ENGINES_CHANGED = 3031;

struct AI_SETTINGS_CONTEXT {
    // The engines; none leaves the engine list empty and stores nothing.
    llm::CLLMEngineManager* engines = nullptr;
    std::function<void(int notice)> notify_main_windows;
};

// An engine's parameters as the grid shows them (its choices included), and back.
std::vector<PARAMETER_ROW> rows_of_engine(llm::CLLMEngineInfo& engine);
void store_engine_rows(llm::CLLMEngineInfo& engine, const std::vector<PARAMETER_ROW>& rows, bool& changed);

class CLanguageModelPage final : public CSettingsPage {
public:
    CLanguageModelPage(wxWindow* parent, llm::CLLMEngineManager* manager);

    bool parameters_changed = false;
    // The stored engine configuration changed (the windows are told).
    bool stored = false;
    std::string save_error;

    wxCheckListBox* engines() const { return list_; }
    CParameterListView* parameters() const { return grid_; }
    void select_engine(int index);
    bool choose_model_file(std::u16string& path);

protected:
    void build() override;
    void commit() override;

private:
    void store_shown_engine();

    llm::CLLMEngineManager* manager_;
    std::vector<llm::CLLMEngineInfo*> engines_;
    std::vector<bool> disabled_at_opening_;
    int shown_ = -1;
    wxCheckListBox* list_ = nullptr;
    CParameterListView* grid_ = nullptr;
};

// The assistants of the AI assistant; the program has none yet, so the list stays empty.
class CAssistantPage final : public CSettingsPage {
public:
    explicit CAssistantPage(wxWindow* parent);
    wxListCtrl* assistants() const { return list_; }

protected:
    void build() override;

private:
    wxListCtrl* list_ = nullptr;
};

class CAISettingsSheet final : public CSettingsSheet {
public:
    CAISettingsSheet(wxWindow* owner, const AI_SETTINGS_CONTEXT& context);
    CLanguageModelPage* model_page() const { return models_; }
    CAssistantPage* assistant_page() const { return assistants_; }

private:
    CLanguageModelPage* models_;
    CAssistantPage* assistants_;
};

// Runs the sheet; 2 when the assistants' stored configuration changed, else 0.
int show_ai_settings(wxWindow* owner, const AI_SETTINGS_CONTEXT& context,
                     const std::function<void(CAISettingsSheet&)>& prepare = {});

}  // namespace qelt
