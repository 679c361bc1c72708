/*
 * Takes one document through a whole run: ask for the options, stop early if there is nothing to
 * do, gather the services, then run under the progress window. The options, group client and
 * matcher are locals declared ahead of the run that works with them, so they are destroyed after
 * it.
 */
#include "pretranslateview/pretranslation_runner.h"

#include "mt/mt_engine_manager.h"
#include "pretranslate/group_pretranslate_client.h"
#include "pretranslate/pretranslate_run.h"
#include "pretranslateview/pretranslate_settings_dialog.h"
#include "pretranslateview/run_parent.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/project_term_matcher.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"

#include <memory>

namespace qelt {

bool run_pretranslation(wxWindow* owner, CProjectFile& project, CDataFile& file,
                        const CProjectTermMatcher* panel_matcher) {
    PRETRANSLATE_OPTIONS options;
    CPretranslateSettingsDlg settings(parent_of_run(owner), options, pretranslate_engine_choices(project));
    if (settings.ShowModal() != wxID_OK) return false;
    if (untranslated_units(file).empty()) return false;

    PRETRANSLATE_SERVICES services;
    std::unique_ptr<CGroupPretranslateClient> group;
    // The group client is optional. `services` gets only a raw pointer to it, so `group` keeps
    // ownership and must live until the run is over.
    if (project.group_client) {
        group = std::make_unique<CGroupPretranslateClient>(*project.group_client);
        services.group = group.get();
    }
    if (mt::CMTEngineManager* manager = mt::mt_engine_manager()) services.open_engine = manager_engine_opener(*manager);
    // Stands in when the caller has no panel matcher, so the run can be given a matcher in both
    // cases.
    const CProjectTermMatcher no_dictionaries(source_language_support_of(project));
    CPretranslateRun run(project, file, panel_matcher != nullptr ? *panel_matcher : no_dictionaries, options,
                         std::move(services));
    widgets::run_with_progress(parent_of_run(owner), utf8_to_wide_replacing(PRETRANSLATE_CAPTION),
                               [&run](CTaskProgress& progress) { run.run(progress); });
    // Counts filled units instead of asking how the run ended, so an interrupted run that filled
    // some still marks the file modified.
    if (run.done_count() == 0) return false;
    file.modified = true;
    return true;
}

}  // namespace qelt
