/*
 * Clears both comparison indicators over the whole text before filling the new ranges, each time
 * choosing the indicator first because Scintilla's clear and fill calls act on the current one.
 */
#include "editor/review_marks.h"

namespace qelt {

void apply_diff_marks(wxStyledTextCtrl& editor, const DIFF_MARKS& marks) {
    const int length = editor.GetTextLength();
    if (length == 0)
        return;
    for (const int indicator : {DIFF_CHANGED_INDICATOR, DIFF_ONE_SIDE_INDICATOR}) {
        editor.SetIndicatorCurrent(indicator);
        editor.IndicatorClearRange(0, length);
    }
    for (const auto& [indicator, ranges] : marks) {
        editor.SetIndicatorCurrent(indicator);
        for (const auto& [start, end] : ranges)
            if (start < length)
                editor.IndicatorFillRange(start, end - start);
    }
}

}  // namespace qelt
