#include "projectview/view.h"

#include "project/data_file.h"
#include "projectview/safe_save.h"

#include <wx/panel.h>

#include <mutex>

namespace qelt {

namespace {

struct FACTORIES {
    std::mutex lock;
    VIEW_FACTORY translation;
    VIEW_FACTORY alignment;
};

FACTORIES& factories() {
    static FACTORIES registered;
    return registered;
}

// What shows a project until the views of its kind are registered: an empty panel, with the
// project, its path and its saving as every view has them.
class CBlankView final : public CView {
public:
    using CView::CView;
    wxWindow* create_window(wxWindow* parent) override {
        window_ = new wxPanel(parent, wxID_ANY);
        return window_;
    }
    wxWindow* window() const override { return window_; }

private:
    wxPanel* window_ = nullptr;
};

}  // namespace

bool CView::is_modified(bool project_only) {
    if (!project_only && view_modified_) return true;
    if (project_.modified || project_.dictionary.modified || project_.memory.modified) return true;
    if (!project_.root.is_modified()) return false;
    project_.modified = true;
    return true;
}

bool CView::change_selected_document(const DOCUMENT_CHANGE& change) {
    CBaseFile* selected = get_selected_file();
    if (!selected || selected->kind != NODE_DATA_FILE || !end_edit()) return false;
    if (!change(static_cast<CDataFile&>(*selected))) return false;
    reload_document_rows();
    return true;
}

bool CView::save_project(bool autosave) {
    if (!save_project_file(project_, path_, autosave)) return false;
    // After an autosave the project file itself still holds the older version.
    view_modified_ = autosave;
    return true;
}

void register_project_view_factory(bool alignment, VIEW_FACTORY factory) {
    std::lock_guard guard(factories().lock);
    (alignment ? factories().alignment : factories().translation) = std::move(factory);
}

std::unique_ptr<CView> create_project_view(CProjectFile& project) {
    VIEW_FACTORY factory;
    {
        std::lock_guard guard(factories().lock);
        factory = project.kind == PROJECT_ALIGNMENT && factories().alignment ? factories().alignment
                                                                             : factories().translation;
    }
    return factory ? factory(project) : std::make_unique<CBlankView>(project);
}

}  // namespace qelt
