/*
 * Builds an encoder-decoder transformer from named model variables and runs it: the source in one
 * pass through the encoder, the target one step at a time through the decoder. Loading reports
 * trouble as a text, empty on success, handed up from the load helpers through load_stack to
 * build; running throws for tokens or positions outside the tables. Weight matrices point into the
 * bytes of the CModelVariables, which must therefore outlive the model unchanged. After build, a
 * caller runs encode, then project_memory, then decode_step with steps counted from 0. Each step
 * adds its keys and values to the hypotheses' states, which the next step reads.
 */
#include "mt/local/seq2seq/transformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

namespace qelt::seq2seq {

namespace {

// Build compares this with the file's spec name, but only from binary version 2 on.
constexpr std::string_view model_name = "TransformerSpec";
// A share of a product is worth a thread's wake-up from about this many multiply-adds on.
constexpr std::size_t products_per_share = 8192;

// Vectors, relative biases and position tables accept only these types: their loaders read the
// values as they stand and look up no scale, which integer weights need.
bool is_float(DataType type) {
    return type == DataType::FLOAT32 || type == DataType::FLOAT16 || type == DataType::BFLOAT16;
}

// An absent variable is no error: `out` is left empty, and the code that uses it takes empty as
// "no bias" or "no beta". Only a variable that exists with another type, rank or length fails.
std::string load_vector(const CModelVariables& variables, const std::string& name, std::size_t size,
                        std::vector<float>& out) {
    out.clear();
    const MODEL_VARIABLE* variable = variables.find(name);
    if (!variable)
        return {};
    if (!is_float(variable->type) || variable->dims.size() != 1 || variable->count() != size)
        return name + " has the wrong type or size";
    out.resize(size);
    for (std::size_t i = 0; i < size; ++i)
        out[i] = variable->value(i);
    return {};
}

// A [rows, cols] weight in its stored type with its scales; rows 0 accepts any row count.
std::string load_matrix(const CModelVariables& variables, const std::string& name, std::size_t rows,
                        std::size_t cols, WEIGHT_MATRIX& out) {
    const MODEL_VARIABLE* variable = variables.find(name);
    if (!variable)
        return "missing " + name;
    // The row count comes from the file when `rows` is 0, but a matrix without rows is refused
    // even then.
    if (variable->dims.size() != 2 || variable->dims[1] != cols || variable->dims[0] == 0 ||
        (rows != 0 && variable->dims[0] != rows))
        return name + " has the wrong shape";
    // Nothing is copied: the matrix points at the variable's bytes. The null row scales and the
    // scale of 1 hold for the float types; the integer cases below replace the one that applies to
    // them.
    out = WEIGHT_MATRIX{variable->type, variable->dims[0], cols, variable->bytes.data(), nullptr, 1};
    const MODEL_VARIABLE* scale = variables.find(name + "_scale");
    switch (variable->type) {
    case DataType::FLOAT32:
    case DataType::FLOAT16:
    case DataType::BFLOAT16:
        return {};
    case DataType::INT8:
        // INT8 weights carry one float32 scale per row. The type and count are checked here
        // because the next step uses the scale's bytes in place as an array of `rows` floats.
        if (!scale || scale->type != DataType::FLOAT32 || scale->count() != out.rows)
            return name + " has no scale per row";
        out.row_scales = reinterpret_cast<const float*>(scale->bytes.data());
        return {};
    case DataType::INT16:
        // INT16 weights share a single scale for the whole matrix, so it is copied out as a number
        // instead of being pointed at.
        if (!scale || scale->type != DataType::FLOAT32 || scale->count() != 1)
            return name + " has no scale";
        out.scale = scale->value(0);
        return {};
    case DataType::INT32:
        break;
    }
    return name + " has a type weights cannot have";
}

// The weight is required and the bias optional. The weight has to be loaded first: with `rows` 0
// its own row count is what the bias length is checked against.
std::string load_linear(const CModelVariables& variables, const std::string& prefix, std::size_t rows,
                        std::size_t cols, LINEAR& out) {
    if (std::string error = load_matrix(variables, prefix + "/weight", rows, cols, out.weight); !error.empty())
        return error;
    return load_vector(variables, prefix + "/bias", out.weight.rows, out.bias);
}

std::string load_norm(const CModelVariables& variables, const std::string& prefix, std::size_t d,
                      float configured_epsilon, NORM& out) {
    if (std::string error = load_vector(variables, prefix + "/gamma", d, out.gamma); !error.empty())
        return error;
    if (std::string error = load_vector(variables, prefix + "/beta", d, out.beta); !error.empty())
        return error;
    // A positive configured epsilon wins. Otherwise the default follows the kind of norm: 1e-6
    // without a beta, where NORM::apply divides by the root mean square, and 1e-5 with one, where
    // it centres the row first.
    out.epsilon = configured_epsilon > 0 ? configured_epsilon : out.beta.empty() ? 1e-6f : 1e-5f;
    return {};
}

// Self-attention makes queries, keys and values in one projection of 3 × d rows, so its output is
// linear_1. Memory attention takes d query rows from the decoder and 2 × d key and value rows from
// the encoder's output, which moves its output to linear_2. With d = 512 that is 1536 rows against
// 512 and 1024.
std::string load_attention(const CModelVariables& variables, const std::string& prefix, std::size_t d,
                           std::size_t heads, float epsilon, bool memory, ATTENTION& out) {
    if (std::string error = load_norm(variables, prefix + "/layer_norm", d, epsilon, out.norm); !error.empty())
        return error;
    const std::string output_name = prefix + (memory ? "/linear_2" : "/linear_1");
    std::string error = load_linear(variables, prefix + "/linear_0", memory ? d : 3 * d, d, out.input);
    if (error.empty() && memory)
        error = load_linear(variables, prefix + "/linear_1", 2 * d, d, out.memory_projection);
    if (error.empty())
        error = load_linear(variables, output_name, d, d, out.output);
    if (!error.empty())
        return error;
    // Unless the model sets it, the scale is one over the root of the head size: d = 512 with 8
    // heads gives 1 / √64 = 0.125. The division relies on load_stack having checked that the heads
    // divide d.
    out.queries_scale = variables.option(prefix + "/queries_scale", 1 / std::sqrt(float(d / heads)));
    if (const MODEL_VARIABLE* bias = variables.find(prefix + "/relative_attention_bias")) {
        // The table is [buckets, heads]. At least two buckets are needed because bidirectional
        // attention halves their number; from one, none would be left and relative_bucket could
        // return -1.
        if (!is_float(bias->type) || bias->dims.size() != 2 || bias->dims[1] != heads || bias->dims[0] < 2)
            return prefix + " has relative biases of the wrong shape";
        out.relative_bias.resize(bias->count());
        for (std::size_t i = 0; i < out.relative_bias.size(); ++i)
            out.relative_bias[i] = bias->value(i);
        const float max_distance = variables.option(prefix + "/relative_attention_max_distance", 128);
        // The negated test also refuses a value that is not a number, and the upper bound keeps
        // the conversion to int within range.
        if (!(max_distance >= 1 && max_distance <= float(std::numeric_limits<int>::max() / 2)))
            return prefix + " has a relative distance out of range";
        out.max_distance = int(max_distance);
    }
    return {};
}

// The inner width is not an option of the model: it is the row count of linear_0, which is
// therefore loaded first and then fixes the shape of the gate and of the outer projection.
std::string load_feed_forward(const CModelVariables& variables, const std::string& prefix, std::size_t d,
                              float epsilon, FEED_FORWARD& out) {
    if (std::string error = load_norm(variables, prefix + "/layer_norm", d, epsilon, out.norm); !error.empty())
        return error;
    if (std::string error = load_linear(variables, prefix + "/linear_0", 0, d, out.inner); !error.empty())
        return error;
    const std::size_t inner = out.inner.weight.rows;
    // The gate is optional. Without it `out.gate` stays untouched, and CTransformer::feed_forward
    // recognises that by its null weight data.
    if (variables.find(prefix + "/linear_0_noact/weight"))
        if (std::string error = load_linear(variables, prefix + "/linear_0_noact", inner, d, out.gate); !error.empty())
            return error;
    return load_linear(variables, prefix + "/linear_1", d, inner, out.outer);
}

// An INT8 variable is a flag and any other type is the factor itself. With d = 512 a flag of 1
// gives √512 ≈ 22.6 and a flag of 0 gives 1; a missing variable, or one without exactly one value,
// counts as a set flag.
float embedding_scale(const CModelVariables& variables, const std::string& side, std::size_t d) {
    const MODEL_VARIABLE* scale = variables.find(side + "/scale_embeddings");
    if (!scale || scale->count() != 1)
        return std::sqrt(float(d));
    if (scale->type == DataType::INT8)
        return scale->value(0) != 0 ? std::sqrt(float(d)) : 1.0f;
    return scale->value(0);
}

// Without a table `out` keeps no rows, which makes embed compute sinusoids instead. With one, its
// row count limits how long a sequence can be.
std::string load_positions(const CModelVariables& variables, const std::string& side, std::size_t d, Matrix& out) {
    const MODEL_VARIABLE* table = variables.find(side + "/position_encodings/encodings");
    if (!table)
        return {};
    if (!is_float(table->type) || table->dims.size() != 2 || table->dims[1] != d)
        return side + " position table has the wrong shape";
    out.resize(table->dims[0], Eigen::Index(d));
    for (std::size_t i = 0; i < table->count(); ++i)
        out.data()[i] = table->value(i);
    return {};
}

// The head count is settled first because the attention loaders divide by it. `epsilon` is passed
// on to every norm of the stack, and the first error ends the loading.
std::string load_stack(const CModelVariables& variables, const std::string& side, std::size_t d, float epsilon,
                       STACK& out) {
    const bool decoder = side == "decoder";
    const float heads = variables.option(side + "/num_heads", 8);
    // Written so that a value that is not a number fails too.
    if (!(heads >= 1 && heads <= float(d)) || d % std::size_t(heads) != 0)
        return side + " heads do not divide the model width";
    out.heads = std::size_t(heads);
    out.pre_norm = variables.option(side + "/pre_norm", 1) != 0;
    const float activation = variables.option(side + "/activation", 0);
    // Only whole numbers from 0 to the value of SIGMOID pass, so the cast below cannot make an
    // activation outside that range.
    if (!(activation >= 0 && activation <= float(Activation::SIGMOID)) || activation != std::floor(activation))
        return side + " has an unknown activation";
    out.activation = Activation(int(activation));
    std::string embeddings = side + "/embeddings/weight";
    // Only the encoder may keep its table under the numbered name; for the decoder the plain name
    // is the one that build has already looked up.
    if (!decoder && !variables.find(embeddings))
        embeddings = side + "/embeddings_0/weight";
    if (std::string error = load_matrix(variables, embeddings, 0, d, out.embeddings); !error.empty())
        return error;
    out.embedding_scale = embedding_scale(variables, side, d);
    std::string error = load_positions(variables, side, d, out.positions);
    if (error.empty())
        error = load_norm(variables, side + "/layernorm_embedding", d, epsilon, out.embedding_norm);
    if (error.empty())
        error = load_norm(variables, side + "/layer_norm", d, epsilon, out.final_norm);
    // The layer count is not stored as such: layers are read from index 0 until one has no
    // self-attention weight, so a gap in the numbering ends the stack.
    for (std::size_t i = 0; error.empty(); ++i) {
        const std::string prefix = side + "/layer_" + std::to_string(i);
        if (!variables.find(prefix + "/self_attention/linear_0/weight"))
            break;
        // The reference is good for this round only, as the next emplace_back may move the layers.
        LAYER& layer = out.layers.emplace_back();
        error = load_attention(variables, prefix + "/self_attention", d, out.heads, epsilon, false,
                               layer.self_attention);
        if (error.empty() && decoder)
            error = load_attention(variables, prefix + "/attention", d, out.heads, epsilon, true,
                                   layer.memory_attention);
        if (error.empty())
            error = load_feed_forward(variables, prefix + "/ffn", d, epsilon, layer.feed_forward);
    }
    // An empty stack must not get through, because embed looks at the first layer without checking
    // that there is one.
    if (error.empty() && out.layers.empty())
        return side + " has no layers";
    return error;
}

// Works on a single value; activate_columns calls it for everything but RELU, which it computes a
// row at a time.
float activate(Activation activation, float x) {
    switch (activation) {
    case Activation::RELU: return std::max(x, 0.0f);
    case Activation::GELU_TANH:
        // The tanh approximation of GELU; the first constant is √(2/π).
        return 0.5f * x * (1.0f + std::tanh(0.7978845608028654f * (x + 0.044715f * x * x * x)));
    case Activation::SWISH: return x / (1.0f + std::exp(-x));
    // GELU by the error function, x times the normal distribution's cumulative probability; the
    // constant is 1/√2.
    case Activation::GELU: return 0.5f * x * (1.0f + std::erf(x * 0.7071067811865476f));
    case Activation::GELU_SIGMOID: return x / (1.0f + std::exp(-1.702f * x));
    case Activation::TANH: return std::tanh(x);
    case Activation::SIGMOID: return 1.0f / (1.0f + std::exp(-x));
    }
    return x;
}

// The bucket of a key's distance from its query, as relative-position models learn them: exact for
// near keys, logarithmic up to max_distance, one bucket beyond.
int relative_bucket(int relative_position, bool bidirectional, int buckets, int max_distance) {
    // With 32 buckets and a max_distance of 128, a bidirectional key 20 places before its query
    // gets bucket 10: 16 buckets per side, 8 of them exact, and 8 + int(ln(20/8) / ln(128/8) × 8)
    // = 8 + 2. The same key 20 places after the query gets 16 + 10 = 26.
    int bucket = 0;
    int distance = 0;
    if (bidirectional) {
        buckets /= 2;
        if (relative_position > 0)
            bucket = buckets;
        distance = std::abs(relative_position);
    } else {
        // In one direction only earlier keys have a distance; keys after the query all share
        // bucket 0 with the query's own position.
        distance = std::max(-relative_position, 0);
    }
    // At least one exact bucket is kept, so that the division by max_exact below stays valid when
    // only one bucket is left per side.
    const int max_exact = std::max(buckets / 2, 1);
    if (distance < max_exact)
        return bucket + distance;
    // The logarithmic buckets reach the last one at max_distance; past it (or with a max_distance
    // no larger than the exact range) the ratio below would be infinite.
    if (distance >= max_distance)
        return bucket + buckets - 1;
    // Here max_exact <= distance < max_distance, so the lower logarithm is positive and the ratio
    // runs from 0 to just under 1.
    const float ratio = std::log(float(distance) / float(max_exact)) / std::log(float(max_distance) / float(max_exact));
    const int large = max_exact + int(ratio * float(buckets - max_exact));
    // The minimum guards against a ratio that rounds up to 1, which would otherwise spill into the
    // other side's buckets or past the table.
    return bucket + std::min(large, buckets - 1);
}

// Scaled dot-product attention of `query_rows` queries over `key_rows` keys, head by head; the
// head's slice of each row is at h × head size. Relative biases come from `bias` with the query
// at `query_position + i` and key j at position j.
struct ATTENTION_INPUT {
    // Strides count floats from one row to the next, so the three arrays may lie side by side in
    // one matrix. The encoder with d = 512 passes pointers at columns 0, 512 and 1024 of its
    // projection, all with a stride of 1536.
    const float* queries;
    std::size_t query_stride;
    std::size_t query_rows;
    const float* keys;
    const float* values;
    std::size_t key_stride;
    std::size_t key_rows;
};

// No mask is applied: each query sees all keys, as the encoder needs. `heads` must divide `d`, and
// `out` must have room for query_rows rows of `out_stride` floats.
void attend(const ATTENTION_INPUT& in, const ATTENTION& attention, std::size_t heads, std::size_t d,
            bool bidirectional, std::size_t query_position, float* out, std::size_t out_stride) {
    using Strided = Eigen::Map<const Matrix, 0, Eigen::OuterStride<>>;
    const std::size_t head_size = d / heads;
    // The bias table is [buckets, heads] in one vector. An empty one gives 0 buckets, which
    // switches the biases off.
    const int buckets = int(attention.relative_bias.size() / heads);
    Matrix scores;
    for (std::size_t h = 0; h < heads; ++h) {
        // The three maps are views on the columns of head h; nothing is copied.
        const Strided queries(in.queries + h * head_size, Eigen::Index(in.query_rows), Eigen::Index(head_size),
                              Eigen::OuterStride<>(Eigen::Index(in.query_stride)));
        const Strided keys(in.keys + h * head_size, Eigen::Index(in.key_rows), Eigen::Index(head_size),
                           Eigen::OuterStride<>(Eigen::Index(in.key_stride)));
        const Strided values(in.values + h * head_size, Eigen::Index(in.key_rows), Eigen::Index(head_size),
                             Eigen::OuterStride<>(Eigen::Index(in.key_stride)));
        scores.noalias() = (queries * attention.queries_scale) * keys.transpose();
        if (buckets > 0)
            for (Eigen::Index i = 0; i < scores.rows(); ++i)
                for (Eigen::Index j = 0; j < scores.cols(); ++j) {
                    // Negative when the key stands before the query, which is the sign
                    // relative_bucket expects.
                    const int relative = int(j) - int(query_position + std::size_t(i));
                    const int bucket = relative_bucket(relative, bidirectional, buckets, attention.max_distance);
                    scores(i, j) += attention.relative_bias[std::size_t(bucket) * heads + h];
                }
        for (Eigen::Index i = 0; i < scores.rows(); ++i) {
            auto row = scores.row(i);
            // Softmax per query. Subtracting the largest score first makes the largest exponent 0,
            // so exp cannot overflow and the sum that follows is at least 1.
            row = (row.array() - row.maxCoeff()).exp();
            row /= row.sum();
        }
        // Each head writes its own columns of the output rows, so the heads end up concatenated
        // without a separate step.
        Eigen::Map<Matrix, 0, Eigen::OuterStride<>> context(out + h * head_size, Eigen::Index(in.query_rows),
                                                            Eigen::Index(head_size),
                                                            Eigen::OuterStride<>(Eigen::Index(out_stride)));
        context.noalias() = scores * values;
    }
}

// The queries of a decoding step's attention, one per hypothesis.
struct STEP_ATTENTION {
    const float* queries;
    std::size_t query_stride;
    std::size_t count;
    // How many floats after a row's key its value starts. Both calls pass d, since keys and values
    // are neighbours in the self-attention caches and in the projected memory alike.
    std::size_t value_offset;
    // Relative position biases take the query at this position and key j at position j.
    std::size_t query_position;
};

// A decoding step's attention: each hypothesis's query over that hypothesis's key and value rows,
// `rows_of(b)` pointing at each row's key; the value follows at `value_offset`. The hypotheses'
// heads are shared out among the threads. With `probabilities`, each head's attention over the
// keys is kept there, [hypothesis, head, key] (every hypothesis having as many keys).
template <typename RowsOf>
void attend_step(const STEP_ATTENTION& in, RowsOf rows_of, const ATTENTION& attention, std::size_t heads,
                 std::size_t d, float* out, float* probabilities, const COMPUTE_CONTEXT& compute) {
    // Must come before the cost estimate below, which reads the rows of hypothesis 0.
    if (in.count == 0)
        return;
    const std::size_t head_size = d / heads;
    const int buckets = int(attention.relative_bias.size() / heads);
    // Working buffers of one share of the work: threads do not meet in them, and they keep their
    // capacity from one head to the next.
    struct SCRATCH {
        std::vector<float> query;
        std::vector<float> bias;
        std::vector<float> probabilities;
        std::vector<const float*> rows;
    };
    const auto head = [&](std::size_t b, std::size_t h, SCRATCH& scratch) {
        const std::vector<const float*>& rows = rows_of(b);
        const std::size_t offset = h * head_size;
        const float* query = in.queries + b * in.query_stride + offset;
        scratch.query.resize(head_size);
        for (std::size_t c = 0; c < head_size; ++c)
            scratch.query[c] = query[c] * attention.queries_scale;
        // Without relative biases the list is empty, the loop does nothing and the kernel gets a
        // null pointer instead.
        scratch.bias.resize(buckets > 0 ? rows.size() : 0);
        for (std::size_t j = 0; j < scratch.bias.size(); ++j) {
            const int relative = int(j) - int(in.query_position);
            const int bucket = relative_bucket(relative, false, buckets, attention.max_distance);
            scratch.bias[j] = attention.relative_bias[std::size_t(bucket) * heads + h];
        }
        scratch.rows.resize(rows.size());
        for (std::size_t j = 0; j < rows.size(); ++j)
            scratch.rows[j] = rows[j] + offset;
        // The slot of this head in [hypothesis, head, key]: with 8 heads and 10 keys, hypothesis 1
        // and head 2 start at (1 × 8 + 2) × 10 = 100. When the caller wants no probabilities, the
        // scratch buffer takes them.
        float* kept = probabilities ? probabilities + (b * heads + h) * rows.size() : nullptr;
        if (!kept) {
            scratch.probabilities.resize(rows.size());
            kept = scratch.probabilities.data();
        }
        // The output position depends on both hypothesis and head, so tasks on different threads
        // get separate places and need no lock.
        compute.kernels->head_attention(scratch.query.data(), scratch.rows.data(), rows.size(), in.value_offset,
                                        head_size, buckets > 0 ? scratch.bias.data() : nullptr, kept,
                                        out + b * d + offset);
    };
    // One head costs about two multiply-adds per key and component, one for the score and one for
    // the weighted sum. With 20 keys and a head size of 64 that is 2560, so 8192 / 2560 makes
    // shares of 3 heads. Hypothesis 0 stands for all, as they have equally many keys.
    const std::size_t products = std::max<std::size_t>(1, 2 * rows_of(0).size() * head_size);
    compute.team->parallel_for(in.count * heads, std::max<std::size_t>(1, products_per_share / products),
                               [&](std::size_t begin, std::size_t end) {
                                   SCRATCH scratch;
                                   // Tasks number the heads of all hypotheses in a row: with 8
                                   // heads, task 19 is hypothesis 2, head 3.
                                   for (std::size_t task = begin; task < end; ++task)
                                       head(task / heads, task % heads, scratch);
                               });
}

// Adds the bias to columns [begin, end) of y, where float32 products went through Eigen: each
// thread to the outputs it has just written, while they are in its cache.
void add_bias(const std::vector<float>& bias, std::size_t begin, std::size_t end, Matrix& y) {
    if (bias.empty())
        return;
    // Bias and output are both shifted by `begin`, so each output column gets the bias of its own
    // weight row.
    const Eigen::Map<const Eigen::RowVectorXf> b(bias.data() + begin, Eigen::Index(end - begin));
    for (Eigen::Index i = 0; i < y.rows(); ++i)
        Eigen::Map<Eigen::RowVectorXf>(y.row(i).data() + begin, Eigen::Index(end - begin)) += b;
}

// Applies the activation to columns [begin, end) of y, like the bias by the thread that wrote them.
void activate_columns(Activation activation, std::size_t begin, std::size_t end, Matrix& y) {
    for (Eigen::Index i = 0; i < y.rows(); ++i) {
        Eigen::Map<Eigen::RowVectorXf> row(y.row(i).data() + begin, Eigen::Index(end - begin));
        if (activation == Activation::RELU)
            row = row.cwiseMax(0.0f);
        else
            row = row.unaryExpr([&](float v) { return activate(activation, v); });
    }
}

// Adds the sublayer's output `delta` to the residual stream, normalising after it in post-norm
// layers.
void residual(const STACK& stack, const NORM& norm, const Matrix& delta, Matrix& x) {
    // Exactly one of this function and normalised_input applies the norm, depending on pre_norm; a
    // sublayer has to go through both with the same norm.
    x += delta;
    if (!stack.pre_norm)
        norm.apply(x);
}

// Works on a copy because `x` itself must stay as it is: residual later adds the sublayer's output
// to the values from before the norm.
Matrix normalised_input(const STACK& stack, const NORM& norm, const Matrix& x) {
    Matrix h = x;
    if (stack.pre_norm)
        norm.apply(h);
    return h;
}

// The attention of the first `averaged` heads, averaged: [hypotheses, keys] from per-head
// probabilities [hypothesis, head, key].
void average_heads(const std::vector<float>& probabilities, std::size_t count, std::size_t heads,
                   std::size_t averaged, std::size_t keys, Matrix& average) {
    // Gives the matrix its size as well as its zeros, so the caller may pass an empty one.
    // `averaged` has to lie between 1 and `heads`, which build ensures for alignment_heads.
    average.setZero(Eigen::Index(count), Eigen::Index(keys));
    for (std::size_t b = 0; b < count; ++b)
        for (std::size_t h = 0; h < averaged; ++h) {
            const Eigen::Map<const Eigen::RowVectorXf> head(probabilities.data() + (b * heads + h) * keys,
                                                            Eigen::Index(keys));
            average.row(Eigen::Index(b)) += head / float(averaged);
        }
}

// Sines in the first half, cosines in the second, positions counted from 1.
void sinusoid_at(std::size_t position, std::size_t half, std::vector<float>& out) {
    // The frequencies fall geometrically from 1 at j = 0 to 1/10000 at the last j. The lower limit
    // of 2 keeps the divisor from becoming 0 when `half` is 1. `out` must already hold 2 × half
    // values.
    const float step = std::log(10000.0f) / float(std::max<std::size_t>(half, 2) - 1);
    for (std::size_t j = 0; j < half; ++j) {
        const float angle = float(position + 1) * std::exp(-float(j) * step);
        out[j] = std::sin(angle);
        out[half + j] = std::cos(angle);
    }
}

void check_position(const Matrix& positions, std::size_t last) {
    // Without a table there is no limit, as sinusoids exist for any position. A table of 512 rows
    // allows positions 0 to 511.
    if (positions.rows() > 0 && last >= std::size_t(positions.rows()))
        throw std::runtime_error("No position encodings are defined for positions >= " +
                                 std::to_string(positions.rows()) + ", but got position " + std::to_string(last));
}

}  // namespace

// Normalises in place, row by row, so a row's result does not depend on the other rows. An absent
// norm changes nothing, which lets callers apply optional norms without asking.
void NORM::apply(Matrix& x) const {
    if (!present())
        return;
    const Eigen::Map<const Eigen::RowVectorXf> g(gamma.data(), Eigen::Index(gamma.size()));
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
        auto row = x.row(i);
        if (beta.empty()) {
            // Without a beta the row is scaled but not centred. The epsilon inside the root keeps
            // a row of zeros from being divided by zero.
            const float rms = std::sqrt(row.squaredNorm() / float(row.size()) + epsilon);
            row = (row / rms).cwiseProduct(g);
            continue;
        }
        const float mean = row.mean();
        // The variance divides by the number of values, not by one less; the epsilon joins it
        // under the root below.
        const float variance = (row.array() - mean).square().sum() / float(row.size());
        const Eigen::Map<const Eigen::RowVectorXf> b(beta.data(), Eigen::Index(beta.size()));
        row = ((row.array() - mean) / std::sqrt(variance + epsilon)).matrix().cwiseProduct(g) + b;
    }
}

// Computes y = x × weightᵀ + bias, then the activation if one is given. `y` is resized here, so it
// may come in with any shape but must not be `x`. The weight's rows are shared out among the
// threads, and a weight row is a column of `y`, so each share writes only its own columns.
void LINEAR::apply(const Matrix& x, Matrix& y, const COMPUTE_CONTEXT& compute, const Activation* activation) const {
    y.resize(x.rows(), Eigen::Index(weight.rows));
    const std::size_t vectors = std::size_t(x.rows());
    MATVEC_FUNCTION kernel = nullptr;
    switch (weight.type) {
    case DataType::INT8: kernel = compute.kernels->int8; break;
    case DataType::FLOAT16: kernel = compute.kernels->float16; break;
    case DataType::INT16: kernel = compute.kernels->int16; break;
    case DataType::BFLOAT16: kernel = compute.kernels->bfloat16; break;
    case DataType::FLOAT32: kernel = compute.kernels->float32; break;
    case DataType::INT32: break;
    }
    const auto rows = [&](std::size_t begin, std::size_t end) {
        if (kernel) {
            kernel(weight, bias.empty() ? nullptr : bias.data(), x.data(), vectors, y.data(), weight.rows, begin, end);
        } else {
            // Reached when the kernel set has no function for the weight's type. The data is read
            // as float32 here, so the other types depend on their kernels being there.
            const Eigen::Map<const Matrix> w(static_cast<const float*>(weight.data), Eigen::Index(weight.rows),
                                             Eigen::Index(weight.cols));
            y.middleCols(Eigen::Index(begin), Eigen::Index(end - begin)).noalias() =
                x * w.middleRows(Eigen::Index(begin), Eigen::Index(end - begin)).transpose();
            add_bias(bias, begin, end, y);
        }
        if (activation)
            activate_columns(*activation, begin, end, y);
    };
    // A weight row costs its columns times the input vectors: with 512 columns and 4 vectors that
    // is 2048 multiply-adds, so a share is 4 rows. The inner maximum avoids a division by zero for
    // an empty input.
    const std::size_t grain = std::max<std::size_t>(1, products_per_share / std::max<std::size_t>(1, weight.cols * vectors));
    compute.team->parallel_for(weight.rows, grain, rows);
}

// Returns an error text, or an empty one on success; after an error the model may be partly
// filled. It expects a newly made transformer, because load_stack appends its layers to those
// already there.
std::string CTransformer::build(const CModelVariables& variables, float configured_epsilon) {
    if (variables.binary_version >= 2 && variables.spec_name != model_name)
        return "unsupported model kind " + variables.spec_name;
    if (variables.spec_revision > newest_transformer_revision)
        return "unsupported model revision " + std::to_string(variables.spec_revision);
    const MODEL_VARIABLE* embeddings = variables.find("decoder/embeddings/weight");
    // Only the shape matters at this point: the width of the decoder's embeddings becomes the
    // model width d that both stacks and the projection are checked against. The table itself is
    // loaded with the decoder.
    if (!embeddings || embeddings->dims.size() != 2 || embeddings->dims[1] == 0)
        return "missing decoder/embeddings/weight";
    d = embeddings->dims[1];
    if (std::string error = load_stack(variables, "encoder", d, configured_epsilon, encoder); !error.empty())
        return error;
    if (std::string error = load_stack(variables, "decoder", d, configured_epsilon, decoder); !error.empty())
        return error;
    // The output vocabulary is whatever number of rows the projection has.
    if (std::string error = load_linear(variables, "decoder/projection", 0, d, projection); !error.empty())
        return error;
    // Python-style: -1 is the last layer. No heads means all of them.
    const float layer = variables.option("decoder/alignment_layer", -1);
    const float layers = float(decoder.layers.size());
    // With 6 layers, -6 to 5 pass: -1 becomes 5 and -6 becomes 0. A value that is not a number
    // fails too.
    if (!(layer >= -layers && layer < layers))
        return "decoder/alignment_layer is out of range";
    alignment_layer = std::size_t(layer < 0 ? layer + layers : layer);
    const float heads = variables.option("decoder/alignment_heads", 1);
    // Of 8 heads, a setting of 3 averages the first three; 0, 8, 20 or a value that is not a
    // number averages all eight.
    alignment_heads = heads >= 1 && heads < float(decoder.heads) ? std::size_t(heads) : decoder.heads;
    output_scale = variables.option("decoder/scale_outputs", 1);
    start_from_zero_embedding = variables.option("decoder/start_from_zero_embedding", 0) != 0;
    return {};
}

// Row i stands at first_position + i × position_step: the encoder passes 0 and 1 for consecutive
// tokens, the decoder passes the step and 0 because its rows are rival hypotheses at the same
// place. Each row is looked up, scaled, given its position and finally normalised, in that order.
void CTransformer::embed(const STACK& stack, const std::vector<std::size_t>& ids, std::size_t first_position,
                         std::size_t position_step, bool zero_rows, Matrix& x) const {
    x.resize(Eigen::Index(ids.size()), Eigen::Index(d));
    // The first layer decides for the whole stack: if it has relative biases, no positions are
    // added to the embeddings.
    const bool relative = !stack.layers.front().self_attention.relative_bias.empty();
    // The test for no ids comes first because ids.size() - 1 would wrap around. Checking the last
    // position is enough, since positions never fall from row to row.
    if (!relative && !ids.empty())
        check_position(stack.positions, first_position + (ids.size() - 1) * position_step);
    const std::size_t half = d / 2;
    // The decoder's hypotheses all stand at one position: its sinusoid is computed once.
    std::vector<float> sinusoid(2 * half);
    std::optional<std::size_t> sinusoid_position;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto row = x.row(Eigen::Index(i));
        // Checked even when the row is to be zero, so a bad id is reported in either case.
        if (ids[i] >= stack.embeddings.rows)
            throw std::runtime_error("token id " + std::to_string(ids[i]) + " has no embedding");
        if (zero_rows)
            row.setZero();
        else
            weight_row(stack.embeddings, ids[i], row.data());
        // Only the embedding is scaled; the position is added afterwards at its full size.
        row *= stack.embedding_scale;
        if (relative)
            continue;
        const std::size_t position = first_position + i * position_step;
        if (stack.positions.rows() > 0) {
            row += stack.positions.row(Eigen::Index(position));
            continue;
        }
        // The optional starts empty and so differs from any position, which makes the first row
        // compute its sinusoid.
        if (sinusoid_position != position) {
            sinusoid_at(position, half, sinusoid);
            sinusoid_position = position;
        }
        // Runs over 2 × half columns, so with an odd width the last column gets no position.
        for (std::size_t j = 0; j < sinusoid.size(); ++j)
            row(Eigen::Index(j)) += sinusoid[j];
    }
    stack.embedding_norm.apply(x);
}

void CTransformer::feed_forward(const STACK& stack, const FEED_FORWARD& ffn, Matrix& x,
                                const COMPUTE_CONTEXT& compute) const {
    const Matrix h = normalised_input(stack, ffn.norm, x);
    Matrix inner;
    // The activation belongs to the inner projection alone. The gate below is a plain linear
    // product of the same input, multiplied in value by value.
    ffn.inner.apply(h, inner, compute, &stack.activation);
    if (ffn.gate.weight.data) {
        Matrix gate;
        ffn.gate.apply(h, gate, compute);
        inner.array() *= gate.array();
    }
    Matrix out;
    ffn.outer.apply(inner, out, compute);
    residual(stack, ffn.norm, out, x);
}

// Takes one source sequence and returns one row of d values per token. The whole sequence is
// computed at once, so there is no cache to keep.
Matrix CTransformer::encode(const std::vector<std::size_t>& ids, const COMPUTE_CONTEXT& compute) const {
    Matrix x;
    embed(encoder, ids, 0, 1, false, x);
    const std::size_t rows = ids.size();
    for (const LAYER& layer : encoder.layers) {
        const ATTENTION& attention = layer.self_attention;
        Matrix qkv;
        attention.input.apply(normalised_input(encoder, attention.norm, x), qkv, compute);
        Matrix context(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(d));
        // Queries, keys and values are the three blocks of d columns in each row of `qkv`, hence
        // the offsets d and 2 × d and the common stride of 3 × d. Keys on both sides of a query
        // count, so the buckets are bidirectional.
        attend({qkv.data(), 3 * d, rows, qkv.data() + d, qkv.data() + 2 * d, 3 * d, rows}, attention, encoder.heads, d,
               true, 0, context.data(), d);
        Matrix out;
        attention.output.apply(context, out, compute);
        residual(encoder, attention.norm, out, x);
        feed_forward(encoder, layer.feed_forward, x, compute);
    }
    encoder.final_norm.apply(x);
    return x;
}

// The source's keys and values stay the same throughout decoding, so they are computed once per
// decoder layer here and passed to each decode_step. Entry l belongs to layer l, and a row holds d
// key values followed by d value values.
std::vector<Matrix> CTransformer::project_memory(const Matrix& memory, const COMPUTE_CONTEXT& compute) const {
    std::vector<Matrix> projected(decoder.layers.size());
    for (std::size_t l = 0; l < decoder.layers.size(); ++l)
        decoder.layers[l].memory_attention.memory_projection.apply(memory, projected[l], compute);
    return projected;
}

// Advances each hypothesis by one token and returns raw logits, [hypothesis, vocabulary]. `ids`
// and `states` go together by index, and `step` must equal the number of steps already in the
// states, since keys are numbered by their place in that list. `alignment` may be null; otherwise
// it receives the source attention of the alignment layer.
Matrix CTransformer::decode_step(const std::vector<std::size_t>& ids, std::size_t step, const std::vector<Matrix>& memory,
                                 std::vector<DECODER_STATE>& states, const COMPUTE_CONTEXT& compute,
                                 Matrix* alignment) const {
    const std::size_t count = ids.size();
    const std::size_t layers = decoder.layers.size();
    Matrix x;
    embed(decoder, ids, step, 0, start_from_zero_embedding && step == 0, x);
    // One cache holds this step's rows for all hypotheses, and the states refer to it by shared
    // pointer and row number. Hypotheses with a common past can thus share it, and it lives as
    // long as some state still refers to it.
    auto cache = std::make_shared<STEP_CACHE>();
    cache->layers.resize(layers);
    // Per hypothesis, the key rows of its earlier steps and of this one; per layer the same rows
    // of that layer's caches.
    std::vector<std::vector<const float*>> self_rows(count);
    std::vector<const float*> memory_rows;
    std::vector<float> probabilities;
    for (std::size_t l = 0; l < layers; ++l) {
        const LAYER& layer = decoder.layers[l];
        const ATTENTION& self = layer.self_attention;
        // The projection is written straight into the cache, where later steps find its keys and
        // values. The reference stays valid because the layers were given their final number
        // above.
        Matrix& qkv = cache->layers[l];
        self.input.apply(normalised_input(decoder, self.norm, x), qkv, compute);
        for (std::size_t b = 0; b < count; ++b) {
            self_rows[b].clear();
            // A row holds query, key and value, so adding d skips the query: with d = 512, row 2
            // has its key at 2 × 1536 + 512 = 3584. The row number is the one the hypothesis had
            // in that earlier step, which need not be b.
            for (const DECODER_STATE::STEP& earlier : states[b].steps)
                self_rows[b].push_back(earlier.cache->layers[l].data() + earlier.row * 3 * d + d);
            // This step's own key goes last, at index `step`, so that the token also attends to
            // itself. It is added by hand because the states do not contain this step yet.
            self_rows[b].push_back(qkv.data() + b * 3 * d + d);
        }
        Matrix context(static_cast<Eigen::Index>(count), static_cast<Eigen::Index>(d));
        // The explicit reference return type keeps the list of rows from being copied for each
        // head.
        attend_step({qkv.data(), 3 * d, count, d, step}, [&](std::size_t b) -> const auto& { return self_rows[b]; },
                    self, decoder.heads, d, context.data(), nullptr, compute);
        Matrix out;
        self.output.apply(context, out, compute);
        residual(decoder, self.norm, out, x);

        const ATTENTION& cross = layer.memory_attention;
        Matrix queries;
        cross.input.apply(normalised_input(decoder, cross.norm, x), queries, compute);
        const Matrix& projected = memory[l];
        const std::size_t sources = std::size_t(projected.rows());
        memory_rows.clear();
        // All hypotheses look at the same source, so one list of rows serves them all.
        for (std::size_t j = 0; j < sources; ++j)
            memory_rows.push_back(projected.data() + j * 2 * d);
        const bool aligned = alignment && l == alignment_layer;
        // Sized only for the alignment layer; elsewhere it is empty and attend_step is given null.
        probabilities.assign(aligned ? count * decoder.heads * sources : 0, 0.0f);
        // The context matrix of the self-attention is reused, as its content has already gone into
        // the residual stream.
        attend_step({queries.data(), d, count, d, step}, [&](std::size_t) -> const auto& { return memory_rows; }, cross,
                    decoder.heads, d, context.data(), aligned ? probabilities.data() : nullptr, compute);
        if (aligned)
            average_heads(probabilities, count, decoder.heads, alignment_heads, sources, *alignment);
        cross.output.apply(context, out, compute);
        residual(decoder, cross.norm, out, x);
        feed_forward(decoder, layer.feed_forward, x, compute);
    }
    // Recorded only after the last layer: were the step in the states earlier, the following
    // layers would list its key twice.
    for (std::size_t b = 0; b < count; ++b)
        states[b].steps.push_back({cache, b});
    decoder.final_norm.apply(x);
    // The scale acts on the decoder's output before the projection, so a projection bias is not
    // scaled.
    if (output_scale != 1)
        x *= output_scale;
    Matrix logits;
    projection.apply(x, logits, compute);
    return logits;
}

}  // namespace qelt::seq2seq
