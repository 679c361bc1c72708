/*
 * Runs a match analysis over chosen data files and offers the result as a band report. Each entry
 * point settles its file list, runs the analysis under a progress window, and shows the report
 * only if the run completed. The returned document is the one exported from the report; null
 * covers every other ending, from an empty selection to a report closed without an export.
 * Ownership goes to the caller.
 */
#include "pretranslateview/match_analysis_runners.h"

#include "grid/wx_text.h"
#include "pretranslate/match_analysis.h"
#include "pretranslate/pretranslate_run.h"
#include "pretranslateview/band_report_dialog.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tm_search_task_manager.h"
#include "textcore/utf8.h"
#include "widgets/progress_dialog.h"
#include "widgets/select_file_dialog.h"

#include <wx/msgdlg.h>

namespace qelt {
namespace {

using ANALYSIS = std::function<bool(const CSentenceDatasource& source, std::vector<MATCH_ANALYSIS_RECORD>& records,
                                    CTaskProgress& progress)>;

// Runs the analysis under the progress window; true when it ran to its end, also when it ended
// while the question whether to interrupt it was open.
bool run_analysis(wxWindow* owner, const char* caption, const std::vector<CDataFile*>& files,
                  std::vector<MATCH_ANALYSIS_RECORD>& records, const ANALYSIS& analysis) {
    // The data source and the flag live on this stack frame and the callback uses them by
    // reference, so the analysis must be over before run_with_progress returns.
    const CDataFileSentenceDatasource source(files);
    // Starts as false, so a callback that never gets to assign it counts as not completed.
    bool completed = false;
    widgets::run_with_progress(owner, utf8_to_wide_replacing(caption),
                               [&](CTaskProgress& progress) { completed = analysis(source, records, progress); });
    return completed;
}

std::unique_ptr<CDataFile> show_band_report(wxWindow* owner, const char* caption, CProjectFile& project,
                                            const std::vector<MATCH_ANALYSIS_RECORD>& records) {
    // The dialog keeps a reference to the records, which belong to the calling function and so
    // outlive it.
    CSentenceCompareResultDialog report(owner, caption, project, records);
    // The confirm button also ends with wxID_OK; in that case no document was created and the next
    // line returns null too.
    if (report.ShowModal() != wxID_OK) return nullptr;
    return report.take_created_file();
}

}  // namespace

std::unique_ptr<CDataFile> run_tm_match_analysis(wxWindow* owner, CProjectFile& project,
                                                 const std::vector<CDataFile*>& files) {
    // One lookup manager serves the whole run; it is declared here because the callback captures
    // it by reference.
    CTMSearchTaskManager lookup(&source_language_support_of(project));
    std::vector<MATCH_ANALYSIS_RECORD> records;
    const bool completed = run_analysis(owner, TM_MATCH_ANALYSIS_CAPTION, files, records,
                                        [&](const CSentenceDatasource& source, auto& found, CTaskProgress& progress) {
                                            return analyze_tm_matches(project, source, lookup, found, progress);
                                        });
    // An interrupted run ends without a message or a report, and the records gathered so far are
    // dropped.
    if (!completed) return nullptr;
    // A non-empty message takes the place of the report: it is shown alone and nothing can be
    // exported.
    if (const std::string message = tm_match_analysis_message(completed, records); !message.empty()) {
        wxMessageBox(grid::utf8_to_wx(message), grid::utf8_to_wx(TM_MATCH_ANALYSIS_CAPTION), wxOK | wxICON_INFORMATION,
                     owner);
        return nullptr;
    }
    return show_band_report(owner, TM_MATCH_ANALYSIS_CAPTION, project, records);
}

// The file is already known, so this path skips the selection dialog and passes a list of one.
std::unique_ptr<CDataFile> analyze_file_tm_matches(wxWindow* owner, CProjectFile& project, CDataFile& file) {
    return run_tm_match_analysis(owner, project, {&file});
}

std::unique_ptr<CDataFile> analyze_folder_tm_matches(wxWindow* owner, CProjectFile& project, const CFolder& folder) {
    std::vector<CDataFile*> files;
    // Choosing no files ends here, before any lookup manager or progress window is created.
    if (widgets::select_data_files(owner, folder, files) == 0) return nullptr;
    return run_tm_match_analysis(owner, project, files);
}

std::unique_ptr<CDataFile> run_similarity_analysis(wxWindow* owner, CProjectFile& project, const CFolder& folder) {
    std::vector<CDataFile*> files;
    if (widgets::select_data_files(owner, folder, files) == 0) return nullptr;
    std::vector<MATCH_ANALYSIS_RECORD> records;
    const bool completed = run_analysis(owner, SIMILARITY_ANALYSIS_CAPTION, files, records,
                                        [](const CSentenceDatasource& source, auto& found, CTaskProgress& progress) {
                                            return analyze_similarity(source, found, progress);
                                        });
    // Unlike the memory analysis, a completed run without records ends silently here, so the
    // report never opens on an empty result.
    if (!completed || records.empty()) return nullptr;
    return show_band_report(owner, SIMILARITY_ANALYSIS_CAPTION, project, records);
}

}  // namespace qelt
