#pragma once
// Helpers of the web view tests: waiting for the engine, running page scripts, pages served
// by the tests through the client scheme, and the scheme's hidden view torn down last.

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

class wxWebView;
class wxWindow;

namespace qelt::browser::testing {

// Runs the toolkit's events until `done` holds; false after `limit`.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// Waits for the next load of the view to finish (wxEVT_WEBVIEW_LOADED) after `start` ran.
bool load_and_wait(wxWebView& view, const std::function<void()>& start);

// The result of a script in the view's main frame as text ("<error>" when it failed).
std::string run_script(wxWebView& view, const std::string& script);

// Double-clicks the middle of the character at `offset` of the first text of the element that
// the script expression `element` names, as a reader's mouse would; gives back that text.
std::string double_click_character(wxWebView& view, const std::string& element, int offset);

// Serves the pages under "client://qelt/test/": name → HTML, while the object lives.
class CTestPages {
public:
    CTestPages(std::initializer_list<std::pair<const std::string, std::string>> pages);
    CTestPages(const CTestPages&) = delete;
    CTestPages& operator=(const CTestPages&) = delete;
    ~CTestPages();

private:
    std::map<std::string, std::string> pages_;
};

// Waits until the screen shows the page as it now stands: the engine has drawn a frame of it (the
// page's second animation frame comes only after the first was drawn) and the view's widget has
// drawn that frame into the window. False when that did not happen within the limit.
bool wait_for_paint(wxWebView& view, std::chrono::milliseconds limit = std::chrono::seconds(30));

// Saves what the screen shows of the window (the web engine draws outside the toolkit's
// painting) into the build folder's "screenshots" and returns the path.
std::filesystem::path save_screen_shot(wxWindow& window, const char* name);

// The number of different colours in the image file.
std::size_t colour_count(const std::filesystem::path& png);

}  // namespace qelt::browser::testing
