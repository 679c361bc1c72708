/*
 * Builds the account dialogs and runs their server calls through CServerRequest. On OK, the
 * sign-in and the password change check their fields, start a job that works on copies of the
 * typed texts, and end only from the completion function, when the error text is empty. A refusal
 * leaves the dialog open for another try. sign_in_dialog wraps the login dialog as the function
 * the client calls with its own login step, and relogin passes that function on.
 */
#include "serverview/account_dialogs.h"

#include "serverview/password_field.h"
#include "serverview/server_request.h"

#include "base/settings_store.h"
#include "grid/message_boxes.h"
#include "grid/wx_text.h"
#include "server/account_protocol.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"
#include "widgets/dialog_buttons.h"
#include "widgets/main_window_notices.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace qelt::serverview {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

std::string utf8_of(const wxTextCtrl& field) { return wide_to_utf8(grid::from_wx(field.GetValue())); }

// Leaves an equal value unwritten. A missing key differs from an empty value, so an empty string
// is then stored.
void set_if_changed(CSettingsStore& settings, std::string_view key, std::string_view value) {
    if (settings.get_value(key) != value) settings.set_value(key, value);
}

// A label and its text box in a grid of two columns.
wxFlexGridSizer* field_grid() {
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 8));
    // Extra width goes to the text boxes, not to the labels.
    grid->AddGrowableCol(1);
    return grid;
}

// `parent` becomes the label's parent and has to be the field's too, so a field inside a static
// box comes with the box and not with the dialog.
void add_field(wxWindow& parent, wxFlexGridSizer& grid, std::string_view label, wxTextCtrl* field) {
    grid.Add(new wxStaticText(&parent, wxID_ANY, ui(label)), wxSizerFlags().CentreVertical());
    field->SetMinSize(parent.FromDIP(wxSize(240, -1)));
    grid.Add(field, wxSizerFlags().Expand());
}

// The fields, an etched line and the buttons, with the dialog's margins; Enter confirms.
void lay_out(wxDialog& dialog, wxSizer* fields, wxSizer* buttons) {
    const int gap = dialog.FromDIP(8);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(fields, wxSizerFlags().Expand().Border(wxALL, gap));
    layout->Add(new wxStaticLine(&dialog), wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT, gap));
    layout->Add(buttons, wxSizerFlags().Expand().Border(wxALL, gap));
    // Fitting takes the size from the rows, so they are all in the sizer by now; centring in turn
    // needs the final size.
    dialog.SetSizerAndFit(layout);
    dialog.CentreOnParent();
    widgets::confirm_on_enter(dialog);
}

wxTextCtrl* password_box(wxWindow& parent, wxWindowID id) {
    return new wxTextCtrl(&parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
}

}  // namespace

// `settings` is held by reference and must outlive the dialog.
CLoginDlg::CLoginDlg(wxWindow* parent, CSettingsStore& settings, server::LOGIN_FUNCTION login)
    : wxDialog(parent, wxID_ANY, ui(login_caption)), settings_(settings), login_(std::move(login)),
      request_(std::make_unique<CServerRequest>(*this)) {
    const std::optional<std::string> account = settings_.get_value("account");
    account_ = new wxTextCtrl(this, ID_ACCOUNT_NAME, account ? ui(*account) : wxString());
    // The field learns only whether a password is stored. The stored text is handed over in on_ok,
    // where the field works out which password is meant.
    password_ = new CStoredPasswordField(this, ID_ACCOUNT_PASSWORD, settings_.get_value("password").has_value());
    auto* fields = field_grid();
    add_field(*this, *fields, "账号名称:", account_);
    add_field(*this, *fields, "账号密码:", password_);
    auto* buttons = widgets::ok_cancel_buttons(*this, true, true);
    // Has to follow ok_cancel_buttons, which makes the button; before that FindWindow would give
    // null.
    ok_ = static_cast<wxButton*>(FindWindow(wxID_OK));
    lay_out(*this, fields, buttons);
    // With a stored account only the password is left to type. The focus moves once the
    // dialog is shown, which GTK does after the constructor.
    if (account) CallAfter([this] { password_->SetFocus(); });
    Bind(wxEVT_BUTTON, &CLoginDlg::on_ok, this, wxID_OK);
}

// Defined here because the header only declares CServerRequest, and the unique_ptr needs the
// complete type to delete it.
CLoginDlg::~CLoginDlg() = default;

// Blocks the calling thread, so the window cannot repaint or react meanwhile. Without a latch
// there is nothing to wait for.
void CLoginDlg::wait_for_attempt() const {
    if (const auto latch = request_->latch()) latch->wait();
}

bool CLoginDlg::attempt_running() const { return request_->busy(); }

void CLoginDlg::on_ok(wxCommandEvent&) {
    // One attempt at a time: a further OK while one runs does nothing, whatever way it came.
    if (request_->busy()) return;
    // A name of spaces alone counts as missing. The password is not trimmed here, as spaces may
    // belong to it.
    const std::string account(trim_spaces(utf8_of(*account_)));
    if (account.empty()) {
        show_error(this, "账号名称未输入。", login_caption);
        account_->SetFocus();
        return;
    }
    const std::string password = password_->password(settings_.get_value("password"));
    if (password.empty()) {
        show_error(this, "账号密码未输入。", login_caption);
        password_->SetFocus();
        return;
    }
    set_waiting(true);
    // The job holds copies of the login function and the texts and never touches the dialog,
    // because Cancel can end the dialog while the job is still running.
    request_->start([login = login_, account, password] { return login(account, password); },
                    [this, account, password](const std::string& error) { on_attempt_done(account, password, error); });
}

// The account and password come from the attempt itself and not from the fields, so what is stored
// is what the server accepted. After a failure the settings stay as they were.
void CLoginDlg::on_attempt_done(const std::string& account, const std::string& password, const std::string& error) {
    // Comes before the error is handled: a disabled password field could not take the focus.
    set_waiting(false);
    if (!error.empty()) {
        show_error(this, error, login_caption);
        password_->SetFocus();
        return;
    }
    set_if_changed(settings_, "account", account);
    set_if_changed(settings_, "password", password);
    settings_.save();
    EndModal(wxID_OK);
}

// The fields and OK rest while the server answers; Cancel stays, and ends the dialog at once.
void CLoginDlg::set_waiting(bool waiting) {
    account_->Enable(!waiting);
    password_->Enable(!waiting);
    ok_->Enable(!waiting);
    SetCursor(waiting ? wxCursor(wxCURSOR_WAIT) : wxNullCursor);
}

CChangePasswordDlg::CChangePasswordDlg(wxWindow* parent, CHANGE_PASSWORD_FUNCTION change)
    : wxDialog(parent, wxID_ANY, ui(change_password_caption)), change_(std::move(change)),
      request_(std::make_unique<CServerRequest>(*this)) {
    // The old password takes ID_ACCOUNT_NAME because ID_ACCOUNT_PASSWORD has the same number,
    // 1002, as ID_NEW_PASSWORD. An ID has to be unique only within its own dialog.
    old_ = password_box(*this, ID_ACCOUNT_NAME);
    new_ = password_box(*this, ID_NEW_PASSWORD);
    verify_ = password_box(*this, ID_VERIFY_PASSWORD);
    auto* fields = field_grid();
    add_field(*this, *fields, "原密码:", old_);
    add_field(*this, *fields, "新密码:", new_);
    add_field(*this, *fields, "验证密码:", verify_);
    auto* buttons = widgets::ok_cancel_buttons(*this, true, true);
    ok_ = static_cast<wxButton*>(FindWindow(wxID_OK));
    lay_out(*this, fields, buttons);
    Bind(wxEVT_BUTTON, &CChangePasswordDlg::on_ok, this, wxID_OK);
}

CChangePasswordDlg::~CChangePasswordDlg() = default;

// on_ok drops the result: `return void(refuse(...))` reports the problem and leaves in one
// statement.
bool CChangePasswordDlg::refuse(std::string_view message, wxTextCtrl* field) {
    show_error(this, message, change_password_caption);
    field->SetFocus();
    return false;
}

void CChangePasswordDlg::on_ok(wxCommandEvent&) {
    if (request_->busy()) return;
    // All three texts go through replace_blanks before they are compared, so the checks judge the
    // same form that is sent.
    const std::string old_password = server::replace_blanks(utf8_of(*old_));
    const std::string new_password = server::replace_blanks(utf8_of(*new_));
    if (old_password.empty()) return void(refuse("旧密码未输入。", old_));
    if (new_password.empty()) return void(refuse("新密码未输入。", new_));
    if (server::replace_blanks(utf8_of(*verify_)) != new_password)
        return void(refuse("新密码和验证密码不一致。", verify_));
    // An unchanged password needs no request and still ends with OK. The test follows the
    // verification, so a mistyped repeat is reported even then.
    if (new_password == old_password) return EndModal(wxID_OK);
    // Only OK is disabled. Edits made during the wait do not reach the request, which has its own
    // copies.
    ok_->Disable();
    SetCursor(wxCursor(wxCURSOR_WAIT));
    request_->start([change = change_, old_password, new_password] { return change(old_password, new_password); },
                    [this](const std::string& error) {
                        ok_->Enable();
                        SetCursor(wxNullCursor);
                        if (!error.empty()) return show_error(this, error, change_password_caption);
                        EndModal(wxID_OK);
                    });
}

CAccountSettingsDlg::CAccountSettingsDlg(wxWindow* parent, CSettingsStore& settings, CHANGE_PASSWORD_FUNCTION change)
    : wxDialog(parent, wxID_ANY, ui(account_settings_caption)), settings_(settings), change_(std::move(change)) {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, ui("账号信息"));
    // The labels, fields and check box are children of the static box they are drawn in, while the
    // buttons belong to the dialog.
    wxWindow* inside = box->GetStaticBox();
    const std::optional<std::string> account = settings_.get_value("account");
    // For show only: on_ok does not read this box back.
    auto* name = new wxTextCtrl(inside, ID_ACCOUNT_NAME, account ? ui(*account) : wxString(), wxDefaultPosition,
                                wxDefaultSize, wxTE_READONLY);
    password_ = new CStoredPasswordField(inside, ID_ACCOUNT_PASSWORD, settings_.get_value("password").has_value());
    auto* fields = field_grid();
    add_field(*inside, *fields, "账号名称:", name);
    add_field(*inside, *fields, "账号密码:", password_);
    box->Add(fields, wxSizerFlags().Expand().Border(wxALL, FromDIP(8)));
    auto_login_ = new wxCheckBox(inside, ID_AUTO_LOGIN, widgets::with_access_key(ui("软件启动时自动登录"), 'A'));
    auto_login_->SetValue(settings_.is_auto_login());
    box->Add(auto_login_, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8)));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_CHANGE_PASSWORD, widgets::with_access_key(ui("更改密码"), 'P')));
    buttons->AddStretchSpacer();
    buttons->Add(widgets::ok_cancel_buttons(*this, true, true));
    lay_out(*this, box, buttons);
    Bind(wxEVT_BUTTON, &CAccountSettingsDlg::on_change_password, this, ID_CHANGE_PASSWORD);
    Bind(wxEVT_BUTTON, &CAccountSettingsDlg::on_ok, this, wxID_OK);
}

void CAccountSettingsDlg::on_change_password(wxCommandEvent&) {
    CChangePasswordDlg dialog(this, change_);
    // The change has stored the new password by now, so the field must stand for that one.
    // Otherwise text typed before the change could be written over it by on_ok.
    if (dialog.ShowModal() == wxID_OK) password_->stand_for_stored(settings_.get_value("password").has_value());
}

void CAccountSettingsDlg::on_ok(wxCommandEvent&) {
    // An emptied field stores an empty password: the user asked for no stored password.
    set_if_changed(settings_, "password", password_->password(settings_.get_value("password")));
    // With no stored key an unticked box differs too and writes "0".
    set_if_changed(settings_, "auto_login", auto_login_->GetValue() ? "1" : "0");
    settings_.save();
    EndModal(wxID_OK);
}

// The returned function keeps a reference to `settings`, which must outlive it. Each call shows a
// dialog of its own and gives true only when that ended with OK.
server::ASK_USER_FUNCTION sign_in_dialog(CSettingsStore& settings, bool wait_when_cancelled) {
    return [&settings, wait_when_cancelled](const server::LOGIN_FUNCTION& login) {
        CLoginDlg dialog(wxGetActiveWindow(), settings, login);
        const bool signed_in = dialog.ShowModal() == wxID_OK;
        // Cancel ends the modal loop while `login` may still be running. The dialog is hidden
        // before the wait, as it could not react during it, and the wait comes before the dialog
        // is destroyed at the end of the scope.
        if (!signed_in && wait_when_cancelled && dialog.attempt_running()) {
            dialog.Hide();
            dialog.wait_for_attempt();
        }
        return signed_in;
    };
}

void relogin(server::CQELTClientManager& client, CSettingsStore& settings) {
    // Windows are told only after success. With false there is no wait after a cancel, so `client`
    // must live until a running attempt has returned.
    if (client.ensure_logged_in(sign_in_dialog(settings, false)))
        widgets::notify_main_windows(server::WM_SERVER_CONNECTION_CHANGED, 1);
}

void show_account_settings(wxWindow* parent, CSettingsStore& settings, CHANGE_PASSWORD_FUNCTION change) {
    CAccountSettingsDlg dialog(parent, settings, std::move(change));
    dialog.ShowModal();
}

void show_account_info(wxWindow* parent, const CSettingsStore& settings) {
    const std::optional<std::string> account = settings.get_value("account");
    if (!account) {
        wxMessageBox(ui("无法获取账号信息。"), ui(account_info_caption), wxOK | wxICON_ERROR, nullptr);
        return;
    }
    wxDialog dialog(parent, wxID_ANY, ui(account_info_caption));
    auto* name = new wxStaticText(&dialog, ID_ACCOUNT_NAME, ui("账号名称: " + *account));
    auto* ok = new wxButton(&dialog, wxID_OK, widgets::with_access_key(ui("确定"), 'O'));
    ok->SetDefault();
    // There is no Cancel button, so Escape acts as a press of OK.
    dialog.SetEscapeId(wxID_OK);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok);
    buttons->AddStretchSpacer();
    auto* fields = new wxBoxSizer(wxVERTICAL);
    fields->Add(name, wxSizerFlags().Border(wxALL, dialog.FromDIP(4)));
    lay_out(dialog, fields, buttons);
    dialog.ShowModal();
}

}  // namespace qelt::serverview
