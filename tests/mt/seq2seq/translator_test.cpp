/*
 * Runs small generated models, and a fixture model with patched options, through loading,
 * translation and scoring. A model is a map from file name to bytes, so a test can change or
 * remove a file in its own copy without touching the disk. load() turns such a map into a
 * single-threaded translator under the name "tiny", which is why that name appears in the expected
 * load errors. Problems in the model must surface while loading, whereas a missing output row for
 * the end token surfaces only when a request is made.
 */
#include "mt/local/seq2seq/translator.h"

#include "mt/local/seq2seq/files_model_reader.h"
#include "seq2seq_models/model_writer.h"
#include "testing/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace qelt::seq2seq {
namespace {

using TRANSLATOR_TOKENS = std::vector<std::string>;

// Only the weight type varies, so models of different types describe the same network. The width
// has to divide evenly among the heads, here 32 / 4 = 8 each.
writer::TRANSFORMER_SHAPE tiny_shape(DataType weights) {
    writer::TRANSFORMER_SHAPE shape;
    shape.encoder_layers = 2;
    shape.decoder_layers = 2;
    shape.width = 32;
    shape.heads = 4;
    shape.feed_forward = 48;
    shape.vocabulary = 50;
    shape.weights = weights;
    return shape;
}

// Takes the files by value, so a caller can pass a map and go on using it. The loader is a local
// that is gone on return, so the translator must not depend on it afterwards. Load errors pass
// through to the caller.
std::unique_ptr<Translator> load(writer::ModelFiles files) {
    ModelLoader loader(std::make_shared<CFilesModelReader>("tiny", std::move(files)));
    ReplicaPoolConfig config;
    config.num_threads_per_replica = 1;
    return std::make_unique<Translator>(loader, config);
}

const TRANSLATOR_TOKENS source = {"\u2581w7", "\u2581w12", "\u2581w30", "\u2581w4", "</s>"};
const TRANSLATOR_TOKENS target = {"\u2581w9", "\u2581w21", "\u2581w3"};

// Every stored type runs the same network: the log-probabilities of a fixed target stay within
// what the type's precision costs.
TEST(Seq2SeqTranslator, EveryWeightTypeScoresLikeFloat32) {
    const std::vector<float> reference =
        load(writer::random_transformer(tiny_shape(DataType::FLOAT32)))->score_batch({source}, {target})[0].tokens_score;
    // Scoring gives one entry more than the target has tokens: three words yield four scores.
    ASSERT_EQ(reference.size(), target.size() + 1);
    struct Case {
        DataType weights;
        float tolerance;
    };
    // The limits widen as the stored type gets coarser, from 2e-3 for INT16 to 1e-1 for INT8.
    const Case cases[] = {{DataType::INT16, 2e-3f}, {DataType::FLOAT16, 5e-3f}, {DataType::BFLOAT16, 5e-2f},
                          {DataType::INT8, 1e-1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.weights));
        // The comparison needs the generator to produce the same underlying weights on each call
        // with this shape; otherwise the scores would differ by more than rounding.
        const auto translator = load(writer::random_transformer(tiny_shape(c.weights)));
        const std::vector<ScoringResult> scored = translator->score_batch({source}, {target});
        ASSERT_EQ(scored.size(), 1u);
        ASSERT_EQ(scored[0].tokens_score.size(), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i)
            EXPECT_NEAR(scored[0].tokens_score[i], reference[i], c.tolerance) << i;
        // Only the shape of the result is checked, since reduced precision may tip the search
        // towards other tokens.
        const std::vector<TranslationResult> translated = translator->translate_batch({source});
        ASSERT_EQ(translated.size(), 1u);
        ASSERT_EQ(translated[0].hypotheses.size(), 1u);
    }
}

TEST(Seq2SeqTranslator, ModelsThatCannotRunAreRefusedWithTheReason) {
    const writer::ModelFiles good = writer::random_transformer(tiny_shape(DataType::FLOAT32));
    // A readable model file that holds a single option and no weights, so loading gets past the
    // header and stops at the first required weight.
    writer::CModelBinWriter small;
    small.add_option("decoder/num_heads", DataType::INT16, 2);
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string reason;
    };
    // The patches follow the file's layout: a 4-byte version, a 2-byte name length, then
    // "TransformerSpec" with its closing NUL, 16 bytes. The name thus starts at 4 + 2 = 6 and the
    // revision at 6 + 16 = 22 = 4 + 18. Numbers are little-endian, so writing the first byte is
    // enough for small values.
    std::string newer_revision = good.at("model.bin");
    newer_revision[4 + 18] = 8;
    std::string other_model = good.at("model.bin");
    other_model[4 + 2] = 'X';
    std::string newer_version = good.at("model.bin");
    newer_version[0] = 7;
    const Case cases[] = {
        {"newer revision", "model.bin", newer_revision, "unsupported model revision 8"},
        {"other model kind", "model.bin", other_model, "unsupported model kind XransformerSpec"},
        {"newer layout", "model.bin", newer_version, "unsupported model file version 7"},
        {"no model file", "model.bin", "", "missing model.bin"},
        {"no embeddings", "model.bin", small.bytes(), "missing decoder/embeddings/weight"},
        {"config not an object", "config.json", "[1]", "config.json is not a JSON object"},
        {"config value of another type", "config.json", R"({"eos_token": 3})", "config.json has a value of the wrong type"},
        {"no vocabulary", "shared_vocabulary.json", "", "the model has no vocabulary"},
        {"vocabulary smaller than the output", "shared_vocabulary.json", R"(["<unk>","<s>","</s>"])",
         "the target vocabulary is smaller than the output layer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that one case's damage does not carry over to the next.
        writer::ModelFiles files = good;
        // Empty bytes stand for a missing file, not for a file of length zero.
        if (c.bytes.empty())
            files.erase(c.file);
        else
            files[c.file] = c.bytes;
        try {
            load(files);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), "cannot load the model tiny: " + c.reason);
        }
    }
}

TEST(Seq2SeqTranslator, ALegacyVocabularyTranslatesLikeItsJsonForm) {
    writer::ModelFiles files = writer::random_transformer(tiny_shape(DataType::FLOAT32));
    const TranslationResult json_result = load(files)->translate_batch({source})[0];
    const auto tokens = nlohmann::json::parse(files.at("shared_vocabulary.json")).get<TRANSLATOR_TOKENS>();
    // The JSON file has to go, because it takes precedence over the line list; left in place, the
    // test would compare the JSON form with itself.
    files.erase("shared_vocabulary.json");
    files["shared_vocabulary.txt"] = writer::vocabulary_lines(tokens);
    EXPECT_EQ(load(files)->translate_batch({source})[0].hypotheses, json_result.hypotheses);
}

TEST(Seq2SeqTranslator, AnEndTokenWithoutAnOutputRowIsRefusedPerRequest) {
    writer::ModelFiles files = writer::random_transformer(tiny_shape(DataType::FLOAT32));
    auto tokens = nlohmann::json::parse(files.at("shared_vocabulary.json")).get<TRANSLATOR_TOKENS>();
    // "</s>" moves past the last row of the output layer; the vocabulary grows by one.
    tokens.erase(tokens.begin() + 2);
    // The filler token matters. Removing "</s>" leaves 49 tokens, so appending it directly would
    // give it id 49, still a valid output row. With the filler it gets id 50, while the rows are 0
    // to 49.
    tokens.push_back("\u2581extra");
    tokens.push_back("</s>");
    files["shared_vocabulary.json"] = writer::vocabulary_json(tokens);
    // Loading is outside the try blocks because it has to succeed: the model is usable as a file,
    // and only the requests that need the end token are refused.
    const auto translator = load(files);
    const std::string reason = "the token </s> has no output of the model";
    const TRANSLATOR_TOKENS words = {"\u2581w7", "\u2581w12"};
    try {
        translator->translate_batch({words});
        ADD_FAILURE() << "translated";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), reason);
    }
    try {
        translator->score_batch({words}, {target});
        ADD_FAILURE() << "scored";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), reason);
    }
}

TEST(Seq2SeqTranslator, ProducedUnknownTokensAreReplacedByTheSourceTokenAttendedMost) {
    writer::TRANSFORMER_SHAPE shape = tiny_shape(DataType::FLOAT32);
    shape.favoured_output = 0;  // "<unk>"
    const auto translator = load(writer::random_transformer(shape));
    TranslationOptions options;
    options.max_decoding_length = 5;
    // This word is not in the vocabulary, so it appears in the output as "<unk>" although the
    // model did not produce it. It counts towards the length: one prefix token and four produced
    // ones make the five expected below.
    const TRANSLATOR_TOKENS prefix = {"never seen"};
    const TRANSLATOR_TOKENS plain = translator->translate_batch({source}, {prefix}, options)[0].hypotheses[0];
    EXPECT_EQ(plain, TRANSLATOR_TOKENS(5, "<unk>"));
    options.replace_unknowns = true;
    const TRANSLATOR_TOKENS replaced = translator->translate_batch({source}, {prefix}, options)[0].hypotheses[0];
    ASSERT_EQ(replaced.size(), 5u);
    // The prefix is the caller's and stays as given; the produced tokens come from the source.
    EXPECT_EQ(replaced[0], "<unk>");
    // Starts at 1 to pass over the prefix. The test accepts any source token, because which one
    // gets the most attention depends on the random weights.
    for (std::size_t t = 1; t < replaced.size(); ++t)
        EXPECT_NE(std::find(source.begin(), source.end(), replaced[t]), source.end()) << replaced[t];
}

// A fixture model with every rank-0 option whose name ends in `option` rewritten in place.
template <typename T>
writer::ModelFiles fixture_with_option(const char* folder, std::string_view option, T value) {
    // The files are read into memory and patched there, so the fixture on disk stays unchanged.
    // The folder must use a shared JSON vocabulary.
    const auto reader = CFilesModelReader::from_folder(testing::test_data_dir() / "ct2" / "models" / folder);
    writer::ModelFiles files;
    for (const char* name : {"model.bin", "config.json", "shared_vocabulary.json"}) {
        const auto stream = reader->get_file(name, false);
        files[name] = std::string(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
    }
    std::string& model = files["model.bin"];
    // The closing NUL is part of the search text. It pins the match to the end of a name, while a
    // scope such as "decoder/" may still come before it.
    const std::string name = std::string(option) + '\0';
    // The value follows the name and 1 + 1 + 4 bytes of header. Those header bytes are not
    // rewritten, so T must have exactly the width the option is stored with. If the name does not
    // occur, the model is returned unchanged.
    for (std::size_t at = model.find(name); at != std::string::npos; at = model.find(name, at + 1))
        std::memcpy(&model[at + name.size() + 1 + 1 + 4], &value, sizeof value);  // rank, type, byte count
    return files;
}

// The parameter type fixes the patch at four bytes, the width of this option in the file.
writer::ModelFiles t5_with_max_distance(std::int32_t distance) {
    return fixture_with_option("t5-float32", "relative_attention_max_distance", distance);
}

TEST(Seq2SeqTranslator, AlignmentLayersOutsideTheDecoderAreRefused) {
    struct Case {
        std::int16_t layer;
        bool loads;
    };
    // The fixture's decoder has two layers: -2 … 1 name them.
    const Case cases[] = {{-1, true}, {-2, true}, {0, true}, {1, true}, {2, false}, {-3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        // The 16-bit field type of the case decides how many bytes are written, so it must stay as
        // wide as the stored option.
        const writer::ModelFiles files = fixture_with_option("t5-float32", "decoder/alignment_layer", c.layer);
        if (c.loads) {
            EXPECT_NO_THROW(load(files));
            continue;
        }
        try {
            load(files);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), std::string("cannot load the model tiny: decoder/alignment_layer is out of range"));
        }
    }
}

TEST(Seq2SeqTranslator, RelativeDistancesOfAnySizeRunOrAreRefused) {
    struct Case {
        std::int32_t distance;
        bool loads;
    };
    // 1 and 2 lie inside the exact buckets, where the logarithmic formula divides by zero.
    const Case cases[] = {{1, true}, {2, true}, {3, true}, {16, true}, {0x7fffffff, false}, {0, false}, {-4, false}};
    const TRANSLATOR_TOKENS words = {"\u2581the", "\u2581cat", "\u2581s", "at", "\u2581on",
                                     "\u2581the", "\u2581m",   "at",      ".",  "</s>"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        if (!c.loads) {
            EXPECT_THROW(load(t5_with_max_distance(c.distance)), std::runtime_error);
            continue;
        }
        const auto translator = load(t5_with_max_distance(c.distance));
        TranslationOptions options;
        // The patched model has no reference output, so the test asks only that decoding finishes
        // with one hypothesis within this limit.
        options.max_decoding_length = 12;
        const TranslationResult result = translator->translate_batch({words}, options)[0];
        ASSERT_EQ(result.hypotheses.size(), 1u);
        EXPECT_LE(result.hypotheses[0].size(), 12u);
    }
}

}  // namespace
}  // namespace qelt::seq2seq
