/*
 * Puts the five settings pages into one sheet, runs it and turns the pages' changed flags into a
 * result for the caller. The pages work on the project itself, so the outcome of run() is not
 * consulted and nothing here undoes an edit when the sheet closes.
 */
#include "settingsview/project_settings.h"

#include "project/project_file.h"
#include "settingsview/project_settings_sheet.h"

namespace qelt {

CProjectSettingsSheet::CProjectSettingsSheet(wxWindow* owner, const PROJECT_SETTINGS_CONTEXT& context)
    : CSettingsSheet(owner, u"项目设置") {
    CProjectFile& project = context.project;
    general_ = new CProjectGeneralPage(book(), project);
    // The page edits this vector in place; project_path lets it skip the project's own file when
    // that is picked.
    references_ = new CReferenceProjectPage(book(), project, project.reference_projects, reference_project_page_setup(),
                                            context.project_path);
    term_bases_ = new CTermBasePage(book(), project, project.term_bases, term_base_page_setup());
    memories_ = new CMemoryPage(book(), project, project.memories, memory_page_setup());
    group_ = new CProjectGroupPage(book(), project, context.server_names);
    add_page(general_);
    add_page(references_);
    add_page(term_bases_);
    add_page(memories_);
    add_page(group_);
}

unsigned show_project_settings(wxWindow* owner, const PROJECT_SETTINGS_CONTEXT& context,
                               const std::function<void(CProjectSettingsSheet&)>& prepare) {
    CProjectSettingsSheet sheet(owner, context);
    if (prepare)
        prepare(sheet);
    sheet.run();
    PROJECT_PAGE_CHANGES changes;
    // The flags live in the pages, so they are read while sheet still exists.
    changes.general = sheet.general_page()->changed;
    changes.reference_projects = sheet.reference_page()->changed;
    changes.term_bases = sheet.term_base_page()->changed;
    changes.memories = sheet.memory_page()->changed;
    changes.group = sheet.group_page()->changed;
    if (sheet_marks_project_modified(changes))
        context.project.modified = true;
    return project_settings_result(changes);
}

}  // namespace qelt
