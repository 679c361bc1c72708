#pragma once
// The engine behind every online service: a script from the account server, run in a sandboxed
// state of its own, translates through its functions "translate" and "batch_translate" and tells
// its request limits through "get_parameter". The engine knows nothing of any service.

#include "script/script_state.h"
#include "mt/translation_engine.h"

#include <memory>
#include <string_view>

namespace qelt::mt {

namespace script {
// What an online engine's state gets, and the much smaller allowance of the engine-choice script,
// which the engine manager runs for windows under its lock.
SCRIPT_LIMITS engine_script_limits();
SCRIPT_LIMITS choice_script_limits();
}  // namespace script

inline constexpr std::string_view internal_error_text = "Internal Error.";

class COnlineTranslationEngine final : public CTranslationEngine {
public:
    // A ready engine, or null when the script (up to its first NUL) does not compile or its first
    // run fails.
    static std::unique_ptr<COnlineTranslationEngine> create(
        std::string_view script_text, const SCRIPT_LIMITS& limits = script::engine_script_limits());

    MT_ERROR translate(std::string& result, std::string_view text, const char* source, const char* target) override;
    MT_ERROR translate(std::string& result, std::string_view text, LANGUAGE_ID source, LANGUAGE_ID target) override;
    // Hands the value to the script's "set_parameter"; always false, since a script keeps its own
    // settings and its earlier translations stay valid.
    bool set_parameter(std::string_view name, std::string_view value) override;
    ENGINE_PARAMETER get_parameter(std::string_view name) override;
    MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                             const char* source, const char* target) override;
    MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                             LANGUAGE_ID source, LANGUAGE_ID target) override;
    // Calls of the script fail while the flag is set (see CScriptState::set_interrupt).
    void set_interrupt(const std::atomic<bool>* flag) { state_->set_interrupt(flag); }

private:
    explicit COnlineTranslationEngine(std::unique_ptr<CScriptState> state);
    void load_script_options();
    MT_ERROR translate_with(std::string& result, std::string_view text, const SCRIPT_ARG& source,
                            const SCRIPT_ARG& target);
    MT_ERROR batch_translate_with(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                  const SCRIPT_ARG& source, const SCRIPT_ARG& target);

    std::unique_ptr<CScriptState> state_;
};

}  // namespace qelt::mt
