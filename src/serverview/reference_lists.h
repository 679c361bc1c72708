#pragma once
// The reference lists of a project group: the server's common term bases (or memories) that the
// group's projects use, at most ten names, in a grid whose menu adds and removes names. Every
// request runs on a thread of its own, and the list shows what the server answers afterwards.

#include "serverview/server_request.h"

#include "grid/grid_view_ctrl.h"
#include "grid/popup_menu.h"
#include "server/group_text_checks.h"

#include <wx/dialog.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class wxListCtrl;

namespace qelt::server {
class CProjectGroupClient;
}

namespace qelt::serverview {

inline constexpr std::size_t max_group_references = 10;
inline constexpr int ID_ADD_REFERENCE = 1001;
inline constexpr int ID_REMOVE_REFERENCE = 1002;
inline constexpr int ID_REFERENCE_CHOICES = 10001;

// The common names not referenced yet, in the server's order.
std::vector<std::string> reference_candidates(const std::vector<std::string>& common,
                                              const std::vector<std::string>& referenced);

// The referenced names, numbered.
class CReferenceListView final : public grid::CGridViewCtrl {
public:
    explicit CReferenceListView(wxWindow* parent);

    // Shows the names with no row current, scrolled back when the list got shorter.
    void set_names(std::vector<std::string> names);
    const std::vector<std::string>& names() const { return rows_.rows; }
    // The name of the current row; null when no row is current.
    const std::string* current_name();

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;
    };

    CDataInterface data_;
    grid::CVectorDataSource<std::string> rows_;
};

// The common names to add, each with a check box; refuses more ticks than the list has room for.
class CSelectReferencesDlg final : public wxDialog {
public:
    CSelectReferencesDlg(wxWindow* parent, server::RECORD_KIND kind, std::vector<std::string> candidates,
                         std::size_t limit);
    // The ticked names in the list's order; filled on confirmation.
    const std::vector<std::string>& chosen() const { return chosen_; }

private:
    void on_ok(wxCommandEvent& event);

    server::RECORD_KIND kind_;
    std::vector<std::string> candidates_;
    std::size_t limit_;
    std::vector<std::string> chosen_;
    wxListCtrl* choices_;
};

class CReferenceSettingsDlg final : public wxDialog {
public:
    CReferenceSettingsDlg(wxWindow* parent, server::CProjectGroupClient& client, server::RECORD_KIND kind,
                          std::vector<std::string> names, std::shared_ptr<CRequestLatches> latches);

    CReferenceListView& list() { return *list_; }
    // Whether a change or a reload is on its way to the server.
    bool busy() const { return request_.busy(); }
    // Shows the menu of the list at the point (list coordinates).
    void open_menu(wxPoint point);
    // Tests answer in the user's place.
    grid::MENU_CHOOSER choose_menu = grid::choose_from_popup_menu;

private:
    void add_names();
    void offer_candidates(const std::vector<std::string>& common);
    void remove_name(std::string name);
    // Sends the change, then reads the list again, on a thread of its own; a failure of either
    // shows under the caption.
    void change_then_reload(std::function<std::string()> change, std::string_view caption);
    void on_key(wxKeyEvent& event);

    server::CProjectGroupClient& client_;
    const server::RECORD_KIND kind_;
    CReferenceListView* list_;
    CServerRequest request_;
};

// Reads the group's list through the window's request and, when it came, shows the dialog over
// the window; a failure shows under "词典设置" / "记忆库设置". False while the request is busy.
bool show_reference_settings(wxWindow& window, CServerRequest& request, server::CProjectGroupClient& client,
                             server::RECORD_KIND kind);

}  // namespace qelt::serverview
