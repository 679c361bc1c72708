#pragma once
// Changes a setting of the desktop for the life of the object, the way the user's settings
// program does (through the desktop's settings object, which notifies whoever watches it), and
// puts the old value back afterwards.

#include <gtk/gtk.h>

#include <string>

namespace qelt::testing {

class CDesktopFont {
public:
    explicit CDesktopFont(const char* font) {
        gchar* old = nullptr;
        g_object_get(gtk_settings_get_default(), "gtk-font-name", &old, nullptr);
        old_ = old ? old : "";
        g_free(old);
        g_object_set(gtk_settings_get_default(), "gtk-font-name", font, nullptr);
    }
    ~CDesktopFont() { g_object_set(gtk_settings_get_default(), "gtk-font-name", old_.c_str(), nullptr); }
    CDesktopFont(const CDesktopFont&) = delete;
    CDesktopFont& operator=(const CDesktopFont&) = delete;

private:
    std::string old_;
};

// The resolution fonts are drawn at, in dots per inch.
class CDesktopResolution {
public:
    explicit CDesktopResolution(int dpi) {
        g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &old_, nullptr);
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", dpi * 1024, nullptr);
    }
    ~CDesktopResolution() { g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", old_, nullptr); }
    CDesktopResolution(const CDesktopResolution&) = delete;
    CDesktopResolution& operator=(const CDesktopResolution&) = delete;

private:
    gint old_ = -1;
};

}  // namespace qelt::testing
