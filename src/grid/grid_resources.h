#pragma once
// Resources that every window shares, made once and kept until exit: the cursors of the grid
// controls, the image lists of the project tree and of the alignment editor, and the data format
// that marks dragged project-tree items.

#include <wx/cursor.h>
#include <wx/dataobj.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include <vector>

namespace qelt::grid {

enum class GRID_CURSOR { resize, drag_move, no_drop, drag_copy };
// The 32 x 32 picture of a cursor with its hot spot in the image's cursor options.
wxImage grid_cursor_image(GRID_CURSOR kind);

// Over a column's resize edge (hot spot 16, 9).
const wxCursor& grid_resize_cursor();
// While a column or rows are dragged to a place that takes them (hot spot 9, 3).
const wxCursor& grid_drag_move_cursor();
// Over a place that takes no drop (hot spot 16, 9).
const wxCursor& grid_no_drop_cursor();
// While dragged rows would be copied (hot spot 9, 3).
const wxCursor& grid_drag_copy_cursor();

// Folders (image 0) and documents (image 1) of the project tree, 24 pixels wide.
wxImageList& project_tree_image_list();
// The seven icons of the alignment editor's rows, 24 pixels: link, check, cross, documents with
// an arrow, tag, list with a pencil, list with a warning.
wxImageList& align_editor_icons();
// The nine icons of the engine panels' toolbar, 24 pixels: switch, copy, display mode, term
// braces, up, down, settings, run again, add.
wxImageList& engine_toolbar_icons();
// The review panel's toolbar icons, in this order.
enum REVIEW_ICON : int { REVIEW_ICON_PREVIOUS, REVIEW_ICON_NEXT, REVIEW_ICON_ADD_MESSAGE, REVIEW_ICON_ACCEPT, REVIEW_ICON_APPROVE };
wxImageList& review_toolbar_icons();

// The data format of dragged project-tree items.
const wxDataFormat& project_tree_data_format();
constexpr const char* project_tree_data_format_name = "QeltProjectTreeDataObjectFormat";

// Makes the resources now (start-up); they are otherwise made on first use.
void create_grid_resources();
// Frees them before the toolkit shuts down.
void destroy_grid_resources();

}  // namespace qelt::grid
