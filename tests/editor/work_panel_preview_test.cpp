// The preview pane of the project window over a text document in the real web engine: the
// sentence editor's merges and splits change the page, a page of another origin is not
// answered, and a link to a new window loads in the pane itself.
#include <gtest/gtest.h>
#include <wx/webview.h>

#include <string>
#include <vector>

#include "editor/document_preview.h"
#include "editor/project_window_fixture.h"
#include "editor/sentence_editors.h"
#include "editor/translation_view.h"
#include "formats/text/txt_test_documents.h"
#include "testing/peer_process.h"
#include "web_test_support.h"

namespace qelt {
namespace {

using browser::testing::run_script;
using browser::testing::wait_for;

constexpr const char* preview_text = "The first sentence is here. The second one follows.\nA third line stands alone.";
constexpr const char* other_page = "<html><body><p>别处的页面</p></body></html>";

std::string http_page_case(const std::string& path, const std::string& page) {
    return path + "=HTTP/1.1 200 OK\\r\\nContent-Type: text/html; charset=utf-8\\r\\nContent-Length: " +
           std::to_string(page.size()) + "\\r\\n\\r\\n" + page;
}

// The text as a single-quoted script string.
std::string preview_script_string(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') quoted += '\\';
        if (c == '\n') quoted += "\\n";
        else if (c == '\r') quoted += "\\r";
        else quoted += c;
    }
    return quoted + "'";
}

class WorkPanelPreviewTest : public testing::ProjectWindowFixture {
protected:
    std::unique_ptr<CDataFile> make_document() override {
        auto processor = testing::segmented_text(preview_text, 0, testing::english_support());
        std::vector<CTranslationRecord> records;
        processor->get_segments(records);
        auto file = std::make_unique<CDataFile>(u"a.txt");
        file->set_processor(std::move(processor));
        file->records = std::move(records);
        return file;
    }
    void SetUp() override {
        ProjectWindowFixture::SetUp();
        select(document());
        ASSERT_NE(pane().web_view(), nullptr);
        ASSERT_TRUE(wait_for([&] { return !pane().page_loading() && page_units() != ""; }));
    }

    CDocumentPreview& pane() const {
        return *work_panel()->main_panel()->translation_view().preview_panel().first_pane();
    }
    wxWebView& browser() const { return *static_cast<wxWebView*>(pane().web_view()->window()); }
    // The page's sentences as "id=text|…", in page order.
    std::string page_units() const {
        return run_script(browser(), "Array.from(document.querySelectorAll('#content span[id]'))"
                                     ".map(function (e) { return e.id + '=' + e.textContent; }).join('|')");
    }
    // The document's units as the page should show them.
    std::string document_units() const {
        std::string units;
        for (int unit = 0; unit < static_cast<int>(file_->records.size()); ++unit) {
            if (unit > 0) units += '|';
            units += file_->processor->get_unit_element_id(unit) + "=" + file_->processor->get_unit_text(unit);
        }
        return units;
    }
    // Whether the page's content is what a page built afresh from the document holds.
    bool page_is_built_afresh() const {
        const std::string fresh = file_->processor->get_preview_html(0);
        return run_script(browser(), "var fresh = document.createElement('div'); fresh.innerHTML = " +
                                         preview_script_string(fresh) +
                                         "; fresh.innerHTML === document.getElementById('content').innerHTML") == "true";
    }
};

// Delete at the end of a unit merges it with the next, Alt+Enter splits it again: each time the
// page shows the document's units as they now stand.
TEST_F(WorkPanelPreviewTest, MergesAndSplitsInTheEditorChangeTheTextPage) {
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(file_->records.size(), 3u);
    EXPECT_EQ(page_units(), document_units());
    view->select_and_edit(0);
    CSentenceEditorView::CSourceEditor& source = view->source_editor();
    source.GotoPos(source.GetTextLength());
    testing::send_key(source, WXK_DELETE);
    ASSERT_EQ(file_->records.size(), 2u);
    ASSERT_EQ(file_->records[0].source, "The first sentence is here. The second one follows.");
    EXPECT_TRUE(wait_for([&] { return page_units() == document_units(); })) << page_units();
    EXPECT_TRUE(page_is_built_afresh());

    source.GotoPos(static_cast<int>(file_->records[0].source.find("The second")));
    testing::send_key(source, WXK_RETURN, false, false, true);
    ASSERT_EQ(file_->records.size(), 3u);
    EXPECT_TRUE(wait_for([&] { return page_units() == document_units(); })) << page_units();
    EXPECT_TRUE(page_is_built_afresh());
}

// A link to a new window opens the web page in the pane; that page's query is not answered and
// does not move the editor.
TEST_F(WorkPanelPreviewTest, ANewWindowLinkLoadsInThePaneWhosePageIsNotAnswered) {
    testing::CPeerProcess site("qelt_online_service_peer", {"--case", http_page_case("/other", other_page)}, 2);
    const std::string address = "http://127.0.0.1:" + std::to_string(site.port(0)) + "/other";
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(1);
    const std::size_t windows = wxTopLevelWindows.size();
    run_script(browser(), "var link = document.createElement('a'); link.href = '" + address +
                              "'; link.target = '_blank'; link.textContent = '新窗口'; document.body.appendChild(link); "
                              "link.click(); 'clicked'");
    ASSERT_TRUE(wait_for([&] {
        return browser().GetCurrentURL().utf8_string() == address && !pane().page_loading() &&
               run_script(browser(), "document.body ? document.body.textContent : ''") == "别处的页面";
    }));
    EXPECT_EQ(wxTopLevelWindows.size(), windows);

    run_script(browser(), "window.answer = ''; cefQuery({ request: 'Message:SelectSentence s_0', "
                          "onSuccess: function (r) { window.answer = 'answered ' + r; }, "
                          "onFailure: function (code, message) { window.answer = code + ' ' + message; } }); 'asked'");
    ASSERT_TRUE(wait_for([&] { return run_script(browser(), "window.answer") != ""; }));
    EXPECT_EQ(run_script(browser(), "window.answer"), "-1 The query was not handled");
    testing::pump_events();
    EXPECT_EQ(view->current_record_index(), 1);
}

}  // namespace
}  // namespace qelt
