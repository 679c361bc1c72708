#pragma once
// A Transformer encoder-decoder read from a model's variables: pre- or post-norm layers, layer
// or RMS norms, stored, learned or computed positions, relative position buckets, gated
// feed-forward layers. The encoder runs once per source; the decoder one step at a time for a
// set of hypotheses, each with its own cache of attention keys and values.

#include "mt/local/seq2seq/kernels.h"
#include "mt/local/seq2seq/model_file.h"
#include "mt/local/seq2seq/worker_team.h"

#include <Eigen/Core>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qelt::seq2seq {

using Matrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// Where products run: the kernels of one instruction set and the translator's threads.
struct COMPUTE_CONTEXT {
    const MATVEC_KERNELS* kernels = nullptr;
    CWorkerTeam* team = nullptr;
};

struct NORM {
    std::vector<float> gamma;
    // Empty for an RMS norm.
    std::vector<float> beta;
    float epsilon = 0;

    bool present() const { return !gamma.empty(); }
    void apply(Matrix& x) const;
};

enum class Activation { RELU, GELU_TANH, SWISH, GELU, GELU_SIGMOID, TANH, SIGMOID };

struct LINEAR {
    WEIGHT_MATRIX weight;
    std::vector<float> bias;

    // y = x·Wᵀ + b, the rows of W shared out among the threads; with `activation`, act(x·Wᵀ + b).
    void apply(const Matrix& x, Matrix& y, const COMPUTE_CONTEXT& compute,
               const Activation* activation = nullptr) const;
};

struct ATTENTION {
    NORM norm;
    // Self-attention: fused queries, keys, values. Encoder-decoder attention: queries only, with
    // keys and values fused in `memory_projection`.
    LINEAR input;
    LINEAR memory_projection;
    LINEAR output;
    float queries_scale = 1;
    // [buckets, heads] when the layer adds relative position biases.
    std::vector<float> relative_bias;
    int max_distance = 128;
};

struct FEED_FORWARD {
    NORM norm;
    LINEAR inner;
    // Present in gated layers: act(inner·x) ⊙ (gate·x).
    LINEAR gate;
    LINEAR outer;
};

struct LAYER {
    ATTENTION self_attention;
    ATTENTION memory_attention;
    FEED_FORWARD feed_forward;
};


struct STACK {
    std::size_t heads = 0;
    bool pre_norm = true;
    Activation activation = Activation::RELU;
    WEIGHT_MATRIX embeddings;
    float embedding_scale = 1;
    // [rows, d]; empty: computed sinusoidal positions, unless the layers use relative biases.
    Matrix positions;
    NORM embedding_norm;
    std::vector<LAYER> layers;
    NORM final_norm;
};

// The self-attention inputs of the decoder at one step, per decoder layer [hypotheses, 3d]: row i,
// the query, key and value, belongs to the step's hypothesis i. Later steps read its keys and
// values; the queries stay in place, which saves copying the rest out.
struct STEP_CACHE {
    std::vector<Matrix> layers;
};

// One hypothesis's cache of attention keys and values: per step so far, that step's cache and the
// hypothesis's row there. Hypotheses with a common history share the steps' caches, so a beam that
// gives one hypothesis several continuations copies only these references.
struct DECODER_STATE {
    struct STEP {
        std::shared_ptr<const STEP_CACHE> cache;
        std::size_t row = 0;
    };
    std::vector<STEP> steps;
};

class CTransformer {
public:
    // An error text when the variables do not make a model this runtime can run.
    std::string build(const CModelVariables& variables, float configured_epsilon);

    std::size_t width() const { return d; }
    std::size_t source_vocabulary_size() const { return encoder.embeddings.rows; }
    std::size_t target_vocabulary_size() const { return projection.weight.rows; }

    // Source token ids → the encoder's output [S, d]. Throws std::runtime_error beyond a stored
    // position table.
    Matrix encode(const std::vector<std::size_t>& ids, const COMPUTE_CONTEXT& compute) const;
    // Per decoder layer the keys and values of the encoder output, [S, 2d].
    std::vector<Matrix> project_memory(const Matrix& memory, const COMPUTE_CONTEXT& compute) const;
    // One step for every hypothesis: `ids` are their last tokens, `step` the position of this step.
    // Returns the logits [hypotheses, V] and appends to each state. With `alignment`, also how each
    // hypothesis attends to the source tokens [hypotheses, S] in the model's alignment layer and heads.
    Matrix decode_step(const std::vector<std::size_t>& ids, std::size_t step, const std::vector<Matrix>& memory,
                       std::vector<DECODER_STATE>& states, const COMPUTE_CONTEXT& compute,
                       Matrix* alignment = nullptr) const;

private:
    // Row i takes the position first_position + i × position_step: the encoder's tokens follow
    // each other, the decoder's hypotheses all stand at the same step.
    void embed(const STACK& stack, const std::vector<std::size_t>& ids, std::size_t first_position,
               std::size_t position_step, bool zero_rows, Matrix& x) const;
    void feed_forward(const STACK& stack, const FEED_FORWARD& ffn, Matrix& x, const COMPUTE_CONTEXT& compute) const;

    std::size_t d = 0;
    STACK encoder;
    STACK decoder;
    LINEAR projection;
    float output_scale = 1;
    std::size_t alignment_layer = 0;
    std::size_t alignment_heads = 1;
    bool start_from_zero_embedding = false;
};

}  // namespace qelt::seq2seq
