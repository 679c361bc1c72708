#pragma once
// Model packages packed at test time from the reference model folders of tests/data/ct2, with the
// tiny SentencePiece model standing in for every tokenizer member an engine kind needs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qelt::testing {

struct FIXTURE_PACKAGE {
    FIXTURE_PACKAGE(std::string model, std::uint16_t type, std::uint16_t version = 0x0100,
                    std::string source_languages = ":en:zh:", std::string target_languages = ":en:zh:",
                    std::optional<std::vector<std::string>> tokenizer_members = std::nullopt)
        : model(std::move(model)),
          type(type),
          version(version),
          source_languages(std::move(source_languages)),
          target_languages(std::move(target_languages)),
          tokenizer_members(std::move(tokenizer_members)) {}

    std::string model;  // folder under tests/data/ct2/models, e.g. "nmt-float32"
    std::uint16_t type;
    std::uint16_t version;
    std::string source_languages;
    std::string target_languages;
    // None: the members the engine kind needs.
    std::optional<std::vector<std::string>> tokenizer_members;
};

// The tokenizer member names of an engine kind.
std::vector<std::string> tokenizer_members_of(std::uint16_t type);

// Writes the package into `folder` (under a name of its own) and returns its path.
std::filesystem::path pack_fixture_model(const std::filesystem::path& folder, const FIXTURE_PACKAGE& package);

std::u16string wide_path(const std::filesystem::path& path);

// What the reference runtime produced for one request of tests/data/ct2/expected.jsonl.
struct EXPECTED_TRANSLATION {
    std::vector<std::string> source;
    std::vector<std::string> best_tokens;
    bool failed = false;  // the runtime refused the request (e.g. past a stored position table)
};
EXPECTED_TRANSLATION expected_translation(std::string_view model, std::string_view request);

}  // namespace qelt::testing
