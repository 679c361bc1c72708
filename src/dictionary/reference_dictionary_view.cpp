/*
 * Turns the words a translator picks into page loads in a lookup window, without blocking the
 * window and without showing outdated answers. A new word gets a serial and arms a timer; the
 * timer's run hands the word to a background worker, whose result comes back through the message
 * sink and is navigated to if its serial is still the latest. Once the page has loaded, its script
 * runs once. The latest serial, the shown serial and the current dictionary are guarded by lock_,
 * because resource requests read them too; the other state is used without it.
 */
#include "dictionary/reference_dictionary_view.h"

namespace qelt {

REFERENCE_DICTIONARY_LIST usable_reference_dictionaries(const REFERENCE_DICTIONARY_LIST& prepared,
                                                        std::uint16_t source_language,
                                                        std::uint16_t target_language) {
    REFERENCE_DICTIONARY_LIST usable;
    for (const auto& dictionary : prepared) {
        if (dictionary->flags() & REFERENCE_DICTIONARY_DISABLED) continue;
        const REFERENCE_DICTIONARY_INFO info = dictionary->info();
        // Archives pass whatever the languages are. An online dictionary passes if it serves
        // either side: a target_mask of 5 (bits 0 and 2) stands for languages 1 and 3.
        if (info.kind() == REFERENCE_DICTIONARY_ONLINE && !info.serves_language(target_language) &&
            !info.serves_language(source_language))
            continue;
        usable.push_back(dictionary);
    }
    return usable;
}

CReferenceDictionaryLookup::CReferenceDictionaryLookup(std::uint16_t source_language, std::uint16_t target_language,
                                                       std::string url_prefix, IReferenceLookupWindow& window,
                                                       std::shared_ptr<platform::IMessageSink> sink,
                                                       BACKGROUND background)
    : source_language_(source_language),
      target_language_(target_language),
      url_prefix_(std::move(url_prefix)),
      window_(window),
      sink_(std::move(sink)),
      background_(std::move(background)) {}

std::vector<std::u16string> CReferenceDictionaryLookup::refresh_dictionaries(const REFERENCE_DICTIONARY_LIST& prepared) {
    dictionaries_ = usable_reference_dictionaries(prepared, source_language_, target_language_);
    // No dictionary is selected after a refresh, so lookups do nothing until select_dictionary is
    // called. A lookup already handed out keeps its own dictionary pointer.
    current_index_ = -1;
    {
        const std::lock_guard guard(lock_);
        current_dictionary_.reset();
    }
    std::vector<std::u16string> names;
    names.reserve(dictionaries_.size());
    // The names follow the order of dictionaries_, so a name's position is the index
    // select_dictionary takes.
    for (const auto& dictionary : dictionaries_) names.push_back(dictionary->info().name);
    return names;
}

void CReferenceDictionaryLookup::select_dictionary(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= dictionaries_.size() || index == current_index_) return;
    current_index_ = index;
    {
        const std::lock_guard guard(lock_);
        current_dictionary_ = dictionaries_[static_cast<std::size_t>(index)];
    }
    if (lookup_text_.empty()) return;
    // Taken out, so that the same word counts as new for the new dictionary.
    std::string text = std::move(lookup_text_);
    lookup_text_.clear();
    set_lookup_text(std::move(text));
}

void CReferenceDictionaryLookup::set_lookup_text(std::string text) {
    if (closed_ || text == lookup_text_) return;
    lookup_text_ = std::move(text);
    // Serial 0 is reserved for "nothing shown", so a counter of 0 yields serial 1 and moves on to
    // 2.
    const std::uint32_t serial = serial_counter_ == 0 ? 1 : serial_counter_;
    serial_counter_ = serial + 1;
    {
        const std::lock_guard guard(lock_);
        latest_serial_ = serial;
    }
    // An armed timer is not restarted: words that arrive before it fires only replace the text,
    // and its single run looks up the last of them.
    if (timer_armed_) return;
    timer_armed_ = true;
    window_.start_lookup_timer(reference_lookup_delay_ms);
}

void CReferenceDictionaryLookup::run_lookup() {
    timer_armed_ = false;
    if (closed_ || lookup_text_.empty()) return;
    std::uint32_t serial = 0;
    {
        const std::lock_guard guard(lock_);
        // From here on the shown and the latest serial agree, which lets on_resource_request
        // answer again.
        shown_serial_ = latest_serial_;
        serial = shown_serial_;
    }
    if (current_index_ < 0 || static_cast<std::size_t>(current_index_) >= dictionaries_.size()) return;
    LOOKUP lookup{serial, dictionaries_[static_cast<std::size_t>(current_index_)], lookup_text_};
    if (running_) {
        // There is one waiting place and one worker at a time; a newer lookup overwrites the
        // waiting one, so skipped words cost no work.
        queued_ = std::move(lookup);
        return;
    }
    start_worker(std::move(lookup));
}

void CReferenceDictionaryLookup::start_worker(LOOKUP lookup) {
    running_ = true;
    // Everything is captured by value and `this` is not, so the worker does not depend on the
    // lookup object still existing when it runs.
    background_([lookup = std::move(lookup), prefix = url_prefix_, target = target_language_, sink = sink_] {
        REFERENCE_LOOKUP_RESULT result{lookup.serial, std::nullopt};
        // An enabled archive is read on its first lookup; one that cannot be read shows nothing.
        const bool readable = lookup.dictionary->flags() != REFERENCE_DICTIONARY_STARDICT || lookup.dictionary->open();
        if (readable) result.request = lookup.dictionary->make_request(prefix, target, lookup.text);
        // Posted even without a request, because on_lookup_done is what clears running_ and starts
        // the queued lookup.
        sink->post(WM_DICT_LOOKUP_DONE, std::move(result));
    });
}

void CReferenceDictionaryLookup::on_lookup_done(const REFERENCE_LOOKUP_RESULT& result) {
    running_ = false;
    if (closed_) return;
    if (queued_) {
        LOOKUP next = std::move(*queued_);
        queued_.reset();
        // A queued lookup that is no longer the latest is dropped; the newer word has its own
        // timer run.
        if (next.serial == latest_serial()) start_worker(std::move(next));
    }
    // The current page stays when the answer is outdated or the dictionary made no request.
    if (result.serial != latest_serial() || !result.request) return;
    // Recorded before navigating, so that on_loading_stopped can tell this page from others.
    shown_request_url_ = result.request->url;
    after_load_script_ = result.request->after_load_script;
    window_.navigate(result.request->url);
}

void CReferenceDictionaryLookup::on_loading_stopped() {
    if (closed_ || after_load_script_.empty()) return;
    {
        const std::lock_guard guard(lock_);
        // While a newer word waits, the loaded page is about to be replaced and its script is not
        // run.
        if (shown_serial_ == 0 || newer_word_waits()) return;
    }
    // Once, and only in the lookup's own page: not in pages a link or a new window leads to.
    if (window_.shown_url() != shown_request_url_) return;
    const std::string script = std::move(after_load_script_);
    after_load_script_.clear();
    window_.run_script(script);
}

// Ends the lookups for good. A worker still running is not stopped; its result is ignored through
// closed_.
void CReferenceDictionaryLookup::close() {
    closed_ = true;
    queued_.reset();
    const std::lock_guard guard(lock_);
    shown_serial_ = 0;
    current_dictionary_.reset();
}

std::optional<REFERENCE_DICTIONARY_RESOURCE> CReferenceDictionaryLookup::on_resource_request(std::string_view path) const {
    std::shared_ptr<CReferenceDictionary> dictionary;
    {
        const std::lock_guard guard(lock_);
        if (newer_word_waits()) return std::nullopt;
        // The shared pointer keeps the dictionary alive while it reads the resource below, outside
        // the lock, even if another one is selected meanwhile.
        dictionary = current_dictionary_;
    }
    if (dictionary == nullptr || !path.starts_with(url_prefix_)) return std::nullopt;
    return dictionary->get_resource(target_language_, path.substr(url_prefix_.size()));
}

std::uint32_t CReferenceDictionaryLookup::latest_serial() const {
    const std::lock_guard guard(lock_);
    return latest_serial_;
}

std::uint32_t CReferenceDictionaryLookup::shown_serial() const {
    const std::lock_guard guard(lock_);
    return shown_serial_;
}

// Takes no lock itself: callers already hold lock_, so that both serials are read from the same
// moment.
bool CReferenceDictionaryLookup::newer_word_waits() const { return latest_serial_ != shown_serial_; }

}  // namespace qelt
