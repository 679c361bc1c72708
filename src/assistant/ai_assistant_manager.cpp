/*
 * Holds the assistants and commands in memory behind one lock, and a published instance behind
 * another. A new registry is filled completely before it is published, so its loading steps take
 * no lock; parsing comes first because the stored order is applied to the parsed assistants.
 * Readers get copies, never references into the lists. A save changes memory under the lock and
 * writes the file after releasing it, so the change holds even if the write fails.
 */
#include "assistant/ai_assistant_manager.h"

#include "assistant/prompt_template.h"
#include "base/file_io.h"
#include "platform/file_descriptor.h"
#include "server/account_client.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <optional>

namespace qelt {

namespace {

// Guards the pointer below, not the registry's contents, which have their own lock.
std::mutex instance_lock;
std::unique_ptr<CAIAssistantManager> instance;

}  // namespace

bool CAIAssistantManager::parse_assistants(std::string_view definition) {
    assistants_ = parse_assistant_definition(definition);
    return !assistants_.empty();
}

void CAIAssistantManager::load_assistant_config() {
    const std::optional<std::string> image = read_whole_file(folders_.user_folder / assistant_config_file_name);
    // Without a file, or with one that gives no entries, the server's order stands and all
    // assistants are shown.
    if (image) order_assistants(parse_assistant_config(*image));
    // Codes the server no longer sends drop out; new assistants come last, shown.
    config_ = config_of_assistants();
}

void CAIAssistantManager::load_commands() {
    std::optional<std::string> image = read_whole_file(folders_.user_folder / assistant_commands_file_name);
    // The shipped file is tried only when the user's cannot be read; one that reads but does not
    // parse is not replaced by it.
    if (!image) image = read_whole_file(folders_.program_folder / "data" / assistant_commands_file_name);
    commands_ = image ? parse_assistant_commands(*image) : std::vector<AI_ASSISTANT_COMMAND>{};
}

// Moves the named assistants over in the order of the entries, then appends the rest in their old
// order. With assistants A, B, C and entries C, A the result is C, A, B.
void CAIAssistantManager::order_assistants(const std::vector<AI_ASSISTANT_CONFIG>& entries) {
    std::vector<std::unique_ptr<CAIAssistantInfoEx>> ordered;
    ordered.reserve(assistants_.size());
    for (const AI_ASSISTANT_CONFIG& entry : entries) {
        const auto found = std::find_if(assistants_.begin(), assistants_.end(), [&](const auto& assistant) {
            // Assistants already moved leave null pointers behind, hence the null test. It also
            // means a repeated entry finds nothing the second time, unless two assistants share
            // the code.
            return assistant && assistant->code == entry.code;
        });
        // An entry for an unknown code is passed over.
        if (found == assistants_.end()) continue;
        (*found)->disabled = !entry.enabled;
        ordered.push_back(std::move(*found));
    }
    // These had no entry, so their disabled flag keeps its value.
    for (auto& assistant : assistants_)
        if (assistant) ordered.push_back(std::move(assistant));
    assistants_ = std::move(ordered);
}

std::vector<AI_ASSISTANT_CONFIG> CAIAssistantManager::config_of_assistants() const {
    std::vector<AI_ASSISTANT_CONFIG> config;
    config.reserve(assistants_.size());
    for (const auto& assistant : assistants_) config.push_back({assistant->code, !assistant->disabled});
    return config;
}

std::vector<CAIAssistantInfo> CAIAssistantManager::get_assistants() const {
    const std::lock_guard guard(lock_);
    std::vector<CAIAssistantInfo> assistants;
    assistants.reserve(assistants_.size());
    // Copies just the base part; the JSON definition is left behind.
    for (const auto& assistant : assistants_) assistants.push_back(*assistant);
    return assistants;
}

std::vector<std::pair<std::u16string, std::string>> CAIAssistantManager::get_visible_assistants() const {
    const std::lock_guard guard(lock_);
    std::vector<std::pair<std::u16string, std::string>> visible;
    for (const auto& assistant : assistants_)
        if (!assistant->disabled) visible.emplace_back(utf8_to_wide_replacing(assistant->name), assistant->code);
    return visible;
}

std::string CAIAssistantManager::get_assistant_url(std::string_view code) const {
    const std::lock_guard guard(lock_);
    const auto found = std::find_if(assistants_.begin(), assistants_.end(),
                                    [code](const auto& assistant) { return assistant->code == code; });
    return found == assistants_.end() ? std::string() : (*found)->url;
}

std::vector<AI_ASSISTANT_COMMAND> CAIAssistantManager::get_commands() const {
    const std::lock_guard guard(lock_);
    return commands_;
}

std::vector<std::string> CAIAssistantManager::get_command_names() const {
    const std::lock_guard guard(lock_);
    std::vector<std::string> names;
    names.reserve(commands_.size());
    for (const AI_ASSISTANT_COMMAND& command : commands_) names.push_back(command.name);
    return names;
}

std::string CAIAssistantManager::expand_command(const TEMPLATE_VARIABLES& variables, std::string_view name) const {
    std::string content;
    {
        const std::lock_guard guard(lock_);
        // Searched from the end, so among commands with the same name the last one wins.
        const auto found = std::find_if(commands_.rbegin(), commands_.rend(),
                                        [name](const AI_ASSISTANT_COMMAND& command) { return command.name == name; });
        if (found != commands_.rend()) content = found->content;
    }
    // Expanded from a copy after the lock is released, so a long expansion does not hold up other
    // windows.
    return expand_prompt_template(variables, content);
}

bool CAIAssistantManager::save_commands(std::vector<AI_ASSISTANT_COMMAND> commands, std::string* write_error) {
    std::string image;
    {
        const std::lock_guard guard(lock_);
        // An unchanged list returns before any write and leaves write_error as the caller had it.
        if (commands == commands_) return false;
        commands_ = std::move(commands);
        // The image is made under the lock, so it matches the list just stored, and the slower
        // disk write needs no lock.
        image = serialize_assistant_commands(commands_);
    }
    const std::string error =
        platform::write_file_atomically(folders_.user_folder / assistant_commands_file_name, image);
    if (write_error) *write_error = error;
    return true;
}

bool CAIAssistantManager::save_assistant_config(std::vector<AI_ASSISTANT_CONFIG> entries) {
    std::string image;
    {
        const std::lock_guard guard(lock_);
        // The comparison includes order, so moving an assistant counts as a change even if no flag
        // differs.
        if (assistants_.empty() || entries == config_) return false;
        // Must run before the entries are moved into config_ on the next line.
        order_assistants(entries);
        config_ = std::move(entries);
        image = serialize_assistant_config(config_);
    }
    // Nothing tells the user of a failed write: the order holds for this run all the same.
    static_cast<void>(platform::write_file_atomically(folders_.user_folder / assistant_config_file_name, image));
    return true;
}

CAIAssistantManager* get_ai_assistant_manager() {
    // The lock covers just the reading of the pointer. The registry returned lasts until the next
    // publication or shutdown, so callers should not keep it across either.
    const std::lock_guard guard(instance_lock);
    return instance.get();
}

bool build_ai_assistant_manager(std::string_view definition, AI_ASSISTANT_FOLDERS folders) {
    auto manager = std::make_unique<CAIAssistantManager>(std::move(folders));
    if (!manager->parse_assistants(definition)) return false;
    manager->load_assistant_config();
    manager->load_commands();
    // Declared before the guard, so it is destroyed after it: the old registry is torn down once
    // the lock is free.
    std::unique_ptr<CAIAssistantManager> previous;
    const std::lock_guard guard(instance_lock);
    previous = std::exchange(instance, std::move(manager));
    return true;
}

void load_ai_assistants(server::CQELTClientManager& client, AI_ASSISTANT_FOLDERS folders) {
    std::string definition;
    // A nonempty result is an error text. On an error or an empty definition, the registry stays
    // as it was.
    if (!client.get_ai_assistant_engine_settings(definition, "assistant").empty() || definition.empty()) return;
    build_ai_assistant_manager(definition, std::move(folders));
}

void shutdown_ai_assistants() {
    // Outlives the guard for the same reason as in build_ai_assistant_manager; with no registry
    // this does nothing.
    std::unique_ptr<CAIAssistantManager> manager;
    const std::lock_guard guard(instance_lock);
    manager = std::move(instance);
}

}  // namespace qelt
