#pragma once
// What every machine-translation engine offers: the local neural engine, the script-driven online
// engines and the proxy that lends the local engine to pre-translation. Callers (the slot workers,
// pre-translation) hold engines through this interface only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qelt::mt {

using LANGUAGE_ID = std::uint16_t;

// The failure of an engine call: none on success. A script may report a failure with an empty
// text, and that is still a failure, so an empty string cannot stand for success here.
using MT_ERROR = std::optional<std::string>;

// A parameter value as an engine reports it: none, an integer or a text.
using ENGINE_PARAMETER = std::variant<std::monostate, std::int32_t, std::string>;

inline constexpr std::string_view not_supported_text = "Not support.";

class CTranslationEngine {
public:
    virtual ~CTranslationEngine() = default;

    // Translates one text between two language codes; on success `result` holds the translation.
    virtual MT_ERROR translate(std::string& result, std::string_view text, const char* source,
                               const char* target) = 0;
    virtual MT_ERROR translate(std::string& result, std::string_view text, LANGUAGE_ID source,
                               LANGUAGE_ID target) = 0;
    // True when the engine's translations may have changed, so its cached results must go.
    virtual bool set_parameter(std::string_view name, std::string_view value);
    virtual ENGINE_PARAMETER get_parameter(std::string_view name);
    bool is_batch_mode() const { return batch_mode; }
    // One translation per text, in order. The base does not translate lists and leaves `results`
    // alone.
    virtual MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                     const char* source, const char* target);
    virtual MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                     LANGUAGE_ID source, LANGUAGE_ID target);

    // How callers that assemble requests must size them (0 for a length: no limit of its own).
    bool batch_mode = false;
    std::int32_t max_batch_item = 1;
    std::int32_t max_batch_item_length = 0;
    std::int32_t max_batch_length = 0;
    std::int32_t max_request_length = 5000;
    bool single_mode_only = false;
};

}  // namespace qelt::mt
