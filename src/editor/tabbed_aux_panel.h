#pragma once
// The tabbed side panels below the sentence editor: pages that fill the panel one at a time and a
// strip of folder tabs along the bottom that chooses between them. The left panel holds the
// machine-translation and language-model pages, the right one memory matches, phrase search,
// dictionary and AI assistant; the tab they open on comes from the window-layout table.

#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/panel.h>

#include "projectview/layout_keeper.h"
#include "projectview/panel_layout.h"

namespace qelt {

class CAIAssistantPanel;
class CFolderTabCtrl;
class CLLMPanel;
class CMachineTranslationPanel;
class CProjectFile;
class CReferenceDictionaryPanel;
class CTranslationMemorySearchView;
class CTranslationMemoryView;

class CTabbedAuxPanelImpl : public wxPanel, public CLayoutKeeper {
public:
    // The panel's tabs are the set's texts; the selected tab is kept under its key.
    CTabbedAuxPanelImpl(wxWindow* parent, const TAB_SET_LAYOUT& tabs);

    // Appends a page (a child of this panel) with its tab; the first page becomes the shown one.
    void add_page(wxWindow* page, const wxString& text);
    wxWindow* active_page() const;
    int selected_tab() const;
    // Shows the page of the tab, as a click on it does; false for an index out of range.
    bool select_tab(int index);
    const TAB_SET_LAYOUT& tab_set() const { return tabs_; }
    std::optional<int> layout_value(std::string_view key) const override;
    CFolderTabCtrl& strip() const { return *strip_; }
    // The strip's height: 0 until the first tab exists, then what the strip's font needs.
    int tab_area_height() const { return tab_area_height_; }

protected:
    // Each tab of the set gets a page made by make_page, then the stored tab is selected.
    template <typename MakePage>
    void create_pages(MakePage make_page) {
        for (std::size_t index = 0; index < tabs_.tabs.size(); ++index)
            add_page(make_page(static_cast<int>(index)), wxString::FromUTF8(tabs_.tabs[index].data(), tabs_.tabs[index].size()));
        select_stored_tab();
    }

private:
    void select_stored_tab();
    // The strip's height from its font, again after the desktop's font or resolution changed.
    void measure_tab_area();
    void lay_out();
    void on_size(wxSizeEvent& event);
    void on_focus(wxFocusEvent& event);
    void on_tab_changed(wxBookCtrlEvent& event);
    void on_strip_click(wxMouseEvent& event);

    const TAB_SET_LAYOUT& tabs_;
    CFolderTabCtrl* strip_;
    std::vector<wxWindow*> pages_;
    int tab_area_height_ = 0;
};

// The machine-translation and language-model pages. Showing either asks about the current
// sentence at once.
class CTabbedAuxLeftPanel : public CTabbedAuxPanelImpl {
public:
    static constexpr int MACHINE_TRANSLATION_TAB = 0;
    static constexpr int LANGUAGE_MODEL_TAB = 1;

    CTabbedAuxLeftPanel(wxWindow* parent, CProjectFile& project);
    CMachineTranslationPanel& machine_translation() const { return *machine_translation_; }
    CLLMPanel& language_model() const { return *language_model_; }
    // The shown engine page works its tool's key; false for any other key or page.
    bool run_shown_page_key(const wxKeyEvent& event) const;

private:
    CMachineTranslationPanel* machine_translation_ = nullptr;
    CLLMPanel* language_model_ = nullptr;
};

// The memory-match, phrase-search, dictionary and AI-assistant pages.
class CTabbedAuxRightPanel : public CTabbedAuxPanelImpl {
public:
    static constexpr int MEMORY_TAB = 0;
    static constexpr int PHRASE_TAB = 1;
    static constexpr int DICTIONARY_TAB = 2;
    static constexpr int ASSISTANT_TAB = 3;

    CTabbedAuxRightPanel(wxWindow* parent, CProjectFile& project);
    CTranslationMemoryView& memory_view() const { return *memory_view_; }
    CTranslationMemorySearchView& phrase_view() const { return *phrase_view_; }
    // The phrase search looks the text up at once when its tab is shown; otherwise the text waits
    // and the last one waiting is looked up when the tab is selected.
    void search_phrase(std::string text);
    const std::string& pending_phrase() const { return pending_phrase_; }
    // The same for the reference dictionaries.
    void look_up_in_dictionary(std::string text);
    const std::string& pending_dictionary_text() const { return pending_dictionary_text_; }
    CReferenceDictionaryPanel& dictionary_panel() const { return *dictionary_panel_; }
    CAIAssistantPanel& assistant_panel() const { return *assistant_panel_; }

private:
    void hand_over_pending_texts();

    CTranslationMemoryView* memory_view_ = nullptr;
    CTranslationMemorySearchView* phrase_view_ = nullptr;
    CReferenceDictionaryPanel* dictionary_panel_ = nullptr;
    CAIAssistantPanel* assistant_panel_ = nullptr;
    std::string pending_phrase_;
    std::string pending_dictionary_text_;
};

}  // namespace qelt
