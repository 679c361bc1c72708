#include "projectview/view.h"

#include <wx/panel.h>

#include <mutex>
#include <system_error>

namespace qelt {

namespace {

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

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

bool CView::save_project(bool autosave) {
    if (path_.empty()) return false;
    if (autosave) {
        if (!write_project_file(project_, with_suffix(path_, ".SAV")).empty()) return false;
        project_.clear_all_modified();
        view_modified_ = true;
        return true;
    }
    std::error_code error;
    if (!std::filesystem::exists(path_, error)) {
        if (!write_project_file(project_, path_).empty()) return false;
    } else {
        const std::filesystem::path fresh = with_suffix(path_, ".$$$");
        const std::filesystem::path backup = with_suffix(path_, ".BAK");
        if (!write_project_file(project_, fresh).empty()) return false;
        // The old file is kept as the backup; only the last rename decides the outcome.
        std::filesystem::remove(backup, error);
        std::filesystem::rename(path_, backup, error);
        error.clear();
        std::filesystem::rename(fresh, path_, error);
        if (error) {
            project_.modified = true;
            return false;
        }
    }
    project_.clear_all_modified();
    view_modified_ = false;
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
