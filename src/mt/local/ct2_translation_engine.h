#pragma once
// The engine behind the key "local": at most one local neural model, chosen by the parameter
// "path". It checks each language direction against the codes the model declares and lets the
// local slot's worker and pre-translation share the one loaded model: one lock serialises every
// call, so translations wait while a model loads and no model goes away under a translation.

#include "mt/local/translate2_engine.h"
#include "mt/translation_engine.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qelt::mt::local {

inline constexpr std::string_view unsupported_direction_text = "不支持的翻译语言方向。";

class CCT2TranslationEngine : public CTranslationEngine {
public:
    CCT2TranslationEngine();

    MT_ERROR translate(std::string& result, std::string_view text, const char* source, const char* target) override;
    MT_ERROR translate(std::string& result, std::string_view text, LANGUAGE_ID source, LANGUAGE_ID target) override;
    // "path" (exact case) loads the model file unless it is the one loaded: true when a load was
    // tried, successful or not, so that cached translations are dropped.
    bool set_parameter(std::string_view name, std::string_view value) override;
    MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                             const char* source, const char* target) override;
    MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                             LANGUAGE_ID source, LANGUAGE_ID target) override;

    // Refills `codes` from a model's language list: every token ended by ':' that the adapter
    // supports.
    static void parse_language_list(std::set<std::string, std::less<>>& codes, std::string_view list);

private:
    MT_ERROR translate_with_model(std::string& result, std::string_view text, const char* source, const char* target);
    template <typename LANGUAGE>
    MT_ERROR translate_each(std::vector<std::string>& results, const std::vector<std::string>& texts, LANGUAGE source,
                            LANGUAGE target);

    std::recursive_mutex lock_;
    std::unique_ptr<CTranslate2Engine> model;
    std::u16string model_path;
    std::set<std::string, std::less<>> source_codes;
    std::set<std::string, std::less<>> target_codes;
    std::optional<std::string_view> load_error;
};

}  // namespace qelt::mt::local
