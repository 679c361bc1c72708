/*
 * Keeps one panel factory for the whole process behind a mutex and builds panels from it.
 */
#include "projectview/work_panel.h"

#include <mutex>

namespace qelt {

namespace {

std::mutex factory_lock;
WORK_PANEL_FACTORY installed_factory;

}  // namespace

void install_work_panel_factory(WORK_PANEL_FACTORY factory) {
    std::lock_guard guard(factory_lock);
    installed_factory = std::move(factory);
}

std::unique_ptr<CWorkPanelControl> create_work_panel(CProjectFile& project) {
    WORK_PANEL_FACTORY factory;
    {
        // Copied under the lock but called after its release, so a factory may use these functions
        // without deadlock.
        std::lock_guard guard(factory_lock);
        factory = installed_factory;
    }
    return factory ? factory(project) : nullptr;
}

}  // namespace qelt
