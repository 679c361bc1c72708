/*
 * Edits the project's server name, server address, group and two options, writing each accepted
 * change straight into the project and setting changed. These project fields are read and written
 * under binding_mutex. The lists of servers and groups come through run_request, which runs a
 * query on a worker thread and posts its answer back to the page, where the user picks from a
 * dialog. waiting_ lets one request run at a time. The typed address is taken over by
 * apply_server_address, both before the groups are asked for and when the page is left.
 */
#include "settingsview/group_page.h"

#include "grid/wx_text.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "server/project_group_client.h"
#include "settingsview/project_general_rules.h"
#include "settingsview/selection_dialog.h"
#include "textcore/utf8.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace qelt {
namespace {

constexpr const char* page_caption = "项目组设置";
constexpr const char* group_list_error = "无法获取项目组信息。";

// Null when the project has no group client or one of another kind, so the result has to be
// tested.
server::CProjectGroupClient* group_client_of(CProjectFile& project) {
    return dynamic_cast<server::CProjectGroupClient*>(project.group_client.get());
}

}  // namespace

CProjectGroupPage::CProjectGroupPage(wxWindow* parent, CProjectFile& project, SERVER_NAMES_QUERY server_names)
    : CSettingsPage(parent, u"协同翻译"), project_(project), server_names_query_(std::move(server_names)) {}

CProjectGroupPage::~CProjectGroupPage() {
    {
        // Clearing page under the lock keeps the worker from posting to a page being destroyed.
        // The lock is released before the join, because the worker takes it once its query has
        // ended and holding it here would block both for good.
        const std::lock_guard guard(target_->lock);
        target_->page = nullptr;
    }
    // A request still running ends within the client's own time limits; the client outlives it.
    if (request_.joinable())
        request_.join();
}

void CProjectGroupPage::build() {
    const int gap = FromDIP(8);
    std::string server_name, server_address, group_name;
    PROJECT_OPTIONS options = 0;
    {
        // Copied in one go under the lock, so the four values belong together and no widget is
        // built while it is held.
        const std::lock_guard guard(project_.binding_mutex);
        server_name = project_.server_name;
        server_address = project_.server_address;
        group_name = project_.group_name;
        options = project_.options;
    }
    server_ = new wxTextCtrl(this, 1015, grid::utf8_to_wx(server_name), wxDefaultPosition, wxSize(FromDIP(240), -1),
                             wxTE_READONLY);
    server_button_ = new wxButton(this, 1021, ui_text("…(&V)"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    address_ = new wxTextCtrl(this, 1016, grid::utf8_to_wx(server_address));
    group_ = new wxTextCtrl(this, 1018, grid::utf8_to_wx(group_name), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    group_button_ = new wxButton(this, 1019, ui_text("…(&G)"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    terms_ = new wxCheckBox(this, 1020, ui_text("允许使用未审核术语(&T)"));
    memory_ = new wxCheckBox(this, 1022, ui_text("允许使用未审核记忆库(&M)"));
    terms_->SetValue((options & PROJECT_UNREVIEWED_GROUP_TERMS) != 0);
    memory_->SetValue((options & PROJECT_UNREVIEWED_GROUP_MEMORY) != 0);
    server_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { choose_server(); });
    group_button_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { choose_group(); });
    terms_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { apply_option(true); });
    memory_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { apply_option(false); });

    auto* fields = new wxFlexGridSizer(3, gap, gap);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, ui_text("服务器名称:")), wxSizerFlags().CentreVertical());
    fields->Add(server_, wxSizerFlags().Expand());
    fields->Add(server_button_);
    fields->Add(new wxStaticText(this, wxID_ANY, ui_text("服务器地址(&A):")), wxSizerFlags().CentreVertical());
    fields->Add(address_, wxSizerFlags().Expand());
    fields->AddSpacer(0);
    fields->Add(new wxStaticText(this, wxID_ANY, ui_text("项目组名称:")), wxSizerFlags().CentreVertical());
    fields->Add(group_, wxSizerFlags().Expand());
    fields->Add(group_button_);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags().Expand().Border(wxALL, gap * 2));
    layout->Add(terms_, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap * 2));
    layout->Add(memory_, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, gap * 2));
    SetSizer(layout);
}

// ask runs on the worker thread and must leave the widgets alone; the function it returns runs
// later on the page's own thread and may use them. Callers check waiting_ first, so an earlier
// thread joined here has already posted its answer and the join is short.
void CProjectGroupPage::run_request(std::function<std::function<void()>()> ask) {
    if (request_.joinable())
        request_.join();
    waiting_ = true;
    server_button_->Disable();
    group_button_->Disable();
    target_->page = this;
    request_ = std::jthread([target = target_, ask = std::move(ask)] {
        std::function<void()> answer = ask();
        // The lock is held from the test of page to the end of the post, so the destructor cannot
        // clear it in between.
        const std::lock_guard guard(target->lock);
        if (target->page)
            target->page->CallAfter([page = target->page, answer = std::move(answer)] {
                // The buttons come back first, since the answer may return early on an error or
                // hold a dialog open.
                page->finish_request();
                answer();
            });
    });
}

void CProjectGroupPage::finish_request() {
    waiting_ = false;
    server_button_->Enable();
    group_button_->Enable();
}

void CProjectGroupPage::choose_server() {
    if (waiting_)
        return;
    // server_names_ is set once a query has succeeded, so later clicks skip the query; after an
    // error it stays unset and the next click asks again.
    if (server_names_) {
        pick_server();
        return;
    }
    if (!server_names_query_) {
        show_settings_error(this, "未连接OrvaneCAT服务器。", page_caption);
        return;
    }
    run_request([this, query = server_names_query_] {
        // Held by a shared pointer because the worker fills the list and the answer, a
        // std::function that must be copyable, reads it afterwards.
        auto names = std::make_shared<std::vector<std::string>>();
        std::string error = query(*names);
        return std::function<void()>([this, names, error] {
            if (!error.empty()) {
                show_settings_error(this, error, page_caption);
                return;
            }
            server_names_ = std::move(*names);
            pick_server();
        });
    });
}

void CProjectGroupPage::pick_server() {
    if (server_names_->empty()) {
        show_settings_error(this, "没有可连接的服务器。", page_caption);
        return;
    }
    std::string current;
    {
        // The name is copied so that the lock is free while the dialog is open.
        const std::lock_guard guard(project_.binding_mutex);
        current = project_.server_name;
    }
    const std::optional<std::string> chosen = select_from_list(this, *server_names_, u"请选择服务器", current);
    if (!chosen || *chosen == current)
        return;
    if (project_.group_client)
        project_.group_client->disconnect(true);
    {
        const std::lock_guard guard(project_.binding_mutex);
        project_.server_name = *chosen;
    }
    server_->ChangeValue(grid::utf8_to_wx(*chosen));
    changed = true;
}

void CProjectGroupPage::choose_group() {
    if (waiting_)
        return;
    {
        const std::lock_guard guard(project_.binding_mutex);
        if (project_.server_name.empty()) {
            show_settings_error(this, "未输入服务器名称。", page_caption);
            return;
        }
    }
    // A valid address typed but not yet applied takes effect here, so that the list is not asked
    // for under the old one.
    apply_server_address();
    server::CProjectGroupClient* client = group_client_of(project_);
    if (!client) {
        show_settings_error(this, group_list_error, page_caption);
        return;
    }
    // client is a plain pointer used on the worker, so project_.group_client must not be replaced
    // until the query has returned.
    run_request([this, client] {
        auto groups = std::make_shared<std::vector<server::CGroupInfo>>();
        std::string error = client->get_group_list(*groups);
        return std::function<void()>([this, groups, error] {
            if (!error.empty()) {
                show_settings_error(this, error, page_caption);
                return;
            }
            if (groups->empty()) {
                show_settings_error(this, "没有已加入的项目组。", page_caption);
                return;
            }
            std::vector<std::string> names;
            for (const server::CGroupInfo& group : *groups)
                names.push_back(group.name);
            std::string current;
            {
                const std::lock_guard guard(project_.binding_mutex);
                current = project_.group_name;
            }
            const std::optional<std::string> chosen = select_from_list(this, names, u"请选择项目组", current);
            if (chosen && *chosen != current)
                set_group_name(*chosen);
        });
    });
}

void CProjectGroupPage::set_group_name(const std::string& name) {
    bool had_group = false;
    {
        const std::lock_guard guard(project_.binding_mutex);
        // Read before the name is overwritten: going from no group to a first one leaves the
        // client alone, while going from one group to another makes it forget the old one.
        had_group = !project_.group_name.empty();
        project_.group_name = name;
    }
    if (had_group)
        if (server::CProjectGroupClient* client = group_client_of(project_))
            client->forget_group();
    group_->ChangeValue(grid::utf8_to_wx(name));
    changed = true;
}

// Returns false only for an address that fails the check; an unchanged one gives true without a
// disconnect. The text is trimmed before it is checked and compared. A page that was not built has
// no field and nothing to apply.
bool CProjectGroupPage::apply_server_address() {
    if (!address_)
        return true;
    const std::u16string typed = grid::from_wx(address_->GetValue());
    const std::string address = wide_to_utf8(trim_spaces_w(typed));
    if (!is_valid_server_address(address))
        return false;
    {
        const std::lock_guard guard(project_.binding_mutex);
        if (address == project_.server_address)
            return true;
        project_.server_address = address;
    }
    if (project_.group_client)
        project_.group_client->disconnect(true);
    changed = true;
    return true;
}

bool CProjectGroupPage::can_leave() {
    if (apply_server_address())
        return true;
    show_settings_error(this, "不正确的服务器地址。", page_caption);
    address_->SetFocus();
    return false;
}

// Takes effect at the click, without waiting for the page to be left. Only the chosen bit is set
// or cleared; the new value is computed from the old one, so both steps stay under one lock.
void CProjectGroupPage::apply_option(bool terms) {
    const PROJECT_OPTIONS bit = terms ? PROJECT_UNREVIEWED_GROUP_TERMS : PROJECT_UNREVIEWED_GROUP_MEMORY;
    const bool on = (terms ? terms_ : memory_)->GetValue();
    {
        const std::lock_guard guard(project_.binding_mutex);
        project_.options = on ? (project_.options | bit) : (project_.options & ~bit);
    }
    changed = true;
    // Only an attached client gets a job, and the cache named in it follows the option that was
    // toggled.
    if (project_.group_client && project_.group_client->is_attached())
        project_.group_client->post_job(0, terms ? "clear_dict_cache" : "clear_tm_cache");
}

}  // namespace qelt
