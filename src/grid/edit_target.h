#pragma once
// The edit-kind query: the main frame's edit commands (cut, copy, paste, undo, inserting a
// symbol) ask the focused window what kind of text control it is and act only on the three
// kinds below. Windows that edit text without being one of the toolkit's text controls (the
// grid's in-place editors) answer for themselves by implementing this interface.

namespace qelt::grid {

// Shown when an editor's content could not be read at commit; the row stays open so nothing is lost.
inline constexpr const char* EDITOR_READ_ERROR = "无法读取编辑框的内容，修改没有保存。";

enum class TEXT_CONTROL_KIND : int {
    none = 0,
    edit = 16,       // a plain text box
    rich_text = 17,  // a styled-text box
    scintilla = 18,  // a source-style editor
};

class IEditTarget {
public:
    virtual ~IEditTarget() = default;
    // The kind of text control this window is; none lets the caller decide from the window's class.
    virtual TEXT_CONTROL_KIND get_edit_kind() const = 0;
};

}  // namespace qelt::grid
