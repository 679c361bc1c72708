#pragma once
// Closed projects are freed on a worker: a project whose memory holds a million records takes the
// window thread a tenth of a second or more to free, and the other windows would stand still.

#include <functional>
#include <memory>

namespace qelt {
class CProjectFile;
}

namespace qelt::app {

// Ends the project's group client on the calling thread (it uses what the window side owns and
// tears down after), then hands the rest to a worker. Nothing may refer to the project any more.
void release_project(std::unique_ptr<CProjectFile> project);
// Returns once every project handed over so far is freed; the program's end waits here before the
// shared objects projects point to go.
void wait_for_released_projects();
// Runs on the worker before it frees a project; tests hold the release there. Taken when a
// project is handed over.
void set_project_release_hook(std::function<void(CProjectFile&)> hook);

}  // namespace qelt::app
