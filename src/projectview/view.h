#pragma once
// The project view: the window that shows one open project inside a main window, and the
// operations the main window calls on it. The views of each project kind derive from CView; the
// main window makes its view through the factory registered for the kind.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "project/project_file.h"
#include "textcore/regex_text.h"

class wxWindow;

namespace qelt {

class CBaseFile;
class CDataFile;

// Flags of apply_changes: what a dialog changed among the project's resources.
inline constexpr unsigned CHANGED_TERM_BASES = 1;
inline constexpr unsigned CHANGED_MEMORIES = 2;

// Kinds of CView::on_records_changed.
inline constexpr std::uint32_t RECORDS_INSERTED = 2;
inline constexpr std::uint32_t RECORDS_REMOVED = 3;

// A change of a document's records; true when a record changed.
using DOCUMENT_CHANGE = std::function<bool(CDataFile& file)>;

class CView {
public:
    explicit CView(CProjectFile& project) : project_(project) {}
    virtual ~CView() = default;
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // Makes the view's window as a child of the main window's client area.
    virtual wxWindow* create_window(wxWindow* parent) = 0;
    virtual wxWindow* window() const = 0;

    // Non-zero when the command can run; for the word pick-up command its check state.
    virtual int is_command_enabled(int /*command*/) { return 0; }
    virtual void on_command(int /*command*/) {}
    // Searches the list the work area shows, from its current row, with the find dialog's option
    // word and its compiled expression in regular-expression mode. Empty when found or when there
    // was nothing to search, else the message to show ("找不到指定的内容。").
    virtual std::string find(std::uint32_t /*options*/, std::u16string_view /*pattern*/,
                             const std::optional<TEXT_REGEX>& /*expression*/) {
        return {};
    }
    virtual std::u16string get_status_text() { return {}; }
    // False when the open edit was refused (its message was shown).
    virtual bool end_edit() { return true; }
    // Stops background lookups before a modal dialog.
    virtual void stop_background_work() {}
    // Reloads what a dialog changed (CHANGED_TERM_BASES, CHANGED_MEMORIES).
    virtual void apply_changes(unsigned /*flags*/) {}
    // Called once after the window exists.
    virtual void attach() {}
    // The file of the selected project-tree item, or none.
    virtual CBaseFile* get_selected_file() { return nullptr; }
    // Shows the document in the work area, selecting its tree item, and makes the record its
    // current unit (the quality-check window's double-click); nothing when the document is no
    // longer in the project.
    virtual void select_record(const CDataFile& /*file*/, int /*record*/) {}

    // Runs the change on the selected document. The open edit is ended first and nothing runs
    // when it is refused, so no editor still holds text from before the change that it could
    // store over the changed record later. When records changed, the document's rows are shown
    // again with the current row and cell kept. True when the change ran and changed records.
    bool change_selected_document(const DOCUMENT_CHANGE& change);

    // Writes the project. A normal save replaces the project file (the old one kept as ".BAK")
    // and clears every modified mark; an autosave writes the copy beside it (".SAV"), clears the
    // project's marks and sets the view's own, so Save stays enabled and closing still asks.
    virtual bool save_project(bool autosave);

    // Modified since the last save: the view's own mark (unless project_only), the project's
    // marks, or a change its file tree reports (which then marks the project).
    bool is_modified(bool project_only);

    CProjectFile& project() const { return project_; }
    // Empty for a project never saved.
    const std::filesystem::path& path() const { return path_; }
    void set_path(std::filesystem::path path) { path_ = std::move(path); }
    bool view_modified() const { return view_modified_; }

    // Callbacks the main window binds: records inserted (kind RECORDS_INSERTED) or deleted
    // (RECORDS_REMOVED) in a data file after the row, the project tree's selection, the style-code
    // display mode (0 basic, 1 common, 2 all).
    std::function<void(CDataFile&, std::uint64_t row, std::uint32_t kind)> on_records_changed;
    std::function<void(CBaseFile*)> on_tree_selection_changed;
    std::function<void(int mode)> on_style_code_mode;
    // A document or folder is about to leave the project; its object still exists.
    std::function<void(const CBaseFile&)> on_file_removing;

protected:
    // The records of the selected document changed in place: the work area shows them again.
    virtual void reload_document_rows() {}

private:
    CProjectFile& project_;
    std::filesystem::path path_;
    bool view_modified_ = false;
};

using VIEW_FACTORY = std::function<std::unique_ptr<CView>(CProjectFile&)>;

// The factory the main window uses for a project; the alignment kind may have its own.
void register_project_view_factory(bool alignment, VIEW_FACTORY factory);
// A view for the project; an empty one when no factory was registered for its kind.
std::unique_ptr<CView> create_project_view(CProjectFile& project);

}  // namespace qelt
