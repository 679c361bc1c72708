/*
 * Decides which text goes to which translation engines and where each answer is stored. A call of
 * translate takes the selection or the sentence, draws a request number and posts the text;
 * take_result later accepts an answer if it carries the latest number and its engine has a place
 * in the current pane. The mutex covers the number, the chosen key and the results, because
 * answers can come from worker threads. Sentence and selection are used without it, so calls that
 * touch them must not overlap.
 */
#include "editor/mt_view_state.h"

namespace qelt {

void CMTViewState::set_engines(ENGINE_LIST engines) {
    engines_ = std::move(engines);
    std::lock_guard lock(lock_);
    rows_.clear();
    // Rows follow the order of the engine list, so an index means the same engine in choose_engine
    // and in row_answer.
    for (const auto& [key, name] : engines_)
        rows_.push_back({key, name, {}, {}});
    chosen_ = engines_.empty() ? std::string() : engines_.front().first;
}

bool CMTViewState::choose_engine(int index) {
    std::lock_guard lock(lock_);
    if (index < 0 || static_cast<std::size_t>(index) >= engines_.size()) {
        chosen_.clear();
        return false;
    }
    chosen_ = engines_[static_cast<std::size_t>(index)].first;
    return true;
}

std::string CMTViewState::chosen_engine() const {
    std::lock_guard lock(lock_);
    return chosen_;
}

bool CMTViewState::set_sentence(std::string sentence) {
    sentence_ = std::move(sentence);
    return selection_.empty();
}

bool CMTViewState::set_selection(std::string selection) {
    // A selection reported again unchanged must not start another request.
    if (selection == selection_)
        return false;
    selection_ = std::move(selection);
    return true;
}

void CMTViewState::clear() {
    sentence_.clear();
    selection_.clear();
    clear_row_results();
}

void CMTViewState::clear_row_results() {
    std::lock_guard lock(lock_);
    for (MT_RESULT_ITEM& row : rows_)
        row.result.clear();
}

std::uint32_t CMTViewState::start_request() {
    // The number is drawn before the lock is taken. The engine manager's lock comes first in the
    // agreed order, and a sender that takes it while this lock is held would turn that order round
    // and could deadlock.
    const std::uint32_t id = sender_.next_request_id();
    std::lock_guard lock(lock_);
    request_id_ = id;
    // The host may overwrite tagged_ for the next sentence while answers are still out, so the
    // request keeps its own copy, stored under the same lock as its number.
    request_tagged_ = tagged_;
    return id;
}

MT_PANE CMTViewState::translate(bool force, bool visible) {
    const std::string text = text_to_translate();
    if (text.empty())
        return MT_PANE::none;
    const MT_PANE shown = multiple_ ? MT_PANE::multiple : MT_PANE::single;
    if (shown == MT_PANE::multiple)
        clear_row_results();
    // Force stands in for visibility alone: while the view is not enabled, a forced call sends
    // nothing either. The grid's old results are already cleared by then.
    if (!enabled_ || (!force && !visible))
        return shown;
    // With term replacement the engines get the sentence with its terms as placeholders; an
    // empty one sends nothing, but the number still advances so that late answers are dropped.
    const std::string& sent = term_replacement_ ? tagged_.mt_text : text;
    if (shown == MT_PANE::multiple) {
        const std::uint32_t id = start_request();
        if (sent.empty())
            return shown;
        for (const auto& [key, name] : engines_)
            sender_.post(key, id, sent);
        return shown;
    }
    // This returns a copy and releases the lock, so post below runs without holding it.
    const std::string chosen = chosen_engine();
    if (chosen.empty())
        return shown;
    const std::uint32_t id = start_request();
    if (!sent.empty())
        sender_.post(chosen, id, sent);
    return shown;
}

MT_PANE CMTViewState::take_result(const std::string& engine_key, std::uint32_t request_id,
                                  const std::optional<std::string>& error, const std::string& result) {
    std::lock_guard lock(lock_);
    // If request 8 has started, an answer to request 7 ends here and changes nothing.
    if (request_id != request_id_)
        return MT_PANE::none;
    // The placeholders are restored from the copy made for this request. With an error the result
    // is taken as it came.
    const std::string text = term_replacement_ && !error ? mt::restore_mt_output(request_tagged_, result) : result;
    if (multiple_) {
        for (MT_RESULT_ITEM& row : rows_) {
            if (row.engine_key != engine_key)
                continue;
            // A failure leaves the last translation; the error shows instead until a success.
            if (error)
                row.error = *error;
            else {
                row.error.clear();
                row.result = text;
            }
            return MT_PANE::multiple;
        }
        return MT_PANE::none;
    }
    // The choice may have changed since the request was sent; an answer from the engine chosen
    // before is dropped.
    if (engine_key != chosen_)
        return MT_PANE::none;
    // Unlike a grid row, the single pane takes over the result on failure too, so its earlier
    // translation does not survive an error.
    single_.result = text;
    single_.error = error.value_or(std::string());
    return MT_PANE::single;
}

std::vector<MT_RESULT_ITEM> CMTViewState::rows() const {
    std::lock_guard lock(lock_);
    return rows_;
}

MT_SINGLE_RESULT CMTViewState::single_result() const {
    std::lock_guard lock(lock_);
    return single_;
}

std::string CMTViewState::row_answer(int row) const {
    std::lock_guard lock(lock_);
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size())
        return {};
    const MT_RESULT_ITEM& item = rows_[static_cast<std::size_t>(row)];
    // After a failure the row still holds its older translation; giving back nothing keeps that
    // text from being used as the current answer.
    return item.error.empty() ? item.result : std::string();
}

std::vector<std::string> CMTViewState::engine_names() const {
    std::vector<std::string> names;
    for (const auto& [key, name] : engines_)
        names.push_back(name);
    return names;
}

ENGINE_ANSWER_ROW CMTViewState::chosen_answer() const {
    std::lock_guard lock(lock_);
    return {{}, single_.result, single_.error};
}

std::vector<ENGINE_ANSWER_ROW> CMTViewState::answer_rows() const {
    std::lock_guard lock(lock_);
    std::vector<ENGINE_ANSWER_ROW> shown;
    for (const MT_RESULT_ITEM& row : rows_)
        shown.push_back({row.display_name, row.result, row.error});
    return shown;
}

bool CMTViewState::single_shows_error() const {
    std::lock_guard lock(lock_);
    return !single_.error.empty();
}

}  // namespace qelt
