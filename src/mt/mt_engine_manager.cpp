/*
 * Holds the list of translation engines with the user's settings and answers which of them can
 * serve a language direction. load_engine_list runs the choice script, lays the stored settings
 * over its list and keeps the script state, which get_engines later asks about each direction;
 * before that, no engine is offered. apply_settings replaces the list, writes it in protected form
 * and flags the worker slots to take the new parameters. The manager's lock guards the list, the
 * script state and the slots, while the settings store is read and written outside it.
 */
#include "mt/mt_engine_manager.h"

#include "mt/mt_engine_settings.h"

#include "base/base64.h"
#include "base/settings_store.h"
#include "platform/secret_protection.h"

#include <algorithm>

namespace qelt::mt {

namespace {

constexpr std::string_view settings_key = "translation_settings";
// The engine names in the choice script's answer stand between two of these.
constexpr char key_mark = '$';

// The local engine does not depend on the script's answer: it is offered once its "path" parameter
// is a non-empty text. Any other engine must be named by the script and have its text parameters
// filled in.
bool offers(const MT_ENGINE_SETTINGS& engine, std::string_view served) {
    if (engine.key == local_engine_key) {
        const auto path = std::find_if(engine.params.begin(), engine.params.end(),
                                       [](const MT_ENGINE_PARAM& param) { return param.name == "path"; });
        const auto* text = path == engine.params.end() ? nullptr : std::get_if<std::string>(&path->value);
        return text && !text->empty();
    }
    // The marks make this a whole-name match. In "$one$two$" both "$one$" and "$two$" are found,
    // sharing the middle mark, while "two" is not found in "$twofold$".
    const std::string marked = key_mark + engine.key + key_mark;
    if (served.find(marked) == std::string_view::npos) return false;
    return std::all_of(engine.params.begin(), engine.params.end(), [](const MT_ENGINE_PARAM& param) {
        const auto* text = std::get_if<std::string>(&param.value);
        // Numbers count as filled in, and an empty proxy server is allowed because an engine can
        // work without one.
        return !text || !text->empty() || param.name == "proxy_server";
    });
}

// Not owned: whoever installs the manager must put null here before destroying it.
std::atomic<CMTEngineManager*> installed_manager = nullptr;

}  // namespace

CMTEngineManager* mt_engine_manager() { return installed_manager.load(); }

void install_mt_engine_manager(CMTEngineManager* manager) { installed_manager.store(manager); }

CMTEngineManager::CMTEngineManager(CSettingsStore& settings, std::shared_ptr<platform::IMessageSink> windows,
                                   MT_ENGINE_SOURCES sources)
    : settings_store_(settings), windows_(std::move(windows)), sources_(std::move(sources)) {}

// The workers use the members, so they have to end before any member is destroyed.
CMTEngineManager::~CMTEngineManager() { stop_workers(); }

void CMTEngineManager::load_engine_list(std::string_view script_text) {
    // Script and list are built in locals without the lock, so a slow script does not block
    // readers. Both are swapped in together at the end. If no state could be created, the list
    // stays empty and get_engines returns 0.
    auto state = CScriptState::create(CScriptState::LIBRARIES::none, sources_.choice_limits);
    std::vector<MT_ENGINE_SETTINGS> list;
    if (state) {
        // A chunk that fails still gets asked for its list, which then normally fails too.
        state->load(script_text);
        const SCRIPT_ARG args[] = {mt_program_version};
        const auto outcome = state->call("get_engine_list", args);
        if (!outcome.failed && outcome.values.size() == 1 && outcome.values[0].kind == SCRIPT_KIND::string)
            list = parse_engine_list(outcome.values[0].text);
    }
    if (const auto stored = stored_settings_text()) overlay_stored_settings(list, *stored);
    const std::lock_guard guard(lock_);
    choice_state_ = std::move(state);
    settings_ = std::move(list);
}

std::vector<MT_ENGINE_SETTINGS> CMTEngineManager::get_engine_settings() const {
    const std::lock_guard guard(lock_);
    // A copy, so the caller can go on using it after the lock is released and the list is
    // replaced.
    return settings_;
}

std::optional<MT_ENGINE_SETTINGS> CMTEngineManager::find_engine_settings(std::string_view key) const {
    const std::lock_guard guard(lock_);
    const auto found = std::find_if(settings_.begin(), settings_.end(),
                                    [&](const MT_ENGINE_SETTINGS& engine) { return engine.key == key; });
    if (found == settings_.end()) return std::nullopt;
    return *found;
}

std::optional<std::string> CMTEngineManager::stored_settings_text() const {
    auto stored = settings_store_.get_value(settings_key);
    if (!stored) return std::nullopt;
    // Earlier versions stored the JSON in the clear; such a value does not decode and stands as it is.
    const auto blob = decode_base64(*stored);
    std::string plain;
    // An empty string from unprotect_secret means success. A value that cannot be opened is
    // returned as stored, and overlay_stored_settings ignores it unless it parses as a JSON array.
    if (blob && platform::unprotect_secret(*blob, plain).empty()) return plain;
    return stored;
}

std::string CMTEngineManager::store_settings_text(const std::string& text) {
    std::vector<std::uint8_t> blob;
    // Without a usable key the keys are not written at all rather than written in the clear.
    if (std::string error = platform::protect_secret(text, blob); !error.empty()) return error;
    // Read before it is overwritten, for the rollback below. Having had no value is kept apart
    // from an empty one, so that the rollback can remove the entry.
    const std::optional<std::string> previous = settings_store_.get_value(settings_key);
    settings_store_.set_value(settings_key, encode_base64(blob));
    std::string error = settings_store_.save();
    if (error.empty()) return {};
    // The value held in memory follows the store only once the store has it, so the same settings
    // applied again are written again instead of being taken as stored.
    if (previous)
        settings_store_.set_value(settings_key, *previous);
    else
        settings_store_.remove_value(settings_key);
    return error;
}

std::string CMTEngineManager::apply_settings(std::vector<MT_ENGINE_SETTINGS> settings) {
    std::string text;
    {
        const std::lock_guard guard(lock_);
        // The text has to be written before the list is moved away.
        text = write_engine_settings(settings);
        settings_ = std::move(settings);
    }
    // Compares the plain JSON, not the protected form. When they are equal, nothing is saved and
    // no worker is woken, though the list in memory has been replaced.
    if (stored_settings_text() == text) return {};
    // A failed write does not stop the steps below: the new list already applies in memory, so
    // workers and windows still hear of it, and the caller gets the error.
    std::string error = store_settings_text(text);
    {
        const std::lock_guard guard(lock_);
        for (auto& [key, slot] : slots_) {
            // Both flags are set under the lock before the notification, so a worker that checks
            // them under the same lock cannot miss the change.
            slot->needs_settings = true;
            slot->woken = true;
        }
    }
    changed_.notify_all();
    if (windows_) windows_->post(WM_MT_ENGINES_CHANGED, {});
    return error;
}

std::size_t CMTEngineManager::get_engines(std::vector<std::pair<std::string, std::string>>& engines,
                                          std::string_view source, std::string_view target) {
    engines.clear();
    // Held during the script call too, because all callers share the one script state.
    const std::lock_guard guard(lock_);
    if (!choice_state_) return 0;
    const SCRIPT_ARG args[] = {std::int32_t{256}, source, target};
    const auto outcome = choice_state_->call("get_engine", args);
    if (outcome.failed || outcome.values.size() != 1 || outcome.values[0].kind != SCRIPT_KIND::string) return 0;
    // The result follows the order of the settings list, not the order of names in the script's
    // answer.
    for (const MT_ENGINE_SETTINGS& engine : settings_)
        if (!engine.disabled && offers(engine, outcome.values[0].text)) engines.emplace_back(engine.key, engine.name);
    return engines.size();
}

void load_mt_engines(CMTEngineManager& manager, const std::function<std::string(std::string& script)>& fetch) {
    std::string script;
    // A failed fetch or an empty script leaves the manager as it was.
    if (!fetch(script).empty() || script.empty()) return;
    manager.load_engine_list(script);
}

}  // namespace qelt::mt
