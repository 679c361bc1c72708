// The "llm" definition read into descriptions, and the user's stored switches and values
// (the protected value "LLM").

#include "llm/llm_engine_manager.h"

#include "base/binary_io.h"
#include "base/registry_blob.h"
#include "base/secret_parameters.h"
#include "platform/secret_protection.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cctype>
#include <stdexcept>

namespace qelt::llm {

namespace {

using json = nlohmann::json;

constexpr std::string_view settings_blob_name = "LLM";

// "min_version": hexadecimal after optional blanks, a sign and "0x", up to the first other
// character. No digit, or more than 32 bits, rejects the whole definition.
std::uint32_t read_hex_version(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // The prefix is skipped only when a hexadecimal digit follows it. "0xg" therefore reads as the
    // single digit 0 and stops at the x.
    if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
        at + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 2])))
        at += 2;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        // After tolower the digits sort below the letters, so one comparison separates them. "1f"
        // gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // Checked after each digit, so the 64-bit value never holds more than 32 bits before the
        // next multiplication and cannot overflow.
        if (value > UINT32_MAX) throw std::out_of_range("min_version beyond 32 bits");
    }
    if (digits == 0) throw std::invalid_argument("min_version without digits");
    const auto version = static_cast<std::uint32_t>(value);
    // The sign wraps around 32 bits: "-1" becomes 0xFFFFFFFF, which works as a very high minimum
    // rather than a low one.
    return negative ? static_cast<std::uint32_t>(0u - version) : version;
}

// The names the definition lists under "secret"; none when it lists nothing or not as an array,
// so that the name rule then decides.
std::optional<std::vector<std::string>> declared_secrets(const json& element) {
    const auto listed = element.find(std::string(secret_parameters_member));
    if (listed == element.end() || !listed->is_array()) return std::nullopt;
    // An empty array still counts as a declaration: it returns an empty list, which is not the
    // same as nullopt.
    std::vector<std::string> names;
    for (const json& name : *listed)
        if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
}

// Each object of "params" defines at most one parameter, from its first member by key.
void parse_engine_parameters(const json& params, const std::optional<std::vector<std::string>>& secrets,
                             CLLMEngineInfoEX& engine) {
    if (!params.is_array()) return;
    const auto add = [&](const std::string& name, LLM_VALUE value) {
        engine.parameters.push_back({name, std::move(value), is_secret_parameter(name, secrets)});
    };
    try {
        for (const json& element : params) {
            if (!element.is_object() || element.empty()) continue;
            // The JSON library keeps object members sorted by key, so the first is the lowest key
            // and not the first one written: {"b": 1, "a": 2} defines "a".
            const auto first = element.begin();
            const std::string& name = first.key();
            const json& value = first.value();
            // The JSON type fixes the variant's type, and set_parameters later accepts only values
            // of that type: 5 makes an integer parameter, 5.0 a float. Booleans, nulls and nested
            // objects define nothing.
            if (value.is_string()) {
                add(name, value.get<std::string>());
            } else if (value.is_number_integer()) {
                add(name, static_cast<std::int32_t>(value.get<std::int64_t>()));
            } else if (value.is_number_float()) {
                add(name, value.get<float>());
            } else if (value.is_array()) {
                std::vector<std::string> offered;
                for (const json& choice : value)
                    if (choice.is_string()) offered.push_back(choice.get<std::string>());
                if (offered.empty()) continue;
                // A list of choices becomes a text parameter that starts empty, with the offered
                // texts kept apart in choices. No choice is preselected.
                add(name, std::string());
                engine.choices.emplace(name, std::move(offered));
            }
        }
    } catch (const std::exception&) {
        // The parameters read so far stay; the engine is still usable.
    }
}

void parse_model_list(const json& list, CLLMEngineInfoEX& engine) {
    for (const json& element : list) {
        if (!element.is_object()) continue;
        // An entry needs all three members with the right types; otherwise it alone is skipped.
        // The type is read as a double, so 2 and 2.0 both give 2.
        const auto arch = element.find("arch"), name = element.find("name"), type = element.find("type");
        if (arch == element.end() || name == element.end() || type == element.end() || !arch->is_string() ||
            !name->is_string() || !type->is_number())
            continue;
        engine.model_list.push_back(
            {arch->get<std::string>(), name->get<std::string>(), static_cast<std::int32_t>(type->get<double>())});
    }
}

// An engine starts out disabled and only the end of this function clears that, so each early
// return hands back a description that parse_engine_list drops. A missing "name" or "type" is
// stricter: at throws, and the whole definition is rejected.
std::unique_ptr<CLLMEngineInfoEX> parse_engine(const json& element) {
    auto engine = std::make_unique<CLLMEngineInfoEX>();
    const json& name = element.at("name");
    if (!name.is_string()) return engine;
    engine->name = name.get<std::string>();
    const auto code = element.find("code");
    engine->code = code != element.end() && code->is_string() ? code->get<std::string>() : engine->name;
    const json& type = element.at("type");
    if (!type.is_string()) return engine;
    if (type == "api") {
        engine->kind = LLM_ONLINE;
        const auto url = element.find("url");
        // The model suffixes are read only along with a base address, because they are appended to
        // it.
        if (url != element.end() && url->is_string()) {
            engine->url = url->get<std::string>();
            const auto models = element.find("model_params");
            if (models != element.end() && models->is_object())
                for (const auto& [model, suffix] : models->items())
                    if (suffix.is_string()) engine->model_params[model] = suffix.get<std::string>();
        }
    } else if (type == "local") {
        engine->kind = LLM_LOCAL;
        const auto models = element.find("model_list");
        if (models != element.end() && models->is_array()) parse_model_list(*models, *engine);
    }
    if (engine->kind == LLM_UNUSABLE) return engine;
    // Parameters are read after the kind is known, so an engine of an unknown type is returned
    // without any.
    if (const auto params = element.find("params"); params != element.end())
        parse_engine_parameters(*params, declared_secrets(element), *engine);
    engine->disabled = false;
    return engine;
}

bool read_text(BINARY_READER& reader, std::string& text) {
    std::string_view bytes;
    // On failure the caller's text keeps its old value.
    if (!reader.read_sized_bytes(bytes)) return false;
    text = std::string(bytes);
    return true;
}

bool read_parameter(BINARY_READER& reader, LLM_PARAMETER& parameter) {
    std::uint16_t tag = 0;
    if (!read_text(reader, parameter.name) || !reader.read_u16(tag)) return false;
    // The tag equals the variant's index: 0 is followed by sized text, 1 and 2 by four bytes. A
    // higher tag fails, because the length of its value is unknown and the reader could not find
    // the next parameter.
    if (tag == 0) {
        std::string text;
        if (!read_text(reader, text)) return false;
        parameter.value = std::move(text);
        return true;
    }
    std::uint32_t bits = 0;
    if (tag > 2 || !reader.read_u32(bits)) return false;
    if (tag == 1) parameter.value = static_cast<std::int32_t>(bits);
    else parameter.value = std::bit_cast<float>(bits);
    return true;
}

// Writes the layout read_parameter expects: sized name, 16-bit tag, then sized text or 32 bits. An
// integer -1 is written as 0xFFFFFFFF and read back as -1. The order of the types in LLM_VALUE is
// thus part of the stored format.
void append_parameter(std::string& image, const LLM_PARAMETER& parameter) {
    append_sized_bytes(image, parameter.name);
    append_u16(image, static_cast<std::uint16_t>(parameter.value.index()));
    if (const std::string* text = std::get_if<std::string>(&parameter.value)) append_sized_bytes(image, *text);
    else if (const std::int32_t* number = std::get_if<std::int32_t>(&parameter.value))
        append_u32(image, static_cast<std::uint32_t>(*number));
    else append_u32(image, std::bit_cast<std::uint32_t>(std::get<float>(parameter.value)));
}

// The stored value's content: protected for this user, or the plain content older versions wrote.
std::string read_settings_blob() {
    std::string stored;
    // Without a stored value the result is empty; load_engine_settings then finds no count and
    // leaves the defaults of the definition.
    if (!read_registry_blob(settings_blob_name, stored)) return {};
    std::string plain;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());
    // An empty error text means success. On failure the bytes are returned just as they were
    // stored.
    if (platform::unprotect_secret(bytes, plain).empty()) return plain;
    return stored;
}

std::string write_settings_blob(std::string_view content) {
    std::vector<std::uint8_t> protected_bytes;
    // When protection fails nothing is written, so the plain content does not reach the registry
    // through this function. The result is an error text, empty on success.
    if (std::string error = platform::protect_secret(content, protected_bytes); !error.empty()) return error;
    return write_registry_blob(
        std::string_view(reinterpret_cast<const char*>(protected_bytes.data()), protected_bytes.size()),
        settings_blob_name);
}

}  // namespace

bool CLLMEngineManager::parse_engine_list(std::string_view definition) {
    try {
        const json list = json::parse(definition);
        if (!list.is_array()) return false;
        for (const json& element : list) {
            if (!element.is_object()) continue;
            if (const auto version = element.find("min_version"); version != element.end()) {
                // A version that is not a string skips just this engine, while a string that
                // read_hex_version rejects throws and ends the whole list.
                if (!version->is_string()) continue;
                if (read_hex_version(version->get<std::string>()) > llm_program_version) continue;
            }
            std::unique_ptr<CLLMEngineInfoEX> engine = parse_engine(element);
            // An online engine without a provider for its code is dropped here, so it never
            // appears in the list.
            if (engine->disabled || !engine->bind_engine()) continue;
            engines_.push_back(std::move(engine));
        }
    } catch (const std::exception&) {
        // Engines read before the exception are discarded too, so a failed parse leaves no partial
        // list behind.
        engines_.clear();
        return false;
    }
    if (engines_.empty()) return false;
    // Runs last because the stored records are matched by code against the engines just read.
    load_engine_settings();
    return true;
}

void CLLMEngineManager::load_engine_settings() {
    const std::lock_guard guard(lock_);
    // Kept as a member because save_engine_settings compares its new image with it to decide
    // whether a write is needed.
    settings_blob_ = read_settings_blob();
    BINARY_READER reader(settings_blob_);
    std::uint16_t count = 0;
    if (!reader.read_u16(count)) return;
    // Each record holds the code, the enabled switch, a parameter count and the parameters. A
    // record that is cut short ends the reading before any of it is applied; engines handled
    // earlier keep their stored values.
    for (std::uint16_t i = 0; i < count; ++i) {
        std::string code;
        std::uint16_t enabled = 0, parameter_count = 0;
        if (!read_text(reader, code) || !reader.read_u16(enabled) || !reader.read_u16(parameter_count)) return;
        std::vector<LLM_PARAMETER> parameters(parameter_count);
        for (LLM_PARAMETER& parameter : parameters)
            if (!read_parameter(reader, parameter)) return;
        CLLMEngineInfoEX* engine = find_engine(code);
        // The record of an unknown engine is still read to its end, so that the reader stands at
        // the start of the next one.
        if (!engine) continue;
        engine->set_parameters(parameters);
        // An engine without a stored record stays enabled, as parse_engine left it.
        engine->disabled = enabled != 1;
    }
}

// Returns true only after a write. False with an untouched error means that nothing differed from
// the stored image.
bool CLLMEngineManager::save_engine_settings(const std::vector<std::string>& enabled_codes, std::string* error) {
    const std::lock_guard guard(lock_);
    std::string image;
    append_u16(image, static_cast<std::uint16_t>(engines_.size()));
    for (const auto& engine : engines_) {
        // The list replaces all switches: an engine it does not name is disabled. This holds for
        // the running program even when the write below fails.
        engine->disabled = std::find(enabled_codes.begin(), enabled_codes.end(), engine->code) == enabled_codes.end();
        std::vector<LLM_PARAMETER> parameters;
        engine->get_parameters(parameters);
        append_sized_bytes(image, engine->code);
        append_u16(image, engine->disabled ? 0 : 1);
        append_u16(image, static_cast<std::uint16_t>(parameters.size()));
        for (const LLM_PARAMETER& parameter : parameters) append_parameter(image, parameter);
    }
    // Comparing bytes is enough because the image is always built in the order of the engine list
    // and with one layout.
    if (image == settings_blob_) return false;
    // The kept copy follows the store only once the store has it, so a failed write is tried
    // again by the next save.
    if (std::string failure = write_settings_blob(image); !failure.empty()) {
        if (error) *error = std::move(failure);
        return false;
    }
    settings_blob_ = image;
    return true;
}

}  // namespace qelt::llm
