/*
 * Lets transfer work run in a task that may not open windows itself. The work gets a substitute UI
 * that stores messages and answers questions from earlier replies; an unanswered question is put
 * off and the work told that it was cancelled. Between runs the question is asked on the caller's
 * thread, its answer kept and the work repeated from the start, until a run leaves no question
 * open. Then the caller's closing step runs and the messages of the last run are shown.
 */
#include "projectview/memory_transfer_task.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

namespace qelt {

namespace {

constexpr std::string_view kTaskFailed = "操作未能完成。";
// The steps of each of the two stages on the bar: finer than the bar can show.
constexpr std::uint64_t kStageSteps = 1000;

// Maps a stage's progress onto one bar of 2000 steps. In stage 1, 50 done of 200 gives 1000 + 50 *
// 1000 / 200 = 1250. A total of zero stands at the start of the stage, and a done beyond the total
// is cut to the stage's end.
void show_stage(CTaskProgress& progress, std::uint64_t stage, std::uint64_t done, std::uint64_t total) {
    progress.set_total(2 * kStageSteps);
    progress.set_position(stage * kStageSteps + (total == 0 ? 0 : std::min(done, total) * kStageSteps / total));
}

}  // namespace

// The callbacks refer to this object and to progress, so the returned UI must not outlive either.
// Questions the window cannot ask stay empty here too, so the work can tell that they are not
// available.
MEMORY_TRANSFER_UI CDeferredTransferUi::task_ui(CTaskProgress& progress) {
    MEMORY_TRANSFER_UI ui;
    ui.files.show_message = [this](std::string_view text, std::string_view caption, MESSAGE_ICON icon) {
        const std::lock_guard guard(lock_);
        messages_.push_back({std::string(text), std::string(caption), icon});
    };
    if (window_.files.ask_separator) {
        ui.files.ask_separator = [this](std::string& separator, bool& last_occurrence, SOURCE_POSITION& position) {
            return answer_separator(separator, last_occurrence, position);
        };
    }
    if (window_.files.choose_direction) ui.files.choose_direction = [this] { return answer_direction(); };
    if (window_.choose_tmx_languages) {
        ui.choose_tmx_languages = [this](const std::vector<std::u16string>& codes, int& source, int& target) {
            return answer_languages(codes, source, target);
        };
    }
    ui.stop_requested = [&progress] { return progress.stop_requested(); };
    // The reading fills the first half of the bar and the adding the second.
    ui.reading = [&progress](std::uint64_t done, std::uint64_t total) { show_stage(progress, 0, done, total); };
    ui.adding_started = [&progress] { show_stage(progress, 1, 0, 1); };
    ui.adding = [&progress](std::uint64_t done, std::uint64_t total) { show_stage(progress, 1, done, total); };
    return ui;
}

// Drops what the broken-off run reported but keeps the answers, which are what carries the next
// run past the question.
void CDeferredTransferUi::start_run() {
    messages_.clear();
    put_off_question_ = nullptr;
}

void CDeferredTransferUi::add_failure(std::string_view caption) {
    const std::lock_guard guard(lock_);
    messages_.push_back({std::string(kTaskFailed), std::string(caption), MESSAGE_ICON::error});
}

bool CDeferredTransferUi::ask_put_off_question() {
    if (!put_off_question_) return false;
    put_off_question_();
    return true;
}

// Takes no lock, as it is called only after the last run has returned.
void CDeferredTransferUi::show_messages() const {
    for (const MESSAGE& message : messages_) window_.files.show_message(message.text, message.caption, message.icon);
}

bool CDeferredTransferUi::answer_separator(std::string& separator, bool& last_occurrence, SOURCE_POSITION& position) {
    const std::lock_guard guard(lock_);
    if (!separator_) {
        // Copies the current values, since the work's own variables are gone by the time the
        // question is asked. A refusal is stored as an answer too; otherwise the next run would
        // put the same question off again, without end.
        put_off([this, separator, last_occurrence, position]() mutable {
            const bool given = window_.files.ask_separator(separator, last_occurrence, position);
            separator_ = SEPARATOR_ANSWER{given, separator, last_occurrence, position};
        });
        return false;
    }
    if (!separator_->given) return false;
    separator = separator_->separator;
    last_occurrence = separator_->last_occurrence;
    position = separator_->position;
    return true;
}

DIRECTION_CHOICE CDeferredTransferUi::answer_direction() {
    const std::lock_guard guard(lock_);
    if (direction_) return *direction_;
    put_off([this] { direction_ = window_.files.choose_direction(); });
    // Stands in for the missing answer and makes this run stop; the real choice is returned by the
    // next run.
    return DIRECTION_CHOICE::cancel;
}

bool CDeferredTransferUi::answer_languages(const std::vector<std::u16string>& codes, int& source, int& target) {
    const std::lock_guard guard(lock_);
    if (!languages_) {
        put_off([this, codes, source, target]() mutable {
            const bool given = window_.choose_tmx_languages(codes, source, target);
            languages_ = LANGUAGE_ANSWER{given, source, target};
        });
        return false;
    }
    if (!languages_->given) return false;
    source = languages_->source;
    target = languages_->target;
    return true;
}

// Expects the caller to hold lock_. Only the first question of a run is kept, so work that needs
// both a separator and a direction takes three runs: two that end at a question and one that
// completes.
void CDeferredTransferUi::put_off(std::function<void()> question) {
    if (!put_off_question_) put_off_question_ = std::move(question);
}

// The work must be repeatable from the start. An interrupted task returns false at once, without
// the closing step or any messages. An exception becomes a message and the run counts as ended, so
// done is called after failed work as well and has to check the outcome itself.
bool run_transfer_task(const MEMORY_TRANSFER_UI& window, std::string_view caption,
                       const std::function<void(const MEMORY_TRANSFER_UI& task_ui)>& work,
                       const std::function<void()>& done) {
    CDeferredTransferUi deferred(window);
    const CTaskRunner::TASK task = [&](CTaskProgress& progress) {
        try {
            work(deferred.task_ui(progress));
        } catch (const std::exception&) {
            deferred.add_failure(caption);
        }
    };
    do {
        deferred.start_run();
        if (window.run_task) {
            if (!window.run_task(caption, task)) return false;
        } else {
            CTaskProgress progress;
            task(progress);
        }
    } while (deferred.ask_put_off_question());
    // The closing step comes before the messages, so a message box appears only when the result is
    // already in place.
    if (done) done();
    deferred.show_messages();
    return true;
}

}  // namespace qelt
