#pragma once
// The web view that registers the "client" scheme for the whole process.
//
// The web engine keeps one scheme handler per web context, shared by every view, and refuses a
// second registration; the handler it keeps belongs to the view that registered it, so requests
// made after that view is gone crash the process. One hidden view therefore registers the scheme
// at start-up and lives as long as the process: the toolkit destroys it with the windows left at
// its clean-up. A process may run several sessions (the window tests do), and a second view could
// not register again.

class wxWebView;

namespace qelt::browser {

// Creates the hidden registering view; later calls do nothing. Every web view of the program
// calls it before it is created, so the scheme is there before the first page loads.
void start_client_scheme();
// The last step of a session's shutdown, after every other web view: views still kept for their
// scripts get a moment to finish. The hidden view stays for a later session.
void stop_client_scheme();

// The hidden view, or null before start_client_scheme.
wxWebView* client_scheme_view();

// Takes a closed view whose scripts are still running: the engine reports their results to the
// view's object, so it may not be destroyed before. The view is hidden and kept beside the
// registering one; the caller destroys it once its last result has come. Without the hidden
// view it is hidden where it is.
void keep_closed_web_view(wxWebView* view);

}  // namespace qelt::browser
