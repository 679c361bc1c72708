#include "web_test_support.h"

#include "browser/client_scheme_host.h"
#include "browser/scheme_resource_table.h"
#include "browser/script_bridge.h"
#include "browser/web_view_window.h"
#include "grid/wx_text.h"
#include "preview/preview_resources.h"
#include "testing/temp_dir.h"

#include <gdk/gdk.h>
#include <glib-object.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <set>

namespace qelt::browser::testing {

namespace {

constexpr std::string_view test_prefix = "test/";

// The archive is loaded and the windows' web views come from the engine, as at start-up; the
// scheme's view goes after every test's views.
class WebViewEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(load_preview_resource_archive());
        install_web_view_factory(new_web_view);
    }
    void TearDown() override {
        install_web_view_factory({});
        stop_client_scheme();
        for (int round = 0; round < 20; ++round) wxTheApp->Yield(true);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new WebViewEnvironment);

}  // namespace

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return true;
}

bool load_and_wait(wxWebView& view, const std::function<void()>& start) {
    bool loaded = false;
    auto on_loaded = [&](wxWebViewEvent& event) {
        event.Skip();
        loaded = true;
    };
    view.Bind(wxEVT_WEBVIEW_LOADED, on_loaded);
    start();
    const bool finished = wait_for([&] { return loaded; });
    view.Unbind(wxEVT_WEBVIEW_LOADED, on_loaded);
    return finished;
}

std::string run_script(wxWebView& view, const std::string& script) {
    // The toolkit's synchronous RunScript takes the result of whichever script finishes first,
    // and the views answer queries with scripts of their own; each script here waits for the
    // result that carries its own token.
    static std::uintptr_t scripts_run = 0;
    void* const token = reinterpret_cast<void*>(++scripts_run);
    bool finished = false;
    std::string result = "<error>";
    auto on_result = [&](wxWebViewEvent& event) {
        if (event.GetClientData() != token) {
            event.Skip();
            return;
        }
        finished = true;
        if (!event.IsError()) result = event.GetString().utf8_string();
    };
    view.Bind(wxEVT_WEBVIEW_SCRIPT_RESULT, on_result);
    view.RunScriptAsync(grid::utf8_to_wx("String(eval(" + script_string_literal(script) + "))"), token);
    wait_for([&] { return finished; }, std::chrono::seconds(30));
    view.Unbind(wxEVT_WEBVIEW_SCRIPT_RESULT, on_result);
    return result;
}

std::string double_click_character(wxWebView& view, const std::string& element, int offset) {
    const std::string script = "(function () { var node = " + element + "; var text = node.firstChild;"
                               " var range = document.createRange(); range.setStart(text, " +
                               std::to_string(offset) + "); range.setEnd(text, " + std::to_string(offset + 1) +
                               "); var box = range.getBoundingClientRect();"
                               " node.dispatchEvent(new MouseEvent('dblclick', { bubbles: true,"
                               " clientX: box.left + box.width / 2, clientY: box.top + box.height / 2 }));"
                               " return text.data; })()";
    return run_script(view, script);
}

namespace {

// The toolkit's "draw" handler of the web view's widget: counts the draws and lets them go on.
gboolean count_draw(gpointer, gpointer, gpointer draws) {
    ++*static_cast<int*>(draws);
    return FALSE;
}

}  // namespace

bool wait_for_paint(wxWebView& view, std::chrono::milliseconds limit) {
    const char* const arm = "window.qeltPainted = false; requestAnimationFrame(() => requestAnimationFrame(() => "
                            "{ window.qeltPainted = true; })); 'waiting'";
    if (run_script(view, arm) != "waiting") return false;
    // A page still loading replaces its window object, and the flag with it: arm the new one.
    const bool framed = wait_for([&] {
        const std::string painted = run_script(view, "window.qeltPainted");
        if (painted == "undefined") run_script(view, arm);
        return painted == "true";
    }, limit);
    if (!framed) return false;
    // The engine's frame is with the view now (it came before the script's answer); it is on the
    // screen once the view's widget has drawn again.
    int draws = 0;
    auto* widget = static_cast<GObject*>(view.GetNativeBackend());
    const gulong handler =
        g_signal_connect_data(widget, "draw", reinterpret_cast<GCallback>(count_draw), &draws, nullptr, G_CONNECT_AFTER);
    view.Refresh();
    const bool drawn = wait_for([&] { return draws > 0; }, limit);
    g_signal_handler_disconnect(widget, handler);
    return drawn;
}

CTestPages::CTestPages(std::initializer_list<std::pair<const std::string, std::string>> pages) : pages_(pages) {
    scheme_resource_table().add_prefix_handler(
        std::string(test_prefix), [this](std::vector<std::uint8_t>& out, const std::string& path) -> std::string_view {
            const auto found = pages_.find(path.substr(test_prefix.size()));
            if (found == pages_.end()) return {};
            out.assign(found->second.begin(), found->second.end());
            return "text/html";
        });
}

CTestPages::~CTestPages() { scheme_resource_table().remove_prefix_handler(test_prefix); }

std::filesystem::path save_screen_shot(wxWindow& window, const char* name) {
    const wxRect area = window.GetScreenRect();
    if (area.IsEmpty()) return {};
    // The toolkit's screen DC hands every later picture of the process the screen it read first, so
    // the screen is read from the display's root window each time.
    GdkPixbuf* pixels =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (pixels == nullptr) return {};
    const std::filesystem::path folder = qelt::testing::bin_dir() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (std::string(name) + ".png");
    const bool saved = gdk_pixbuf_save(pixels, file.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixels);
    if (!saved) return {};
    return file;
}

std::size_t colour_count(const std::filesystem::path& png) {
    wxImage image(png.string(), wxBITMAP_TYPE_PNG);
    if (!image.IsOk()) return 0;
    std::set<std::uint32_t> colours;
    const unsigned char* rgb = image.GetData();
    const std::size_t pixels = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
    for (std::size_t i = 0; i < pixels; ++i)
        colours.insert(std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2]);
    return colours.size();
}

}  // namespace qelt::browser::testing
