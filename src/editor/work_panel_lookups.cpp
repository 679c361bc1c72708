/*
 * Runs the lookups for the sentence editor's current unit and passes their results to the match
 * view, the term panel and the editor's callbacks. A unit change stops the old lookup, empties the
 * match rows and starts a new one. Messages arrive through post, which queues them for the window
 * thread, where lookup_ handles them; the receivers set in the constructor carry the results on to
 * the views. Dictionary edits repeat the current unit's lookup so that it sees the new entries.
 */
#include "editor/work_panel_lookups.h"

#include <mutex>

#include "base/settings_store.h"
#include "editor/memory_match_view.h"
#include "editor/sentence_commit.h"
#include "editor/term_panel.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/translation_record.h"

namespace qelt {

namespace {

constexpr int refresh_milliseconds = 100;
constexpr int auto_translate_milliseconds = 200;

}  // namespace

// The group client holds its notify window shared and posts from its workers; this forwards to
// the lookups until they detach, and a post under way finishes before the detach returns.
class CGroupNotifySink final : public platform::IMessageSink {
public:
    explicit CGroupNotifySink(platform::IMessageSink& target) : target_(&target) {}
    // The lock is held through the target's post, which is how detach waits for one under way. The
    // wait is short, because the target only queues the message and returns.
    void post(unsigned message, std::any payload) override {
        std::lock_guard lock(lock_);
        if (target_ != nullptr)
            target_->post(message, std::move(payload));
    }
    void detach() {
        std::lock_guard lock(lock_);
        target_ = nullptr;
    }

private:
    std::mutex lock_;
    platform::IMessageSink* target_;
};

CWorkPanelLookups::CWorkPanelLookups(CProjectFile& project, CTranslationMemoryView& matches, CTermPanel& terms,
                                     CWorkerPool& pool)
    : project_(project), matches_(matches), terms_(terms), sources_(project, pool) {
    LOOKUP_RECEIVERS receivers;
    receivers.set_match_rows = [this](const auto& rows) { matches_.set_rows(rows); };
    receivers.repaint_matches = [this] { matches_.refresh(); };
    receivers.start_refresh_timer = [this] { refresh_timer_.StartOnce(refresh_milliseconds); };
    receivers.terms_ready = [this] { show_terms(); };
    receivers.machine_translation = [this](const std::string& text) {
        if (machine_translation)
            machine_translation(text);
    };
    lookup_ = std::make_unique<CSentenceLookup>(sources_, *this, std::move(receivers), tick_source(), pool);
    refresh_timer_.SetOwner(this);
    auto_translate_timer_.SetOwner(this);
    // Neither timer is given an id, so wxWidgets assigns each its own, and the handler tells them
    // apart by it.
    Bind(wxEVT_TIMER, [this](wxTimerEvent& event) {
        if (event.GetTimer().GetId() == refresh_timer_.GetId())
            lookup_->refresh_matches();
        else
            on_auto_translate_tick();
    });
    auto_translate_timer_.Start(auto_translate_milliseconds);
    group_sink_ = std::make_shared<CGroupNotifySink>(*this);
    project_.set_group_notify_window(group_sink_);
}

// The order matters: the editor's callbacks go first, then the group messages and the timers, and
// lookup_ last, once nothing here calls it any more.
CWorkPanelLookups::~CWorkPanelLookups() {
    if (editor.unbind)
        editor.unbind();
    project_.set_group_notify_window(nullptr);
    group_sink_->detach();
    auto_translate_timer_.Stop();
    refresh_timer_.Stop();
    matches_.clear_rows();
    lookup_.reset();
}

void CWorkPanelLookups::post(unsigned message, std::any payload) {
    // Queued on this handler: if it goes away first, the queued calls go with it.
    CallAfter([this, message, payload = std::move(payload)] {
        // The phrase search numbers its requests apart from the unit's lookups.
        if (message == WM_GROUP_TM_PHRASES_READY) {
            // The pointer form of any_cast gives null for a payload of another type, so such a
            // message is dropped instead of throwing.
            const auto* id = std::any_cast<std::uint32_t>(&payload);
            if (id != nullptr && group_phrases_ready) group_phrases_ready(*id);
            return;
        }
        lookup_->handle_message(message, payload);
    });
}

void CWorkPanelLookups::set_data_file(CDataFile* file) {
    file_ = file;
    sources_.set_data_file(file);
}

// Keeps the record and row so that look_up_again can repeat the call; the record must therefore
// stay valid until the next one. With a record, row must not be negative, as it becomes an
// unsigned position, and set_data_file has to come first.
void CWorkPanelLookups::on_current_unit_changed(const CTranslationRecord* record, int row) {
    current_record_ = record;
    current_row_ = row;
    lookup_->stop_lookup();
    if (matches_.row_count() != 0)
        matches_.clear_rows();
    if (record == nullptr) {
        lookup_->set_current_unit(nullptr, 0);
        return;
    }
    lookup_->set_current_unit(file_, record->id);
    lookup_->start_lookup(record->source, static_cast<std::size_t>(row), LOOKUP_ALL);
}

void CWorkPanelLookups::on_unit_changed(int row, int kind) {
    if (kind != 2 || file_ == nullptr)
        return;
    remember_committed_translations(project_, *file_, {row});
}

void CWorkPanelLookups::stop(std::function<void()> then) { lookup_->stop_lookup(std::move(then)); }

void CWorkPanelLookups::stop_all() {
    if (editor.end_unit_work)
        editor.end_unit_work();
    stop();
}

// True tells only that both texts were filled, not that the dictionary took the pair.
bool CWorkPanelLookups::add_term(std::string_view word, std::string_view translation, bool is_term,
                                 std::uint16_t part_of_speech) {
    if (word.empty() || translation.empty())
        return false;
    change_dictionary([word = std::string(word), translation = std::string(translation), is_term,
                       part_of_speech](CDynamicDictionaryDatabase& dictionary) {
        return dictionary.add_word(word, translation, is_term, part_of_speech, false);
    });
    return true;
}

// The lookup is repeated even when the edit reports no change; modified is only raised here, never
// cleared.
void CWorkPanelLookups::change_dictionary(const std::function<bool(CDynamicDictionaryDatabase& dictionary)>& change) {
    if (project_.dictionary.edit(change))
        project_.modified = true;
    look_up_again();
}

void CWorkPanelLookups::look_up_again() { on_current_unit_changed(current_record_, current_row_); }

DICTIONARY_SNAPSHOT CWorkPanelLookups::project_dictionary() const { return project_.dictionary.snapshot(); }

// While the terms are not known, id keeps its old value, so test the returned pointer before using
// it.
const CProjectTermMatcher* CWorkPanelLookups::ready_terms(std::uint32_t* id) const {
    if (!lookup_->terms_ready())
        return nullptr;
    if (id != nullptr)
        *id = lookup_->current_id();
    return sources_.term_matcher();
}

void CWorkPanelLookups::show_terms() {
    const CProjectTermMatcher* matcher = sources_.term_matcher();
    if (matcher == nullptr)
        return;
    terms_.list().set_terms(build_term_items(matcher->matches));
    if (editor.mark_terms)
        editor.mark_terms(*matcher);
}

void CWorkPanelLookups::on_auto_translate_tick() {
    const bool has_row = editor.has_current_row && editor.has_current_row();
    // Without a target_length callback the length counts as 1, so a target that can't be measured
    // does not pass for an empty one.
    const std::size_t length = editor.target_length ? editor.target_length() : 1;
    const std::optional<std::string> text = lookup_->auto_translate_tick(program_setting("auto_translate", false), has_row, length);
    if (text && editor.replace_target_text)
        editor.replace_target_text(*text);
}

}  // namespace qelt
