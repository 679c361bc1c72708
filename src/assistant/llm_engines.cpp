/*
 * Copies the codes and names of the manager's engines into entries that own their strings, and
 * maps a project kind to the number of its command list.
 */
#include "assistant/llm_engines.h"

#include "llm/llm_engine_manager.h"

namespace qelt {

std::vector<LLM_ENGINE_ENTRY> usable_llm_engines(llm::CLLMEngineManager& manager) {
    std::vector<llm::CLLMEngineInfo*> engines;
    manager.get_engines(engines, false);
    std::vector<LLM_ENGINE_ENTRY> entries;
    for (const llm::CLLMEngineInfo* engine : engines) entries.push_back({engine->code, engine->name});
    return entries;
}

int llm_command_list_of(PROJECT_KIND kind) { return kind == PROJECT_PROOFREADING ? 1 : 0; }

}  // namespace qelt
