/*
 * Turns calls on the engine interface into calls of script functions and their return values into
 * results or errors. Creation loads the script into its own state and then asks it for its limits,
 * which end up in the fields of the base class. The overloads for codes and for numeric ids differ
 * only in how they wrap the languages, then meet in translate_with or batch_translate_with. There
 * a single value is a translation, two or more with a text in second place are a service error,
 * and anything else becomes the internal error text.
 */
#include "mt/script/online_engine.h"

#include "mt/script/script_api.h"

namespace qelt::mt {

namespace {

SCRIPT_ARG code_argument(const char* code) {
    // Building a string view from a null pointer would be undefined, so a missing code becomes an
    // empty argument.
    return code ? SCRIPT_ARG(std::string_view(code)) : SCRIPT_ARG();
}

SCRIPT_ARG id_argument(LANGUAGE_ID id) { return static_cast<std::int32_t>(id); }

std::optional<std::int32_t> integer_of(const ENGINE_PARAMETER& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
    return std::nullopt;
}

// A second value that is a text is the service's own error message.
const std::string* service_error(const SCRIPT_OUTCOME& outcome) {
    if (outcome.values.size() < 2 || outcome.values[1].kind != SCRIPT_KIND::string) return nullptr;
    // The pointer leads into the outcome, so it is good only as long as the outcome lives.
    return &outcome.values[1].text;
}

}  // namespace

SCRIPT_LIMITS script::engine_script_limits() { return {128u << 20, 200'000'000, 30'000}; }

// Against the engine limits these are 16, 100 and 60 times smaller.
SCRIPT_LIMITS script::choice_script_limits() { return {8u << 20, 2'000'000, 500}; }

COnlineTranslationEngine::COnlineTranslationEngine(std::unique_ptr<CScriptState> state)
    : state_(std::move(state)) {}

std::unique_ptr<COnlineTranslationEngine> COnlineTranslationEngine::create(std::string_view script_text,
                                                                           const SCRIPT_LIMITS& limits) {
    auto state = CScriptState::create(CScriptState::LIBRARIES::sandbox, limits);
    // The order matters: loading runs the script, whose top-level code may already use the API
    // functions.
    if (!state || !script::register_script_api(*state) || !state->load(script_text)) return nullptr;
    std::unique_ptr<COnlineTranslationEngine> engine(new COnlineTranslationEngine(std::move(state)));
    // Comes last because "get_parameter" exists only once the script has run.
    engine->load_script_options();
    return engine;
}

// Fields for which the script gives no integer keep the defaults of the base class, except for the
// two batch lengths, which fall to 0.
void COnlineTranslationEngine::load_script_options() {
    const auto batch = integer_of(get_parameter("batch_translate_mode"));
    if (batch && *batch != 0) {
        if (const auto items = integer_of(get_parameter("max_batch_item"))) {
            max_batch_item = *items;
            if (*items > 1) {
                const auto item_length = integer_of(get_parameter("max_batch_item_length"));
                max_batch_item_length = item_length && *item_length >= 0 ? *item_length : 0;
                const auto total_length = integer_of(get_parameter("max_batch_length"));
                max_batch_length = total_length && *total_length >= 0 ? *total_length : 0;
                // Batching needs more than one item and at least one positive length. With 20
                // items, no item length and a total of 5000, the lengths become 0 and 5000 and
                // batching is on; with both at 0 it is off.
                batch_mode = max_batch_item_length > 0 || max_batch_length > 0;
            }
        }
    }
    // Only the integer 1 counts; a missing value compares unequal.
    single_mode_only = integer_of(get_parameter("single_mode_only")) == 1;
    if (const auto length = integer_of(get_parameter("max_request_length"))) max_request_length = std::max(*length, 0);
}

// Empty when the function is missing, fails, or returns anything but exactly one text or integer.
// Text is tested first, so a script that returns "5" in quotes gives a text, which
// load_script_options does not take as a number.
ENGINE_PARAMETER COnlineTranslationEngine::get_parameter(std::string_view name) {
    if (!state_->is_callable("get_parameter")) return {};
    const SCRIPT_ARG args[] = {name};
    const SCRIPT_OUTCOME outcome = state_->call("get_parameter", args);
    if (outcome.failed || outcome.values.size() != 1) return {};
    const auto& value = outcome.values.front();
    if (value.kind == SCRIPT_KIND::string) return value.text;
    if (value.integer) return *value.integer;
    return {};
}

bool COnlineTranslationEngine::set_parameter(std::string_view name, std::string_view value) {
    const SCRIPT_ARG args[] = {name, value};
    // The outcome is dropped, so a script that fails here goes unnoticed by the caller.
    state_->call("set_parameter", args);
    return false;
}

MT_ERROR COnlineTranslationEngine::translate(std::string& result, std::string_view text, const char* source,
                                             const char* target) {
    return translate_with(result, text, code_argument(source), code_argument(target));
}

MT_ERROR COnlineTranslationEngine::translate(std::string& result, std::string_view text, LANGUAGE_ID source,
                                             LANGUAGE_ID target) {
    return translate_with(result, text, id_argument(source), id_argument(target));
}

MT_ERROR COnlineTranslationEngine::translate_with(std::string& result, std::string_view text, const SCRIPT_ARG& source,
                                                  const SCRIPT_ARG& target) {
    const SCRIPT_ARG args[] = {text, source, target};
    SCRIPT_OUTCOME outcome = state_->call("translate", args);
    if (outcome.failed || outcome.values.empty()) return std::string(internal_error_text);
    if (outcome.values.size() == 1) {
        if (outcome.values.front().kind != SCRIPT_KIND::string) return std::string(internal_error_text);
        result = std::move(outcome.values.front().text);
        return std::nullopt;
    }
    const std::string* error = service_error(outcome);
    if (!error) return std::string(internal_error_text);
    // The service's message goes out both as result and as error; the slot worker caches only
    // calls without an error, so it is never stored as a translation.
    result = *error;
    return result;
}

MT_ERROR COnlineTranslationEngine::batch_translate(std::vector<std::string>& results,
                                                   const std::vector<std::string>& texts, const char* source,
                                                   const char* target) {
    return batch_translate_with(results, texts, code_argument(source), code_argument(target));
}

MT_ERROR COnlineTranslationEngine::batch_translate(std::vector<std::string>& results,
                                                   const std::vector<std::string>& texts, LANGUAGE_ID source,
                                                   LANGUAGE_ID target) {
    return batch_translate_with(results, texts, id_argument(source), id_argument(target));
}

MT_ERROR COnlineTranslationEngine::batch_translate_with(std::vector<std::string>& results,
                                                        const std::vector<std::string>& texts,
                                                        const SCRIPT_ARG& source, const SCRIPT_ARG& target) {
    // Emptied first, so that translations from an earlier call do not survive a failure.
    results.clear();
    const SCRIPT_ARG args[] = {&texts, source, target};
    const auto count = static_cast<std::int64_t>(texts.size());
    SCRIPT_OUTCOME outcome = state_->call("batch_translate", args, count);
    if (outcome.failed || outcome.values.empty()) return std::string(internal_error_text);
    if (outcome.values.size() == 1) {
        auto& value = outcome.values.front();
        // The counts must agree, because callers match results to texts by position.
        if (value.kind != SCRIPT_KIND::table || value.length != count) return std::string(internal_error_text);
        results = std::move(value.texts);
        // The reported length can agree while fewer texts were collected, so the vector itself is
        // checked too.
        if (static_cast<std::int64_t>(results.size()) != count) return std::string(internal_error_text);
        return std::nullopt;
    }
    const std::string* error = service_error(outcome);
    if (!error) return std::string(internal_error_text);
    // After a service error the message is the only element, whatever the number of texts.
    results.push_back(*error);
    return *error;
}

}  // namespace qelt::mt
