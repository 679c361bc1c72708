/*
 * Runs translations on one local model that is loaded when the "path" parameter changes.
 * set_parameter replaces the model, its path, its language codes and the load error under the same
 * lock that translate holds while it uses them, so loading and translating never overlap. The
 * LANGUAGE_ID forms map to code strings first, and the batch forms run their texts one by one
 * through translate.
 */
#include "mt/local/ct2_translation_engine.h"

#include "text/language_codes.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <array>

namespace qelt::mt::local {

namespace {

// The language codes the adapter accepts from a model's lists.
constexpr std::array<std::string_view, 34> supported_language_codes = {
    "zh", "en", "ru", "ja", "ko", "es", "fr", "de", "cht", "yue", "ar", "bg", "cs", "da", "el", "et", "fi",
    "hu", "id", "it", "lt", "lv", "nb", "nl", "pl", "pt", "ro", "sk", "sl", "sv", "th", "tr", "uk", "vi",
};

bool is_supported_code(std::string_view code) {
    return std::find(supported_language_codes.begin(), supported_language_codes.end(), code) !=
           supported_language_codes.end();
}

// A null code counts as undeclared, so it is refused as an unsupported direction.
bool declares(const std::set<std::string, std::less<>>& codes, const char* code) {
    return code && codes.contains(std::string_view(code));
}

std::string_view load_error_text(int code) {
    switch (code) {
    case engine_not_package:
        return not_model_file_text;
    case engine_too_large:
        return model_too_large_text;
    default:
        return unsupported_model_file_text;
    }
}

}  // namespace

CCT2TranslationEngine::CCT2TranslationEngine() {
    batch_mode = false;
    max_batch_item = 2;
    max_batch_item_length = 10000;
    max_batch_length = 0;
    max_request_length = 20000;
    single_mode_only = true;
}

// A code counts only when a colon closes it. "zh:xx:en:" yields zh and en, because xx is not among
// the supported codes.
void CCT2TranslationEngine::parse_language_list(std::set<std::string, std::less<>>& codes, std::string_view list) {
    codes.clear();
    std::size_t start = 0;
    for (std::size_t colon = list.find(':'); colon != std::string_view::npos; colon = list.find(':', start)) {
        const std::string_view token = list.substr(start, colon - start);
        if (!token.empty() && is_supported_code(token)) codes.emplace(token);
        start = colon + 1;
    }
}

// True means the engine's state changed, which includes a failed load; false means an unknown name
// or the path already in use.
bool CCT2TranslationEngine::set_parameter(std::string_view name, std::string_view value) {
    if (name != "path") return false;
    std::u16string path = utf8_view_to_wide(value);
    const std::lock_guard guard(lock_);
    if (path == model_path) return false;
    int code = engine_loaded;
    // The previous model is still held during the load, so both can be in memory at once, and
    // translations wait on the lock meanwhile.
    std::unique_ptr<CTranslate2Engine> loaded = load_translate2_engine(path, code);
    if (!loaded) {
        // A failed load drops the previous model too. With the path cleared, setting the same path
        // again makes another attempt.
        model.reset();
        model_path.clear();
        source_codes.clear();
        target_codes.clear();
        load_error = load_error_text(code);
        return true;
    }
    model = std::move(loaded);
    model_path = std::move(path);
    if (std::string source, target; model->get_languages(source, target)) {
        parse_language_list(source_codes, source);
        parse_language_list(target_codes, target);
    }
    load_error.reset();
    return true;
}

MT_ERROR CCT2TranslationEngine::translate(std::string& result, std::string_view text, const char* source,
                                          const char* target) {
    const std::lock_guard guard(lock_);
    // Before any load was tried there is no load error, and the returned text is empty; it is
    // still an error, since success is nullopt.
    if (!model) return std::string(load_error.value_or(std::string_view()));
    return translate_with_model(result, text, source, target);
}

// Expects lock_ to be held and `model` to be set, as translate ensures.
MT_ERROR CCT2TranslationEngine::translate_with_model(std::string& result, std::string_view text, const char* source,
                                                     const char* target) {
    // The direction is checked before the text, so an undeclared language fails even for empty
    // text.
    if (!declares(source_codes, source) || !declares(target_codes, target))
        return std::string(unsupported_direction_text);
    if (text.empty()) {
        result.clear();
        return std::nullopt;
    }
    // The model takes the target before the source, the reverse of this method's own order.
    return model->translate(result, text, target, source);
}

// Takes no lock itself, because the overload it ends in does.
MT_ERROR CCT2TranslationEngine::translate(std::string& result, std::string_view text, LANGUAGE_ID source,
                                          LANGUAGE_ID target) {
    const char* source_code = get_language_code(source);
    const char* target_code = get_language_code(target);
    if (!source_code || !target_code) return std::string(unsupported_direction_text);
    return translate(result, text, source_code, target_code);
}

// The type of LANGUAGE selects the translate overload, so code strings and LANGUAGE_ID share this
// loop.
template <typename LANGUAGE>
MT_ERROR CCT2TranslationEngine::translate_each(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                               LANGUAGE source, LANGUAGE target) {
    results.clear();
    results.reserve(texts.size());
    // The lock is taken per text, so another caller's text may run between two of these.
    for (const std::string& text : texts) {
        std::string translation;
        // The first failure ends the batch, and `results` keeps what came before it: if the third
        // text fails, it holds two translations.
        if (MT_ERROR error = translate(translation, text, source, target)) return error;
        results.push_back(std::move(translation));
    }
    return std::nullopt;
}

MT_ERROR CCT2TranslationEngine::batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                                const char* source, const char* target) {
    return translate_each(results, texts, source, target);
}

MT_ERROR CCT2TranslationEngine::batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                                LANGUAGE_ID source, LANGUAGE_ID target) {
    return translate_each(results, texts, source, target);
}

}  // namespace qelt::mt::local
