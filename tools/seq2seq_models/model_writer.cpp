/*
 * Builds sequence-to-sequence model files in memory and writes them to disk. Weights and options
 * are turned into little-endian bytes as they are added, quantised or narrowed to half precision
 * on the way, and wait in a name-sorted map until one call serialises them in a chosen layout
 * version. A generator on top of this fills a whole Transformer with seeded random weights and
 * pairs it with a config and vocabulary, and the resulting map of file names to bytes can then go
 * into a folder.
 */
#include "seq2seq_models/model_writer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <system_error>

namespace qelt::seq2seq::writer {

namespace {

// The argument's type decides how many bytes are written, so callers cast each field to its exact
// width. Shifting the bits out from the low end gives the same bytes on every host: a 16-bit
// 0x0102 becomes 02 01. A double is narrowed to a 4-byte float.
template <typename T>
void put(std::string& out, T value) {
    auto bits = std::bit_cast<std::make_unsigned_t<std::conditional_t<std::is_floating_point_v<T>, std::uint32_t, T>>>(
        static_cast<std::conditional_t<std::is_floating_point_v<T>, float, T>>(value));
    for (std::size_t i = 0; i < sizeof bits; ++i, bits >>= 8)
        out.push_back(char(bits & 0xff));
}

// The 16-bit length counts the closing zero, so "abc" is written as 4, the three letters and 0.
// Text can be at most 65534 bytes long for the length to fit.
void put_text(std::string& out, std::string_view text) {
    put(out, std::uint16_t(text.size() + 1));
    out.append(text);
    out.push_back('\0');
}

// Empty dimensions give 1, the element count of a scalar.
std::size_t product(const Dims& dims) {
    std::size_t count = 1;
    for (const std::uint32_t dim : dims)
        count *= dim;
    return count;
}

std::string float_bytes(const std::vector<float>& values, DataType type) {
    std::string out;
    out.reserve(values.size() * item_size(type));
    for (const float value : values) {
        switch (type) {
        case DataType::FLOAT16: put(out, float_to_float16(value)); break;
        case DataType::BFLOAT16: put(out, float_to_bfloat16(value)); break;
        default: put(out, value); break;
        }
    }
    return out;
}

// One divisor per row: q = round-half-even(w × 127 / max|row|), value = q / scale.
void quantise_int8(const std::vector<float>& values, std::size_t cols, std::string& out, std::vector<float>& scales) {
    for (std::size_t first = 0; first < values.size(); first += cols) {
        float largest = 0;
        for (std::size_t c = 0; c < cols; ++c)
            largest = std::max(largest, std::abs(values[first + c]));
        // An all-zero row takes scale 1, which avoids dividing by zero and leaves a usable divisor
        // for the reader.
        const float scale = largest == 0 ? 1.0f : 127.0f / largest;
        scales.push_back(scale);
        for (std::size_t c = 0; c < cols; ++c)
            out.push_back(char(std::int8_t(std::nearbyint(values[first + c] * scale))));
    }
}

// One scale covers the whole tensor, so the largest magnitude maps to 32767: {0.5, -2.0} gets
// scale 16383.5 and stores 8192 and -32767.
float quantise_int16(const std::vector<float>& values, std::string& out) {
    float largest = 0;
    for (const float value : values)
        largest = std::max(largest, std::abs(value));
    const float scale = largest == 0 ? 1.0f : 32767.0f / largest;
    for (const float value : values)
        put(out, std::int16_t(std::nearbyint(value * scale)));
    return scale;
}

}  // namespace

// Adding a name again replaces the earlier variable.
void CModelBinWriter::add_raw(const std::string& name, DataType type, Dims dims, std::string bytes) {
    variables[name] = VARIABLE{type, std::move(dims), std::move(bytes)};
}

void CModelBinWriter::add_weight(const std::string& name, Dims dims, const std::vector<float>& values, DataType type) {
    std::string bytes;
    if (type == DataType::INT8) {
        std::vector<float> scales;
        // A row is the last dimension: {1536, 512} yields 1536 scales, while a one-dimensional
        // tensor is a single row with one scale. The dimensions are read here, before the move at
        // the end empties them.
        quantise_int8(values, dims.empty() ? 1 : dims.back(), bytes, scales);
        add_raw(name + "_scale", DataType::FLOAT32, {std::uint32_t(scales.size())}, float_bytes(scales, DataType::FLOAT32));
    } else if (type == DataType::INT16) {
        const float scale = quantise_int16(values, bytes);
        add_raw(name + "_scale", DataType::FLOAT32, {}, float_bytes({scale}, DataType::FLOAT32));
    } else {
        bytes = float_bytes(values, type);
    }
    add_raw(name, type, std::move(dims), std::move(bytes));
}

// The integer casts drop any fraction, and the value has to fit the type. Other types pass through
// float first.
void CModelBinWriter::add_option(const std::string& name, DataType type, double value) {
    std::string bytes;
    switch (type) {
    case DataType::INT8: put(bytes, std::int8_t(value)); break;
    case DataType::INT16: put(bytes, std::int16_t(value)); break;
    case DataType::INT32: put(bytes, std::int32_t(value)); break;
    default: bytes = float_bytes({float(value)}, type); break;
    }
    add_raw(name, type, {}, std::move(bytes));
}

// The target is stored as plain text and not looked up, so it may be added later.
void CModelBinWriter::add_alias(const std::string& alias, const std::string& target) { aliases[alias] = target; }

std::string CModelBinWriter::bytes(std::uint32_t version, std::string_view spec_name, std::uint32_t revision) const {
    std::string out;
    put(out, version);
    if (version >= 2) {
        put_text(out, spec_name);
        put(out, revision);
    }
    put(out, std::uint32_t(variables.size()));
    // The map's order makes the output independent of the order in which variables were added.
    for (const auto& [name, variable] : variables) {
        put_text(out, name);
        put(out, std::uint8_t(variable.dims.size()));
        for (const std::uint32_t dim : variable.dims)
            put(out, dim);
        // Newer layouts store the enum's numeric value and a byte count, so renumbering DataType
        // would change the files. Older ones store item size and item count: six float32 values
        // give 4 and 6 instead of the type and 24.
        if (version >= 4) {
            put(out, std::uint8_t(variable.type));
            put(out, std::uint32_t(variable.bytes.size()));
        } else {
            const std::size_t size = item_size(variable.type);
            put(out, std::uint8_t(size));
            put(out, std::uint32_t(variable.bytes.size() / size));
        }
        out += variable.bytes;
    }
    // Aliases are dropped silently here, so a model that relies on them lacks those names in
    // versions 1 and 2.
    if (version < 3)
        return out;
    put(out, std::uint32_t(aliases.size()));
    for (const auto& [alias, target] : aliases) {
        put_text(out, alias);
        put_text(out, target);
    }
    return out;
}

std::uint16_t float_to_float16(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000u);
    const std::uint32_t magnitude = bits & 0x7fffffffu;
    // Infinity keeps a zero mantissa. A NaN loses its payload but gets bit 0x200, without which it
    // would turn into infinity.
    if (magnitude >= 0x7f800000u)
        return std::uint16_t(sign | 0x7c00u | (magnitude > 0x7f800000u ? 0x200u : 0u));
    // The 24-bit mantissa with its leading one, shifted down to the half's 11 bits (fewer for a
    // subnormal half) and rounded to nearest even.
    const int exponent = int(magnitude >> 23) - 127 + 15;
    if (exponent >= 31)
        return std::uint16_t(sign | 0x7c00u);
    std::uint32_t mantissa = (magnitude & 0x7fffffu) | 0x800000u;
    int shift = 13;
    std::uint32_t stored_exponent = std::uint32_t(exponent);
    // Below the half's normal range, each step down in exponent costs one more bit: 2^-15 has
    // exponent 0, shifts by 14 and becomes 0x200. Zero and float subnormals land here too, with a
    // shift of 126, and the check against 24 returns a signed zero before a shift that large could
    // be undefined.
    if (exponent <= 0) {
        shift = 14 - exponent;
        stored_exponent = 0;
        if (shift > 24)
            return sign;
    }
    std::uint32_t half = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1);
    const std::uint32_t midpoint = 1u << (shift - 1);
    if (rest > midpoint || (rest == midpoint && (half & 1u)))
        ++half;
    // A subnormal has no implicit leading one to subtract. If rounding lifts it to 0x400, that is
    // already the encoding of the smallest normal half.
    if (stored_exponent == 0)
        return std::uint16_t(sign | half);
    // A carry out of the mantissa moves into the exponent, which the addition does by itself.
    return std::uint16_t(sign | ((stored_exponent << 10) + (half - 0x400u)));
}

std::uint16_t float_to_bfloat16(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    // NaN skips the rounding below, where 0x7f800001 would become infinity and 0x7fffffff would
    // carry into the sign bit.
    if ((bits & 0x7fffffffu) > 0x7f800000u)
        return std::uint16_t((bits >> 16) | 0x40u);
    // Adding the lowest kept bit settles ties to even: 0x3f808000 stays 0x3f80, while 0x3f818000
    // rounds up to 0x3f82.
    return std::uint16_t((bits + 0x7fffu + ((bits >> 16) & 1u)) >> 16);
}

// A token's position in the array is its id. The dump throws when a token is not valid UTF-8.
std::string vocabulary_json(const std::vector<std::string>& tokens) { return nlohmann::json(tokens).dump(); }

// Tokens are not escaped, so one containing a newline would shift the ids after it.
std::string vocabulary_lines(const std::vector<std::string>& tokens) {
    std::string out;
    for (const std::string& token : tokens)
        out += token + "\n";
    return out;
}

namespace {

// All draws come from one generator in call order, so adding, removing or reordering a layer
// changes every random tensor drawn after it for the same seed.
class CRandomTransformer {
public:
    explicit CRandomTransformer(const TRANSFORMER_SHAPE& shape) : shape(shape), random(shape.seed) {}

    ModelFiles files() {
        for (const char* side : {"encoder", "decoder"})
            add_stack(side);
        const std::uint32_t d = std::uint32_t(shape.width);
        weight("decoder/embeddings/weight", {std::uint32_t(shape.vocabulary), d}, 1.0f / std::sqrt(float(d)));
        // The embedding matrix is stored once and reached under three names.
        model.add_alias("encoder/embeddings_0/weight", "decoder/embeddings/weight");
        model.add_alias("decoder/projection/weight", "decoder/embeddings/weight");
        if (shape.favoured_output) {
            std::vector<float> bias(shape.vocabulary, 0.0f);
            // An id outside the vocabulary throws here. The other tokens get a bias of 0, so 100
            // outweighs ordinary scores.
            bias.at(*shape.favoured_output) = 100.0f;
            model.add_weight("decoder/projection/bias", {std::uint32_t(shape.vocabulary)}, bias, float_type());
        }
        model.add_option("decoder/alignment_layer", DataType::INT16, -1);
        model.add_option("decoder/alignment_heads", DataType::INT16, 1);
        const nlohmann::json config = {{"add_source_bos", false}, {"add_source_eos", false},
                                       {"bos_token", "<s>"},      {"eos_token", "</s>"},
                                       {"unk_token", "<unk>"},    {"decoder_start_token", "<s>"}};
        std::vector<std::string> tokens = {"<unk>", "<s>", "</s>"};
        // Starts at id 3, so the number in each piece equals its id. The vocabulary size should be
        // at least 3, or the list outgrows the embedding rows.
        for (std::size_t i = tokens.size(); i < shape.vocabulary; ++i)
            tokens.push_back("\u2581w" + std::to_string(i));
        return {{"model.bin", model.bytes()},
                {"config.json", config.dump()},
                {"shared_vocabulary.json", vocabulary_json(tokens)}};
    }

private:
    void add_stack(const std::string& side) {
        const std::uint32_t d = std::uint32_t(shape.width);
        const std::uint32_t ff = std::uint32_t(shape.feed_forward);
        model.add_option(side + "/num_heads", DataType::INT16, double(shape.heads));
        model.add_option(side + "/pre_norm", DataType::INT8, 1);
        model.add_option(side + "/activation", DataType::INT8, 0);
        model.add_option(side + "/scale_embeddings", DataType::INT8, 1);
        norm(side + "/layer_norm");
        const bool decoder = side == "decoder";
        const std::size_t layers = decoder ? shape.decoder_layers : shape.encoder_layers;
        for (std::size_t i = 0; i < layers; ++i) {
            const std::string layer = side + "/layer_" + std::to_string(i);
            norm(layer + "/self_attention/layer_norm");
            // Self-attention derives queries, keys and values from one input, hence a single
            // matrix with 3 * d rows. In the decoder's second attention the queries have a matrix
            // of their own and keys and values share one with 2 * d rows.
            linear(layer + "/self_attention/linear_0", 3 * d, d);
            linear(layer + "/self_attention/linear_1", d, d);
            if (decoder) {
                norm(layer + "/attention/layer_norm");
                linear(layer + "/attention/linear_0", d, d);
                linear(layer + "/attention/linear_1", 2 * d, d);
                linear(layer + "/attention/linear_2", d, d);
            }
            norm(layer + "/ffn/layer_norm");
            linear(layer + "/ffn/linear_0", ff, d);
            linear(layer + "/ffn/linear_1", d, ff);
        }
    }

    // Gamma 1 and beta 0 leave the normalised values as they are, and no random numbers are drawn.
    void norm(const std::string& name) {
        const std::uint32_t d = std::uint32_t(shape.width);
        model.add_weight(name + "/gamma", {d}, std::vector<float>(d, 1.0f), float_type());
        model.add_weight(name + "/beta", {d}, std::vector<float>(d, 0.0f), float_type());
    }

    // Rows are outputs and columns inputs. A deviation of 1/sqrt(cols) keeps a sum over cols
    // inputs of unit variance at about unit variance.
    void linear(const std::string& name, std::uint32_t rows, std::uint32_t cols) {
        weight(name + "/weight", {rows, cols}, 1.0f / std::sqrt(float(cols)));
        model.add_weight(name + "/bias", {rows}, values(rows, 0.02f), float_type());
    }

    void weight(const std::string& name, Dims dims, float deviation) {
        // The dimensions are copied, not moved: argument evaluation order is unspecified, and a
        // move could empty them before product reads them.
        model.add_weight(name, dims, values(product(dims), deviation), shape.weights);
    }

    // Uniform values of the given deviation: cheap to draw, and random weights need no more.
    std::vector<float> values(std::size_t count, float deviation) {
        // A uniform range of ±a has deviation a/√3, so a is the deviation times √3: for width 512,
        // 0.0442 gives about ±0.0765. The standard leaves the distribution's algorithm open, so
        // another standard library may draw different weights from the same seed.
        std::uniform_real_distribution<float> uniform(-deviation * std::sqrt(3.0f), deviation * std::sqrt(3.0f));
        std::vector<float> out(count);
        for (float& value : out)
            value = uniform(random);
        return out;
    }

    // Norms and biases stay float even when the weights are quantised.
    DataType float_type() const {
        return shape.weights == DataType::FLOAT16 || shape.weights == DataType::BFLOAT16 ? shape.weights
                                                                                          : DataType::FLOAT32;
    }

    // Held by reference, so the caller's shape must outlive this object.
    const TRANSFORMER_SHAPE& shape;
    std::minstd_rand random;
    CModelBinWriter model;
};

}  // namespace

ModelFiles random_transformer(const TRANSFORMER_SHAPE& shape) { return CRandomTransformer(shape).files(); }

// An empty result means success. The first failure ends the loop and leaves the files already
// written in place; existing files of the same name are replaced and others are left alone.
std::string write_model_folder(const std::filesystem::path& folder, const ModelFiles& files) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return "cannot create " + folder.string() + ": " + error.message();
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // A failed open or write leaves the stream in an error state, so this one check after the
        // flush reports those failures too.
        if (!out.flush())
            return "cannot write " + (folder / name).string();
    }
    return {};
}

}  // namespace qelt::seq2seq::writer
