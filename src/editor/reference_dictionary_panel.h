#pragma once
// The "词典" tab beside the sentence editor: the project's reference dictionaries in a list on the
// left, and on the right the chosen dictionary's page for the word the translator selected in the
// source, shown in a web view without the script bridge (dictionary pages and web sites cannot
// call the program). Looking a word up never waits on the window thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/timer.h>

#include "browser/web_view.h"
#include "dictionary/reference_dictionary_view.h"

class wxListBox;

namespace qelt {

class CProjectFile;

namespace widgets {
class CWindowMessageSink;
}

// The web view of the dictionary pages. Its own path below the scheme ("dict/<hex>/") serves the
// dictionary's pages while the window exists; a page may go only to http, https and that path.
class CDictionaryContentView final : public wxPanel {
public:
    explicit CDictionaryContentView(wxWindow* parent);
    ~CDictionaryContentView() override;

    const std::string& url_prefix() const { return url_prefix_; }
    // Makes the web view the next time the window thread is idle, so that the first lookup does
    // not wait behind it: the first web view of the process starts the web engine, which holds
    // the window thread for a tenth of a second and more.
    void make_view_when_idle();
    // Loads a dictionary's address; anything the view's address check refuses loads nothing.
    void navigate(const std::string& url);
    void run_script(const std::string& script);
    std::string shown_url() const;
    // Null until the window was idle with a dictionary listed, or the first page.
    browser::CWebView* web_view() const { return web_view_.get(); }

    // Called when a page stopped loading.
    std::function<void()> on_loading_stopped;
    // The page or file for a path below the scheme's root; called on the web engine's side.
    std::function<std::optional<REFERENCE_DICTIONARY_RESOURCE>(std::string_view path)> resource_handler;

private:
    // False when no web view can be made (the web module did not load).
    bool make_view();
    void on_idle(wxIdleEvent& event);
    void lay_out();

    const std::string url_prefix_;
    std::unique_ptr<browser::CWebView> web_view_;
    bool view_wanted_when_idle_ = false;
};

// The list of usable dictionaries beside the content view, and the lookups that drive them.
class CReferenceDictionaryView final : public wxSplitterWindow, private IReferenceLookupWindow {
public:
    CReferenceDictionaryView(wxWindow* parent, const CProjectFile& project);
    ~CReferenceDictionaryView() override;

    void set_lookup_text(std::string text) { lookup_->set_lookup_text(std::move(text)); }
    // The list again from the source language's prepared dictionaries; nothing happens when it
    // holds the same ones. The first entry is chosen when the list was empty before.
    void refresh_dictionaries();

    wxListBox& list() const { return *list_; }
    CDictionaryContentView& content() const { return *content_; }
    const CReferenceDictionaryLookup& lookup() const { return *lookup_; }

private:
    void start_lookup_timer(int milliseconds) override;
    void navigate(const std::string& url) override { content_->navigate(url); }
    void run_script(const std::string& script) override { content_->run_script(script); }
    std::string shown_url() const override { return content_->shown_url(); }

    const CProjectFile& project_;
    wxListBox* list_;
    CDictionaryContentView* content_;
    wxTimer timer_;
    std::shared_ptr<widgets::CWindowMessageSink> sink_;
    std::unique_ptr<CReferenceDictionaryLookup> lookup_;
};

// The tab page that holds the view.
class CReferenceDictionaryPanel final : public wxPanel {
public:
    CReferenceDictionaryPanel(wxWindow* parent, const CProjectFile& project);
    CReferenceDictionaryView& view() const { return *view_; }

private:
    CReferenceDictionaryView* view_;
};

}  // namespace qelt
