#pragma once
// The windows around the sentence editor in the work panel: the main panel puts the translation
// view beside the term panel, the translation view puts the document preview above the sentence
// editor, and the sentence editor panel hosts the sentence editor as its one page. Each splitter
// starts from its percentage in the window-layout table.

#include "projectview/multi_panel.h"
#include "projectview/splitter_window.h"

namespace qelt {

class CDocumentPreview;
class CProjectFile;
class CSentenceEditorPage;
class CTermPanel;

// Hosts the sentence editor, which shows as soon as the panel exists.
class CSentenceEditorPanel : public CMultPanelImpl {
public:
    CSentenceEditorPanel(wxWindow* parent, CProjectFile& project);
    // Null while no sentence editor is installed.
    CSentenceEditorPage* editor() const { return editor_; }

private:
    CSentenceEditorPage* editor_;
};

// Two preview panes side by side; only the first shows until the preview asks for both.
class CPreviewPanel : public CSplitterWindowImpl {
public:
    explicit CPreviewPanel(wxWindow* parent);
    CDocumentPreview* first_pane() const { return first_; }
    CDocumentPreview* second_pane() const { return second_; }

private:
    CDocumentPreview* first_;
    CDocumentPreview* second_;
};

// The preview above the sentence editor.
class CTranslationView : public CSplitterWindowImpl {
public:
    CTranslationView(wxWindow* parent, CProjectFile& project);
    CPreviewPanel& preview_panel() const { return *preview_; }
    CSentenceEditorPanel& editor_panel() const { return *editor_panel_; }

private:
    CPreviewPanel* preview_;
    CSentenceEditorPanel* editor_panel_;
};

// The translation view beside the term panel.
class CTranslationMainPanel : public CSplitterWindowImpl {
public:
    CTranslationMainPanel(wxWindow* parent, CProjectFile& project);
    CTranslationView& translation_view() const { return *view_; }
    CTermPanel& term_panel() const { return *term_panel_; }

private:
    CTranslationView* view_;
    CTermPanel* term_panel_;
};

}  // namespace qelt
