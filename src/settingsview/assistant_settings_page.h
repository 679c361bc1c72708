#pragma once
// The AI settings sheet's page "AI助手": the assistants the account server defines, in the user's
// order, each ticked while it is shown in the AI助手 tab. 上移 and 下移 (the list's menu, or
// Alt+Up and Alt+Down) reorder them; a changed order or tick goes to the registry when the sheet
// closes, however it closes.

#include "assistant/ai_assistant_definition.h"
#include "settingsview/settings_sheet.h"

#include <vector>

class wxContextMenuEvent;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;

namespace qelt {

class CAIAssistantManager;

class CAssistantPage final : public CSettingsPage {
public:
    // Without a registry the list stays empty and nothing is stored.
    CAssistantPage(wxWindow* parent, CAIAssistantManager* registry);

    wxListCtrl* assistants() const { return list_; }
    // Moves the selected assistant up (-1) or down (1) with its tick; nothing at the ends or
    // without a selection.
    void move_selected(int step);
    // Whether the move is possible for the row (-1 for a click on no row).
    bool can_move(long row, int step) const;

    // The registry took a changed configuration (the windows are then told).
    bool stored = false;

protected:
    void build() override;
    void commit() override;

private:
    void fill_rows();
    void show_row(long row);
    void on_tick(wxListEvent& event, bool ticked);
    void on_context_menu(wxContextMenuEvent& event);
    void on_char_hook(wxKeyEvent& event);

    CAIAssistantManager* registry_;
    // The assistants in display order; `disabled` is the row's tick, inverted.
    std::vector<CAIAssistantInfo> rows_;
    wxListCtrl* list_ = nullptr;
    bool filling_ = false;
    bool changed_ = false;
};

}  // namespace qelt
