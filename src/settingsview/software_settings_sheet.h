/*
 * Keeps a typed pointer to each page beside the base class's generic list, so that the code
 * running the sheet can read page-specific results after run() returns. The pointers do not own
 * the pages, which are windows destroyed with their notebook, so none may be used once the sheet
 * is gone.
 */
#pragma once
// The window of the software settings sheet, with its pages.

#include "settingsview/settings_sheet.h"
#include "settingsview/software_settings.h"

namespace qelt {

class CDictionariesPage;
class CGeneralOptionsPage;
class CInterfacePage;
class CMachineTranslationPage;
class CSegmentRulesPage;
class CSymbolsPage;

class CSoftwareSettingsSheet final : public CSettingsSheet {
public:
    CSoftwareSettingsSheet(wxWindow* owner, const SOFTWARE_SETTINGS_CONTEXT& context);

    CGeneralOptionsPage* general_page() const { return general_; }
    CInterfacePage* interface_page() const { return interface_; }
    CMachineTranslationPage* machine_translation_page() const { return machine_translation_; }
    CDictionariesPage* dictionaries_page() const { return dictionaries_; }
    CSegmentRulesPage* rules_page() const { return rules_; }
    CSymbolsPage* symbols_page() const { return symbols_; }

private:
    CGeneralOptionsPage* general_;
    CInterfacePage* interface_;
    CMachineTranslationPage* machine_translation_;
    // Null when the context has no dictionary manager; the constructor assigns the other pointers
    // unconditionally.
    CDictionariesPage* dictionaries_ = nullptr;
    CSegmentRulesPage* rules_;
    CSymbolsPage* symbols_;
};

}  // namespace qelt
