#pragma once
// The AI settings sheet (command "AI设置"): the language-model engines switched on or off with
// their parameters, and the AI assistants. Changes are handed to the engine manager when the sheet
// closes however it closes.

#include "settingsview/assistant_settings_page.h"
#include "settingsview/engine_list_page.h"
#include "settingsview/parameter_edits.h"
#include "settingsview/settings_sheet.h"

#include <functional>
#include <string>
#include <vector>


namespace qelt {

namespace llm {
class CLLMEngineInfo;
class CLLMEngineManager;
}  // namespace llm

inline constexpr int WM_LLM_ENGINES_CHANGED = 3031;
// The assistants' order or visibility changed (the windows reload their assistant lists).
inline constexpr int WM_ASSISTANT_LIST_CHANGED = 3033;

struct AI_SETTINGS_CONTEXT {
    // The engines; none leaves the engine list empty and stores nothing.
    llm::CLLMEngineManager* engines = nullptr;
    std::function<void(int notice)> notify_main_windows;
    // The AI assistant's registry; none leaves the assistant list empty and stores nothing.
    CAIAssistantManager* assistants = nullptr;
};

// An engine's parameters as the grid shows them (its choices included), and back.
std::vector<PARAMETER_ROW> rows_of_engine(llm::CLLMEngineInfo& engine);
void store_engine_rows(llm::CLLMEngineInfo& engine, const std::vector<PARAMETER_ROW>& rows, bool& changed);

class CLanguageModelPage final : public CEngineListPage {
public:
    CLanguageModelPage(wxWindow* parent, llm::CLLMEngineManager* manager);

    bool parameters_changed = false;
    // The stored engine configuration changed (the windows are told).
    bool stored = false;
    std::string save_error;

protected:
    std::vector<ENGINE_ENTRY> load_engines() override;
    std::vector<PARAMETER_ROW> engine_rows(std::size_t engine) override;
    void store_engine_rows(std::size_t engine, const std::vector<PARAMETER_ROW>& rows) override;
    void commit() override;

private:
    llm::CLLMEngineManager* manager_;
    std::vector<llm::CLLMEngineInfo*> engines_;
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

// Runs the sheet; 2 when the assistants' stored configuration changed (every main window is then
// told), else 0.
int show_ai_settings(wxWindow* owner, const AI_SETTINGS_CONTEXT& context,
                     const std::function<void(CAISettingsSheet&)>& prepare = {});

}  // namespace qelt
