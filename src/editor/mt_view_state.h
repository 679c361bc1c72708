#pragma once
// The machine-translation view apart from its windows: which text goes to which engines under
// which request number, which pane takes a result, and what the copy and insert commands read.
// Results arrive on the engines' workers while the engine manager's lock is held; the state's own
// lock (taken after the manager's) guards everything they touch, and the windows read copies.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/engine_answers.h"
#include "mt/term_placeholders.h"

namespace qelt {

// One engine of the multiple-engine grid.
struct MT_RESULT_ITEM {
    std::string engine_key;
    std::string display_name;
    std::string result;  // the translation of the current request; empty until the engine answers
    std::string error;   // the last answer's error; not empty means that answer was a failure
};

// The single-engine pane's last answer from its chosen engine.
struct MT_SINGLE_RESULT {
    std::string result;
    std::string error;
};

enum class MT_PANE : std::uint8_t { none, single, multiple };

struct MT_REQUEST_SENDER {
    std::function<std::uint32_t()> next_request_id;
    // Sends the text to one engine under the request number; the view's requests still waiting
    // for that engine are dropped first.
    std::function<void(const std::string& engine_key, std::uint32_t request_id, const std::string& text)> post;
};

class CMTViewState final : public IEngineAnswers {
public:
    using ENGINE_LIST = std::vector<std::pair<std::string, std::string>>;  // (key, display name)

    explicit CMTViewState(MT_REQUEST_SENDER sender) : sender_(std::move(sender)) {}

    // The engines offered for the project's languages: the grid gets one empty row per engine and
    // the single pane chooses the first (none when the list is empty).
    void set_engines(ENGINE_LIST engines);
    const ENGINE_LIST& engines() const { return engines_; }
    // The single pane's choice by list index; an index outside the list chooses none. True when
    // an engine is chosen.
    bool choose_engine(int index) override;
    std::string chosen_engine() const;

    // The current sentence; true when the view should translate (no selection is stored).
    bool set_sentence(std::string sentence);
    // The selected part of the sentence; true when it changed (the view then translates). An
    // empty selection makes the sentence the text again.
    bool set_selection(std::string selection);
    // Empties sentence and selection and the grid's results (its errors stay on screen).
    void clear();
    // The sentence prepared for term replacement, written by the host before set_sentence.
    mt::MT_TAGGED_TEXT& tagged_text() { return tagged_; }

    bool enabled() const { return enabled_; }
    void set_enabled(bool on) { enabled_ = on; }
    bool multiple_mode() const { return multiple_; }
    void set_multiple_mode(bool on) { multiple_ = on; }
    bool term_replacement() const { return term_replacement_; }
    void set_term_replacement(bool on) { term_replacement_ = on; }

    // Sends the selection, else the sentence (with term replacement its placeholder text) under a
    // new request number: to every engine of the grid in multiple mode, to the chosen engine in
    // single mode; nothing while not enabled, nor unless forced or the view is visible. Returns
    // the pane whose shown results were cleared first: none when there is no text.
    MT_PANE translate(bool force, bool visible);

    // An engine's answer (any thread): dropped unless it carries the latest request number and
    // the pane shown when it arrives has a place for that engine; with term replacement the
    // placeholders of a translation are restored. Returns the pane that stored it.
    MT_PANE take_result(const std::string& engine_key, std::uint32_t request_id, const std::optional<std::string>& error,
                        const std::string& result);

    std::vector<MT_RESULT_ITEM> rows() const;
    MT_SINGLE_RESULT single_result() const;
    // The row's translation when its last answer was not a failure; empty otherwise.
    std::string row_answer(int row) const override;
    bool single_shows_error() const;

    // What the result panes show.
    std::vector<std::string> engine_names() const override;
    ENGINE_ANSWER_ROW chosen_answer() const override;
    std::vector<ENGINE_ANSWER_ROW> answer_rows() const override;
    std::uint32_t request_id() const { return request_id_; }

private:
    std::string text_to_translate() const { return selection_.empty() ? sentence_ : selection_; }
    void clear_row_results();
    // Draws the next number and keeps the tagged text that goes with it.
    std::uint32_t start_request();

    MT_REQUEST_SENDER sender_;
    ENGINE_LIST engines_;
    std::string sentence_;
    std::string selection_;
    mt::MT_TAGGED_TEXT tagged_;
    std::atomic<bool> enabled_ = false;
    std::atomic<bool> multiple_ = false;
    std::atomic<bool> term_replacement_ = false;

    mutable std::mutex lock_;
    // Guarded by the lock.
    std::uint32_t request_id_ = 0;
    mt::MT_TAGGED_TEXT request_tagged_;
    std::string chosen_;
    MT_SINGLE_RESULT single_;
    std::vector<MT_RESULT_ITEM> rows_;
};

}  // namespace qelt
