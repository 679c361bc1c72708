#pragma once
// The statistics page of the work area: the counts of a folder's documents as a table in a web
// page. The page asks for its rows once loaded; the view answers only its own two pages.

#include <memory>
#include <string>

#include "browser/web_view.h"
#include "grid/sub_panel.h"

class wxPanel;

namespace qelt {

class CFolder;
class CProjectFile;

class CStatisticView final : public CSubPanelImpl {
public:
    // The page's window is a hidden child of the work area.
    CStatisticView(wxWindow* parent, CProjectFile& project);
    ~CStatisticView() override;

    // Counts the folder's documents (the project's root as "项目文件" when null) and loads the page
    // of the project kind; review projects show no page.
    void show_statistics(const CFolder* folder);

    const std::string& table_content() const { return table_content_; }
    // Null until the first page was loaded.
    browser::CWebView* web_view() const { return web_view_.get(); }

private:
    void load_page(const std::string& url);
    bool on_query(const std::string& frame_url, const browser::PAGE_MESSAGE& query,
                  const std::shared_ptr<browser::CQueryCallback>& callback) const;
    void lay_out();

    wxPanel* panel_;
    CProjectFile& project_;
    std::string table_content_;
    std::unique_ptr<browser::CWebView> web_view_;
};

}  // namespace qelt
