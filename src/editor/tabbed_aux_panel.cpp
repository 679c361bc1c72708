/*
 * Provides a panel of pages with a tab strip along its bottom edge, and the left and right panels
 * built on it. The strip's selection is the one record of which page is active; lay_out reads it
 * to size all pages and show the active one, and so has to run after each tab change. The derived
 * panels create their pages through a factory and add a second handler for tab changes. With it
 * they catch up on work held back while a page was hidden: sending the sentence on the left,
 * passing on waiting texts on the right.
 */
#include "editor/tabbed_aux_panel.h"

#include <algorithm>
#include <utility>

#include "editor/ai_assistant_panel.h"
#include "editor/empty_pane.h"
#include "editor/llm_panel.h"
#include "editor/machine_translation_panel.h"
#include "llm/llm_engine_manager.h"
#include "editor/memory_match_view.h"
#include "editor/phrase_search_view.h"
#include "editor/reference_dictionary_panel.h"
#include "grid/font_cache.h"
#include "mt/mt_engine_manager.h"
#include "widgets/folder_tab_ctrl.h"
#include "widgets/system_settings_watch.h"

namespace qelt {

namespace {

int stored_tab(const TAB_SET_LAYOUT& tabs) {
    const grid::CFontCache* cache = grid::font_cache();
    // Without a font cache there is no stored layout, and the first tab stands in.
    if (!cache) return 0;
    return selected_tab([cache](std::string_view key) { return cache->get_layout_value(key); }, tabs);
}

}  // namespace

CTabbedAuxPanelImpl::CTabbedAuxPanelImpl(wxWindow* parent, const TAB_SET_LAYOUT& tabs)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN), tabs_(tabs),
      strip_(new CFolderTabCtrl(this)) {
    strip_->Hide();
    Bind(wxEVT_SIZE, &CTabbedAuxPanelImpl::on_size, this);
    Bind(wxEVT_SET_FOCUS, &CTabbedAuxPanelImpl::on_focus, this);
    strip_->Bind(EVT_FOLDER_TAB_CHANGED, &CTabbedAuxPanelImpl::on_tab_changed, this);
    strip_->Bind(wxEVT_LEFT_UP, &CTabbedAuxPanelImpl::on_strip_click, this);
    // A change of system settings can alter the strip's font and with it the height the tabs need.
    on_system_settings_changed(*this, [this] { measure_tab_area(); });
}

void CTabbedAuxPanelImpl::add_page(wxWindow* page, const wxString& text) {
    // Hidden until lay_out finds it to be the active page.
    page->Hide();
    pages_.push_back(page);
    strip_->add_tab(text);
    // The strip stays hidden without tabs and appears, sized for its font, with the first one.
    if (pages_.size() == 1) strip_->Show();
    measure_tab_area();
    // measure_tab_area lays out only when the height has changed, which a second page normally
    // does not cause, so the new page needs this call.
    lay_out();
}

void CTabbedAuxPanelImpl::measure_tab_area() {
    if (pages_.empty()) return;
    const int height = qelt::tab_area_height(strip_->line_height());
    if (height == tab_area_height_) return;
    tab_area_height_ = height;
    lay_out();
    Refresh();
}

wxWindow* CTabbedAuxPanelImpl::active_page() const {
    const int tab = strip_->selection();
    // The strip answers with a negative number when no tab is selected; otherwise its number is
    // the index into pages_, as add_page adds to both together.
    return tab < 0 ? nullptr : pages_[tab];
}

int CTabbedAuxPanelImpl::selected_tab() const {
    return strip_->selection();
}

bool CTabbedAuxPanelImpl::select_tab(int index) {
    return strip_->select(index);
}

std::optional<int> CTabbedAuxPanelImpl::layout_value(std::string_view key) const {
    // An empty answer tells the caller that the key is not this panel's.
    if (key != tabs_.key) return std::nullopt;
    return selected_tab();
}

void CTabbedAuxPanelImpl::select_stored_tab() {
    const int tab = stored_tab(tabs_);
    // Tab 0, which is also the value without a stored layout, leaves the selection alone.
    if (tab > 0) select_tab(tab);
}

void CTabbedAuxPanelImpl::lay_out() {
    const wxSize client = GetClientSize();
    // The strip keeps its full height and the pages get the rest: 300 high with a strip of 24
    // leaves 276. A panel lower than the strip gives the pages 0, not a negative height.
    const int pages_height = std::max(client.y - tab_area_height_, 0);
    strip_->SetSize(0, pages_height, client.x, tab_area_height_);
    wxWindow* shown = active_page();
    // Hidden pages take the size too: a page's splitter keeps its share only at a real size, and
    // "保存布局" reads the pages that were never shown as well.
    for (wxWindow* page : pages_) {
        page->SetSize(0, 0, client.x, pages_height);
        if (page != shown) page->Hide();
    }
    // Shown last, when it has its new size and the other pages are hidden.
    if (shown) shown->Show();
}

void CTabbedAuxPanelImpl::on_size(wxSizeEvent& event) {
    lay_out();
    event.Skip();
}

void CTabbedAuxPanelImpl::on_focus(wxFocusEvent& event) {
    // The panel has no use for the keyboard itself and hands it to the active page.
    if (wxWindow* page = active_page()) page->SetFocus();
    event.Skip();
}

void CTabbedAuxPanelImpl::on_tab_changed(wxBookCtrlEvent& event) {
    // The new page has to be visible before it can take the focus.
    lay_out();
    if (wxWindow* page = active_page()) page->SetFocus();
    event.Skip();
}

// A click on the shown page's tab sends the keyboard back to that page.
void CTabbedAuxPanelImpl::on_strip_click(wxMouseEvent& event) {
    // Lets the strip do its own handling of the click as well.
    event.Skip();
    wxWindow* page = active_page();
    if (page && strip_->hit_test(event.GetPosition()) == strip_->selection()) page->SetFocus();
}

CTabbedAuxLeftPanel::CTabbedAuxLeftPanel(wxWindow* parent, CProjectFile& project)
    : CTabbedAuxPanelImpl(parent, aux_left_tabs()) {
    // The factory also keeps a typed pointer to each real page, which the methods below use; other
    // tabs get an empty pane.
    create_pages([this, &project](int tab) -> wxWindow* {
        if (tab == MACHINE_TRANSLATION_TAB)
            return machine_translation_ = new CMachineTranslationPanel(this, project, mt::mt_engine_manager());
        if (tab == LANGUAGE_MODEL_TAB)
            return language_model_ = new CLLMPanel(this, project, llm::get_llm_engine_manager());
        return make_empty_pane(this);
    });
    // While a page was hidden its sentence was not sent.
    strip().Bind(EVT_FOLDER_TAB_CHANGED, [this](wxBookCtrlEvent& event) {
        // Handlers bound later run first, so this one comes before the base class's
        // on_tab_changed. Without the skip that handler would not run, and the new page would be
        // neither laid out nor shown.
        event.Skip();
        if (selected_tab() == MACHINE_TRANSLATION_TAB)
            machine_translation_->view().translate(true);
        if (selected_tab() == LANGUAGE_MODEL_TAB)
            language_model_->view().run_command(false, true);
    });
}

bool CTabbedAuxLeftPanel::run_shown_page_key(const wxKeyEvent& event) const {
    // The key goes to the page in front; a tab with an empty pane leaves it unhandled.
    if (selected_tab() == MACHINE_TRANSLATION_TAB)
        return machine_translation_->run_key(event);
    return selected_tab() == LANGUAGE_MODEL_TAB && language_model_->run_key(event);
}

CTabbedAuxRightPanel::CTabbedAuxRightPanel(wxWindow* parent, CProjectFile& project)
    : CTabbedAuxPanelImpl(parent, aux_right_tabs()) {
    create_pages([this, &project](int tab) -> wxWindow* {
        if (tab == MEMORY_TAB) return memory_view_ = new CTranslationMemoryView(this);
        if (tab == PHRASE_TAB) return phrase_view_ = new CTranslationMemorySearchView(this, project);
        if (tab == DICTIONARY_TAB) return dictionary_panel_ = new CReferenceDictionaryPanel(this, project);
        if (tab == ASSISTANT_TAB) return assistant_panel_ = new CAIAssistantPanel(this);
        return make_empty_pane(this);
    });
    strip().Bind(EVT_FOLDER_TAB_CHANGED, [this](wxBookCtrlEvent& event) {
        // As on the left, the base class's handler still has to show the page after this one.
        event.Skip();
        hand_over_pending_texts();
    });
}

void CTabbedAuxRightPanel::hand_over_pending_texts() {
    if (selected_tab() == PHRASE_TAB && !pending_phrase_.empty()) {
        phrase_view_->search(pending_phrase_);
        pending_phrase_.clear();
    }
    // The exchange empties the waiting text as it is handed over, so that returning to the tab
    // does not look it up again.
    if (selected_tab() == DICTIONARY_TAB && !pending_dictionary_text_.empty())
        dictionary_panel_->view().set_lookup_text(std::exchange(pending_dictionary_text_, {}));
}

void CTabbedAuxRightPanel::search_phrase(std::string text) {
    // While another tab is in front the phrase waits, and a newer one replaces it, so the last
    // request is the one searched when the tab opens.
    if (selected_tab() != PHRASE_TAB) {
        pending_phrase_ = std::move(text);
        return;
    }
    // Drops an older waiting phrase, which a later tab change would otherwise search in place of
    // this one.
    pending_phrase_.clear();
    phrase_view_->search(text);
}

void CTabbedAuxRightPanel::look_up_in_dictionary(std::string text) {
    // Works as search_phrase does, with a waiting text of its own, so a phrase and a dictionary
    // text can wait side by side.
    if (selected_tab() != DICTIONARY_TAB) {
        pending_dictionary_text_ = std::move(text);
        return;
    }
    pending_dictionary_text_.clear();
    dictionary_panel_->view().set_lookup_text(std::move(text));
}

}  // namespace qelt
