#pragma once
// Installs, once at start-up, the windows that show projects: the project view of translation,
// proofreading and revision projects, the project view of alignment projects and the question
// that asks a new project's languages.

namespace qelt::app {

void install_project_windows();

}  // namespace qelt::app
