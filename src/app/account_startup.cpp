#include "app/account_startup.h"

#include <wx/msgdlg.h>

#include <any>
#include <atomic>

#include "app/main_window_list.h"
#include "server/server_config.h"

namespace qelt::app {

namespace {

std::atomic<server::CQELTClientManager*> running_client{nullptr};

// The account worker's notices reach every main window.
class CMainWindowsSink final : public platform::IMessageSink {
public:
    void post(unsigned message, std::any payload) override {
        const int* value = std::any_cast<int>(&payload);
        broadcast_to_main_windows(static_cast<int>(message), value ? *value : 0);
    }
};

}  // namespace

bool CAccountStartup::sign_in(CSettingsStore& settings, const server::ASK_USER_FUNCTION& ask_user) {
    server::ACCOUNT_SERVER_ADDRESS address;
    if (!server::fetch_server_config(server::config_host_of(settings), address).empty()) {
        wxMessageBox(wxString::FromUTF8(SERVER_UNREACHABLE_MESSAGE), "OrvaneCAT", wxOK | wxICON_ERROR);
        return false;
    }
    client_ = std::make_unique<server::CQELTClientManager>(settings, std::make_shared<CMainWindowsSink>());
    if (!client_->connect_account_server(address, ask_user)) {
        client_.reset();
        return false;
    }
    running_client.store(client_.get());
    return true;
}

void CAccountStartup::stop() {
    running_client.store(nullptr);
    if (client_) client_->stop_account_worker();
    client_.reset();
}

server::CQELTClientManager* account_client() {
    return running_client.load();
}

}  // namespace qelt::app
