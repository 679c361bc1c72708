/*
 * Converts engine settings between JSON text and the list the program works with. The JSON is an
 * array of objects, each with one member whose name is the engine key and whose value holds the
 * engine's details. parse_engine_list builds the base list from the choice script's text, and
 * overlay_stored_settings then puts the user's order, values and switches on top.
 * write_engine_settings produces the text that the overlay reads back; it leaves out display names
 * and secret flags, which come from the base list. Malformed elements are skipped one by one
 * rather than failing the whole list.
 */
#include "mt/mt_engine_settings.h"

#include "base/json_value.h"
#include "base/secret_parameters.h"

#include <algorithm>
#include <sstream>

namespace qelt::mt {

namespace {

// The first member of a non-empty object, or null.
const std::pair<const std::string, CJsonValue>* first_member(const CJsonValue& value) {
    // The kind is tested before the members are touched. The pointer returned leads into the JSON
    // value, so that value must outlive it.
    if (value.kind() != JSON_OBJECT || value.object().empty()) return nullptr;
    return &*value.object().begin();
}

// The caller must already know that the value is an object; nothing here checks it.
const CJsonValue* member(const CJsonValue& object, const std::string& name) {
    const auto found = object.object().find(name);
    return found == object.object().end() ? nullptr : &found->second;
}

// {"timeout": 30} becomes a parameter "timeout" with the number 30. Any value other than a string
// or an integer gives nothing. The secret flag is always false here, and parse_engine_list sets it
// afterwards.
std::optional<MT_ENGINE_PARAM> parameter_of(const CJsonValue& element) {
    const auto* first = first_member(element);
    if (!first) return std::nullopt;
    if (first->second.kind() == JSON_STRING) return MT_ENGINE_PARAM{first->first, first->second.string(), false};
    if (first->second.kind() == JSON_INTEGER) return MT_ENGINE_PARAM{first->first, first->second.integer(), false};
    return std::nullopt;
}

// The names an engine lists under "secret"; none when it lists nothing or not as an array, so
// that the name rule then decides.
std::optional<std::vector<std::string>> declared_secrets(const CJsonValue& engine) {
    const CJsonValue* listed = member(engine, std::string(secret_parameters_member));
    if (!listed || listed->kind() != JSON_ARRAY) return std::nullopt;
    std::vector<std::string> names;
    // Entries that are not strings are dropped. An empty array gives an empty list rather than no
    // list, so is_secret_parameter can tell the two cases apart.
    for (const CJsonValue& name : listed->array())
        if (name.kind() == JSON_STRING) names.push_back(name.string());
    return names;
}

bool parse_array(std::string_view json, CJsonValue& value) { return value.parse(json) && value.kind() == JSON_ARRAY; }

void overlay_parameters(MT_ENGINE_SETTINGS& engine, const CJsonValue& stored_params) {
    for (const CJsonValue& element : stored_params.array()) {
        const auto stored = parameter_of(element);
        if (!stored) continue;
        const auto own = std::find_if(engine.params.begin(), engine.params.end(),
                                      [&](const MT_ENGINE_PARAM& param) { return param.name == stored->name; });
        // Only the value is taken over, so the secret flag stays as the engine list set it. A
        // stored name the engine no longer has is dropped, and a parameter that was not stored
        // keeps its default.
        if (own != engine.params.end()) own->value = stored->value;
    }
}

}  // namespace

std::vector<MT_ENGINE_SETTINGS> parse_engine_list(std::string_view json) {
    std::vector<MT_ENGINE_SETTINGS> list;
    CJsonValue value;
    if (!parse_array(json, value)) return list;
    for (const CJsonValue& element : value.array()) {
        const auto* first = first_member(element);
        if (!first || first->second.kind() != JSON_OBJECT) continue;
        const CJsonValue* name = member(first->second, "name");
        // An engine without a display name is left out, while missing parameters are accepted and
        // give an empty list.
        if (!name || name->kind() != JSON_STRING) continue;
        MT_ENGINE_SETTINGS engine{first->first, name->string(), false, {}};
        if (const CJsonValue* params = member(first->second, "param"); params && params->kind() == JSON_ARRAY) {
            // Read once per engine, since the names under "secret" apply to all its parameters.
            const auto secrets = declared_secrets(first->second);
            for (const CJsonValue& param : params->array()) {
                auto parsed = parameter_of(param);
                if (!parsed) continue;
                parsed->secret = is_secret_parameter(parsed->name, secrets);
                engine.params.push_back(std::move(*parsed));
            }
        }
        list.push_back(std::move(engine));
    }
    return list;
}

void overlay_stored_settings(std::vector<MT_ENGINE_SETTINGS>& list, std::string_view stored) {
    CJsonValue value;
    // Text that cannot be read leaves the list as it was, with the script's order and defaults.
    if (!parse_array(stored, value)) return;
    std::vector<MT_ENGINE_SETTINGS> ordered;
    for (const CJsonValue& element : value.array()) {
        const auto* first = first_member(element);
        if (!first || first->second.kind() != JSON_OBJECT) continue;
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const MT_ENGINE_SETTINGS& engine) { return engine.key == first->first; });
        // Stored settings cannot bring back an engine that the list no longer contains.
        if (found == list.end()) continue;
        MT_ENGINE_SETTINGS engine = *found;
        if (const CJsonValue* params = member(first->second, "param"); params && params->kind() == JSON_ARRAY)
            overlay_parameters(engine, *params);
        // The member's presence alone switches the engine off, whatever its value, which is why
        // write_engine_settings leaves it out for enabled engines.
        if (member(first->second, "disabled")) engine.disabled = true;
        ordered.push_back(std::move(engine));
    }
    // Engines without stored settings follow in their own order. With a list of one, two, three
    // and stored settings for three, one, the result is three, one, two.
    for (const MT_ENGINE_SETTINGS& engine : list) {
        const bool placed = std::any_of(ordered.begin(), ordered.end(),
                                        [&](const MT_ENGINE_SETTINGS& other) { return other.key == engine.key; });
        if (!placed) ordered.push_back(engine);
    }
    list = std::move(ordered);
}

// apply_settings compares this text with the stored one to detect a change, so equal settings must
// give equal text. A change to the format here makes unchanged settings count as changed once.
std::string write_engine_settings(const std::vector<MT_ENGINE_SETTINGS>& list) {
    std::ostringstream out;
    out << '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MT_ENGINE_SETTINGS& engine = list[i];
        CJsonValue::Array params;
        for (const MT_ENGINE_PARAM& param : engine.params) {
            CJsonValue value = std::holds_alternative<std::string>(param.value)
                                   ? CJsonValue(std::get<std::string>(param.value))
                                   : CJsonValue(std::get<std::int32_t>(param.value));
            // Each parameter gets an object of its own inside an array, which keeps their order
            // and matches what parameter_of reads.
            params.emplace_back(CJsonValue::Object{{param.name, std::move(value)}});
        }
        CJsonValue::Object body{{"param", CJsonValue(std::move(params))}};
        if (engine.disabled) body.emplace("disabled", CJsonValue(std::int32_t{1}));
        const CJsonValue element(CJsonValue::Object{{engine.key, CJsonValue(std::move(body))}});
        if (i) out << ',';
        // Starts at zero for each element, because write takes the level as a variable.
        unsigned level = 0;
        element.write(out, level, false, true);
    }
    out << ']';
    return out.str();
}

}  // namespace qelt::mt
