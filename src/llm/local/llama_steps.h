#pragma once
// The llama.cpp steps that one-shot generation and conversations share: context and sampler
// set-up, tokens to and from text, evaluation in chunks and making room in a full context.

#include "llm/local/llama_engine.h"

#include <llama.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::llm {

using LLAMA_SAMPLER = std::unique_ptr<llama_sampler, decltype(&llama_sampler_free)>;

llama_context_params context_parameters(const LLAMA_PARAMETERS& block);
// The samplers in their order: penalties, top-k, typical, top-p, min-p, temperature, then the draw.
LLAMA_SAMPLER make_sampler(const LLAMA_PARAMETERS& block, const llama_vocab* vocab);

// Special tokens written in the text are read as such.
std::vector<llama_token> tokenize(const llama_vocab* vocab, std::string_view text, bool add_special);
std::string piece_of(const llama_vocab* vocab, llama_token token);

// Why the group-attention values cannot be used; empty when they can.
std::string check_group_attention(const LLAMA_PARAMETERS& block);
// Makes room in the context before a batch: half of the positions after the kept ones go.
void shift_context(llama_context* context, std::int32_t& evaluated, std::int32_t batch, std::int32_t keep,
                   std::int32_t limit);
// Compresses positions by the group-attention factor once they pass the window.
void group_attention(llama_context* context, std::int32_t& evaluated, std::int32_t& start, std::int32_t factor,
                     std::int32_t width);
// Evaluates the batch in chunks of at most `chunk` tokens (and no more than the context takes at
// once) after the evaluated positions, which
// grow with each chunk; the first non-zero result of llama_decode, else 0.
std::int32_t decode_batch(llama_context* context, const std::vector<llama_token>& batch, std::int32_t chunk,
                          std::int32_t& evaluated);

}  // namespace qelt::llm
