/*
 * Builds model packages for the tests and looks up the recorded reference translations. Packing
 * collects the files of a model folder, adds the tiny tokenizer under each member name required,
 * and lets CModelPackage write them into a folder of its own. Lookups go through a map that is
 * read from a JSON Lines file on first use and kept for the rest of the run. Both report trouble
 * by throwing.
 */
#include "mt/local/fixture_packages.h"

#include "mt/local/model_package.h"

#include "testing/temp_dir.h"
#include "textcore/utf8.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <stdexcept>

namespace qelt::testing {

namespace {

std::filesystem::path fixture_dir() { return test_data_dir() / "ct2"; }

// expected.jsonl by "model case", read once.
const std::map<std::string, nlohmann::json, std::less<>>& expected_records() {
    // Built on the first call and shared afterwards.
    static const auto records = [] {
        std::map<std::string, nlohmann::json, std::less<>> by_request;
        std::ifstream in(fixture_dir() / "expected.jsonl");
        for (std::string line; std::getline(in, line);) {
            nlohmann::json record = nlohmann::json::parse(line);
            // Records without a case are skipped, and of two with the same key the first stays.
            // Moving the record in the call that also reads its key works because std::move is
            // only a cast: emplace takes the content after the key string is built.
            if (record.contains("case")) by_request.emplace(record["model"].get<std::string>() + " " + record["case"].get<std::string>(), std::move(record));
        }
        return by_request;
    }();
    return records;
}

}  // namespace

// Kind 2 has separate source and target tokenizers. Other numbers, unknown ones included, get the
// default name, so a package of an invalid kind can still be packed.
std::vector<std::string> tokenizer_members_of(std::uint16_t type) {
    switch (type) {
    case 2:
        return {"source.spm", "target.spm"};
    case 6:
        return {"spiece.model"};
    default:
        return {"sentencepiece.bpe.model"};
    }
}

std::u16string wide_path(const std::filesystem::path& path) { return utf8_view_to_wide(path.string()); }

std::filesystem::path pack_fixture_model(const std::filesystem::path& folder, const FIXTURE_PACKAGE& fixture) {
    // Counts over the whole process, giving package1, package2 and so on, so the same model can be
    // packed repeatedly into one folder.
    static int packed = 0;
    const std::filesystem::path own = folder / ("package" + std::to_string(++packed));
    std::filesystem::create_directories(own);
    std::vector<std::u16string> inputs;
    for (const auto& file : std::filesystem::directory_iterator(fixture_dir() / "models" / fixture.model))
        inputs.push_back(wide_path(file.path()));
    // An explicitly empty list adds no tokenizer at all, unlike none, which selects the members of
    // the kind.
    for (const std::string& name : fixture.tokenizer_members.value_or(tokenizer_members_of(fixture.type))) {
        // The copy is needed for its file name, as the writer names members after their input
        // files.
        std::filesystem::copy_file(fixture_dir() / "spm" / "tiny.model", own / name);
        inputs.push_back(wide_path(own / name));
    }
    mt::local::CModelPackage package;
    package.type = fixture.type;
    package.version = fixture.version;
    package.label = fixture.model;
    package.source_languages = fixture.source_languages;
    package.target_languages = fixture.target_languages;
    const std::filesystem::path output = own / (fixture.model + ".ctmd");
    // write() returns an empty string on success.
    if (const std::string error = package.write(wide_path(output), inputs); !error.empty())
        throw std::runtime_error("cannot pack " + fixture.model + ": " + error);
    return output;
}

EXPECTED_TRANSLATION expected_translation(std::string_view model, std::string_view request) {
    const auto& records = expected_records();
    // The key is the model, one space and the case, as in "nmt-float32
    // c07_sentence/beam2_engine_defaults".
    const auto found = records.find(std::string(model) + " " + std::string(request));
    if (found == records.end()) throw std::runtime_error("no reference output for " + std::string(request));
    const nlohmann::json& record = found->second;
    EXPECTED_TRANSLATION expected{record["source"].get<std::vector<std::string>>(), {}, record.contains("error")};
    // A refused request has no hypotheses to read, so its tokens stay empty. Otherwise the first
    // hypothesis is taken.
    if (!expected.failed) expected.best_tokens = record["result"]["hypotheses"][0]["tokens"].get<std::vector<std::string>>();
    return expected;
}

}  // namespace qelt::testing
