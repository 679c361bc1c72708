#pragma once
// The work panel of a translation project: the page of the project window that shows one document
// for translation. The project window only knows this interface; the editor's windows implement
// it and the program installs their factory at start-up, so the dependency points one way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "grid/sub_panel.h"
#include "textcore/regex_text.h"

class wxWindow;

namespace qelt {

class CDataFile;
class CProjectFile;
class CProjectTermMatcher;

class CWorkPanelControl : public CSubPanelControl {
public:
    // Makes the panel's window, hidden, as a child of the project window's work area.
    virtual void create_window(wxWindow* parent) = 0;
    // Shows a document of the project; the panel keeps no ownership.
    virtual void open_data_file(CDataFile& file) = 0;

    // The current row among the document's shown rows (none without one) and their number, for
    // the status text.
    virtual std::optional<std::size_t> current_row() const { return std::nullopt; }
    virtual std::size_t shown_rows() const { return 0; }

    // The display level of style codes: 0 basic, 1 common, 2 all.
    virtual void set_tag_level(int /*level*/) {}
    // Ends the lookups of the current unit before settings or resources they read change.
    virtual void stop_lookup() {}
    // Reloads what changed (the view's CHANGED_* flags) and looks the current unit up again.
    virtual void apply_changes(unsigned /*flags*/) {}
    // The shown document's records changed in place: the sentence editor shows them again, its
    // current row and cell kept.
    virtual void reload_rows() {}
    // Stores every suggestion of the document's review notes as its record's translation, the way
    // the translator's own acceptance of each is stored, and shows the rows again when the document
    // is the shown one; true when any record changed.
    virtual bool accept_all_suggestions(CDataFile& /*file*/) { return false; }
    // Makes the record of the shown document the current unit, its translation open.
    virtual void select_record(int /*record*/) {}
    // The source of the shown document's record changed outside the editor: its row is drawn and
    // measured again, the source editor shows the new text, and the owners hear of the change.
    virtual void source_patched(std::size_t /*row*/) {}

    // A unit of the shown document was split (kind 2: a record inserted after the row) or merged
    // with the next (kind 3: the record after the row removed).
    std::function<void(CDataFile& file, std::uint64_t row, std::uint32_t kind)> on_records_changed;
    // The notices of changed settings and the term keys, which the panel's own views carry out.
    virtual void on_notice(int /*command*/) {}
    // The project window's find in the shown document (as CView::find).
    virtual std::string find(std::uint32_t /*options*/, std::u16string_view /*pattern*/,
                             const std::optional<TEXT_REGEX>& /*expression*/) {
        return {};
    }

    // The term bases the current unit's lookups search, which the export of a document's project
    // terms searches too; null while the panel has no lookups.
    virtual const CProjectTermMatcher* term_matcher() const { return nullptr; }

    // The word pick-up flag of this window (starts from the "dict_popup" setting).
    virtual bool word_pickup() const { return false; }
    virtual void toggle_word_pickup() {}
};

using WORK_PANEL_FACTORY = std::function<std::unique_ptr<CWorkPanelControl>(CProjectFile&)>;

// Installed once at start-up by the program; tests install their own.
void install_work_panel_factory(WORK_PANEL_FACTORY factory);
// A work panel for the project; null while no factory is installed (the project window then shows
// an empty page for documents).
std::unique_ptr<CWorkPanelControl> create_work_panel(CProjectFile& project);

}  // namespace qelt
