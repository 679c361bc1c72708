/*
 * Runs a Lua script that lists online dictionaries and turns a looked-up word into a request
 * address. Loading fetches the text, runs it in a sandboxed state that has encode_url as an extra
 * global, calls get_dict_list and makes a dictionary object of each usable JSON entry. A lookup
 * goes the other way: the dictionary hands its info to the script object it points to, which calls
 * get_request. Both paths hold that object's lock while they use the Lua state, and a failed call
 * or an exception there comes back as false or an empty result.
 */
#include "dictionary/online_dictionary.h"

#include "base/json_value.h"
#include "textcore/utf8.h"

#include <lua5.4/lua.hpp>

#include <iconv.h>

#include <cstdint>

namespace qelt {

namespace {

constexpr const char* chinese_code_page = "CP936";

// Lets std::unique_ptr own the iconv descriptor, so that an exception in the middle of a
// conversion still closes it.
struct ICONV_CLOSER {
    void operator()(void* converter) const { iconv_close(static_cast<iconv_t>(converter)); }
};

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends the character's bytes in the code page, or "?" when it has none for it.
void append_in_code_page(std::string& out, iconv_t converter, char32_t code) {
    // The converter reads WCHAR_T, so the code point has to fit one wchar_t, as it does on Linux,
    // where that type has 32 bits.
    wchar_t in = static_cast<wchar_t>(code);
    char bytes[8];
    char* in_at = reinterpret_cast<char*>(&in);
    std::size_t in_left = sizeof in;
    char* out_at = bytes;
    std::size_t out_left = sizeof bytes;
    if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
        // Puts the descriptor back into its initial state after the failure, so that the next
        // character starts afresh.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        out += '?';
        return;
    }
    out.append(bytes, out_at);
}

// The text in the Chinese code page, each character it cannot hold as "?".
std::string to_chinese_code_page(std::string_view text) {
    const std::unique_ptr<void, ICONV_CLOSER> converter(iconv_open(chinese_code_page, "WCHAR_T"));
    if (converter.get() == reinterpret_cast<void*>(-1)) return {};
    const auto cd = static_cast<iconv_t>(converter.get());
    const std::u16string wide = utf8_to_wide_replacing(text);
    std::string out;
    // Characters are converted one by one, so one that the code page lacks costs a single "?" and
    // not the rest of the text.
    for (std::size_t at = 0; at < wide.size(); ++at) {
        const char16_t unit = wide[at];
        // Joins a surrogate pair into one code point: D840 DC00 gives 0x10000 + (0x40 << 10) + 0 =
        // 0x20000. The ++at inside the sum steps over the low half, which would otherwise be met
        // again as a lone one.
        if (is_high_surrogate(unit) && at + 1 < wide.size() && is_low_surrogate(wide[at + 1])) {
            append_in_code_page(out, cd, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (wide[++at] - 0xDC00));
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            out += '?';
        } else {
            append_in_code_page(out, cd, unit);
        }
    }
    return out;
}

std::string escape_utf16_units(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string escaped;
    // Characters beyond U+FFFF come out as two escapes: U+4E2D gives "%u4E2D", U+20000 gives
    // "%uD840%uDC00".
    for (const char16_t unit : utf8_to_wide_replacing(text))
        escaped += {'%', 'u', digits[unit >> 12], digits[(unit >> 8) & 15], digits[(unit >> 4) & 15], digits[unit & 15]};
    return escaped;
}

// Builds the text in a frame of its own, so that no C++ object is alive when the interpreter
// raises an error.
bool push_encoded(lua_State* L, const char* text, std::int32_t kind) noexcept {
    // An exception must not travel through the interpreter's frames, so it becomes false here and
    // the caller raises the Lua error instead.
    try {
        return push_text_protected(L, script_encode_url(text, kind));
    } catch (...) {
        return false;
    }
}

int argument_error(lua_State* L, int argument, const char* reason) {
    return luaL_error(L, "Error decoding argument #%d: %s", argument, reason);
}

// "encode_url"(text, kind): a string or nil (the empty text) and an integer that fits 32 bits.
int encode_url_global(lua_State* L) {
    const char* text = "";
    if (!lua_isnoneornil(L, 1)) {
        // The exact type is tested because lua_isstring would also accept numbers.
        if (lua_type(L, 1) != LUA_TSTRING) return argument_error(L, 1, "a string or nil expected");
        text = lua_tostring(L, 1);
    }
    // Stays 0 when the kind is missing or no number, so one test refuses these together with
    // fractions: 2.0 passes as 2, while 2.5 and the string "2" do not.
    int exact = 0;
    const lua_Integer kind = lua_type(L, 2) == LUA_TNUMBER ? lua_tointegerx(L, 2, &exact) : 0;
    if (!exact || kind < INT32_MIN || kind > INT32_MAX) return argument_error(L, 2, "a 32-bit integer expected");
    if (!push_encoded(L, text, static_cast<std::int32_t>(kind))) return luaL_error(L, "not enough memory");
    return 1;
}

int install_encode_url(lua_State* L) {
    lua_pushcfunction(L, encode_url_global);
    lua_setglobal(L, "encode_url");
    return 0;
}

// An entry of "get_dict_list": its first member names the dictionary and holds its address and
// the mask of the target languages it serves.
std::optional<REFERENCE_DICTIONARY_INFO> read_listed_dictionary(const CJsonValue& entry, std::uint16_t language) {
    if (entry.kind() != JSON_OBJECT || entry.object().empty()) return std::nullopt;
    const auto& [name, description] = *entry.object().begin();
    const CJsonValue::Object& members = description.object();
    const auto address = members.find("address");
    const auto target = members.find("target");
    if (address == members.end() || address->second.kind() != JSON_STRING || target == members.end() ||
        target->second.kind() != JSON_INTEGER)
        return std::nullopt;
    // Only the low 16 bits of the target mask are kept.
    return REFERENCE_DICTIONARY_INFO{REFERENCE_DICTIONARY_ONLINE, language,
                                     static_cast<std::uint16_t>(target->second.integer()),
                                     utf8_to_wide_replacing(name), address->second.string()};
}

}  // namespace

SCRIPT_LIMITS online_dictionary_script_limits() { return {32u << 20, 20'000'000, 2'000}; }

std::string script_encode_url(std::string_view text, std::int32_t kind) {
    switch (kind) {
    case 1:
        return escape_url_browser_mode(text).value_or(std::string());
    case 2:
        return escape_url_bytes(text);
    case 3:
        return escape_utf16_units(text);
    case 4:
        return escape_url_bytes(to_chinese_code_page(text));
    default:
        return {};
    }
}

std::optional<REFERENCE_DICTIONARY_REQUEST> COnlineDictionary::make_request(std::string_view,
                                                                            std::uint16_t target_language,
                                                                            std::string_view word) {
    return script_->request(info(), target_language, word);
}

COnlineDictionaryScript::COnlineDictionaryScript(const SCRIPT_LIMITS& limits)
    : state_(CScriptState::create(CScriptState::LIBRARIES::sandbox, limits)) {
    // A state without encode_url is dropped, so a null state_ is the one sign of failure that run
    // and request have to test.
    if (state_ && !state_->run_protected(install_encode_url, nullptr)) state_.reset();
}

bool COnlineDictionaryScript::load(std::uint16_t language, const ONLINE_DICTIONARY_FETCH& fetch) {
    std::string text;
    // The fetch happens before run takes lock_. Holding the lock here as well would deadlock,
    // since std::mutex cannot be locked twice by one thread.
    if (!fetch(language, text).empty()) return false;
    return run(language, text);
}

bool COnlineDictionaryScript::run(std::uint16_t language, std::string_view text) {
    const std::lock_guard guard(lock_);
    if (!state_) return false;
    try {
        // A chunk that fails half-way may still have defined the functions the list needs.
        state_->load(text);
        return list_dictionaries(language);
    } catch (...) {
        return false;
    }
}

// Expects the caller to hold lock_. It appends to dictionaries_ without clearing it, so a second
// run on the same object adds to the first list.
bool COnlineDictionaryScript::list_dictionaries(std::uint16_t language) {
    const SCRIPT_OUTCOME listed = state_->call("get_dict_list", {});
    if (listed.failed || listed.values.size() != 1 || listed.values[0].kind != SCRIPT_KIND::string) return false;
    CJsonValue list;
    if (!list.parse(listed.values[0].text) || list.kind() != JSON_ARRAY) return false;
    for (const CJsonValue& entry : list.array())
        if (auto info = read_listed_dictionary(entry, language))
            dictionaries_.push_back(std::make_shared<COnlineDictionary>(std::move(*info), this));
    return true;
}

std::optional<REFERENCE_DICTIONARY_REQUEST> COnlineDictionaryScript::request(const REFERENCE_DICTIONARY_INFO& info,
                                                                             std::uint16_t target_language,
                                                                             std::string_view word) {
    const std::lock_guard guard(lock_);
    if (!state_) return std::nullopt;
    try {
        const SCRIPT_ARG args[] = {std::string_view(info.location), word, std::int32_t{target_language}};
        const SCRIPT_OUTCOME answer = state_->call("get_request", args);
        if (answer.failed || answer.values.empty() || answer.values[0].kind != SCRIPT_KIND::string)
            return std::nullopt;
        REFERENCE_DICTIONARY_REQUEST request{answer.values[0].text, {}};
        // The second result is optional: when it is absent or no string, the request keeps an
        // empty after_load_script.
        if (answer.values.size() > 1 && answer.values[1].kind == SCRIPT_KIND::string)
            request.after_load_script = answer.values[1].text;
        return request;
    } catch (...) {
        return std::nullopt;
    }
}

REFERENCE_DICTIONARY_LIST COnlineDictionaryScripts::load_online_dictionaries(std::uint16_t language) {
    auto script = std::make_unique<COnlineDictionaryScript>(limits_);
    // A script that fails is destroyed on return and not remembered, so the next call for the
    // language fetches again.
    if (!script->load(language, fetch_)) return {};
    const std::lock_guard guard(lock_);
    // The scripts are held by pointer, so growth of the vector does not move them and the raw
    // pointers in their dictionaries stay valid.
    return scripts_.emplace_back(std::move(script))->dictionaries();
}

}  // namespace qelt
