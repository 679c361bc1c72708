#pragma once
// A memory import or export running as the window's task speaks to the user only on the window
// thread. What it shows waits until it has returned. A question it meets ends that run as if the
// user had cancelled it; the window thread then asks the question and runs the task again with
// the answer at hand. The readers put the same question about the same file at the same point,
// so the second run takes the answer where the first one stopped.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectview/memory_transfer.h"

namespace qelt {

class CDeferredTransferUi {
public:
    explicit CDeferredTransferUi(const MEMORY_TRANSFER_UI& window) : window_(window) {}

    // What a run of the task lends its reader or writer in place of the window.
    MEMORY_TRANSFER_UI task_ui(CTaskProgress& progress);
    // Before each run: drops the messages and the question of the run before.
    void start_run();
    // Shown as the caption's error when the task failed unexpectedly (it ran out of memory).
    void add_failure(std::string_view caption);
    // After a run, on the window thread: asks the question the run met and keeps the answer.
    // False when the run met none.
    bool ask_put_off_question();
    // Shows what the last run would have shown, on the window thread.
    void show_messages() const;

private:
    struct MESSAGE {
        std::string text;
        std::string caption;
        MESSAGE_ICON icon;
    };
    struct SEPARATOR_ANSWER {
        bool given = false;
        std::string separator;
        bool last_occurrence = false;
        SOURCE_POSITION position = SOURCE_POSITION::automatic;
    };
    struct LANGUAGE_ANSWER {
        bool given = false;
        int source = -1;
        int target = -1;
    };

    bool answer_separator(std::string& separator, bool& last_occurrence, SOURCE_POSITION& position);
    DIRECTION_CHOICE answer_direction();
    bool answer_languages(const std::vector<std::u16string>& codes, int& source, int& target);
    // Keeps the run's first unanswered question for the window thread.
    void put_off(std::function<void()> question);

    const MEMORY_TRANSFER_UI& window_;
    // The task's readers may ask from their own worker threads.
    std::mutex lock_;
    std::vector<MESSAGE> messages_;
    std::function<void()> put_off_question_;
    std::optional<SEPARATOR_ANSWER> separator_;
    std::optional<DIRECTION_CHOICE> direction_;
    std::optional<LANGUAGE_ANSWER> languages_;
};

// Runs the work as the window's task (in place when the window lends no runner) until it meets no
// question left to ask, then calls `done` and shows the messages of the last run, all on the
// window thread. False, with nothing shown and `done` not called, when the user interrupted it.
bool run_transfer_task(const MEMORY_TRANSFER_UI& window, std::string_view caption,
                       const std::function<void(const MEMORY_TRANSFER_UI& task_ui)>& work,
                       const std::function<void()>& done);

}  // namespace qelt
