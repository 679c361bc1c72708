#pragma once
// Online dictionaries: web sites whose lookup addresses a script builds. The account server hands
// out one script per source language; it lists its dictionaries through "get_dict_list" and
// answers each lookup through "get_request". Scripts come from the network, so they run in the
// sandboxed script state, with "encode_url" as the one function of the program they may call.

#include "dictionary/reference_dictionary_manager.h"
#include "script/script_state.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The script text of a source language: an error text, or empty with the text in `script`.
using ONLINE_DICTIONARY_FETCH = std::function<std::string(std::uint16_t language, std::string& script)>;

// What a dictionary script may use: it runs on the window thread at every lookup.
SCRIPT_LIMITS online_dictionary_script_limits();

// The text escaped for an address. Kind 1: lowercase "%xx" for the unsafe bytes except "%", and
// everything from the first "#" or "?" on as it is, empty past 2083 characters; kind 2: uppercase
// "%XX" for every unsafe byte; kind 3: "%uXXXX" for each UTF-16 unit; kind 4: the GBK bytes
// (unmappable characters as "?") escaped as kind 2. Any other kind gives the empty text.
std::string script_encode_url(std::string_view text, std::int32_t kind);

class COnlineDictionaryScript;

class COnlineDictionary final : public CReferenceDictionary {
public:
    COnlineDictionary(REFERENCE_DICTIONARY_INFO info, COnlineDictionaryScript* script)
        : CReferenceDictionary(std::move(info)), script_(script) {}

    // What the script's "get_request" makes of the word; the view's own prefix plays no part.
    std::optional<REFERENCE_DICTIONARY_REQUEST> make_request(std::string_view url_prefix,
                                                             std::uint16_t target_language,
                                                             std::string_view word) override;

private:
    COnlineDictionaryScript* script_;  // outlives its dictionaries
};

// One source language's script and the dictionaries it listed. Windows of projects with the same
// source language share it from their own threads, so its calls take turns.
class COnlineDictionaryScript {
public:
    explicit COnlineDictionaryScript(const SCRIPT_LIMITS& limits = online_dictionary_script_limits());
    COnlineDictionaryScript(const COnlineDictionaryScript&) = delete;
    COnlineDictionaryScript& operator=(const COnlineDictionaryScript&) = delete;

    // Fetches the language's script and runs it; false when it cannot be had or does not list.
    bool load(std::uint16_t language, const ONLINE_DICTIONARY_FETCH& fetch);
    // Runs the script and makes a dictionary of each well-formed entry of "get_dict_list"; true
    // when that gave a JSON array, even one without a usable entry.
    bool run(std::uint16_t language, std::string_view text);
    // The script's address for the word; none when "get_request" fails or gives no text.
    std::optional<REFERENCE_DICTIONARY_REQUEST> request(const REFERENCE_DICTIONARY_INFO& info,
                                                        std::uint16_t target_language, std::string_view word);

    // In the order the script listed them.
    const REFERENCE_DICTIONARY_LIST& dictionaries() const { return dictionaries_; }

private:
    bool list_dictionaries(std::uint16_t language);

    std::mutex lock_;
    std::unique_ptr<CScriptState> state_;  // null when even an empty state did not fit its limits
    REFERENCE_DICTIONARY_LIST dictionaries_;
};

// The manager's online source: each language's script is fetched once, and the scripts that ran
// stay for the rest of the process, since their dictionaries point back to them.
class COnlineDictionaryScripts final : public IOnlineDictionarySource {
public:
    explicit COnlineDictionaryScripts(ONLINE_DICTIONARY_FETCH fetch,
                                      SCRIPT_LIMITS limits = online_dictionary_script_limits())
        : fetch_(std::move(fetch)), limits_(limits) {}

    REFERENCE_DICTIONARY_LIST load_online_dictionaries(std::uint16_t language) override;

private:
    ONLINE_DICTIONARY_FETCH fetch_;
    SCRIPT_LIMITS limits_;
    std::mutex lock_;
    std::vector<std::unique_ptr<COnlineDictionaryScript>> scripts_;
};

}  // namespace qelt
