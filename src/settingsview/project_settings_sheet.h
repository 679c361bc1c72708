/*
 * Holds the pages that the constructor creates under book() and gives typed access to them, so
 * that the caller can read each page's changed flag after the sheet has run.
 */
#pragma once
// The window of the project settings sheet, with its pages.

#include "settingsview/group_page.h"
#include "settingsview/project_general_page.h"
#include "settingsview/project_settings.h"
#include "settingsview/reference_list_page.h"
#include "settingsview/settings_sheet.h"

namespace qelt {

class CProjectSettingsSheet final : public CSettingsSheet {
public:
    CProjectSettingsSheet(wxWindow* owner, const PROJECT_SETTINGS_CONTEXT& context);

    CProjectGeneralPage* general_page() const { return general_; }
    CReferenceProjectPage* reference_page() const { return references_; }
    CTermBasePage* term_base_page() const { return term_bases_; }
    CMemoryPage* memory_page() const { return memories_; }
    CProjectGroupPage* group_page() const { return group_; }

private:
    // Created with book() as parent, so wxWidgets destroys the pages with their window and they
    // are not deleted here.
    CProjectGeneralPage* general_;
    CReferenceProjectPage* references_;
    CTermBasePage* term_bases_;
    CMemoryPage* memories_;
    CProjectGroupPage* group_;
};

}  // namespace qelt
