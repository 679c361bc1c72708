#pragma once
// The result of an analysis as six match bands and a total, with the export of the ticked bands'
// sentences as a new document of the project.

#include "pretranslate/band_report.h"

#include <wx/dialog.h>

#include <memory>
#include <string_view>
#include <vector>

class wxListCtrl;

namespace qelt {

class CDataFile;
class CProjectFile;

inline constexpr int ID_BAND_LIST = 10001;
inline constexpr int ID_BAND_EXPORT = 10002;

// Rows: the six bands, then "总计"; every row starts unticked. "导出" asks the new document's name
// and ends the dialog with wxID_OK once the document exists; a refused or cancelled export keeps
// it open. "确定", Escape and the close box end it without a document.
class CSentenceCompareResultDialog final : public wxDialog {
public:
    // The records must outlive the dialog.
    CSentenceCompareResultDialog(wxWindow* parent, std::string_view caption, CProjectFile& project,
                                 const std::vector<MATCH_ANALYSIS_RECORD>& records);

    // The exported document after wxID_OK, null when there was no export.
    std::unique_ptr<CDataFile> take_created_file();
    wxListCtrl& list() const { return *list_; }

private:
    void fill_list();
    void fit_columns();
    void on_export(wxCommandEvent& event);

    CProjectFile& project_;
    const std::vector<MATCH_ANALYSIS_RECORD>& records_;
    MATCH_BANDS bands_;
    wxListCtrl* list_;
    std::unique_ptr<CDataFile> created_;
};

}  // namespace qelt
