#pragma once
// The frame both settings sheets and the AI sheet stand on: a property sheet with OK and Cancel
// whose pages build their controls the first time they are shown and commit when the sheet has
// closed, whichever way it closed. A page never shown builds nothing and commits nothing. Enter
// confirms and Escape cancels the sheet, except in an open grid cell, where Enter commits the cell
// and Escape first drops what was typed; Ctrl+PageUp/PageDown change pages.

#include <wx/bookctrl.h>
#include <wx/panel.h>
#include <wx/propdlg.h>

#include <string>
#include <string_view>
#include <vector>

namespace qelt {

class CSettingsPage : public wxPanel {
public:
    CSettingsPage(wxWindow* parent, std::u16string title);

    const std::u16string& title() const { return title_; }
    bool is_built() const { return built_; }
    // Builds the controls once; the sheet calls it when the page is first shown.
    void ensure_built();
    // Hands what the page holds over (only when it was built).
    void commit_if_built() {
        if (built_)
            commit();
    }
    // Whether the sheet may leave the page (another tab, or OK); a page that says no keeps the
    // focus where the user has to correct something.
    virtual bool can_leave() { return true; }
    // The sheet is cancelled while the page is shown.
    virtual void on_cancel() {}

protected:
    virtual void build() = 0;
    virtual void commit() {}

private:
    std::u16string title_;
    bool built_ = false;
};

class CSettingsSheet : public wxPropertySheetDialog {
public:
    CSettingsSheet(wxWindow* owner, std::u16string_view caption);

    // Pages are made with the notebook as parent (book()).
    wxWindow* book() const;
    void add_page(CSettingsPage* page);
    // Runs the sheet modally and then commits every page that was shown, in page order.
    int run();

    const std::vector<CSettingsPage*>& pages() const { return pages_; }
    CSettingsPage* current_page() const;

private:
    void on_page_changing(wxBookCtrlEvent& event);
    void on_page_changed(wxBookCtrlEvent& event);
    void on_ok(wxCommandEvent& event);
    void on_cancel(wxCommandEvent& event);
    void on_char_hook(wxKeyEvent& event);

    std::vector<CSettingsPage*> pages_;
};

// The toolkit's text of a UTF-8 literal.
wxString ui_text(std::string_view utf8);
// An error box owned by `owner`.
void show_settings_error(wxWindow* owner, std::string_view message, std::string_view caption);
// "保存文件出错。" with the reason on a second line.
void show_save_error(wxWindow* owner, std::string_view reason, std::string_view caption);
// The height of a menu bar, the unit the pages are laid out in.
int menu_bar_height(wxWindow& window);
// A grid asks for the width of all its columns; in a page it takes the share its sizer gives it.
void let_page_size_grid(wxWindow& grid);

}  // namespace qelt
