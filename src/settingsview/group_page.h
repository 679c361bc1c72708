#pragma once
// The group page of the project settings: the group server, an address that replaces the one the
// account server gives, the project group, and whether unreviewed group terms and memory records
// may be used. Server requests run on a thread of their own while the sheet goes on painting;
// an answer that comes after the sheet closed is dropped.

#include "settingsview/settings_sheet.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace qelt {

class CProjectFile;

// The group server names the account server hands out; an error text, empty on success.
using SERVER_NAMES_QUERY = std::function<std::string(std::vector<std::string>& names)>;

class CProjectGroupPage final : public CSettingsPage {
public:
    CProjectGroupPage(wxWindow* parent, CProjectFile& project, SERVER_NAMES_QUERY server_names);
    ~CProjectGroupPage() override;

    bool changed = false;

    void choose_server();
    void choose_group();
    // Applies the typed address when it is valid; false (nothing stored) when it is not.
    bool apply_server_address();
    void apply_option(bool terms);
    bool can_leave() override;
    void on_cancel() override { apply_server_address(); }

    bool is_waiting() const { return waiting_; }
    wxTextCtrl* server_field() const { return server_; }
    wxTextCtrl* address_field() const { return address_; }
    wxTextCtrl* group_field() const { return group_; }
    wxCheckBox* terms_box() const { return terms_; }
    wxCheckBox* memory_box() const { return memory_; }

protected:
    void build() override;

private:
    struct REQUEST_TARGET {
        std::mutex lock;
        CProjectGroupPage* page = nullptr;
    };

    // Runs `ask` on the request thread; what it returns runs on the window thread afterwards.
    void run_request(std::function<std::function<void()>()> ask);
    void finish_request();
    void pick_server();
    void set_group_name(const std::string& name);

    CProjectFile& project_;
    SERVER_NAMES_QUERY server_names_query_;
    std::optional<std::vector<std::string>> server_names_;
    std::shared_ptr<REQUEST_TARGET> target_ = std::make_shared<REQUEST_TARGET>();
    std::jthread request_;
    bool waiting_ = false;
    wxTextCtrl* server_ = nullptr;
    wxTextCtrl* address_ = nullptr;
    wxTextCtrl* group_ = nullptr;
    wxButton* server_button_ = nullptr;
    wxButton* group_button_ = nullptr;
    wxCheckBox* terms_ = nullptr;
    wxCheckBox* memory_ = nullptr;
};

}  // namespace qelt
