#include "app/project_windows.h"

#include "alignview/align_project_view.h"
#include "app/command_ids.h"
#include "app/main_frame.h"
#include "app/main_window_list.h"
#include "app/start_command.h"
#include "base/worker_pool.h"
#include "dictionary/reference_dictionary_manager.h"
#include "projectview/project_dialogs.h"
#include "projectview/translation_project_view.h"
#include "settingsview/symbol_list.h"

namespace qelt::app {

void install_project_windows() {
    register_project_view_factory(false, [](CProjectFile& project) {
        // Preparing may wait for the account server's dictionary script, so it runs on a worker;
        // the windows' dictionary panels list the dictionaries when they are ready.
        CWorkerPool::shared().submit([language = project.source_language] {
            reference_dictionary_manager().prepare_reference_dictionaries(language);
            broadcast_to_main_windows(WM_DICTIONARIES_CHANGED);
        });
        return std::make_unique<CTranslationProjectView>(project);
    });
    set_symbol_provider([] { return program_symbols().get(); });
    install_align_project_view();
    set_new_project_query([](std::string_view command) { return query_new_project_settings(command == CREATE_ALIGN_PROJECT); });
}

}  // namespace qelt::app
