#pragma once
// The sentence editor as the work panel drives it: the one page of the sentence editor panel,
// showing the units of one document. The sentence editor view implements it and installs its
// factory at start-up; until then the sentence editor panel stays empty.

#include <cstddef>
#include <functional>
#include <optional>

#include "grid/sub_panel.h"

class wxWindow;

namespace qelt {

class CDataFile;
class CProjectFile;

class CSentenceEditorPage : public CSubPanelImplOf<CSubPanelControl> {
public:
    // Shows the document's units; null detaches the document. The page keeps no ownership.
    virtual void set_data_file(CDataFile* file) = 0;
    // The current row among the shown rows (none without one) and their number.
    virtual std::optional<std::size_t> current_row() const = 0;
    virtual std::size_t shown_rows() const = 0;
    // The display level of style codes: 0 basic, 1 common, 2 all.
    virtual void set_tag_level(int level) = 0;
    // The shown records changed in place: the rows are measured and painted again and the current
    // row's editors reloaded, its current cell kept. What the editors held is dropped, not stored.
    virtual void reload_rows() = 0;
    // The source of the record at the row changed outside the editors (see CWorkPanelControl).
    virtual void source_patched(std::size_t /*row*/) {}
};

// Makes the page's window, hidden, as a child of parent, which owns it; the page object lives as
// long as its window.
using SENTENCE_EDITOR_FACTORY = std::function<CSentenceEditorPage*(wxWindow* parent, CProjectFile& project)>;

// Installed once at start-up; tests install their own.
void install_sentence_editor_factory(SENTENCE_EDITOR_FACTORY factory);
// A sentence editor page under parent; null while no factory is installed.
CSentenceEditorPage* create_sentence_editor(wxWindow* parent, CProjectFile& project);

}  // namespace qelt
