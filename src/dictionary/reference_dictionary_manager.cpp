/*
 * Keeps three maps by source language: the configured descriptions, the online dictionaries
 * obtained from the source, and the prepared lists of live objects. Reading the configuration
 * fills the first; preparing a language loads the second if needed and merges both into the third,
 * which is then handed out as copies sharing the same objects. An edited list replaces the
 * prepared one and, on request, the configured one. One mutex guards all the maps and is released
 * while the online source runs and while a file is written. The configuration has to be read
 * before a language is prepared, since a prepared list is not rebuilt by a later read.
 */
#include "dictionary/reference_dictionary_manager.h"

#include "base/binary_io.h"
#include "dictionary/stardict_dictionary.h"
#include "platform/file_descriptor.h"
#include "platform/mapped_file.h"

#include <algorithm>
#include <limits>

namespace qelt {

namespace {

constexpr std::string_view config_magic = "DCFG";
constexpr std::size_t max_config_count = std::numeric_limits<std::uint16_t>::max();

bool read_config_entry(BINARY_READER& reader, std::uint16_t language, REFERENCE_DICTIONARY_INFO& info) {
    std::string_view location;
    info.language = language;
    if (!reader.read_u16(info.flags) || !reader.read_wide_string(info.name) || !reader.read_sized_bytes(location))
        return false;
    info.location = location;
    return true;
}

// Reads the groups after the magic; the groups read whole before a cut stay in `lists`.
bool read_config_groups(BINARY_READER& reader, CReferenceDictionaryManager::CONFIGURED_LISTS& lists) {
    std::uint16_t groups = 0;
    // read_config has made sure that the two bytes of this count are there.
    reader.read_u16(groups);
    // Reached only after the magic and the length were accepted, which is why a foreign file
    // leaves the old lists in place.
    lists.clear();
    for (std::uint16_t group = 0; group < groups; ++group) {
        std::uint16_t language = 0;
        std::uint16_t count = 0;
        if (!reader.read_u16(language) || !reader.read_u16(count)) return false;
        // The group is collected aside and stored only when complete, so a cut in its third entry
        // drops the first two as well.
        std::vector<REFERENCE_DICTIONARY_INFO> infos(count);
        for (REFERENCE_DICTIONARY_INFO& info : infos)
            if (!read_config_entry(reader, language, info)) return false;
        // An empty group leaves no entry, and when a language occurs twice the later non-empty
        // group replaces the earlier one.
        if (count != 0) lists[language] = std::move(infos);
    }
    return true;
}

// Only the location identifies a dictionary: a changed name or changed flags still mean the same
// one.
bool is_same_dictionary(const CReferenceDictionary& dictionary, const REFERENCE_DICTIONARY_INFO& info) {
    return dictionary.location() == info.location;
}

// The order of a prepared list: the configured descriptions (online ones only while the language
// still offers them, each offered one once), then the offered ones never configured.
std::vector<REFERENCE_DICTIONARY_INFO> prepared_order(const std::vector<REFERENCE_DICTIONARY_INFO>* configured,
                                                      std::vector<REFERENCE_DICTIONARY_INFO> offered) {
    if (configured == nullptr) return offered;
    std::vector<REFERENCE_DICTIONARY_INFO> order;
    for (const REFERENCE_DICTIONARY_INFO& info : *configured) {
        if (info.kind() == REFERENCE_DICTIONARY_STARDICT) {
            order.push_back(info);
            continue;
        }
        // Entries of an unknown kind get no place in the prepared list but remain in the
        // configured one.
        if (info.kind() != REFERENCE_DICTIONARY_ONLINE) continue;
        const auto match = std::find_if(offered.begin(), offered.end(), [&info](const REFERENCE_DICTIONARY_INFO& o) {
            return o.location == info.location;
        });
        if (match == offered.end()) continue;
        order.push_back(info);
        // Taking the match out does two things: a repeated entry finds nothing the second time,
        // and what is left at the end is exactly what was never configured. With online entries B,
        // A, B configured and A, B, C offered, the order becomes B, A, C.
        offered.erase(match);
    }
    order.insert(order.end(), offered.begin(), offered.end());
    return order;
}

}  // namespace

bool CReferenceDictionaryManager::load_config(const std::filesystem::path& file) {
    const platform::CMappedFile mapped(file);
    return read_config(mapped.text());
}

bool CReferenceDictionaryManager::read_config(std::string_view bytes) {
    if (bytes.size() <= config_magic.size() || !bytes.starts_with(config_magic)) return false;
    if (bytes.size() < config_magic.size() + 2) return false;
    BINARY_READER reader(bytes.substr(config_magic.size()));
    // Held for the whole parse, because the groups go straight into the shared map and other
    // threads must not see it half filled.
    const std::lock_guard guard(lock_);
    return read_config_groups(reader, configured_lists_);
}

std::string CReferenceDictionaryManager::save_config(const std::filesystem::path& file) const {
    const auto too_many = [&file] { return "无法保存文件“" + file.string() + "”：词典太多"; };
    std::string image(config_magic);
    {
        // The lock covers building the image only; the slower file write below works on the
        // finished bytes and holds nobody up.
        const std::lock_guard guard(lock_);
        // The counts are 16 bits wide: a wrapped count would make the rest of the file unreadable.
        if (configured_lists_.size() > max_config_count) return too_many();
        append_u16(image, static_cast<std::uint16_t>(configured_lists_.size()));
        for (const auto& [language, infos] : configured_lists_) {
            if (infos.size() > max_config_count) return too_many();
            append_u16(image, language);
            append_u16(image, static_cast<std::uint16_t>(infos.size()));
            for (const REFERENCE_DICTIONARY_INFO& info : infos) {
                append_u16(image, info.flags);
                append_wide_string(image, info.name);
                append_sized_bytes(image, info.location);
            }
        }
    }
    return platform::write_file_atomically(file, image);
}

// Looks for the list twice, since load_online_dictionaries may release the lock in between. A list
// another thread set meanwhile is kept, so objects already handed out from it stay the current
// ones.
void CReferenceDictionaryManager::prepare_reference_dictionaries(std::uint16_t language) {
    std::unique_lock held(lock_);
    if (prepared_lists_.contains(language)) return;
    load_online_dictionaries(held, language);
    // Another thread may have built the list while the source ran.
    if (!prepared_lists_.contains(language)) prepared_lists_[language] = build_prepared_list(language);
}

void CReferenceDictionaryManager::load_online_dictionaries(std::unique_lock<std::mutex>& held,
                                                           std::uint16_t language) {
    // One thread at a time asks the source for a given language; others wait here and then find
    // the result in online_dictionaries_. Different languages do not wait for each other.
    online_loaded_.wait(held, [this, language] { return !loading_online_.contains(language); });
    if (online_dictionaries_.contains(language)) return;
    REFERENCE_DICTIONARY_LIST dictionaries;
    // The local pointer keeps the source alive if set_online_source replaces it while the lock is
    // released.
    if (const std::shared_ptr<IOnlineDictionarySource> source = online_source_) {
        loading_online_.insert(language);
        held.unlock();
        try {
            dictionaries = source->load_online_dictionaries(language);
        } catch (...) {
            // The exception must not leave this function: the language would stay in
            // loading_online_ and its waiters would never wake.
            dictionaries.clear();  // a failing source leaves the language without online dictionaries
        }
        held.lock();
        loading_online_.erase(language);
        // The waiters are woken before the result is stored, but the lock is still held, so they
        // can test their condition only after the store below has been done and the caller has let
        // go of the lock.
        online_loaded_.notify_all();
    }
    // An empty result is stored too, so a language whose source failed is not asked again.
    online_dictionaries_[language] = std::move(dictionaries);
}

// Merges descriptions first and turns them into objects afterwards. Online entries resolve to the
// objects already in online_dictionaries_, archives get new ones, and a description that yields no
// object is left out.
REFERENCE_DICTIONARY_LIST CReferenceDictionaryManager::build_prepared_list(std::uint16_t language) const {
    std::vector<REFERENCE_DICTIONARY_INFO> offered;
    if (const auto online = online_dictionaries_.find(language); online != online_dictionaries_.end())
        for (const auto& dictionary : online->second) offered.push_back(dictionary->info());
    const auto configured = configured_lists_.find(language);
    REFERENCE_DICTIONARY_LIST list;
    for (const REFERENCE_DICTIONARY_INFO& info :
         prepared_order(configured == configured_lists_.end() ? nullptr : &configured->second, std::move(offered)))
        if (auto dictionary = create_dictionary_locked(info)) list.push_back(std::move(dictionary));
    return list;
}

REFERENCE_DICTIONARY_LIST CReferenceDictionaryManager::prepared_dictionaries(std::uint16_t language) const {
    const std::lock_guard guard(lock_);
    const auto list = prepared_lists_.find(language);
    return list == prepared_lists_.end() ? REFERENCE_DICTIONARY_LIST{} : list->second;
}

void CReferenceDictionaryManager::set_reference_dictionaries(std::uint16_t language,
                                                             const std::vector<REFERENCE_DICTIONARY_INFO>& infos,
                                                             bool store) {
    const std::lock_guard guard(lock_);
    // Prepare the language before editing its list: this access creates a missing list, after
    // which prepare_reference_dictionaries returns at once, and online entries can be resolved
    // only from dictionaries already loaded.
    REFERENCE_DICTIONARY_LIST& current = prepared_lists_[language];
    REFERENCE_DICTIONARY_LIST list;
    for (const REFERENCE_DICTIONARY_INFO& info : infos) {
        // The null test is needed because reused objects are moved out of `current`, leaving empty
        // slots. A second description with the same location skips such a slot and goes through
        // create_dictionary_locked instead.
        const auto kept = std::find_if(current.begin(), current.end(), [&info](const auto& dictionary) {
            return dictionary && is_same_dictionary(*dictionary, info) && !dictionary->is_load_failed();
        });
        // Reuse spares an opened archive from being loaded again. Only the disabled bit is taken
        // over from the description, and views sharing the object see it immediately.
        if (kept != current.end()) {
            (*kept)->set_disabled(info.flags & REFERENCE_DICTIONARY_DISABLED);
            list.push_back(std::move(*kept));
        } else if (auto dictionary = create_dictionary_locked(info)) {
            list.push_back(std::move(dictionary));
        }
    }
    // Dictionaries dropped here live on for as long as a view still holds them.
    current = std::move(list);
    // Stores the descriptions as given, including those for which no object could be made, so that
    // saving does not lose them.
    if (store) configured_lists_[language] = infos;
}

std::size_t CReferenceDictionaryManager::copy_reference_dictionary_infos(
    std::uint16_t language, std::vector<REFERENCE_DICTIONARY_INFO>& infos) const {
    infos.clear();
    // Works on a copy of the list, so the lock is already free while the descriptions are
    // gathered.
    for (const auto& dictionary : prepared_dictionaries(language)) infos.push_back(dictionary->info());
    return infos.size();
}

std::shared_ptr<CReferenceDictionary> CReferenceDictionaryManager::create_dictionary(
    const REFERENCE_DICTIONARY_INFO& info) {
    const std::lock_guard guard(lock_);
    return create_dictionary_locked(info);
}

std::shared_ptr<CReferenceDictionary> CReferenceDictionaryManager::create_dictionary_locked(
    const REFERENCE_DICTIONARY_INFO& info) const {
    std::shared_ptr<CReferenceDictionary> dictionary;
    if (info.kind() == REFERENCE_DICTIONARY_STARDICT) dictionary = make_stardict_dictionary(info);
    else if (info.kind() == REFERENCE_DICTIONARY_ONLINE) dictionary = find_online_dictionary(info);
    // For an online dictionary this switches the shared object itself, not a private copy, so the
    // prepared list shows the change as well.
    if (dictionary) dictionary->set_disabled(info.flags & REFERENCE_DICTIONARY_DISABLED);
    return dictionary;
}

std::shared_ptr<CReferenceDictionary> CReferenceDictionaryManager::find_online_dictionary(
    const REFERENCE_DICTIONARY_INFO& info) const {
    // Searches under the language named in the description; the same address under another
    // language does not count.
    const auto online = online_dictionaries_.find(info.language);
    if (online == online_dictionaries_.end()) return nullptr;
    const auto match = std::find_if(online->second.begin(), online->second.end(),
                                    [&info](const auto& dictionary) { return is_same_dictionary(*dictionary, info); });
    return match == online->second.end() ? nullptr : *match;
}

void CReferenceDictionaryManager::set_online_source(std::shared_ptr<IOnlineDictionarySource> source) {
    const std::lock_guard guard(lock_);
    // Affects only languages not yet loaded; a load in progress finishes with the old source.
    online_source_ = std::move(source);
}

CReferenceDictionaryManager::CONFIGURED_LISTS CReferenceDictionaryManager::configured_lists() const {
    const std::lock_guard guard(lock_);
    return configured_lists_;
}

CReferenceDictionaryManager& reference_dictionary_manager() {
    // Constructed on the first call; the language guarantees that concurrent first calls create
    // just one.
    static CReferenceDictionaryManager manager;
    return manager;
}

void load_reference_dictionary_config(const std::filesystem::path& user_folder) {
    reference_dictionary_manager().load_config(user_folder / "dictionary.cfg");
}

}  // namespace qelt
