#include "searchview/qa_dialog.h"

#include <wx/sizer.h>

#include <memory>

#include "base/worker_pool.h"
#include "grid/wx_text.h"
#include "project/data_file.h"
#include "search/qa_task.h"
#include "searchview/qa_check_tree_view.h"
#include "searchview/qa_panel.h"
#include "searchview/qa_sentence_list.h"
#include "widgets/progress_dialog.h"

namespace qelt {

namespace {

constexpr const char* QA_CAPTION = "质量检查";

// True when the node is the other one or lies in a folder below it.
bool lies_within(const CBaseFile& node, const CBaseFile& other) {
    for (const CBaseFile* up = &node; up != nullptr; up = up->parent) {
        if (up == &other) return true;
    }
    return false;
}

}  // namespace

CQAView::CQAView(wxWindow* parent, const CProjectFile& project)
    : CKeptSashSplitter(parent) {
    tree_ = new CCheckTreeView(this);
    panel_ = new CQAPanel(this, project);
    SetMinimumPaneSize(FromDIP(40));
    SplitVertically(tree_, panel_);
    // The tree keeps a fifth of the width as the window is resized.
    SetSashGravity(0.2);
    CallAfter([this] { SetSashPosition(GetClientSize().x / 5); });
    CQASentenceList& sentences = panel_->sentence_list();
    tree_->on_options_changed = [&sentences](QA_OPTION_BITS options) { sentences.set_filter(options); };
    sentences.on_select_collection = [this](const CQAProblemCollection* collection) {
        panel_->show_problems(collection, option_word());
    };
}

QA_OPTION_BITS CQAView::option_word() const { return tree_->option_word(); }

CQADialog::CQADialog(wxWindow* parent, const CProjectFile& project)
    : wxDialog(parent, wxID_ANY, grid::utf8_to_wx(QA_CAPTION), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      project_(project) {
    // The window's background is the theme's, drawn by the toolkit: said so, each paint of the
    // window goes straight there, where it first made a drawing context for an erase event that
    // nothing here handles, and such a context asks the theme for the window's font and colours.
    SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    view_ = new CQAView(this, project);
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(view_, wxSizerFlags(1).Expand());
    SetSizer(layout);
    SetClientSize(FromDIP(wxSize(900, 450)));
    view_->panel().sentence_list().on_activate = [this](std::size_t record) {
        if (on_goto_record) on_goto_record(record);
    };
    // Closing only hides the window: the next run shows it again.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) return event.Skip();
        Hide();
    });
    CentreOnParent();
}

void CQADialog::run_check(const CDataFile& file, const std::vector<const CDictionaryDatabase*>& dictionaries) {
    // The progress window's loop goes idle between its updates: the readying of the last results
    // would run inside it, for pages the new results replace.
    view_->panel().sentence_list().stop_readying();
    std::vector<CQAProblemCollection> results;
    run_qa_task(GetParent(), results, project_, file, dictionaries);
    show_results(file, std::move(results));
}

void CQADialog::show_results(const CDataFile& file, std::vector<CQAProblemCollection> results) {
    CQASentenceList& sentences = view_->panel().sentence_list();
    sentences.set_results(file, std::move(results), view_->option_word());
    sentences.ready_pages(view_->check_tree().click_words());
    if (!IsShown()) Show();
    Raise();
    sentences.SetFocus();
}

const CDataFile* CQADialog::checked_file() const { return view_->panel().sentence_list().file(); }

void CQADialog::forget_results_within(const CBaseFile& removed) {
    const CDataFile* file = checked_file();
    if (file == nullptr || !lies_within(*file, removed)) return;
    view_->panel().sentence_list().clear_results();
    Hide();
}

void CQADialog::on_record_inserted(std::size_t index) { view_->panel().sentence_list().on_record_inserted(index); }

void CQADialog::on_record_removed(std::size_t index) { view_->panel().sentence_list().on_record_removed(index); }

bool run_qa_task(wxWindow* parent, std::vector<CQAProblemCollection>& results, const CProjectFile& project,
                 const CDataFile& file, const std::vector<const CDictionaryDatabase*>& dictionaries) {
    auto task = std::make_shared<CQATask>(project, file, dictionaries);
    widgets::run_with_progress(parent, u"质量检查", [&task](CTaskProgress& progress) { task->run(progress); });
    results = std::move(task->results());
    const bool completed = task->completed();
    // What the checks kept of a large file (its words and their forms, every source's translation)
    // took the window thread more than a tenth of a second to free after the run: a worker frees it.
    release_on_worker(std::move(task));
    return completed;
}

}  // namespace qelt
