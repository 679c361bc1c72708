#pragma once
// The autosave timer of one main window. It runs only at idle time: the first idle pass that
// sees the project modified starts the period, and the first idle pass after the period has
// passed saves the copy (the project path with ".SAV" appended), warns once about a project
// without a name, or stops when the project was saved meanwhile.

#include <filesystem>
#include <functional>

#include "base/tick_source.h"

namespace qelt::app {

enum class AUTOSAVE_ACTION { none, warn_unnamed, save };

struct AUTOSAVE_CHECK {
    bool enabled = false;           // "autosave" present and not "0"
    int period_minutes = 5;         // "autosave_timer"
    bool has_path = false;          // the project was saved under a name
    std::function<bool()> modified;  // the project changed since its last save or autosave
};

inline constexpr const char* AUTOSAVE_NOTICE = "当前文件未保存，自动存盘功能在存盘后生效。";
inline constexpr const char* AUTOSAVE_CAPTION = "自动保存";

// The file an autosave writes for a project path.
std::filesystem::path autosave_path(const std::filesystem::path& project_path);

class CAutosaveTimer {
public:
    // What this idle pass must do. After AUTOSAVE_ACTION::save the caller reports the outcome.
    AUTOSAVE_ACTION on_idle(const AUTOSAVE_CHECK& check, TICK now);
    // A failed save keeps the period running: the next try comes one period later, silently.
    void on_saved(bool succeeded);

    bool is_pending() const { return pending_; }

private:
    bool pending_ = false;
    bool warn_unsaved_ = true;
    TICK started_ = 0;
};

}  // namespace qelt::app
