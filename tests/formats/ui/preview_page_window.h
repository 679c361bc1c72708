#pragma once
// A processor's preview page in the real web engine: its storage served under a client-scheme
// prefix, and a frame whose page's queries are recorded and answered "OK".

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/scheme_resource_table.h"
#include "browser/simple_web_view.h"
#include "project/file_format_processor.h"
#include "web_test_support.h"

namespace qelt::testing {

// Serves a processor's preview storage under "client://qelt/<prefix>" while it lives.
class CStorageServer {
public:
    CStorageServer(std::string prefix, CPreviewFileSystem& storage) : prefix_(std::move(prefix)) {
        browser::scheme_resource_table().add_prefix_handler(
            prefix_, [this, &storage](std::vector<std::uint8_t>& out, const std::string& path) -> std::string_view {
                const char* type = storage.read_file(out, std::string_view(path).substr(prefix_.size()), 0);
                return type != nullptr ? std::string_view(type) : std::string_view();
            });
    }
    ~CStorageServer() { browser::scheme_resource_table().remove_prefix_handler(prefix_); }

private:
    std::string prefix_;
};

struct PAGE_WINDOW {
    wxFrame* frame = nullptr;
    browser::CSimpleWebView* view = nullptr;
    std::vector<std::string> queries;

    explicit PAGE_WINDOW(const char* title) {
        frame = new wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(900, 600));
        view = new browser::CSimpleWebView(frame);
        view->query_hook = [this](wxWebView&, const std::string&, const browser::PAGE_MESSAGE& query,
                                  const std::shared_ptr<browser::CQueryCallback>& callback) {
            queries.push_back(query.request);
            callback->success("OK");
            return true;
        };
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
    }
    ~PAGE_WINDOW() {
        frame->Destroy();
        browser::testing::wait_for([] { return false; }, std::chrono::milliseconds(50));
    }
    // Opens the page and waits until its script has registered its message callbacks.
    bool open(const std::string& url) {
        view->navigate(url);
        return browser::testing::load_and_wait(*view->browser(), [] {}) &&
               browser::testing::wait_for(
                   [&] { return browser::testing::run_script(browser(), "typeof setMessageCallback") == "function"; });
    }
    wxWebView& browser() const { return *view->browser(); }
    // Sends "select" with the unit's element id and gives back what the page then selects (empty
    // when nothing is selected within ten seconds), clearing the selection for the next unit.
    std::string select_unit(const CFileFormatProcessor& processor, int unit) {
        view->client()->send_message("select", {browser::BRIDGE_VALUE::string(processor.get_unit_element_id(unit))});
        const auto selection = [&] { return browser::testing::run_script(browser(), "window.getSelection().toString()"); };
        browser::testing::wait_for([&] { return !selection().empty(); }, std::chrono::seconds(10));
        const std::string selected = selection();
        browser::testing::run_script(browser(), "window.getSelection().removeAllRanges()");
        return selected;
    }
    // Double-clicks a character of an element's first text (see double_click_character).
    std::string double_click(const std::string& element, int offset) {
        return browser::testing::double_click_character(browser(), element, offset);
    }
};

}  // namespace qelt::testing
