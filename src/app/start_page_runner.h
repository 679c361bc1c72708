#pragma once
// The start page as the application runs it: the web page's dialog with the recent projects,
// the new-project question and the opening of a project file.

#include "app/application.h"

namespace qelt::app {

START_PAGE web_start_page();

}  // namespace qelt::app
