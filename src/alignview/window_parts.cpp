/*
 * Builds toolkit controls from plain input: menus from item lists, nested ones by recursion, and a
 * dialog's button row as a sizer the caller places.
 */
#include "alignview/window_parts.h"

#include <wx/button.h>
#include <wx/menu.h>

#include "grid/wx_text.h"

namespace qelt {

void append_align_menu(wxMenu& menu, const ALIGN_MENU& items) {
    for (const ALIGN_MENU_ITEM& item : items) {
        if (item.is_separator()) {
            menu.AppendSeparator();
        } else if (!item.children.empty()) {
            // The submenu is filled first; AppendSubMenu then gives it to the parent menu, which
            // deletes it.
            auto* sub = new wxMenu;
            append_align_menu(*sub, item.children);
            menu.AppendSubMenu(sub, grid::utf8_to_wx(menu_label(item)));
        } else {
            menu.Append(item.id, grid::utf8_to_wx(menu_label(item)))->Enable(item.enabled);
        }
    }
}

wxStdDialogButtonSizer* align_dialog_buttons(wxDialog& dialog, bool with_cancel) {
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(&dialog, wxID_OK, grid::utf8_to_wx("确定(&O)"));
    ok->SetDefault();
    buttons->AddButton(ok);
    if (with_cancel) {
        buttons->AddButton(new wxButton(&dialog, wxID_CANCEL, grid::utf8_to_wx("取消(&C)")));
    } else {
        // Without a cancel button the toolkit would take Escape for "确定"; it closes instead.
        dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
            // Skip lets other keys, and Escape with a modifier, go on to the controls; unskipped,
            // they would not arrive there.
            if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
                dialog.Close();
            else
                event.Skip();
        });
    }
    // Realize orders the buttons for the platform, so it follows the last AddButton.
    buttons->Realize();
    return buttons;
}

}  // namespace qelt
