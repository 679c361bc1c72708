#pragma once
// The one registry of the AI assistant per process: the assistant pages the account server
// defines, in the user's order and visibility ("assistant.cfg"), and the user's commands
// ("assistant.cmd"). Built at start-up after the sign-in; every main window reads it and the
// command dialog and the AI settings sheet change it. Without a usable definition there is no
// registry, and then no assistants and no commands.

#include "assistant/ai_assistant_definition.h"
#include "assistant/ai_assistant_files.h"
#include "project/language_variables.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

namespace server {
class CQELTClientManager;
}

// Where the registry keeps its files: the user's folder (read and written), and the program folder
// whose "data/assistant.cmd" gives the first commands.
struct AI_ASSISTANT_FOLDERS {
    std::filesystem::path user_folder;
    std::filesystem::path program_folder;
};

class CAIAssistantManager {
public:
    explicit CAIAssistantManager(AI_ASSISTANT_FOLDERS folders) : folders_(std::move(folders)) {}

    // Loading, before the registry is published. True when the definition kept an assistant.
    bool parse_assistants(std::string_view definition);
    void load_assistant_config();
    // The user's "assistant.cmd", or the shipped one when the user has none; a damaged user file
    // gives no commands.
    void load_commands();

    // Every assistant in display order, hidden ones included.
    std::vector<CAIAssistantInfo> get_assistants() const;
    // The shown assistants in display order: display name and code.
    std::vector<std::pair<std::u16string, std::string>> get_visible_assistants() const;
    // The page of the first assistant with the code; empty when there is none.
    std::string get_assistant_url(std::string_view code) const;

    std::vector<AI_ASSISTANT_COMMAND> get_commands() const;
    std::vector<std::string> get_command_names() const;
    // The content of the last command with the name (an empty text when there is none) expanded
    // with the variables.
    std::string expand_command(const TEMPLATE_VARIABLES& variables, std::string_view name) const;

    // Takes the new list when it differs from the held one and writes "assistant.cmd"; true when
    // it changed. A failed write keeps the old file whole and leaves its text in `write_error`.
    bool save_commands(std::vector<AI_ASSISTANT_COMMAND> commands, std::string* write_error = nullptr);
    // Orders and shows or hides the assistants by the list (every assistant the settings sheet
    // lists, in its order) and writes "assistant.cfg"; true when it changed.
    bool save_assistant_config(std::vector<AI_ASSISTANT_CONFIG> entries);

private:
    // Orders the assistants by the entries; called under the lock once published.
    void order_assistants(const std::vector<AI_ASSISTANT_CONFIG>& entries);
    std::vector<AI_ASSISTANT_CONFIG> config_of_assistants() const;

    const AI_ASSISTANT_FOLDERS folders_;
    mutable std::mutex lock_;
    std::vector<AI_ASSISTANT_CONFIG> config_;
    std::vector<std::unique_ptr<CAIAssistantInfoEx>> assistants_;
    std::vector<AI_ASSISTANT_COMMAND> commands_;
};

// The registry, or null when none was built.
CAIAssistantManager* get_ai_assistant_manager();
// Builds a registry from the definition and publishes it; an unusable definition leaves the one
// published before (and reads no file). True when published.
bool build_ai_assistant_manager(std::string_view definition, AI_ASSISTANT_FOLDERS folders);
// The start-up step after the sign-in: asks the account server for the definition "assistant".
void load_ai_assistants(server::CQELTClientManager& client, AI_ASSISTANT_FOLDERS folders);
// Drops the registry at the end of the run, when no window reads it any more.
void shutdown_ai_assistants();

}  // namespace qelt
