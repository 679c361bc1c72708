#pragma once
// Writes model folders for the sequence-to-sequence runtime: "model.bin" variable by variable in
// any stored type and layout version, "config.json", vocabularies in the JSON and the legacy
// one-per-line form, and whole random-weight Transformers (tests of what the committed fixtures do
// not cover, the benchmark's model).

#include "mt/local/seq2seq/model_file.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::seq2seq::writer {

using Dims = std::vector<std::uint32_t>;
// File name → bytes: a model folder in memory.
using ModelFiles = std::map<std::string, std::string>;

class CModelBinWriter {
public:
    // Bytes stored as given, so tests can write counts that do not match the dimensions.
    void add_raw(const std::string& name, DataType type, Dims dims, std::string bytes);
    // Float values stored as `type`: float32, float16 and bfloat16 as they are; int8 with a float32
    // "<name>_scale" of one value per row, int16 with a single scale.
    void add_weight(const std::string& name, Dims dims, const std::vector<float>& values, DataType type);
    // A rank-0 option of an integer or float type.
    void add_option(const std::string& name, DataType type, double value);
    void add_alias(const std::string& alias, const std::string& target);

    // The file in the layout of `version` (1 to 6): variables sorted by name; the model name and
    // revision from version 2, aliases from 3; before 4 the item size stands for the type.
    std::string bytes(std::uint32_t version = 6, std::string_view spec_name = "TransformerSpec",
                      std::uint32_t revision = 7) const;

private:
    struct VARIABLE {
        DataType type;
        Dims dims;
        std::string bytes;
    };
    std::map<std::string, VARIABLE> variables;
    std::map<std::string, std::string> aliases;
};

std::uint16_t float_to_float16(float value);
std::uint16_t float_to_bfloat16(float value);

std::string vocabulary_json(const std::vector<std::string>& tokens);
// The legacy form: one token per line.
std::string vocabulary_lines(const std::vector<std::string>& tokens);

// A pre-norm Transformer with random weights, computed sinusoidal positions, a shared vocabulary of
// `vocabulary` tokens ("<unk>", "<s>", "</s>", then made-up pieces) and embeddings tied to the
// output layer through aliases.
struct TRANSFORMER_SHAPE {
    std::size_t encoder_layers = 6;
    std::size_t decoder_layers = 6;
    std::size_t width = 512;
    std::size_t heads = 8;
    std::size_t feed_forward = 2048;
    std::size_t vocabulary = 32000;
    DataType weights = DataType::INT8;
    std::uint32_t seed = 1;
    // Set: an output bias makes the model choose this token id nearly always.
    std::optional<std::uint32_t> favoured_output;
};

ModelFiles random_transformer(const TRANSFORMER_SHAPE& shape);

// Writes each file into `folder` (created when missing); an error text on failure.
std::string write_model_folder(const std::filesystem::path& folder, const ModelFiles& files);

}  // namespace qelt::seq2seq::writer
