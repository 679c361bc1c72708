#pragma once
// The account dialogs: signing in (at start-up and by "重新登录"), the stored account with the
// automatic sign-in, the password change on the server and the account name. Sign-in and
// password change run on a thread of their own while the dialog stays painted; each dialog
// stores what it changed in the settings and saves them before it ends with OK, except the new
// password, which the change stores itself once the server took it, so that closing the dialog
// while the server answers loses nothing.

#include "server/account_client.h"

#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

namespace qelt {
class CSettingsStore;
}

namespace qelt::serverview {

class CServerRequest;
class CStoredPasswordField;

inline constexpr int ID_ACCOUNT_NAME = 1001;
inline constexpr int ID_ACCOUNT_PASSWORD = 1002;
inline constexpr int ID_AUTO_LOGIN = 1003;
inline constexpr int ID_CHANGE_PASSWORD = 1004;
inline constexpr int ID_NEW_PASSWORD = 1002;
inline constexpr int ID_VERIFY_PASSWORD = 1003;

inline constexpr std::string_view login_caption = "登录OrvaneCAT";
inline constexpr std::string_view account_settings_caption = "账号设置";
inline constexpr std::string_view change_password_caption = "更改密码";
inline constexpr std::string_view account_info_caption = "账号信息";

// The password change on the server: old and new password in, an error text out; a change the
// server took has stored the new password (the account client's does) before it returns.
using CHANGE_PASSWORD_FUNCTION = std::function<std::string(std::string_view old_password, std::string_view new_password)>;

class CLoginDlg final : public wxDialog {
public:
    CLoginDlg(wxWindow* parent, CSettingsStore& settings, server::LOGIN_FUNCTION login);
    ~CLoginDlg() override;

    // Waits until a sign-in attempt that the dialog left running has returned.
    void wait_for_attempt() const;
    bool attempt_running() const;

private:
    void on_ok(wxCommandEvent& event);
    void on_attempt_done(const std::string& account, const std::string& password, const std::string& error);
    void set_waiting(bool waiting);

    CSettingsStore& settings_;
    server::LOGIN_FUNCTION login_;
    wxTextCtrl* account_;
    CStoredPasswordField* password_;
    wxButton* ok_;
    std::unique_ptr<CServerRequest> request_;
};

class CChangePasswordDlg final : public wxDialog {
public:
    CChangePasswordDlg(wxWindow* parent, CHANGE_PASSWORD_FUNCTION change);
    ~CChangePasswordDlg() override;

private:
    void on_ok(wxCommandEvent& event);
    bool refuse(std::string_view message, wxTextCtrl* field);

    CHANGE_PASSWORD_FUNCTION change_;
    wxTextCtrl* old_;
    wxTextCtrl* new_;
    wxTextCtrl* verify_;
    wxButton* ok_;
    std::unique_ptr<CServerRequest> request_;
};

class CAccountSettingsDlg final : public wxDialog {
public:
    CAccountSettingsDlg(wxWindow* parent, CSettingsStore& settings, CHANGE_PASSWORD_FUNCTION change);

private:
    void on_change_password(wxCommandEvent& event);
    void on_ok(wxCommandEvent& event);

    CSettingsStore& settings_;
    CHANGE_PASSWORD_FUNCTION change_;
    CStoredPasswordField* password_;
    wxCheckBox* auto_login_;
};

// Asks through the sign-in dialog over the active window. At start-up (`wait_when_cancelled`),
// a cancel while an attempt runs waits for the attempt after the dialog has gone, so the client
// it uses can be dropped safely.
server::ASK_USER_FUNCTION sign_in_dialog(CSettingsStore& settings, bool wait_when_cancelled);

// "重新登录": signs in through the dialog unless connected, then tells every main window.
void relogin(server::CQELTClientManager& client, CSettingsStore& settings);

void show_account_settings(wxWindow* parent, CSettingsStore& settings, CHANGE_PASSWORD_FUNCTION change);
// The account name, or "无法获取账号信息。" when no account is stored.
void show_account_info(wxWindow* parent, const CSettingsStore& settings);

}  // namespace qelt::serverview
