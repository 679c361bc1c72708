#pragma once
// What the language-model tools take from the engine manager: the engines they may ask, and the
// command list of a project.

#include "llm/llm_commands.h"
#include "project/project_file.h"

#include <string>
#include <vector>

namespace qelt {

namespace llm {
class CLLMEngineManager;
}

struct LLM_ENGINE_ENTRY {
    std::string code;  // the key of requests and answers
    std::string name;  // shown to the user
};

// The usable engines (enabled, read correctly, ready) in the manager's order.
std::vector<LLM_ENGINE_ENTRY> usable_llm_engines(llm::CLLMEngineManager& manager);

// Proofreading projects keep their commands in list 1, every other kind in list 0.
int llm_command_list_of(PROJECT_KIND kind);

}  // namespace qelt
