#pragma once
// The window under which long work runs. The work is a task on a thread of its own
// (base/task_runner.h); the window is built and appears only when the task still runs after
// 300 ms (a short task costs the handler that started it no window), moves its bar from the task's
// progress every 100 ms and asks before it interrupts the task. The window
// thread never waits for the task: a confirmed interruption asks the task to stop, greys out
// "取消" and ends the window when the task reports back. `run_with_progress` keeps one window for
// the process and shows it again for the next task.

#include "base/task_runner.h"
#include "widgets/window_message_sink.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class wxButton;
class wxGauge;
class wxGUIEventLoop;
typedef struct _GtkWidget GtkWidget;

namespace qelt::widgets {

inline constexpr int ID_PROGRESS_BAR = 10001;
inline constexpr int progress_bar_range = 1000;
// How long a task runs unseen before the window shows, and how often the bar moves.
inline constexpr std::uint32_t progress_show_delay_ms = 300;
inline constexpr int progress_tick_ms = 100;

// The bar's position, in thousandths of the total; 0 while the task has named no total.
int progress_per_mille(std::uint64_t position, std::uint64_t total);

class CProgressDialog final : public wxDialog {
public:
    enum class STATE {
        idle,                   // no task started yet
        running,                // the task runs
        finished_while_asking,  // the task returned while the interruption question was open
        stopping,               // interruption confirmed; waiting for the task to return
        ended,                  // the task returned and the window closed
    };

    // Shown centred over the owner's window and above it; the owner is not the window's parent, so
    // a window kept for the next task outlives it.
    CProgressDialog(wxWindow* owner, std::u16string_view caption);
    ~CProgressDialog() override;

    // A window kept between tasks never holds the program open.
    bool ShouldPreventAppExit() const override { return false; }
    // The toolkit's defaults for a window of this kind, asked once until the theme changes: every
    // paint of the window asked them three times (font, text and background colour), each time
    // building the toolkit's style of a new window, a third of a millisecond at every showing.
    wxVisualAttributes GetDefaultAttributes() const override;

    // Runs the task, with every other window kept from input, until it has returned: wxID_OK when it ran
    // to its end, wxID_CANCEL when the user interrupted it or it ended while the question was
    // open. The task has returned either way, so what it built up to then can be read. A dialog
    // runs one task (`run_with_progress` gives its kept window the next); wxID_CANCEL at once when
    // no thread could be started for it.
    int run(CTaskRunner::TASK task);

    STATE state() const { return state_; }
    // What the task threw, empty when it returned normally; read after `run`.
    const std::string& task_error() const;
    // Where the task runner posts its done message; a post after the window is gone is dropped.
    std::shared_ptr<platform::IMessageSink> message_sink() const;

private:
    friend int run_with_progress(wxWindow* owner, std::u16string_view caption, CTaskRunner::TASK task);
    friend void prepare_progress_window();

    // Readies a dialog whose task has ended, or one built ahead, for the next task, under another
    // owner and caption.
    void reuse(wxWindow* owner, std::u16string_view caption);
    void on_timer(wxTimerEvent& event);
    void on_cancel(wxCommandEvent& event);
    void on_close(wxCloseEvent& event);
    void on_task_done(const CTaskRunner* runner);
    // The widget that holds the input grab while the task runs.
    GtkWidget* input_widget();
    // Builds the window itself, its bar and "取消", hidden, shortly before it is to be seen.
    void create_window();
    void show_window();
    void place_over_owner();
    void show_progress();
    void ask_to_interrupt();
    void finish(int result);

    wxWindow* owner_;
    std::u16string caption_;
    wxGauge* bar_ = nullptr;
    wxButton* cancel_ = nullptr;
    GtkWidget* input_widget_ = nullptr;
    wxTimer timer_;
    std::shared_ptr<CWindowMessageSink> sink_;
    std::unique_ptr<CTaskRunner> runner_;
    wxGUIEventLoop* loop_ = nullptr;
    STATE state_ = STATE::idle;
    bool question_open_ = false;
    int shown_position_ = -1;
    std::uint32_t started_at_ = 0;
    int result_ = wxID_CANCEL;
    mutable std::optional<wxVisualAttributes> default_attributes_;
};

// Runs the task under a progress window over the owner (the active window when null), with the
// wait cursor shown from the start to the end of the task. The window, once built, is kept hidden
// for the next task: building and showing a new one held the window thread several milliseconds
// at every task. A task run while another's window is in use gets a window of its own.
int run_with_progress(wxWindow* owner, std::u16string_view caption, CTaskRunner::TASK task);

// Builds the window `run_with_progress` keeps, hidden and realised, with the widget that holds its
// input grab, when none is kept and no task runs, and the wait cursor shown over a task's windows:
// called while the program is idle, so that the first task of a window shows them ready instead of
// making them (the first of the process are the dearest).
void prepare_progress_window();

}  // namespace qelt::widgets
