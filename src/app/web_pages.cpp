// The program's web pages, loaded as a module on first use.

#include "app/web_pages.h"

#include "platform/folders.h"

#include <wx/dynload.h>
#include <wx/msgdlg.h>

namespace qelt::app {
namespace {

constexpr char module_file_name[] = "qelt_web_pages.so";

const WEB_PAGES* loaded_pages = nullptr;

// Loads the module once; null (with the reason shown) when it does not load. It stays loaded to
// the end: the web engine does not unload.
const WEB_PAGES* load_web_pages() {
    if (loaded_pages)
        return loaded_pages;
    // Through the toolkit's plug-in loader, which starts the toolkit modules of the web view
    // library as they would have been started with the program.
    const std::filesystem::path path = platform::program_folder() / module_file_name;
    wxPluginLibrary* library = wxPluginManager::LoadLibrary(wxString::FromUTF8(path.string()));
    bool found = false;
    void* entry = library ? library->GetSymbol("qelt_web_pages", &found) : nullptr;
    if (!found || !entry) {
        wxMessageBox(wxString::FromUTF8("无法加载网页组件：") + wxString::FromUTF8(path.string()),
                     wxString::FromUTF8("启动"), wxOK | wxICON_ERROR);
        return nullptr;
    }
    loaded_pages = reinterpret_cast<decltype(&qelt_web_pages)>(entry)();
    return loaded_pages;
}

}  // namespace

const WEB_PAGES& web_pages() {
    static const WEB_PAGES pages{[]() -> std::optional<START_COMMAND> {
                                     const WEB_PAGES* loaded = load_web_pages();
                                     return loaded ? loaded->start_page() : std::nullopt;
                                 },
                                 [] {
                                     if (loaded_pages)
                                         loaded_pages->stop();
                                 },
                                 [](wxWindow* parent, bool bridge,
                                    std::vector<std::string> allowed_prefixes) -> std::unique_ptr<browser::CWebView> {
                                     const WEB_PAGES* loaded = load_web_pages();
                                     if (!loaded) return nullptr;
                                     return loaded->make_web_view(parent, bridge, std::move(allowed_prefixes));
                                 }};
    return pages;
}

}  // namespace qelt::app
