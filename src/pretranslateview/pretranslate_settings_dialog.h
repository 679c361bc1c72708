#pragma once
// The question that opens every pre-translation run: which dictionaries, memories, machine
// translation engine and group resources to use. It refuses a choice that would do nothing.

#include "pretranslate/pretranslate_items.h"

#include <wx/dialog.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

class wxCheckBox;
class wxChoice;

namespace qelt {

class CProjectFile;

enum PRETRANSLATE_SETTINGS_ID : int {
    ID_PRETRANSLATE_TERMS = 1001,
    ID_PRETRANSLATE_RULES = 1002,
    ID_PRETRANSLATE_EXACT = 1003,
    ID_PRETRANSLATE_SIMILAR = 1004,
    ID_PRETRANSLATE_MT = 1005,
    ID_PRETRANSLATE_ENGINE = 1006,
    ID_PRETRANSLATE_TERM_REPLACEMENT = 1007,
    ID_PRETRANSLATE_SIMULATED_BATCH = 1008,
    ID_PRETRANSLATE_SERVER_TM = 1009,
    ID_PRETRANSLATE_SERVER_TERMS = 1010,
};

// (engine key, shown name) of the engines that serve the project's language pair.
using MT_ENGINE_CHOICES = std::vector<std::pair<std::string, std::string>>;

// Shows the options as they come in; "确定" writes every box back into them (and the chosen
// engine when there is one), then closes unless none of terms, rules, exact matches and machine
// translation is ticked. "取消" leaves the options untouched. Without an engine the machine
// translation boxes and the engine list are disabled.
class CPretranslateSettingsDlg final : public wxDialog {
public:
    CPretranslateSettingsDlg(wxWindow* parent, PRETRANSLATE_OPTIONS& options, MT_ENGINE_CHOICES engines);

private:
    struct OPTION_BOX {
        int id;
        std::uint8_t PRETRANSLATE_OPTIONS::*field;
    };
    static const std::array<OPTION_BOX, 9> option_boxes;

    wxCheckBox* box(int id) const;
    void on_exact_match(wxCommandEvent& event);
    void on_ok(wxCommandEvent& event);

    PRETRANSLATE_OPTIONS& options_;
    MT_ENGINE_CHOICES engines_;
    wxChoice* engine_list_;
};

// The engines of the process's engine manager for the project's language pair; none without a
// manager.
MT_ENGINE_CHOICES pretranslate_engine_choices(const CProjectFile& project);

}  // namespace qelt
