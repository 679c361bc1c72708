#pragma once
// The comparison's marks shown in an editor of the review: the target editor of the sentence
// editor and the suggestion view.

#include <wx/stc/stc.h>

#include "editor/review_comparison.h"

namespace qelt {

// Shows the marks in place of the ones the editor had: marks that start beyond the text are left
// out, and an empty editor shows none.
void apply_diff_marks(wxStyledTextCtrl& editor, const DIFF_MARKS& marks);

}  // namespace qelt
