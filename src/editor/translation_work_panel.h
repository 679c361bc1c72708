#pragma once
// The work area of a translation, proofreading or revision project: the main panel with the
// sentence editor above a lower area that holds the tabbed side panels and, in proofreading and
// revision projects, the extra panel. The project window shows it as one of its pages.

#include "editor/prompt_variables.h"
#include "editor/translation_view.h"
#include "grid/sub_panel.h"
#include "project/project_file.h"
#include "projectview/work_panel.h"

#include <memory>

#include <wx/weakref.h>

namespace qelt {

class CDataFile;
class CTranslationExtraPanel;
class CWorkPanelLookups;
class CTabbedAuxLeftPanel;
class CTabbedAuxRightPanel;

// The two tabbed side panels side by side.
class CTranslationAuxPanel : public CSplitterWindowImpl {
public:
    CTranslationAuxPanel(wxWindow* parent, CProjectFile& project);
    CTabbedAuxLeftPanel& left_panel() const { return *left_; }
    CTabbedAuxRightPanel& right_panel() const { return *right_; }

private:
    CTabbedAuxLeftPanel* left_;
    CTabbedAuxRightPanel* right_;
};

// Below the main panel: the extra panel above the side panels in proofreading and revision
// projects; the side panels alone, without a bar, in translation projects.
class CTranslationAuxPanelEx : public CSplitterWindowImpl {
public:
    CTranslationAuxPanelEx(wxWindow* parent, CProjectFile& project);
    // Null in translation projects.
    CTranslationExtraPanel* extra_panel() const { return extra_; }
    CTranslationAuxPanel& aux_panel() const { return *aux_; }

private:
    CTranslationExtraPanel* extra_ = nullptr;
    CTranslationAuxPanel* aux_;
};

class CTranslationWorkPanel : public CSubPanelImplOf<CWorkPanelControl> {
public:
    explicit CTranslationWorkPanel(CProjectFile& project);
    ~CTranslationWorkPanel() override;

    // Makes the windows and the lookups of the current unit, which the sentence editor view drives.
    void create_window(wxWindow* parent) override;
    void open_data_file(CDataFile& file) override;
    CDataFile* data_file() const { return data_file_; }

    void activate() override;
    void deactivate() override;
    bool end_edit() override;
    void stop_lookup() override;
    void apply_changes(unsigned flags) override;
    std::string find(std::uint32_t options, std::u16string_view pattern,
                     const std::optional<TEXT_REGEX>& expression) override;

    std::optional<std::size_t> current_row() const override;
    std::size_t shown_rows() const override;
    void set_tag_level(int level) override;
    void reload_rows() override;
    bool accept_all_suggestions(CDataFile& file) override;
    // Changed engine or command settings: the engine panels list their engines or commands again.
    void on_notice(int command) override;
    void select_record(int record) override;
    void source_patched(std::size_t row) override;
    const CProjectTermMatcher* term_matcher() const override;

    // The prompt variables of the current unit, its selections and its terms (the languages
    // alone without a shown unit).
    void fill_prompt_variables(TEMPLATE_VARIABLES& variables) const;

    // Null before create_window and after the window was destroyed.
    CSplitterWindowImpl* window() const { return window_.get(); }
    CTranslationMainPanel* main_panel() const;
    CTranslationAuxPanelEx* lower_area() const;
    // The review panel of proofreading and revision projects; null in translation projects and
    // without a window.
    CTranslationExtraPanel* extra_panel() const;
    // The sentence editor; null without a window or while none is installed.
    CSentenceEditorPage* editor() const;
    // Null without a window.
    CWorkPanelLookups* lookups() const { return lookups_.get(); }

private:
    // The lookups hold the views of these windows: they go first.
    void on_window_destroyed(wxWindowDestroyEvent& event);

    CProjectFile& project_;
    CDataFile* data_file_ = nullptr;
    wxWeakRef<CSplitterWindowImpl> window_;
    CTranslationMainPanel* main_panel_ = nullptr;
    CTranslationAuxPanelEx* lower_area_ = nullptr;
    std::unique_ptr<CWorkPanelLookups> lookups_;
};

// The factory the program installs for the project window's documents.
std::unique_ptr<CWorkPanelControl> new_translation_work_panel(CProjectFile& project);

}  // namespace qelt
