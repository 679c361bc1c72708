#pragma once
// Which reference dictionaries each source language offers, in the order the translator chose:
// the user's lists from "dictionary.cfg", the online dictionaries of each language, and the
// prepared lists the views show.

#include "dictionary/reference_dictionary.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qelt {

using REFERENCE_DICTIONARY_LIST = std::vector<std::shared_ptr<CReferenceDictionary>>;

// Where the online dictionaries of a source language come from (a script the account server
// hands out). Asked at most once per language; it may block on the network.
class IOnlineDictionarySource {
public:
    virtual ~IOnlineDictionarySource() = default;
    // The language's online dictionaries in the script's order; none when it cannot be had.
    virtual REFERENCE_DICTIONARY_LIST load_online_dictionaries(std::uint16_t language) = 0;
};

class CReferenceDictionaryManager {
public:
    using CONFIGURED_LISTS = std::map<std::uint16_t, std::vector<REFERENCE_DICTIONARY_INFO>>;

    // Reads "dictionary.cfg" into the configured lists. A missing or foreign file leaves them as
    // they were; a cut file keeps the groups read whole. False unless the whole file was read.
    bool load_config(const std::filesystem::path& file);
    // The same over the file's bytes.
    bool read_config(std::string_view bytes);
    // Replaces the file with the configured lists and returns the error text, empty when saved;
    // the old file stays whole on failure.
    std::string save_config(const std::filesystem::path& file) const;

    // Builds the language's list once: the user's order first (online dictionaries the language
    // no longer offers dropped), then the online dictionaries never configured. The online
    // source is asked without the lock held.
    void prepare_reference_dictionaries(std::uint16_t language);
    // The prepared list (shared objects), empty before it was prepared.
    REFERENCE_DICTIONARY_LIST prepared_dictionaries(std::uint16_t language) const;
    // Puts the user's edited list into effect, keeping loaded dictionaries; `store` also makes
    // it the configured list.
    void set_reference_dictionaries(std::uint16_t language, const std::vector<REFERENCE_DICTIONARY_INFO>& infos,
                                    bool store);
    std::size_t copy_reference_dictionary_infos(std::uint16_t language,
                                                std::vector<REFERENCE_DICTIONARY_INFO>& infos) const;
    // An archive dictionary, or the language's online dictionary at the same address; the
    // disabled bit is taken from the description.
    std::shared_ptr<CReferenceDictionary> create_dictionary(const REFERENCE_DICTIONARY_INFO& info);

    void set_online_source(std::shared_ptr<IOnlineDictionarySource> source);
    CONFIGURED_LISTS configured_lists() const;

private:
    // Callers hold lock_.
    std::shared_ptr<CReferenceDictionary> create_dictionary_locked(const REFERENCE_DICTIONARY_INFO& info) const;
    std::shared_ptr<CReferenceDictionary> find_online_dictionary(const REFERENCE_DICTIONARY_INFO& info) const;
    REFERENCE_DICTIONARY_LIST build_prepared_list(std::uint16_t language) const;
    // Takes the lock from the caller while the source runs and gives it back.
    void load_online_dictionaries(std::unique_lock<std::mutex>& held, std::uint16_t language);

    mutable std::mutex lock_;
    std::condition_variable online_loaded_;
    std::shared_ptr<IOnlineDictionarySource> online_source_;
    CONFIGURED_LISTS configured_lists_;
    std::map<std::uint16_t, REFERENCE_DICTIONARY_LIST> online_dictionaries_;
    std::set<std::uint16_t> loading_online_;
    std::map<std::uint16_t, REFERENCE_DICTIONARY_LIST> prepared_lists_;
};

// The manager of the process.
CReferenceDictionaryManager& reference_dictionary_manager();

// The user's "dictionary.cfg" in the given folder, read at start-up after the rule dictionary.
void load_reference_dictionary_config(const std::filesystem::path& user_folder);

}  // namespace qelt
