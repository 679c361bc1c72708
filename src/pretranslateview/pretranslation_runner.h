#pragma once
// Pre-translation of one document from the project window: the options question, the run under
// the progress window, and the document marked modified when any unit was filled.

class wxWindow;

namespace qelt {

class CDataFile;
class CProjectFile;
class CProjectTermMatcher;

// Asks for the options over the active window and runs them over the untranslated units of the
// file; nothing runs when the question is cancelled or every unit has a translation. The panel
// matcher gives the term bases and the rule callback; without one only memories and engines
// serve. True when at least one unit was filled,
// also after the user interrupted the run; the caller then refreshes its views. The caller stops
// the lookups that read the file's units first.
bool run_pretranslation(wxWindow* owner, CProjectFile& project, CDataFile& file, const CProjectTermMatcher* panel_matcher);

}  // namespace qelt
