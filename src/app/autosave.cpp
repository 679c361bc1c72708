/*
 * Decides at idle time when an automatic copy is due: the first modification found starts a clock,
 * and the project is looked at again once the period has passed.
 */
#include "app/autosave.h"

#include <algorithm>
#include <cstdint>

namespace qelt::app {

std::filesystem::path autosave_path(const std::filesystem::path& project_path) {
    std::filesystem::path copy = project_path;
    copy += ".SAV";
    return copy;
}

AUTOSAVE_ACTION CAutosaveTimer::on_idle(const AUTOSAVE_CHECK& check, TICK now) {
    if (!check.enabled) return AUTOSAVE_ACTION::none;
    if (!pending_) {
        if (check.modified && check.modified()) {
            pending_ = true;
            started_ = now;
        }
        return AUTOSAVE_ACTION::none;
    }
    // Widened to 64 bits before multiplying: 5 minutes give 300000, and action comes only past
    // that, not at it; negative periods count as 0.
    const std::int64_t period = std::int64_t{std::max(check.period_minutes, 0)} * 60000;
    if (std::int64_t{ticks_between(started_, now)} <= period) return AUTOSAVE_ACTION::none;
    // Restarted whatever follows, so a failed save is tried again a full period later.
    started_ = now;
    if (!check.has_path) {
        if (!warn_unsaved_) return AUTOSAVE_ACTION::none;
        warn_unsaved_ = false;
        return AUTOSAVE_ACTION::warn_unnamed;
    }
    if (check.modified && check.modified()) return AUTOSAVE_ACTION::save;
    pending_ = false;
    return AUTOSAVE_ACTION::none;
}

void CAutosaveTimer::on_saved(bool succeeded) {
    if (succeeded) pending_ = false;
}

}  // namespace qelt::app
