#pragma once
// The statistics page of the work area: the counts of a folder's documents as a table in a web
// page. The texts are copied at once and counted by a task, since a large project takes longer
// than a window may wait. The page loads meanwhile and asks for its rows, which the view answers,
// only to its own two pages, once the count is done.

#include <memory>
#include <string>

#include "base/task_runner.h"
#include "browser/web_view.h"
#include "grid/sub_panel.h"
#include "projectview/folder_statistics.h"

class wxPanel;

namespace qelt {

namespace widgets {
class CWindowMessageSink;
}

class CFolder;
class CProjectFile;

class CStatisticView final : public CSubPanelImpl {
public:
    // The page's window is a hidden child of the work area.
    CStatisticView(wxWindow* parent, CProjectFile& project);
    ~CStatisticView() override;

    // Starts counting the folder's documents (the project's root as "项目文件" when null), in place
    // of a count still running, and loads the page of the project kind; review projects show no
    // page.
    void show_statistics(const CFolder* folder);

    // The rows of the last count that finished.
    const std::string& table_content() const { return table_content_; }
    bool counting() const { return counting_ != nullptr; }
    // Null until the first page was loaded.
    browser::CWebView* web_view() const { return web_view_.get(); }

private:
    // The count of one request: the copied texts, then the rows the task made of them.
    struct COUNT {
        std::u16string label;
        std::vector<STATISTIC_ROW_TEXTS> texts;
        std::vector<STATISTIC_RECORD> rows;
        CTaskRunner runner;
    };
    void on_count_done(const CTaskRunner* runner);
    // The finished count's rows become the table; a page waiting for them gets them.
    void show_counted_rows();
    void load_page(const std::string& url);
    bool on_query(const std::string& frame_url, const browser::PAGE_MESSAGE& query,
                  const std::shared_ptr<browser::CQueryCallback>& callback);
    void lay_out();

    wxPanel* panel_;
    CProjectFile& project_;
    std::string table_content_;
    std::shared_ptr<widgets::CWindowMessageSink> sink_;
    std::unique_ptr<COUNT> counting_;
    // The page's question while the count runs, answered when it is done.
    std::shared_ptr<browser::CQueryCallback> waiting_query_;
    std::unique_ptr<browser::CWebView> web_view_;
};

}  // namespace qelt
