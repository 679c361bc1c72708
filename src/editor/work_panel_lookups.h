#pragma once
// The lookups of the current unit tied to the work panel's windows: results posted by the lookup
// threads come back on the window thread, matches reach the memory match view (redrawn at most
// once per 100 ms), terms the term panel, and every 200 ms an exact match may fill an empty
// target when the program's setting "auto_translate" is on (read on every tick, off by default).
// The sentence editor reports unit changes and commits here.

#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "editor/project_lookup_sources.h"
#include "editor/sentence_lookup.h"
#include "platform/message_sink.h"

namespace qelt {

class CDataFile;
class CGroupNotifySink;
class CProjectFile;
class CTermPanel;
class CTranslationMemoryView;
struct CTranslationRecord;

// What the sentence editor offers the lookups; every member may stay empty until it exists.
struct LOOKUP_EDITOR {
    std::function<bool()> has_current_row;
    std::function<std::size_t()> target_length;
    // Puts a match's text into the target editor (only while it is visible).
    std::function<void(const std::string& text)> replace_target_text;
    // The terms of the current unit are known: colour them in the source.
    std::function<void(const CProjectTermMatcher& terms)> mark_terms;
    // Takes back every callback the editor's windows were given that reaches these lookups; runs
    // as the lookups go, while those windows still exist and may still send events.
    std::function<void()> unbind;
    // Drops the editor's own walk over the units (the fill from memory) that still waits for these
    // lookups to stand still; runs before the shown document changes or goes.
    std::function<void()> end_unit_work;
};

class CWorkPanelLookups final : public wxEvtHandler, public platform::IMessageSink {
public:
    // The views belong to the work panel's windows and must outlive this object, which the panel
    // destroys before its windows.
    CWorkPanelLookups(CProjectFile& project, CTranslationMemoryView& matches, CTermPanel& terms,
                      CWorkerPool& pool = CWorkerPool::shared());
    // Joins the lookup threads and empties the match view, whose rows point into the lookups'
    // match list; messages still queued for this object go with it.
    ~CWorkPanelLookups() override;

    void set_data_file(CDataFile* file);
    // The sentence editor's current row changed (record null: none).
    void on_current_unit_changed(const CTranslationRecord* record, int row);
    // A commit changed the target (kind 2): the pair goes into the file's own memory and, when
    // the project's group is connected and both texts are there, is offered to the group memory.
    void on_unit_changed(int row, int kind);
    // Ends the lookups; `then` runs here once nothing of them runs any more.
    void stop(std::function<void()> then = {});
    // Before the shown document changes or goes: the editor's walk over the units ends as well.
    void stop_all();
    // Adds the pair to the project dictionary (a term or a plain word), then looks the current
    // unit up again; false for an empty side.
    bool add_term(std::string_view word, std::string_view translation, bool is_term, std::uint16_t part_of_speech);
    // Looks the current unit up again, after a resource it reads changed.
    void look_up_again();
    // Publishes the project dictionary as the change leaves it (a lookup under way finishes on the
    // dictionary it began with), marks the project modified when it changed, and looks the
    // current unit up again.
    void change_dictionary(const std::function<bool(CDynamicDictionaryDatabase& dictionary)>& change);
    DICTIONARY_SNAPSHOT project_dictionary() const;

    LOOKUP_EDITOR editor;
    // The text may go to machine translation and the language models.
    std::function<void(const std::string& text)> machine_translation;
    // The group memory has phrase hits for the request id of the phrase search.
    std::function<void(std::uint32_t id)> group_phrases_ready;

    // The term parse of the current unit once its terms are known, else null; `id` gets the number
    // of the request it belongs to.
    const CProjectTermMatcher* ready_terms(std::uint32_t* id = nullptr) const;
    std::vector<const DICTIONARY_ENTRY*> lookup_word(std::string_view word) { return sources_.lookup_word(word); }

    CSentenceLookup& lookup() { return *lookup_; }
    CProjectLookupSources& sources() { return sources_; }

    // Any thread: the lookups' and the project group client's messages, handled on the window
    // thread.
    void post(unsigned message, std::any payload) override;

private:
    void on_auto_translate_tick();
    void show_terms();

    CProjectFile& project_;
    CDataFile* file_ = nullptr;
    const CTranslationRecord* current_record_ = nullptr;
    int current_row_ = -1;
    CTranslationMemoryView& matches_;
    CTermPanel& terms_;
    CProjectLookupSources sources_;
    wxTimer refresh_timer_;
    wxTimer auto_translate_timer_;
    std::unique_ptr<CSentenceLookup> lookup_;
    // The project's group client posts here until the lookups go.
    std::shared_ptr<CGroupNotifySink> group_sink_;
};

}  // namespace qelt
