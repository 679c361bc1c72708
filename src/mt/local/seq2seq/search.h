#pragma once
// Greedy and beam search over the decoder, from the start token and a forced target prefix to the
// end token or the length limit.

#include "mt/local/seq2seq/transformer.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace qelt::seq2seq {

struct SEARCH_SETTINGS {
    std::size_t beam_size = 2;
    float length_penalty = 1;
    std::size_t max_length = 256;
    std::size_t min_length = 1;
    std::size_t num_hypotheses = 1;
    std::size_t end_id = 0;
    // Set: the unknown token is never produced.
    std::optional<std::size_t> disabled_id;
    bool keep_logits = false;
    // Keep, per step, how the hypothesis attends to the source (the model's alignment heads).
    bool keep_attention = false;
};

struct SEARCH_HYPOTHESIS {
    // The prefix, the produced tokens and, when the hypothesis finished, the end token.
    std::vector<std::size_t> ids;
    float score = 0;
    // Raw logits per step, disabled tokens at the lowest float.
    std::vector<std::vector<float>> logits;
    // Per token, the attention over the source positions of the step that chose it.
    std::vector<std::vector<float>> attention;
};

// Best first. `decoder_input` holds the start token followed by the prefix; the first token
// starts decoding and the others are forced.
std::vector<SEARCH_HYPOTHESIS> run_search(const CTransformer& model, const std::vector<Matrix>& memory,
                                          const std::vector<std::size_t>& decoder_input,
                                          const SEARCH_SETTINGS& settings, const COMPUTE_CONTEXT& compute);

// Forced decoding: the log-probability of each token of `decoder_input` after the first, given the
// tokens before it.
std::vector<float> score_tokens(const CTransformer& model, const std::vector<Matrix>& memory,
                                const std::vector<std::size_t>& decoder_input, const COMPUTE_CONTEXT& compute);

}  // namespace qelt::seq2seq
