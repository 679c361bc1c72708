#include "widgets/progress_dialog.h"

#include "base/tick_source.h"
#include "grid/wx_text.h"
#include "widgets/dialog_buttons.h"

#include <wx/button.h>
#include <wx/cursor.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

namespace qelt::widgets {

namespace {

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// Keeps every window from input while a task runs without changing how any of them looks: the
// toolkit gives the clicks and keys of every window to the widget holding the input grab, and this
// one shows nothing and does nothing with them. Disabling the windows instead had the toolkit paint
// each of them greyed and back around every task, and let go of a modal dialog's grab. The grabs
// stack, so a modal dialog under the task holds its own again once this one goes, and the progress
// window, modal when it shows, takes input above it.
class CInputBlock {
public:
    explicit CInputBlock(GtkWidget* widget) : widget_(widget) { gtk_grab_add(widget_); }
    ~CInputBlock() { gtk_grab_remove(widget_); }
    CInputBlock(const CInputBlock&) = delete;
    CInputBlock& operator=(const CInputBlock&) = delete;

private:
    GtkWidget* widget_;
};

}  // namespace

int progress_per_mille(std::uint64_t position, std::uint64_t total) {
    if (total == 0)
        return 0;
    position = std::min(position, total);
    // Wide enough that no count overflows the product.
    const auto scaled = static_cast<unsigned __int128>(position) * progress_bar_range / total;
    return static_cast<int>(scaled);
}

// Until the window is built, the object is an event handler only: the timer and the task's done
// message reach it all the same.
CProgressDialog::CProgressDialog(wxWindow* owner, std::u16string_view caption)
    : owner_(owner), caption_(caption), timer_(this) {
    sink_ = std::make_shared<CWindowMessageSink>(*this, [this](unsigned message, const std::any& payload) {
        if (message != WM_PROGRESS_DONE)
            return;
        if (const auto* runner = std::any_cast<const CTaskRunner*>(&payload))
            on_task_done(*runner);
    });
    Bind(wxEVT_TIMER, &CProgressDialog::on_timer, this);
    // The button, Escape and the close box all come here.
    Bind(wxEVT_BUTTON, &CProgressDialog::on_cancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CProgressDialog::on_close, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        default_attributes_.reset();
        event.Skip();
    });
}

namespace {

// The window `run_with_progress` keeps between tasks; null while a task uses it, and before the first
// task or readying.
CProgressDialog* kept_dialog = nullptr;
// Tasks whose loop runs now. A running task's window is kept when the task ends, so a window
// readied meanwhile would be built for nothing.
int running_tasks = 0;

}  // namespace

CProgressDialog::~CProgressDialog() {
    sink_->detach();
    if (input_widget_ != nullptr)
        gtk_widget_destroy(input_widget_);
    if (kept_dialog == this)
        kept_dialog = nullptr;
}

void CProgressDialog::reuse(wxWindow* owner, std::u16string_view caption) {
    // A readied window has run no task yet.
    if (state_ != STATE::ended && state_ != STATE::idle)
        return;
    owner_ = owner;
    caption_ = caption;
    state_ = STATE::idle;
    result_ = wxID_CANCEL;
    if (bar_ == nullptr)
        return;
    SetTitle(grid::to_wx(caption_));
    // An interrupted task left it greyed out. The bar is set before the window shows.
    cancel_->Enable();
}

wxVisualAttributes CProgressDialog::GetDefaultAttributes() const {
    if (!default_attributes_)
        default_attributes_ = wxDialog::GetDefaultAttributes();
    return *default_attributes_;
}

const std::string& CProgressDialog::task_error() const {
    static const std::string none;
    return runner_ ? runner_->error() : none;
}

std::shared_ptr<platform::IMessageSink> CProgressDialog::message_sink() const { return sink_; }

int CProgressDialog::run(CTaskRunner::TASK task) {
    if (state_ != STATE::idle)
        return wxID_CANCEL;
    runner_ = std::make_unique<CTaskRunner>();
    if (!runner_->start(std::move(task), sink_)) {
        state_ = STATE::ended;
        return wxID_CANCEL;
    }
    state_ = STATE::running;
    started_at_ = tick_source().now();
    // Modal without being shown: the other windows take no input while the task runs, and the
    // window itself appears only once the task has run for a while.
    const CInputBlock input_block(input_widget());
    wxGUIEventLoop loop;
    loop_ = &loop;
    // Until the window is to be built, or to show when it is built, a tick would only look at the
    // clock: each woke the window thread, a quarter of a millisecond with the idle work that follows,
    // for nothing. The first tick comes then, and the bar moves at every one after it.
    timer_.Start(bar_ != nullptr ? progress_show_delay_ms : progress_show_delay_ms - progress_tick_ms);
    ++running_tasks;
    loop.Run();
    --running_tasks;
    loop_ = nullptr;
    timer_.Stop();
    if (IsShown())
        Hide();
    if (bar_ != nullptr)
        gtk_window_set_transient_for(GTK_WINDOW(GetHandle()), nullptr);
    runner_->join();
    return result_;
}

// Kept with the dialog for its next task: made and destroyed at every task, it had the display
// server make and destroy a window of its own each time.
GtkWidget* CProgressDialog::input_widget() {
    if (input_widget_ == nullptr)
        input_widget_ = gtk_invisible_new();
    return input_widget_;
}

void CProgressDialog::create_window() {
    Create(nullptr, wxID_ANY, grid::to_wx(caption_), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    bar_ = new wxGauge(this, ID_PROGRESS_BAR, progress_bar_range, wxDefaultPosition, FromDIP(wxSize(320, -1)));
    cancel_ = new wxButton(this, wxID_CANCEL, with_access_key(ui("取消"), 'C'));
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(bar_, wxSizerFlags().Expand().Border(wxALL, FromDIP(12)));
    layout->Add(cancel_, wxSizerFlags().Centre().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(10)));
    SetSizerAndFit(layout);
    // Shown, it takes the input grab above the task's own, so that it alone takes input.
    gtk_window_set_modal(GTK_WINDOW(GetHandle()), TRUE);
    shown_position_ = -1;
}

// Building the window and showing it each hold the window thread a while (several milliseconds,
// tens on a busy machine or for the first window of the process), so they take two ticks: the
// window is built hidden one tick before it shows. A late tick does both.
void CProgressDialog::on_timer(wxTimerEvent&) {
    if (state_ == STATE::ended)
        return;
    if (timer_.GetInterval() != progress_tick_ms)
        timer_.Start(progress_tick_ms);
    const std::uint32_t elapsed = ticks_between(started_at_, tick_source().now());
    if (bar_ == nullptr && elapsed + progress_tick_ms >= progress_show_delay_ms) {
        create_window();
        if (elapsed < progress_show_delay_ms)
            return;
    }
    if (bar_ != nullptr && !IsShown() && elapsed >= progress_show_delay_ms) {
        show_window();
        return;
    }
    show_progress();
}

void CProgressDialog::show_window() {
    show_progress();
    place_over_owner();
    Show();
    Raise();
}

// Where the toolkit would centre a dialog over its parent, and kept above the owner's window while
// shown; let go of when the task ends, so that the owner may close before the next task.
void CProgressDialog::place_over_owner() {
    wxWindow* top = owner_ != nullptr ? wxGetTopLevelParent(owner_) : nullptr;
    if (top == nullptr || top->GetHandle() == nullptr) {
        CentreOnScreen();
        return;
    }
    gtk_window_set_transient_for(GTK_WINDOW(GetHandle()), GTK_WINDOW(top->GetHandle()));
    const wxRect over = top->GetScreenRect();
    wxRect placed(GetSize());
    placed = placed.CentreIn(over);
    // The display under the owner's centre, where the window goes: asking for the display of the
    // owner's window had the display server give its geometry and origin, two round trips.
    const int display = wxDisplay::GetFromPoint(wxPoint(over.x + over.width / 2, over.y + over.height / 2));
    const wxRect area = wxDisplay(display != wxNOT_FOUND ? display : 0).GetClientArea();
    placed.x = std::clamp(placed.x, area.x, std::max(area.x, area.GetRight() + 1 - placed.width));
    placed.y = std::clamp(placed.y, area.y, std::max(area.y, area.GetBottom() + 1 - placed.height));
    Move(placed.GetPosition());
}

void CProgressDialog::show_progress() {
    if (bar_ == nullptr)
        return;
    const CTaskProgress& progress = runner_->progress();
    const int position = progress_per_mille(progress.position(), progress.total());
    if (position == shown_position_)
        return;
    shown_position_ = position;
    bar_->SetValue(position);
}

void CProgressDialog::on_cancel(wxCommandEvent&) { ask_to_interrupt(); }

void CProgressDialog::on_close(wxCloseEvent&) { ask_to_interrupt(); }

void CProgressDialog::ask_to_interrupt() {
    if (state_ != STATE::running || question_open_)
        return;
    question_open_ = true;
    const int answer = wxMessageBox(ui("确认中断当前操作？"), ui("提示"), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    question_open_ = false;
    if (state_ == STATE::finished_while_asking) {
        finish(wxID_CANCEL);
        return;
    }
    if (state_ != STATE::running || answer != wxYES)
        return;
    // The task learns of the stop at its next check; the window ends when it has returned.
    state_ = STATE::stopping;
    cancel_->Disable();
    runner_->request_stop();
}

void CProgressDialog::on_task_done(const CTaskRunner* runner) {
    if (runner != runner_.get())
        return;
    switch (state_) {
    case STATE::running:
        if (question_open_)
            state_ = STATE::finished_while_asking;
        else
            finish(wxID_OK);
        return;
    case STATE::stopping:
        finish(wxID_CANCEL);
        return;
    default:
        return;
    }
}

void CProgressDialog::finish(int result) {
    state_ = STATE::ended;
    result_ = result;
    timer_.Stop();
    if (loop_ != nullptr)
        loop_->Exit();
}

int run_with_progress(wxWindow* owner, std::u16string_view caption, CTaskRunner::TASK task) {
    const wxBusyCursor wait;
    if (owner == nullptr)
        owner = wxGetActiveWindow();
    CProgressDialog* dialog = std::exchange(kept_dialog, nullptr);
    if (dialog != nullptr)
        dialog->reuse(owner, caption);
    else
        dialog = new CProgressDialog(owner, caption);
    const int result = dialog->run(std::move(task));
    // A task that ran meanwhile under a window of its own may have given that one back first; a
    // window never built costs nothing to make again.
    if (kept_dialog == nullptr && dialog->GetHandle() != nullptr)
        kept_dialog = dialog;
    else
        dialog->Destroy();
    return result;
}

void prepare_progress_window() {
    // The wait cursor shown over the windows while a task runs: the first one the process makes
    // loads the cursor theme, 1.3-2.5 ms of the window thread.
    wxHOURGLASS_CURSOR->GetCursor();
    if (kept_dialog != nullptr || running_tasks > 0)
        return;
    auto* dialog = new CProgressDialog(nullptr, u"");
    dialog->input_widget();
    dialog->create_window();
    // The display's window is made now; the first showing only maps it.
    gtk_widget_realize(dialog->GetHandle());
    kept_dialog = dialog;
}

}  // namespace qelt::widgets
