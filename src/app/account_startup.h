#pragma once
// The account steps of the start-up: where the account server is (from the configuration host)
// and the sign-in, before any main window opens; the account client then serves the process until
// the shutdown stops its worker. The machine-translation engines, which the account server
// describes, are set up right after the sign-in and stopped first; so are the language models and
// the AI assistant.

#include <memory>

#include "mt/mt_engine_manager.h"
#include "server/account_client.h"

namespace qelt {
class CSettingsStore;
}

namespace qelt::app {

inline constexpr const char* SERVER_UNREACHABLE_MESSAGE = "无法连接OrvaneCAT服务器。";

class CAccountStartup {
public:
    CAccountStartup() = default;
    ~CAccountStartup() { stop(); }
    CAccountStartup(const CAccountStartup&) = delete;
    CAccountStartup& operator=(const CAccountStartup&) = delete;

    // Fetches the server's address (a failure is told in a message box) and signs in, asking the
    // user when the stored account does not work. False when the program must end.
    bool sign_in(CSettingsStore& settings, const server::ASK_USER_FUNCTION& ask_user);
    // Ends the client's worker (the first step of the shutdown).
    void stop();

private:
    // The online dictionaries' scripts come through the account client.
    void start_online_dictionaries();
    void start_machine_translation(CSettingsStore& settings);
    // The language-model engines the account server describes, when it describes any.
    void start_language_models(const CSettingsStore& settings);
    // The AI assistant's pages and the user's commands, when the account server defines assistants.
    void start_ai_assistants();

    std::unique_ptr<server::CQELTClientManager> client_;
    std::unique_ptr<mt::CMTEngineManager> engines_;
};

// The shared data every window uses, loaded once after the sign-in: the weekly look for a newer
// version (told in a message box), the segmentation rules and the abbreviation table.
void load_shared_data(const CSettingsStore& settings);

}  // namespace qelt::app
