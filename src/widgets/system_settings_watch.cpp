#include "widgets/system_settings_watch.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

#include <mutex>

namespace qelt {

namespace {

void notify_top_level_windows() {
    for (wxWindow* window : wxTopLevelWindows) {
        wxSysColourChangedEvent notice;
        notice.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(notice);
    }
}

gboolean notify_when_applied(gpointer) {
    notify_top_level_windows();
    return G_SOURCE_REMOVE;
}

// The desktop applies a new font or resolution to the windows' text measuring in its own idle
// work, after this signal: the notice waits until that has run, so what windows measure then is
// already the new size.
void on_setting_notified(GObject*, GParamSpec*, gpointer) {
    g_idle_add_full(G_PRIORITY_LOW, notify_when_applied, nullptr, nullptr);
}

void watch_system_settings() {
    static std::once_flag once;
    std::call_once(once, [] {
        GtkSettings* settings = gtk_settings_get_default();
        if (!settings) return;
        g_signal_connect(settings, "notify::gtk-font-name", G_CALLBACK(on_setting_notified), nullptr);
        g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(on_setting_notified), nullptr);
    });
}

}  // namespace

void on_system_settings_changed(wxWindow& window, std::function<void()> react) {
    watch_system_settings();
    window.Bind(wxEVT_SYS_COLOUR_CHANGED, [react](wxSysColourChangedEvent& event) {
        event.Skip();
        react();
    });
    window.Bind(wxEVT_DPI_CHANGED, [react](wxDPIChangedEvent& event) {
        event.Skip();
        react();
    });
}

}  // namespace qelt
