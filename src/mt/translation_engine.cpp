/*
 * Default bodies for the calls an engine may leave out: a parameter is ignored and reads back as
 * none, and both list forms fail with a fixed text, so an engine for single texts stays small.
 */
#include "mt/translation_engine.h"

namespace qelt::mt {

bool CTranslationEngine::set_parameter(std::string_view, std::string_view) { return false; }

ENGINE_PARAMETER CTranslationEngine::get_parameter(std::string_view) { return {}; }

MT_ERROR CTranslationEngine::batch_translate(std::vector<std::string>&, const std::vector<std::string>&, const char*,
                                             const char*) {
    return std::string(not_supported_text);
}

MT_ERROR CTranslationEngine::batch_translate(std::vector<std::string>&, const std::vector<std::string>&, LANGUAGE_ID,
                                             LANGUAGE_ID) {
    return std::string(not_supported_text);
}

}  // namespace qelt::mt
