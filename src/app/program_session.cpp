/*
 * Builds what the windows share in dependency order, then signs in, loads the shared data and
 * opens the first window. A single flag, started_, tells stop whether there is anything to undo,
 * and the destructor calls stop too, so a start that gave up halfway is cleaned up by the same
 * path.
 */
#include "app/program_session.h"

#include "app/application.h"
#include "app/handover.h"
#include "app/project_windows.h"
#include "app/released_projects.h"
#include "app/startup_objects.h"
#include "app/web_pages.h"
#include "browser/web_view.h"
#include "editor/sentence_editor_view.h"
#include "editor/translation_work_panel.h"
#include "grid/font_cache.h"
#include "grid/grid_resources.h"
#include "preview/preview_resources.h"
#include "serverview/account_dialogs.h"

namespace qelt::app {

CProgramSession::CProgramSession(CStartupObjects& startup, CInstanceServer& instance)
    : startup_(startup), instance_(instance) {}

CProgramSession::~CProgramSession() {
    stop();
}

bool CProgramSession::start(std::string_view command_line) {
    // Set before anything is created, so stop also undoes a start that returns false at the
    // sign-in.
    started_ = true;
    // The fonts, cursors and images every window shares exist before the first window.
    grid::create_font_cache(startup_.settings());
    grid::create_grid_resources();
    load_preview_resource_archive();
    // Project windows make their document pages through the editor's factories.
    install_work_panel_factory(new_translation_work_panel);
    install_sentence_editor_view();
    install_project_windows();
    application_ = std::make_unique<CApplication>();
    application_->set_start_page(web_pages().start_page);
    browser::install_web_view_factory(web_pages().make_web_view);
    if (!account_.sign_in(startup_.settings(), serverview::sign_in_dialog(startup_.settings(), true))) return false;
    load_shared_data(startup_.settings());
    if (instance_.is_owner_of_mark()) application_->serve_later_starts(instance_);
    return application_->start_first_window(command_line);
}

void CProgramSession::stop() {
    if (!started_) return;
    started_ = false;
    instance_.stop();
    application_.reset();
    // The wait covers only projects handed over before it, so the application is destroyed first;
    // the account and the grid resources stay until those projects are freed.
    wait_for_released_projects();
    account_.stop();
    browser::install_web_view_factory({});
    web_pages().stop();
    grid::destroy_grid_resources();
    grid::destroy_font_cache();
}

}  // namespace qelt::app
