/*
 * Writes a small model file by running the Python generator through the shell, then loads that
 * file into an engine for a test.
 */
#include "testing/gguf_models.h"

#include <cstdlib>

namespace qelt::testing {

namespace {

// Single quotes keep the shell from reading anything but a quote itself, so each quote closes the
// string, adds an escaped one and reopens it: a'b becomes 'a'\''b'.
std::string shell_quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

bool write_gguf_model(const std::filesystem::path& file, std::string_view variant,
                      const std::vector<std::string>& pieces) {
    std::string command = "/usr/bin/python3 " + shell_quoted((test_data_dir() / "llm" / "make_gguf.py").string()) +
                          " " + shell_quoted(file.string()) + " " + shell_quoted(variant);
    for (const std::string& piece : pieces) command += " " + shell_quoted(piece);
    return std::system(command.c_str()) == 0;
}

std::shared_ptr<llm::CllamaEngine> CScriptedModels::engine(const std::vector<std::string>& pieces) {
    const auto file = folder_.path() / ("scripted" + std::to_string(++count_) + ".gguf");
    if (!write_gguf_model(file, "scripted", pieces)) return nullptr;
    auto engine = std::make_shared<llm::CllamaEngine>();
    // A non-empty result from load counts as a failure, so the caller gets null.
    if (!engine->load(file).empty()) return nullptr;
    engine->parameters.threads = 1;
    return engine;
}

}  // namespace qelt::testing
