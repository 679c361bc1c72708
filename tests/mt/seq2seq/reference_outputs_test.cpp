// Every request of tests/data/ct2/expected.jsonl, run through the runtime on each model folder with
// each kernel set and thread count: tokens must match exactly, scores and logits closely (the
// reference computed in float32 with other summation orders and math functions).

#include "mt/local/seq2seq/files_model_reader.h"
#include "mt/local/seq2seq/kernels.h"
#include "mt/local/seq2seq/translator.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelt::seq2seq {
namespace {

using nlohmann::json;
using Tokens = std::vector<std::string>;

// The path is built on the first call and kept. That first call comes from model_names() while
// GoogleTest registers the parameterized tests, before a test body runs.
const std::filesystem::path& fixture_dir() {
    static const std::filesystem::path dir = testing::test_data_dir() / "ct2";
    return dir;
}

// The records of expected.jsonl by model, in file order.
const std::map<std::string, std::vector<json>>& records_by_model() {
    // Parsed once, on first use, and shared by the later calls. Since model_names() gets here
    // during test registration, a malformed line makes json::parse throw before the first test
    // starts.
    static const std::map<std::string, std::vector<json>> records = [] {
        std::map<std::string, std::vector<json>> out;
        std::ifstream in(fixture_dir() / "expected.jsonl");
        for (std::string line; std::getline(in, line);) {
            json record = json::parse(line);
            // The model name is copied out as a string, so moving the record into the vector
            // cannot disturb the key.
            out[record.at("model").get<std::string>()].push_back(std::move(record));
        }
        return out;
    }();
    return records;
}

// Differences from summation order and the exp/log/erf implementations grow with the magnitude of
// the value (long hypotheses, large logits).
float tolerance(double expected) { return float(2e-4 + 2e-5 * std::abs(expected)); }

// Maps anything at or below -3.4e38 to exactly lowest(). The decimal text of that limit need not
// convert back to the same float, and expect_logits compares this value for equality.
float expected_float(const json& value) {
    const double v = value.get<double>();
    return v <= -3.4e38 ? std::numeric_limits<float>::lowest() : float(v);
}

// Starts from the runtime's defaults and overrides what the record names. Scores are requested
// regardless of the record, because check_translation compares them for each hypothesis.
TranslationOptions options_of(const json& record) {
    TranslationOptions options;
    options.return_scores = true;
    // Flags are stored as numbers, with non-zero meaning true. A key that no branch handles fails
    // the test instead of being skipped, so a new fixture option cannot go unnoticed: it needs a
    // branch here.
    for (const auto& [key, value] : record.at("options").items()) {
        if (key == "beam_size")
            options.beam_size = value.get<std::size_t>();
        else if (key == "num_hypotheses")
            options.num_hypotheses = value.get<std::size_t>();
        else if (key == "length_penalty")
            options.length_penalty = value.get<float>();
        else if (key == "max_decoding_length")
            options.max_decoding_length = value.get<std::size_t>();
        else if (key == "max_input_length")
            options.max_input_length = value.get<std::size_t>();
        else if (key == "return_end_token")
            options.return_end_token = value.get<int>() != 0;
        else if (key == "disable_unk")
            options.disable_unk = value.get<int>() != 0;
        else if (key == "replace_unknowns")
            options.replace_unknowns = value.get<int>() != 0;
        else if (key == "return_logits_vocab")
            options.return_logits_vocab = value.get<int>() != 0;
        else
            ADD_FAILURE() << "unknown option " << key;
    }
    return options;
}

// The size checks guard the indexing below. A failed ASSERT leaves only this helper; the caller
// carries on with its next hypothesis or record.
void expect_logits(const json& expected, const std::vector<std::vector<float>>& actual) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t step = 0; step < actual.size(); ++step) {
        ASSERT_EQ(actual[step].size(), expected[step].size()) << "step " << step;
        for (std::size_t id = 0; id < actual[step].size(); ++id) {
            const float want = expected_float(expected[step][id]);
            // The lowest float has to match exactly. Its tolerance would be about 2e-5 * 3.4e38 =
            // 6.8e33, which would let through values nowhere near it.
            if (want == std::numeric_limits<float>::lowest())
                EXPECT_EQ(actual[step][id], want) << "step " << step << " token " << id;
            else
                EXPECT_NEAR(actual[step][id], want, tolerance(want)) << "step " << step << " token " << id;
        }
    }
}

// Token → id of a model folder's target vocabulary, for reading logits.
using TokenIds = std::map<std::string, std::size_t>;

TokenIds target_ids(const std::string& model) {
    const std::filesystem::path folder = fixture_dir() / "models" / model;
    // The shared vocabulary is taken when the folder has one; otherwise the target side has its
    // own file. Both are JSON lists in which a token's position is its id, and so its column in
    // the logits.
    std::ifstream in(std::filesystem::exists(folder / "shared_vocabulary.json") ? folder / "shared_vocabulary.json"
                                                                                 : folder / "target_vocabulary.json");
    const Tokens tokens = json::parse(in).get<Tokens>();
    TokenIds ids;
    // emplace leaves an existing entry alone, so a repeated token keeps its lowest id.
    for (std::size_t id = 0; id < tokens.size(); ++id)
        ids.emplace(tokens[id], id);
    return ids;
}

// The fixtures count a token mismatch as a tie, not a fault, where the two candidates differ by
// less than about 1e-5: summation order decides such ties. A greedy output that parts from the
// reference passes when, at the first token where they part, the two candidates are that close in
// the step's raw logits.
bool parts_at_a_tie(Translator& translator, const Tokens& source, const std::vector<Tokens>& prefixes,
                    TranslationOptions options, const Tokens& expected, const TokenIds& ids) {
    // The options were passed by value, so asking for logits here leaves the caller's request
    // unchanged. The request has to run again because the first run returned logits only if the
    // record asked for them.
    options.return_logits_vocab = true;
    const TranslationResult result = translator.translate_batch({source}, prefixes, options).front();
    const Tokens& ours = result.hypotheses.front();
    std::size_t t = 0;
    while (t < ours.size() && t < expected.size() && ours[t] == expected[t])
        ++t;
    // When one output is a prefix of the other, the shorter one is taken to have chosen the end
    // token at that step. With ours {a, b} and expected {a, b, c}, t stops at 2 and the logit of
    // "</s>" is compared with that of c.
    const std::string end = "</s>";
    const std::string& mine = t < ours.size() ? ours[t] : end;
    const std::string& theirs = t < expected.size() ? expected[t] : end;
    const std::vector<std::vector<float>>& logits = result.logits.front();
    // A parting beyond the last step that has logits does not count as a tie. ids.at throws for a
    // token missing from the target vocabulary, which also fails the test.
    return t < logits.size() && std::abs(logits[t][ids.at(mine)] - logits[t][ids.at(theirs)]) < 1e-5f;
}

// Runs one record down one of three paths: an expected error, a greedy output that parts from the
// reference, or a full comparison of tokens, scores and any recorded logits.
void check_translation(Translator& translator, const json& record, const TokenIds& ids) {
    const Tokens source = record.at("source").get<Tokens>();
    const TranslationOptions options = options_of(record);
    std::vector<std::vector<std::string>> prefixes;
    // A null prefix leaves the outer list empty, which means no prefixes at all, not one empty
    // prefix for the sentence.
    if (!record.at("target_prefix").is_null())
        prefixes.push_back(record.at("target_prefix").get<Tokens>());
    if (record.contains("error")) {
        // The message must match word for word. An exception not derived from std::runtime_error
        // is not caught here and reaches GoogleTest, which reports it as a failure.
        try {
            translator.translate_batch({source}, prefixes, options);
            ADD_FAILURE() << "no error; expected " << record.at("error");
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), record.at("error").get<std::string>());
        }
        return;
    }
    const std::vector<TranslationResult> results = translator.translate_batch({source}, prefixes, options);
    ASSERT_EQ(results.size(), 1u);
    const TranslationResult& result = results.front();
    const json& hypotheses = record.at("result").at("hypotheses");
    ASSERT_EQ(result.hypotheses.size(), hypotheses.size());
    ASSERT_EQ(result.scores.size(), hypotheses.size());
    const Tokens best = hypotheses[0].at("tokens").get<Tokens>();
    // Only greedy requests get the allowance for ties; with a wider beam the tokens must match.
    // After a tie the scores belong to different sentences, so the function returns before
    // comparing them.
    if (options.beam_size == 1 && result.hypotheses[0] != best) {
        EXPECT_TRUE(parts_at_a_tie(translator, source, prefixes, options, best, ids))
            << ::testing::PrintToString(result.hypotheses[0]);
        return;
    }
    for (std::size_t i = 0; i < hypotheses.size(); ++i) {
        SCOPED_TRACE("hypothesis " + std::to_string(i));
        EXPECT_EQ(result.hypotheses[i], hypotheses[i].at("tokens").get<Tokens>());
        const float score = hypotheses[i].at("score").get<float>();
        // The allowance grows with the score: at -10 it is 2e-4 + 2e-5 * 10 = 4e-4.
        EXPECT_NEAR(result.scores[i], score, tolerance(score));
        // Logits are compared only where the fixture recorded them, and then the result must hold
        // one list of steps per hypothesis.
        if (hypotheses[i].contains("logits")) {
            ASSERT_EQ(result.logits.size(), hypotheses.size());
            expect_logits(hypotheses[i].at("logits"), result.logits[i]);
        }
    }
}

// Scores one source and target pair. The tokens are compared as well, so that each score is known
// to belong to the same token as in the reference.
void check_scoring(Translator& translator, const json& record) {
    const std::vector<ScoringResult> results =
        translator.score_batch({record.at("source").get<Tokens>()}, {record.at("target").get<Tokens>()});
    ASSERT_EQ(results.size(), 1u);
    const json& expected = record.at("result");
    EXPECT_EQ(results[0].tokens, expected.at("tokens").get<Tokens>());
    const std::vector<float> scores = expected.at("tokens_score").get<std::vector<float>>();
    ASSERT_EQ(results[0].tokens_score.size(), scores.size());
    for (std::size_t i = 0; i < scores.size(); ++i)
        EXPECT_NEAR(results[0].tokens_score[i], scores[i], tolerance(scores[i])) << "token " << i;
    // The sum gets a tolerance scaled to its own size, not the sum of the per-token tolerances. A
    // total of -20 may differ by 2e-4 + 4e-4 = 6e-4.
    const float total = expected.at("cumulated_score").get<float>();
    EXPECT_NEAR(results[0].cumulated_score(), total, tolerance(total));
}

// One execution setup of the suite. The name becomes part of the test name, so it must be unique
// among the runs and use only letters, digits and underscores.
struct RUN {
    const char* name;
    KernelSet kernels;
    std::size_t threads;
};

// GoogleTest finds this overload through the argument's namespace and prints the run's name
// instead of the raw bytes of the struct.
void PrintTo(const RUN& run, std::ostream* out) { *out << run.name; }

// Combined with the model names, so each model is tested once per entry. The multi-threaded
// entries must meet the same references as the single-threaded ones.
const RUN runs[] = {
    {"Portable1", KernelSet::PORTABLE, 1},
    {"Portable4", KernelSet::PORTABLE, 4},
    {"Avx2_1", KernelSet::AVX2, 1},
    {"Avx2_4", KernelSet::AVX2, 4},
};

// The kernel choice is not tied to a translator and outlasts the test that made it. TearDown puts
// back the fastest set the processor supports, also after a skipped test, so that later tests do
// not inherit the portable kernels.
class ReferenceOutputs : public ::testing::TestWithParam<std::tuple<std::string, RUN>> {
protected:
    void TearDown() override { select_kernel_set(cpu_supports_avx2_kernels() ? KernelSet::AVX2 : KernelSet::PORTABLE); }
};

TEST_P(ReferenceOutputs, EveryRequestReproduces) {
    const auto& [model, run] = GetParam();
    // Selection comes first, so that loading and everything after it run under the set being
    // tested. A false result means the processor cannot run that set, and the test is skipped.
    if (!select_kernel_set(run.kernels))
        GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C; the portable kernels are tested alone";
    const auto reader = CFilesModelReader::from_folder(fixture_dir() / "models" / model);
    ASSERT_TRUE(reader);
    ModelLoader loader(reader);
    ReplicaPoolConfig config;
    config.num_threads_per_replica = run.threads;
    Translator translator(loader, config);
    ASSERT_EQ(translator.num_threads(), run.threads);
    // One translator serves all records of the model in file order, so a request that left state
    // behind would disturb the ones after it.
    const TokenIds ids = target_ids(model);
    for (const json& record : records_by_model().at(model)) {
        const std::string op = record.at("op").get<std::string>();
        SCOPED_TRACE(model + " " + record.value("case", op));
        // The loader was given this same reader, so served() tells which files loading asked for.
        // The comparison is of ordered lists, so the order of the files counts too.
        if (op == "load")
            EXPECT_EQ(reader->served(), record.at("files_served").get<Tokens>());
        else if (op == "translate")
            check_translation(translator, record, ids);
        else if (op == "score")
            check_scoring(translator, record);
        else
            ADD_FAILURE() << "unknown operation " << op;
    }
}

// The names are map keys, so they come sorted and without repeats, which keeps the test order
// stable.
std::vector<std::string> model_names() {
    std::vector<std::string> names;
    for (const auto& [name, records] : records_by_model())
        names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReferenceOutputs, ::testing::Combine(::testing::ValuesIn(model_names()), ::testing::ValuesIn(runs)),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // dashes are replaced: "t5-float32" with the first run becomes
                             // "t5_float32_Portable1". Two folders differing only in a dash and an
                             // underscore would collide.
                             std::string name = std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace qelt::seq2seq
