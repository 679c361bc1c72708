#pragma once
// The software settings sheet (command "软件设置"): general options, interface fonts,
// machine-translation engines, segmentation rules and the frequent symbols, committed when the
// sheet closes however it closes; the other main windows learn of changes through the notices the
// caller broadcasts and the engine manager posts.

#include <filesystem>
#include <functional>

class wxWindow;

namespace qelt {

class CReferenceDictionaryManager;
class CSettingsStore;
class CSymbolList;
namespace mt {
class CMTEngineManager;
}

// Notices to every main window after the sheet changed what they show.
inline constexpr int WM_EDITOR_SETTINGS_CHANGED = 3027;
inline constexpr int WM_SYMBOLS_CHANGED = 3028;
inline constexpr int WM_DICTIONARIES_CHANGED = 3030;

struct SOFTWARE_SETTINGS_CONTEXT {
    CSettingsStore& settings;
    CSymbolList& symbols;
    std::filesystem::path user_folder;
    // The machine-translation engines; none leaves that page empty.
    mt::CMTEngineManager* engines = nullptr;
    // The reference dictionaries; none leaves that page empty.
    CReferenceDictionaryManager* dictionaries = nullptr;
    // The font scale the interface runs at (1.0 for 100 %).
    float running_font_scale = 1.0f;
    // Posts a notice to every main window.
    std::function<void(int notice)> notify_main_windows;
};

class CSoftwareSettingsSheet;

// Builds the sheet over `owner` and its pages; `prepare` (tests) runs before it is shown.
void show_software_settings(wxWindow* owner, const SOFTWARE_SETTINGS_CONTEXT& context,
                            const std::function<void(CSoftwareSettingsSheet&)>& prepare = {});

}  // namespace qelt
