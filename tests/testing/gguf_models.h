#pragma once
// Small GGUF models written by tests/data/llm/make_gguf.py for the tests and benchmarks of the
// local engine.

#include "llm/local/llama_engine.h"

#include "testing/temp_dir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::testing {

// Writes the generator's variant ("random", "nameless" or "scripted" with its pieces) to the file;
// false when the generator fails.
bool write_gguf_model(const std::filesystem::path& file, std::string_view variant,
                      const std::vector<std::string>& pieces = {});

// The pieces of a scripted model that answers "m：译文" to any prompt: the fullwidth colon and the
// two characters as byte tokens, then the end of the sequence.
inline const std::vector<std::string> chinese_answer_pieces = {
    "m", "<0xEF>", "<0xBC>", "<0x9A>", "<0xE8>", "<0xAF>", "<0x91>", "<0xE6>", "<0x96>", "<0x87>", "</s>"};

// Engines on scripted models, each in a file of its own that lives as long as this object.
class CScriptedModels {
public:
    // An engine on one thread whose model answers the pieces one after the other; null when the
    // model cannot be written or loaded.
    std::shared_ptr<llm::CllamaEngine> engine(const std::vector<std::string>& pieces);

private:
    TempDir folder_;
    int count_ = 0;
};

}  // namespace qelt::testing
