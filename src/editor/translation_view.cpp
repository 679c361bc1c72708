/*
 * Builds the nested splitters around the sentence editor and gets the editor from a factory
 * installed at run time. The factory has to be in place before a CSentenceEditorPanel is
 * constructed, since the panel asks for its editor once and otherwise stays without a page.
 */
#include "editor/translation_view.h"

#include <mutex>

#include "editor/document_preview.h"
#include "editor/sentence_editor_page.h"
#include "editor/term_panel.h"

namespace qelt {

namespace {

std::mutex factory_lock;
SENTENCE_EDITOR_FACTORY installed_factory;

}  // namespace

void install_sentence_editor_factory(SENTENCE_EDITOR_FACTORY factory) {
    std::lock_guard guard(factory_lock);
    installed_factory = std::move(factory);
}

CSentenceEditorPage* create_sentence_editor(wxWindow* parent, CProjectFile& project) {
    // The factory is copied under the lock and called after its release, so building an editor
    // does not hold up other threads, and a factory that itself calls into these functions does
    // not deadlock.
    SENTENCE_EDITOR_FACTORY factory;
    {
        std::lock_guard guard(factory_lock);
        factory = installed_factory;
    }
    return factory ? factory(parent, project) : nullptr;
}

CSentenceEditorPanel::CSentenceEditorPanel(wxWindow* parent, CProjectFile& project)
    : CMultPanelImpl(parent), editor_(create_sentence_editor(this, project)) {
    if (!editor_) return;
    add_panel(editor_);
    set_active_panel(editor_);
}

CPreviewPanel::CPreviewPanel(wxWindow* parent)
    : CSplitterWindowImpl(parent, BAR::vertical, 50), first_(new CDocumentPreview(this)),
      second_(new CDocumentPreview(this)) {
    // The preview shows the second pane itself when it compares two versions.
    second_->Hide();
    set_single_pane(first_);
}

CTranslationView::CTranslationView(wxWindow* parent, CProjectFile& project)
    : CSplitterWindowImpl(parent, BAR::horizontal, TRANSLATION_VIEW_LAYOUT),
      preview_(new CPreviewPanel(this)),
      editor_panel_(new CSentenceEditorPanel(this, project)) {
    set_panes(preview_, editor_panel_);
}

CTranslationMainPanel::CTranslationMainPanel(wxWindow* parent, CProjectFile& project)
    : CSplitterWindowImpl(parent, BAR::vertical, TRANSLATION_MAIN_PANEL_LAYOUT),
      view_(new CTranslationView(this, project)),
      term_panel_(new CTermPanel(this)) {
    set_panes(view_, term_panel_);
}

}  // namespace qelt
