// The account dialogs against the stand-in account server: signing in at start-up and again
// after the connection was lost, the stored account and its password, the password change.
#include "serverview/account_dialogs.h"

#include "serverview/password_field.h"
#include "server/account_peer.h"

#include "base/settings_store.h"
#include "platform/message_sink.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/gate.h"
#include "testing/test_home.h"
#include "testing/ui.h"
#include "widgets/main_window_notices.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qelt::serverview {
namespace {

using namespace std::chrono_literals;
using qelt::testing::click_button;
using qelt::testing::find_control;

// The fixture holds what one test shares: a home folder, the settings, the peer process and the
// dialog script. A test queues its answers in script_ before the call that opens the dialogs,
// because that call returns after the dialogs have closed.
class AccountDialogsTest : public ::testing::Test {
protected:
    // The notice target is installed for the whole program rather than per fixture, so it is
    // cleared here. Otherwise a queue installed by one test would still be registered while the
    // next one runs.
    void TearDown() override { widgets::install_main_window_notices(nullptr); }

    // A second call replaces the peer: the new process is started first, then the assignment
    // destroys the old one. Clients made before that still point at the old port.
    void start_peer(std::vector<std::string> switches = {}) { peer_ = server::start_account_peer(std::move(switches)); }
    // Reads the port from the running peer, so start_peer() has to come first; peer_ is null until
    // then.
    server::ACCOUNT_SERVER_ADDRESS address() const { return {"127.0.0.1", peer_->port()}; }
    std::unique_ptr<server::CQELTClientManager> make_client() {
        return std::make_unique<server::CQELTClientManager>(
            settings_, nullptr, server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts(), 20000ms});
    }
    // Puts the peer's own valid account into the settings. With auto_login "1" a client signs in
    // without asking; with "0" the sign-in dialog comes up with the account filled in.
    void store_account(const char* auto_login) {
        settings_.set_value("auto_login", auto_login);
        settings_.set_value("account", server::peer_account);
        settings_.set_value("password", server::peer_password);
    }
    // The result of the lookup is dereferenced unchecked, so the id must belong to a wxTextCtrl
    // that exists in this dialog.
    static wxTextCtrl& field(wxWindow& dialog, int id) { return *find_control<wxTextCtrl>(dialog, id); }
    // A cast to a reference throws std::bad_cast when the script step meets some other dialog, so
    // a step that got out of order fails instead of driving the wrong window.
    static CLoginDlg& login_dialog(wxDialog& dialog) { return dynamic_cast<CLoginDlg&>(dialog); }
    // Clicks OK and lets the sign-in attempt come back.
    static void sign_in(wxDialog& dialog) {
        // The click starts an attempt whose answer comes later, through the event loop. Waiting
        // ends in one of two ways: the dialog closed, which is success, or it stayed open with no
        // attempt running, which is a refusal. The last pump handles events still queued, so that
        // callers can look at the focus or the fields.
        click_button(dialog, wxID_OK);
        EXPECT_TRUE(qelt::testing::pump_until([&] { return !dialog.IsModal() || !login_dialog(dialog).attempt_running(); }));
        qelt::testing::pump_events();
    }
    // Every byte under the test's home folder, settings included.
    bool some_file_holds(std::string_view bytes) const {
        // Files are opened in binary mode and read whole, so the bytes are compared untranslated
        // and a match cannot be split between two reads. An empty `bytes` would match the first
        // regular file found.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (content.find(bytes) != std::string::npos) return true;
        }
        return false;
    }

    // Declared first so that it is built before the settings store and destroyed after the other
    // members; the store's files lie in this folder.
    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    std::unique_ptr<qelt::testing::CPeerProcess> peer_;
    qelt::testing::CDialogScript script_;
};

TEST_F(AccountDialogsTest, AStartWithoutStoredAccountAsksChecksTheFieldsAndKeepsTheAccount) {
    start_peer();
    // Automatic sign-in is on, but no account is stored, so the dialog still has to ask.
    settings_.set_value("auto_login", "1");
    auto client = make_client();
    bool password_focused_after_refusal = false;
    // The step runs when the dialog is about to be shown. Returning wxID_NONE leaves the dialog to
    // its own modal loop, and the CallAfter body then works it from inside that loop. Capturing
    // the test's locals by reference holds because connect_account_server() does not return before
    // the dialog is done.
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            qelt::testing::save_screenshot(dialog, "login_dialog");
            EXPECT_EQ(field(dialog, ID_ACCOUNT_NAME).GetValue(), "");
            // Both fields are empty here, and the name is complained about first. The next click
            // has a name but no password and gets the second message. Neither click reaches the
            // server, so there is no attempt to wait for.
            click_button(dialog, wxID_OK);
            // The blanks around the name are there to be trimmed: the account stored at the end is
            // "alice".
            field(dialog, ID_ACCOUNT_NAME).SetValue("  alice ");
            click_button(dialog, wxID_OK);
            field(dialog, ID_ACCOUNT_PASSWORD).SetValue("wrong");
            sign_in(dialog);
            // Kept in a local because the dialog goes on to sign in and close; the check follows
            // after the call. After a refusal the password is the field to retype, so it should
            // have the focus.
            password_focused_after_refusal = wxWindow::FindFocus() == &field(dialog, ID_ACCOUNT_PASSWORD);
            field(dialog, ID_ACCOUNT_PASSWORD).SetValue(server::peer_password);
            // Enter confirms from the text box.
            qelt::testing::send_char_hook(field(dialog, ID_ACCOUNT_PASSWORD), WXK_RETURN);
            EXPECT_TRUE(qelt::testing::pump_until([&] { return !dialog.IsModal(); }));
        });
        return wxID_NONE;
    });
    // One answer for each message box the dialog raises: missing name, missing password, wrong
    // password. They are queued behind the dialog's own step because steps are taken in the order
    // the dialogs appear.
    for (int i = 0; i < 3; ++i) script_.answer(wxID_OK);

    EXPECT_TRUE(client->connect_account_server(address(), sign_in_dialog(settings_, true)));
    // Entries read "title|message", and the sign-in dialog itself has no message. It appears once
    // in the list although two attempts were made, so the refusal left the same dialog open.
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"登录OrvaneCAT|", "登录OrvaneCAT|账号名称未输入。",
                                                        "登录OrvaneCAT|账号密码未输入。", "登录OrvaneCAT|账号或密码错误。"}));
    EXPECT_TRUE(password_focused_after_refusal);
    EXPECT_TRUE(client->is_connected());
    EXPECT_EQ(settings_.get_value("account"), "alice");
    EXPECT_EQ(settings_.get_value("password"), server::peer_password);
    // Kept protected: no file of the test's home holds the password's bytes.
    EXPECT_FALSE(some_file_holds(server::peer_password));
    client->stop_account_worker();
}

TEST_F(AccountDialogsTest, CancelEndsTheStartAtOnceEvenWhileAnAttemptWaits) {
    // The peer leaves the sign-in unanswered, which keeps the attempt running until Escape is
    // pressed.
    start_peer({"--mute-login"});
    settings_.set_value("auto_login", "0");
    auto client = make_client();
    bool closed_while_waiting = false;
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            field(dialog, ID_ACCOUNT_NAME).SetValue("alice");
            field(dialog, ID_ACCOUNT_PASSWORD).SetValue("x");
            // A plain click instead of sign_in(), which would pump until the attempt came back and
            // so miss the moment this test is about.
            click_button(dialog, wxID_OK);
            closed_while_waiting = login_dialog(dialog).attempt_running();
            qelt::testing::press_escape(dialog);
        });
        return wxID_NONE;
    });
    // Cancelling makes the whole connect fail, and the name typed into the dialog is not stored:
    // the settings have no "account" value at all, which differs from an empty one.
    EXPECT_FALSE(client->connect_account_server(address(), sign_in_dialog(settings_, true)));
    EXPECT_TRUE(closed_while_waiting);
    EXPECT_FALSE(settings_.get_value("account"));
}

TEST_F(AccountDialogsTest, AStoredPasswordIsNeverShownAndStandsForItselfUntilRetyped) {
    start_peer();
    // With auto_login "0" the stored account fills the dialog but does not sign in by itself.
    store_account("0");
    auto client = make_client();
    std::string shown;
    bool password_focused = false;
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            // Lets the dialog finish its own start-up events first, so the focus read below is the
            // one the user would find.
            qelt::testing::pump_events();
            EXPECT_EQ(field(dialog, ID_ACCOUNT_NAME).GetValue(), "alice");
            shown = field(dialog, ID_ACCOUNT_PASSWORD).GetValue().utf8_string();
            password_focused = wxWindow::FindFocus() == &field(dialog, ID_ACCOUNT_PASSWORD);
            // Nothing was typed, so a successful sign-in means the stored password was sent and
            // not the text standing in the field.
            sign_in(dialog);
        });
        return wxID_NONE;
    });
    EXPECT_TRUE(client->connect_account_server(address(), sign_in_dialog(settings_, true)));
    EXPECT_FALSE(shown.empty());
    // A search rather than a comparison: the field must not contain the password even as part of a
    // longer text.
    EXPECT_EQ(shown.find(server::peer_password), std::string::npos);
    EXPECT_TRUE(password_focused);
    client->stop_account_worker();
}

TEST_F(AccountDialogsTest, SigningInAgainAfterTheServerDroppedTheConnectionTellsEveryMainWindow) {
    start_peer({"--close-after", "1"});
    store_account("1");
    auto client = make_client();
    // The callback stands for the sign-in dialog and declines. The connect can therefore succeed
    // only if the stored account signs in without asking; the later tests use the same callback
    // for that reason.
    ASSERT_TRUE(client->connect_account_server(address(), [](const server::LOGIN_FUNCTION&) { return false; }));
    std::vector<std::string> names;
    client->get_cooperative_server_list(names);
    // Waits for the peer's own report of the close. Without it the next request could still travel
    // over the old connection and the client would not notice the loss.
    ASSERT_TRUE(peer_->wait_for_lines("closed", 1, 5s));
    // The next request finds the connection gone.
    client->get_cooperative_server_list(names);
    ASSERT_FALSE(client->is_connected());

    // Stands in for the main windows. It is installed after the connection was lost, so the notice
    // taken from it below comes from the new sign-in.
    const auto windows = std::make_shared<platform::CMessageQueue>();
    widgets::install_main_window_notices(windows);
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] { sign_in(dialog); });
        return wxID_NONE;
    });
    relogin(*client, settings_);
    EXPECT_TRUE(client->is_connected());
    // Waits up to five seconds for the notice. The payload must hold an int, since any_cast throws
    // for another type, and 1 goes with the connection that is back.
    const auto notice = windows->take(5s);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->message, server::WM_SERVER_CONNECTION_CHANGED);
    EXPECT_EQ(std::any_cast<int>(notice->payload), 1);
    client->stop_account_worker();
}

TEST_F(AccountDialogsTest, PasswordChangeChecksTheFieldsSendsOnlyANewPasswordAndTheNextSignInNeedsIt) {
    start_peer();
    store_account("1");
    auto client = make_client();
    ASSERT_TRUE(client->connect_account_server(address(), [](const server::LOGIN_FUNCTION&) { return false; }));
    // The dialogs get the change as a function and do not see the client. It refers to `client`,
    // which has to live until the function is no longer called.
    const auto change = [&client](std::string_view old_password, std::string_view new_password) {
        return client->change_user_password(old_password, new_password);
    };
    const std::string new_password = "new pass";  // the blank becomes an underscore
    std::string settings_field;
    // The step for the settings dialog comes first. Its three clicks on the change button then use
    // up the three password dialog steps queued below, with the answer to the mismatch message
    // between the first and the second.
    script_.then([&](wxDialog& settings_dialog) {
        settings_dialog.CallAfter([&] {
            qelt::testing::save_screenshot(settings_dialog, "account_settings_dialog");
            settings_field = field(settings_dialog, ID_ACCOUNT_PASSWORD).GetValue().utf8_string();
            EXPECT_TRUE(find_control<wxCheckBox>(settings_dialog, ID_AUTO_LOGIN)->GetValue());
            // First: verification differs; then the same password, which ends the dialog unsent.
            click_button(settings_dialog, ID_CHANGE_PASSWORD);
            // A click returns once the password dialog it opened has closed, so these dialogs
            // follow one another and OK is pressed after the last.
            click_button(settings_dialog, ID_CHANGE_PASSWORD);
            click_button(settings_dialog, ID_CHANGE_PASSWORD);
            click_button(settings_dialog, wxID_OK);
        });
        return wxID_NONE;
    });
    // In the password dialog the old password sits in the control with ID_ACCOUNT_NAME, the id
    // that names the account field in the sign-in dialog.
    const auto fill = [](wxDialog& dialog, const std::string& old_text, const std::string& new_text,
                         const std::string& verify) {
        field(dialog, ID_ACCOUNT_NAME).SetValue(wxString::FromUTF8(old_text));
        field(dialog, ID_NEW_PASSWORD).SetValue(wxString::FromUTF8(new_text));
        field(dialog, ID_VERIFY_PASSWORD).SetValue(wxString::FromUTF8(verify));
    };
    std::size_t received_before_same = 0;
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            qelt::testing::save_screenshot(dialog, "change_password_dialog");
            // "a" and "b" differ, so OK brings a message and leaves the dialog open; Escape then
            // closes it.
            fill(dialog, server::peer_password, "a", "b");
            click_button(dialog, wxID_OK);
            qelt::testing::press_escape(dialog);
        });
        return wxID_NONE;
    });
    script_.answer(wxID_OK);
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            // Counts the requests the peer has logged before OK is clicked. The third dialog
            // compares against this number, which shows that entering the same password sent
            // nothing.
            received_before_same = peer_->lines_after("recv").size();
            fill(dialog, server::peer_password, server::peer_password, server::peer_password);
            click_button(dialog, wxID_OK);
            // No pumping before this check: with an unchanged password there is no answer to wait
            // for, so the dialog must be closed when the click returns.
            EXPECT_FALSE(dialog.IsModal());
        });
        return wxID_NONE;
    });
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            EXPECT_EQ(peer_->lines_after("recv").size(), received_before_same);
            fill(dialog, server::peer_password, new_password, new_password);
            click_button(dialog, wxID_OK);
            // This change does go to the server, and the dialog closes when the answer has
            // arrived.
            EXPECT_TRUE(qelt::testing::pump_until([&] { return !dialog.IsModal(); }));
        });
        return wxID_NONE;
    });
    show_account_settings(nullptr, settings_, change);

    // Index 2 because the settings dialog is entry 0, the first password dialog entry 1, and the
    // mismatch message follows.
    EXPECT_EQ(script_.asked.at(2), "更改密码|新密码和验证密码不一致。");
    EXPECT_FALSE(settings_field.empty());
    EXPECT_EQ(settings_field.find(server::peer_password), std::string::npos);
    // The text typed was "new pass"; what is stored is the form with the underscore, the same one
    // the server accepts below.
    EXPECT_EQ(settings_.get_value("password"), "new_pass");
    EXPECT_EQ(settings_.get_value("auto_login"), "1");
    client->stop_account_worker();

    // The next start: the old password is refused, the new one signs in.
    settings_.set_value("password", server::peer_password);
    // The old password is back in the settings, so the automatic sign-in is refused and the client
    // falls back to the callback.
    auto next = make_client();
    std::string old_refused;
    EXPECT_TRUE(next->connect_account_server(address(), [&](const server::LOGIN_FUNCTION& login) {
        // The sign-in function returns the error text, empty on success. The old password yields
        // the refusal kept here, then "new_pass" yields "", which makes the callback return true.
        old_refused = login(server::peer_account, server::peer_password);
        return login(server::peer_account, "new_pass").empty();
    }));
    EXPECT_EQ(old_refused, "账号或密码错误。");
    next->stop_account_worker();
}

// The account server never answers the change: the password dialog keeps painting and taking
// input while its change waits, and Escape closes it at once.
TEST_F(AccountDialogsTest, APasswordChangeThatWaitsKeepsTheDialogLiveAndEscapeClosesItAtOnce) {
    // This switch mutes the commands but not the sign-in, so the connect below succeeds and the
    // password change is what stays unanswered.
    start_peer({"--mute-commands"});
    store_account("1");
    auto client = make_client();
    ASSERT_TRUE(client->connect_account_server(address(), [](const server::LOGIN_FUNCTION&) { return false; }));
    const auto change = [&client](std::string_view old_password, std::string_view new_password) {
        return client->change_user_password(old_password, new_password);
    };
    script_.then([&](wxDialog& settings_dialog) {
        settings_dialog.CallAfter([&] {
            click_button(settings_dialog, ID_CHANGE_PASSWORD);
            // Runs once the password dialog has closed, because the click before it does not
            // return earlier.
            click_button(settings_dialog, wxID_CANCEL);
        });
        return wxID_NONE;
    });
    bool waited_with_ok_disabled = false;
    bool typed_while_waiting = false;
    std::chrono::steady_clock::duration escape_took{};
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            field(dialog, ID_ACCOUNT_NAME).SetValue(wxString::FromUTF8(server::peer_password));
            field(dialog, ID_NEW_PASSWORD).SetValue("fresh");
            field(dialog, ID_VERIFY_PASSWORD).SetValue("fresh");
            click_button(dialog, wxID_OK);
            qelt::testing::pump_events();
            // The dialog is still open but OK is disabled, which keeps a second change from being
            // sent while the first one waits.
            waited_with_ok_disabled = dialog.IsModal() && !dialog.FindWindow(wxID_OK)->IsEnabled();
            field(dialog, ID_VERIFY_PASSWORD).SetValue("typed");
            // Repaints at once instead of waiting for the next paint event, so painting is
            // exercised while the change is still out.
            dialog.Update();
            typed_while_waiting = field(dialog, ID_VERIFY_PASSWORD).GetValue() == "typed";
            // The clock covers Escape alone. The dialog must have left its loop when the key press
            // returns, without further pumping and without the server's answer.
            const auto start = std::chrono::steady_clock::now();
            qelt::testing::press_escape(dialog);
            EXPECT_FALSE(dialog.IsModal());
            escape_took = std::chrono::steady_clock::now() - start;
        });
        return wxID_NONE;
    });
    show_account_settings(nullptr, settings_, change);
    EXPECT_TRUE(waited_with_ok_disabled);
    EXPECT_TRUE(typed_while_waiting);
    EXPECT_LT(escape_took, 1000ms);
    EXPECT_TRUE(script_.all_answered());
    client->stop_account_worker();
}

// The password dialog is closed while its change is held back from the server; the server's
// answer still decides the stored password. One it took is stored and saved, so the next start
// signs in with it; a refused one leaves the stored password as it was.
TEST_F(AccountDialogsTest, AChangeAnsweredAfterItsDialogClosedStillDecidesTheStoredPassword) {
    // `error` is the text the change returns, empty when the server took it; `stored` is the
    // password the settings must hold afterwards.
    struct Case {
        const char* name;
        const char* old_password;
        const char* error;
        const char* stored;
    };
    const Case cases[] = {
        {"taken", server::peer_password, "", "fresh"},
        {"refused", "wrong", "不正确的用户密码。", server::peer_password},
    };
    // Each round starts a new peer with its original password and stores the account again, so the
    // "fresh" password of the first round does not leak into the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_peer();
        store_account("1");
        // Puts the original password on disk, so the check of the saved settings at the end can
        // tell a newly saved password from the old one.
        ASSERT_EQ(settings_.save(), "");
        auto client = make_client();
        ASSERT_TRUE(client->connect_account_server(address(), [](const server::LOGIN_FUNCTION&) { return false; }));
        qelt::testing::CGate dialog_closed;
        qelt::testing::CGate answered;
        std::string error;
        const auto change = [&](std::string_view old_password, std::string_view new_password) {
            // Holds the change back until the test has seen the dialog close. The function has to
            // run off the UI thread for this, since the UI thread is the one that opens the gate.
            dialog_closed.wait();
            // The answer is copied before the gate opens: once it is open the test reads and drops `error`.
            std::string answer = client->change_user_password(old_password, new_password);
            error = answer;
            answered.open();
            return answer;
        };
        script_.then([&](wxDialog& settings_dialog) {
            settings_dialog.CallAfter([&] {
                click_button(settings_dialog, ID_CHANGE_PASSWORD);
                click_button(settings_dialog, wxID_CANCEL);
            });
            return wxID_NONE;
        });
        script_.then([&](wxDialog& dialog) {
            dialog.CallAfter([&] {
                field(dialog, ID_ACCOUNT_NAME).SetValue(wxString::FromUTF8(c.old_password));
                field(dialog, ID_NEW_PASSWORD).SetValue("fresh");
                field(dialog, ID_VERIFY_PASSWORD).SetValue("fresh");
                click_button(dialog, wxID_OK);
                // The change is still held at the gate, so the dialog closes with no answer in
                // sight.
                qelt::testing::press_escape(dialog);
                EXPECT_FALSE(dialog.IsModal());
            });
            return wxID_NONE;
        });
        show_account_settings(nullptr, settings_, change);
        EXPECT_TRUE(script_.all_answered());
        // The dialogs are gone and the server has not been asked yet, so the settings must still
        // hold the old password.
        EXPECT_EQ(settings_.get_value("password"), server::peer_password);

        dialog_closed.open();
        EXPECT_TRUE(qelt::testing::pump_until([&] { return answered.is_open(); }));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(settings_.get_value("password"), c.stored);
        client->stop_account_worker();

        // The next start reads the saved settings and signs in with them by itself.
        CSettingsStore saved;
        EXPECT_EQ(saved.get_value("password"), c.stored);
        // Built on `saved` and not on settings_, so this client knows just what was written to
        // disk. In the "taken" round that is "fresh", although the test itself last saved the old
        // password.
        server::CQELTClientManager next(saved, nullptr, server::ACCOUNT_CLIENT_OPTIONS{server::short_timeouts(), 20000ms});
        EXPECT_TRUE(next.connect_account_server(address(), [](const server::LOGIN_FUNCTION&) { return false; }));
        next.stop_account_worker();
    }
}

TEST_F(AccountDialogsTest, AccountSettingsStoreAnEmptiedPasswordAndTheAutomaticSignIn) {
    // No auto_login value is set. The dialog shows that as an unticked box, and OK writes it down
    // as "0".
    settings_.set_value("account", "alice");
    settings_.set_value("password", "kept");
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            EXPECT_FALSE(find_control<wxCheckBox>(dialog, ID_AUTO_LOGIN)->GetValue());
            // Clearing the field counts as retyping it: "kept" is replaced by an empty password.
            // An untouched field would stand for the stored one.
            field(dialog, ID_ACCOUNT_PASSWORD).SetValue("");
            click_button(dialog, wxID_OK);
        });
        return wxID_NONE;
    });
    // No peer and no change function are needed, because the test does not press the change
    // button.
    show_account_settings(nullptr, settings_, {});
    EXPECT_EQ(settings_.get_value("password"), "");
    EXPECT_EQ(settings_.get_value("auto_login"), "0");
}

TEST_F(AccountDialogsTest, AccountInformationShowsTheNameOrSaysThereIsNone) {
    // Without a stored account a message appears instead of the information dialog; it is entry 0
    // in script_.asked.
    show_account_info(nullptr, settings_);
    settings_.set_value("account", "alice");
    std::string line;
    script_.then([&](wxDialog& dialog) {
        line = find_control<wxStaticText>(dialog, ID_ACCOUNT_NAME)->GetLabel().utf8_string();
        // Once shown: before, the dialog has painted nothing.
        dialog.CallAfter([&dialog] {
            qelt::testing::save_screenshot(dialog, "account_info_dialog");
            click_button(dialog, wxID_OK);
        });
        return wxID_NONE;
    });
    show_account_info(nullptr, settings_);
    EXPECT_EQ(script_.asked.at(0), "账号信息|无法获取账号信息。");
    EXPECT_EQ(line, "账号名称: alice");
}

}  // namespace
}  // namespace qelt::serverview
