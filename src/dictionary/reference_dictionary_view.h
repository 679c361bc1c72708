#pragma once
// What the reference-dictionary panel beside the editor does, without its windows: which
// dictionaries it lists, when a selected word is looked up, which dictionary answers, which page
// is loaded, which resources the page may have and when the dictionary's script runs in it.
// Opening a dictionary and making its request run off the window thread (an archive inflates
// tens of megabytes, an online script may run for seconds); their answer comes back through the
// message sink with its serial, and an answer for an older word is dropped.

#include "dictionary/reference_dictionary_manager.h"
#include "platform/message_sink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// Posted through the sink when a lookup's worker has finished; the payload is a
// REFERENCE_LOOKUP_RESULT.
inline constexpr unsigned WM_DICT_LOOKUP_DONE = 1027;
// Milliseconds a selected word must settle before it is looked up.
inline constexpr int reference_lookup_delay_ms = 200;

struct REFERENCE_LOOKUP_RESULT {
    std::uint32_t serial = 0;
    // None when the dictionary could not be opened or made no request.
    std::optional<REFERENCE_DICTIONARY_REQUEST> request;
};

// The windows the lookups drive: the panel implements it, tests record the calls.
class IReferenceLookupWindow {
public:
    virtual ~IReferenceLookupWindow() = default;
    // Starts the one-shot timer whose end calls CReferenceDictionaryLookup::run_lookup.
    virtual void start_lookup_timer(int milliseconds) = 0;
    virtual void navigate(const std::string& url) = 0;
    virtual void run_script(const std::string& script) = 0;
    // The address the content view shows now.
    virtual std::string shown_url() const = 0;
};

// The dictionaries a project's panel offers: enabled ones, online ones only when they serve
// the project's source or target language, archives whatever their languages.
REFERENCE_DICTIONARY_LIST usable_reference_dictionaries(const REFERENCE_DICTIONARY_LIST& prepared,
                                                        std::uint16_t source_language,
                                                        std::uint16_t target_language);

class CReferenceDictionaryLookup {
public:
    // Runs a lookup's work off the window thread.
    using BACKGROUND = std::function<void(std::function<void()>)>;

    // `url_prefix` is the view's own path below "client://qelt/" ("dict/<hex>/").
    CReferenceDictionaryLookup(std::uint16_t source_language, std::uint16_t target_language,
                               std::string url_prefix, IReferenceLookupWindow& window,
                               std::shared_ptr<platform::IMessageSink> sink, BACKGROUND background);

    // Window thread. Lists the usable dictionaries of the prepared list and selects none;
    // returns their names in list order.
    std::vector<std::u16string> refresh_dictionaries(const REFERENCE_DICTIONARY_LIST& prepared);
    // Window thread. Another dictionary looks the current word up again after the delay.
    void select_dictionary(int index);
    // Window thread. A new word is looked up once it has settled: a burst of words is looked
    // up once, with the word current when the timer ends.
    void set_lookup_text(std::string text);
    // Window thread, when the timer ends.
    void run_lookup();
    // Window thread: the worker's WM_DICT_LOOKUP_DONE.
    void on_lookup_done(const REFERENCE_LOOKUP_RESULT& result);
    // Window thread: the content view stopped loading.
    void on_loading_stopped();
    // Window thread, when the panel closes: no page is served and no answer is used after it.
    void close();

    // Any thread (the web engine's resource requests): the page or file of the current lookup
    // for a path below the scheme's root; none for other views' paths or while a newer word
    // waits for its lookup.
    std::optional<REFERENCE_DICTIONARY_RESOURCE> on_resource_request(std::string_view path) const;

    const std::string& url_prefix() const { return url_prefix_; }
    int current_index() const { return current_index_; }
    const REFERENCE_DICTIONARY_LIST& dictionaries() const { return dictionaries_; }
    const std::string& lookup_text() const { return lookup_text_; }
    std::uint32_t latest_serial() const;
    std::uint32_t shown_serial() const;
    // Whether a lookup's worker is running.
    bool lookup_running() const { return running_; }

private:
    struct LOOKUP {
        std::uint32_t serial = 0;
        std::shared_ptr<CReferenceDictionary> dictionary;
        std::string text;
    };
    void start_worker(LOOKUP lookup);
    bool newer_word_waits() const;  // callers hold lock_

    const std::uint16_t source_language_;
    const std::uint16_t target_language_;
    const std::string url_prefix_;
    IReferenceLookupWindow& window_;
    const std::shared_ptr<platform::IMessageSink> sink_;
    const BACKGROUND background_;

    REFERENCE_DICTIONARY_LIST dictionaries_;
    int current_index_ = -1;
    std::string lookup_text_;
    std::uint32_t serial_counter_ = 0;
    bool timer_armed_ = false;
    // One worker at a time: a lookup asked for meanwhile waits, and only the newest one.
    bool running_ = false;
    std::optional<LOOKUP> queued_;
    bool closed_ = false;

    // The lookup the content view shows: its address and the script it runs once loaded.
    std::string shown_request_url_;
    std::string after_load_script_;

    // What the resource requests read on the web engine's threads.
    mutable std::mutex lock_;
    std::shared_ptr<CReferenceDictionary> current_dictionary_;
    std::uint32_t latest_serial_ = 0;
    std::uint32_t shown_serial_ = 0;
};

}  // namespace qelt
