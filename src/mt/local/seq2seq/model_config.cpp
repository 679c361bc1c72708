/*
 * Fills a MODEL_CONFIG from the model's optional config.json and returns an empty string on
 * success, otherwise an error message. Apart from the decoder start token, an absent or null key
 * leaves its field as the caller passed it. After an error, fields read before the bad value stay
 * changed.
 */
#include "mt/local/seq2seq/model_config.h"

#include <nlohmann/json.hpp>

namespace qelt::seq2seq {

namespace {

// True means no value of the wrong type, not that the key was found.
bool read_flag(const nlohmann::json& config, const char* key, bool& out) {
    const auto it = config.find(key);
    if (it == config.end() || it->is_null())
        return true;
    if (!it->is_boolean())
        return false;
    out = it->get<bool>();
    return true;
}

bool read_token(const nlohmann::json& config, const char* key, std::string& out) {
    const auto it = config.find(key);
    if (it == config.end() || it->is_null())
        return true;
    if (!it->is_string())
        return false;
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::string read_model_config(ModelReader& reader, MODEL_CONFIG& out) {
    const auto file = reader.get_file("config.json", false);
    if (!file) {
        out.decoder_start_token = out.bos_token;
        return {};
    }
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next test.
    const nlohmann::json config = nlohmann::json::parse(*file, nullptr, false);
    if (!config.is_object())
        return "config.json is not a JSON object";
    // Stops at the first wrong type, leaving later keys unread.
    bool ok = read_flag(config, "add_source_bos", out.add_source_bos) &&
              read_flag(config, "add_source_eos", out.add_source_eos) &&
              read_token(config, "bos_token", out.bos_token) && read_token(config, "eos_token", out.eos_token) &&
              read_token(config, "unk_token", out.unk_token);
    // An absent start token means the start of sentence; null means the caller's prefix starts.
    out.decoder_start_token = out.bos_token;
    if (const auto it = config.find("decoder_start_token"); ok && it != config.end()) {
        if (it->is_null())
            out.decoder_start_token.reset();
        else if (it->is_string())
            out.decoder_start_token = it->get<std::string>();
        else
            ok = false;
    }
    if (const auto it = config.find("layer_norm_epsilon"); ok && it != config.end() && !it->is_null()) {
        // Both bounds are excluded: 1e-5 is accepted, while 0, which the field reserves for the
        // norms' own defaults, is an error.
        if (it->is_number() && it->get<double>() > 0 && it->get<double>() < 1)
            out.layer_norm_epsilon = it->get<float>();
        else
            ok = false;
    }
    return ok ? std::string() : "config.json has a value of the wrong type";
}

}  // namespace qelt::seq2seq
