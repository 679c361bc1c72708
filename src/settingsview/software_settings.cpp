/*
 * Assembles the pages into one sheet, runs it, and then acts on the results the pages left in
 * their public fields. The pages commit inside run(), so those fields are read only after it
 * returns. Failed writes are shown one box at a time, and the settings store is saved once, after
 * the new font scale has gone into it. The dictionary notice goes out before that save, the editor
 * and symbol notices after it.
 */
#include "settingsview/software_settings.h"

#include "base/settings_store.h"
#include "settingsview/dictionaries_page.h"
#include "settingsview/general_options.h"
#include "settingsview/general_options_page.h"
#include "settingsview/interface_page.h"
#include "settingsview/machine_translation_page.h"
#include "settingsview/segment_rules_page.h"
#include "settingsview/software_settings_sheet.h"
#include "settingsview/symbols_page.h"

#include <wx/msgdlg.h>

namespace qelt {
namespace {

constexpr const char* sheet_caption = "软件设置";

}  // namespace

// The pages are children of the notebook, which destroys them, so nothing here deletes them. The
// order of the add_page calls is the page order and therefore also the order in which the pages
// commit.
CSoftwareSettingsSheet::CSoftwareSettingsSheet(wxWindow* owner, const SOFTWARE_SETTINGS_CONTEXT& context)
    : CSettingsSheet(owner, u"软件设置") {
    general_ = new CGeneralOptionsPage(book(), context.settings);
    interface_ = new CInterfacePage(book(), context.settings, context.running_font_scale);
    machine_translation_ = new CMachineTranslationPage(book(), context.engines);
    // Without a dictionary manager the page is not made and dictionaries_ stays null, so users of
    // dictionaries_page() have to test it.
    if (context.dictionaries)
        dictionaries_ = new CDictionariesPage(book(), *context.dictionaries, context.user_folder);
    rules_ = new CSegmentRulesPage(book());
    symbols_ = new CSymbolsPage(book(), context.symbols, context.user_folder);
    add_page(general_);
    add_page(interface_);
    add_page(machine_translation_);
    if (dictionaries_)
        add_page(dictionaries_);
    add_page(rules_);
    add_page(symbols_);
}

void show_software_settings(wxWindow* owner, const SOFTWARE_SETTINGS_CONTEXT& context,
                            const std::function<void(CSoftwareSettingsSheet&)>& prepare) {
    CSoftwareSettingsSheet sheet(owner, context);
    if (prepare)
        prepare(sheet);
    sheet.run();
    if (!sheet.machine_translation_page()->save_error.empty())
        show_save_error(owner, sheet.machine_translation_page()->save_error, sheet_caption);
    // The notice follows lists_applied, not the outcome of the write: lists that were applied but
    // could not be saved are still announced.
    if (const CDictionariesPage* page = sheet.dictionaries_page(); page && page->lists_applied) {
        if (!page->save_error.empty())
            show_save_error(owner, page->save_error, sheet_caption);
        if (context.notify_main_windows)
            context.notify_main_windows(WM_DICTIONARIES_CHANGED);
    }
    if (const CInterfacePage& page = *sheet.interface_page(); page.changed) {
        // The scale is written only when the user moved it: a stored scale stays as it was.
        if (page.scale_changed)
            context.settings.set_value(font_scale_key, std::to_string(page.scale));
        wxMessageBox(ui_text("界面字体设置需要重启软件才能生效。"), ui_text(sheet_caption), wxOK | wxICON_INFORMATION,
                     owner);
    }
    if (!sheet.rules_page()->save_error.empty())
        show_save_error(owner, sheet.rules_page()->save_error, sheet_caption);
    if (!sheet.symbols_page()->save_error.empty())
        show_save_error(owner, sheet.symbols_page()->save_error, sheet_caption);
    // Runs even when no page reports a change, and must stay below the set_value call above, or a
    // new scale would miss this save.
    if (const std::string error = context.settings.save(); !error.empty())
        show_save_error(owner, error, sheet_caption);
    // Calling an empty std::function throws, so a caller that gave none leaves here.
    if (!context.notify_main_windows)
        return;
    if (sheet.general_page()->editor_settings_changed)
        context.notify_main_windows(WM_EDITOR_SETTINGS_CHANGED);
    if (sheet.symbols_page()->symbols_changed)
        context.notify_main_windows(WM_SYMBOLS_CHANGED);
}

}  // namespace qelt
