/*
 * Brings up the services that depend on the account server and takes them down again. Sign-in
 * fetches the address, connects the client, publishes it process-wide, then starts dictionaries,
 * translation engines, language models and assistants in turn. Several of these are given
 * callbacks holding the bare client pointer, so stop() ends the engines and assistants before it
 * destroys the client. Loading the shared data is a separate step that takes only the settings.
 */
#include "app/account_startup.h"

#include <wx/msgdlg.h>

#include <any>

#include "app/main_window_list.h"
#include "assistant/ai_assistant_manager.h"
#include "base/settings_store.h"
#include "base/user_data_folder.h"
#include "dictionary/online_dictionary.h"
#include "llm/llm_engine_manager.h"
#include "llm/local/llama_engine.h"
#include "llm/providers/llm_api.h"
#include "mt/local/ct2_translation_engine.h"
#include "mt/script/script_api.h"
#include "server/server_config.h"
#include "server/version_check.h"
#include "text/abbreviation_table.h"
#include "text/segment_rules.h"
#include "widgets/main_window_notices.h"

namespace qelt::app {

namespace {

// The account worker's notices reach every main window.
class CMainWindowsSink final : public platform::IMessageSink {
public:
    void post(unsigned message, std::any payload) override {
        // The pointer form of any_cast gives null instead of throwing, so a payload that is empty
        // or not an int is sent on as 0.
        const int* value = std::any_cast<int>(&payload);
        broadcast_to_main_windows(static_cast<int>(message), value ? *value : 0);
    }
};

}  // namespace

bool CAccountStartup::sign_in(CSettingsStore& settings, const server::ASK_USER_FUNCTION& ask_user) {
    server::ACCOUNT_SERVER_ADDRESS address;
    // The fetch returns an error text, so an empty result means success.
    if (!server::fetch_server_config(server::config_host_of(settings), address).empty()) {
        wxMessageBox(wxString::FromUTF8(SERVER_UNREACHABLE_MESSAGE), "OrvaneCAT", wxOK | wxICON_ERROR);
        return false;
    }
    widgets::install_main_window_notices(std::make_shared<CMainWindowsSink>());
    client_ = std::make_unique<server::CQELTClientManager>(settings, std::make_shared<CMainWindowsSink>());
    if (!client_->connect_account_server(address, ask_user)) {
        // A failed connection leaves no client behind and none published, so a later stop() finds
        // client_ null.
        client_.reset();
        return false;
    }
    // Published before the services start, since the dictionary callback finds the client through
    // account_client().
    server::install_account_client(client_.get());
    start_online_dictionaries();
    start_machine_translation(settings);
    start_language_models(settings);
    start_ai_assistants();
    return true;
}

void CAccountStartup::start_online_dictionaries() {
    // The scripts stay for the whole run: the dictionaries they made are shared with the views.
    static const auto scripts = std::make_shared<COnlineDictionaryScripts>([](std::uint16_t language, std::string& script) {
        // Looked up at each call instead of captured: the static scripts object outlives client_,
        // and after stop() a request gets the not-connected text.
        server::CQELTClientManager* client = server::account_client();
        return client ? client->get_online_dictionary(script, language) : std::string(server::not_connected_text);
    });
    reference_dictionary_manager().set_online_source(scripts);
}

void CAccountStartup::start_machine_translation(CSettingsStore& settings) {
    // The options are read, changed and written back so that the other fields keep their values;
    // this happens before the engine manager is made.
    HTTP_CLIENT_OPTIONS http = mt::script::script_http_options();
    http.ca_file = settings.get_value(server::ca_file_setting).value_or(std::string());
    mt::script::set_script_http_options(http);
    server::CQELTClientManager* client = client_.get();
    mt::MT_ENGINE_SOURCES sources;
    // The callback holds the bare client pointer, which stays valid because stop() resets engines_
    // before client_.
    sources.fetch_engine_script = [client](std::string_view key, std::string& script) {
        return client->get_online_translation_engine(script, key);
    };
    sources.make_local_engine = [] { return std::make_unique<mt::local::CCT2TranslationEngine>(); };
    engines_ = std::make_unique<mt::CMTEngineManager>(settings, std::make_shared<CMainWindowsSink>(), std::move(sources));
    mt::load_mt_engines(*engines_, [client](std::string& script) { return client->get_online_translation_settings(script); });
    mt::install_mt_engine_manager(engines_.get());
}

void CAccountStartup::start_language_models(const CSettingsStore& settings) {
    llm::LLM_PROVIDER_OPTIONS providers = llm::llm_provider_options();
    providers.ca_file = settings.get_value(server::ca_file_setting).value_or(std::string());
    if (auto host = settings.get_value(llm::ernie_token_host_setting)) providers.ernie_token_host = *host;
    llm::set_llm_provider_options(providers);
    server::CQELTClientManager* client = client_.get();
    // The local models live for the whole run, like the manager that loads them.
    static llm::CLlamaLocalEngines local_engines;
    llm::LLM_MANAGER_OPTIONS options;
    options.local_engines = &local_engines;
    options.user_folder = kept_user_data_folder();
    options.program_folder = get_program_folder();
    llm::load_llm_engines(
        [client](std::string& definition) { return client->get_ai_assistant_engine_settings(definition, "llm"); },
        std::move(options));
}

void CAccountStartup::start_ai_assistants() {
    load_ai_assistants(*client_, {kept_user_data_folder(), get_program_folder()});
}

// Also run by the destructor, so it must cope with a second call and with a sign-in that failed;
// users of the client end first, the client last.
void CAccountStartup::stop() {
    shutdown_ai_assistants();
    // Language-model workers may still be inside a request.
    llm::shutdown_llm_engines();
    // Engine workers may still be fetching scripts through the account client.
    mt::install_mt_engine_manager(nullptr);
    // Destroyed only after the global pointer to it was cleared, so a lookup does not return a
    // dead manager.
    engines_.reset();
    server::install_account_client(nullptr);
    if (client_) client_->stop_account_worker();
    client_.reset();
}

void load_shared_data(const CSettingsStore& settings) {
    const server::CONFIG_HOST host = server::config_host_of(settings);
    const auto fetch_latest = [&host]() -> std::optional<std::uint32_t> {
        std::uint32_t version = 0;
        // An empty optional tells a failed fetch apart from a version number of 0.
        if (!server::fetch_latest_version(host, version)) return std::nullopt;
        return version;
    };
    if (server::check_for_new_version(server::today_day_number(), fetch_latest))
        wxMessageBox(wxString::FromUTF8(server::new_version_message.data(), server::new_version_message.size()),
                     wxString::FromUTF8(server::new_version_caption.data(), server::new_version_caption.size()),
                     wxOK | wxICON_INFORMATION, wxGetActiveWindow());
    load_segment_rules();
    load_abbreviation_file();
}

}  // namespace qelt::app
