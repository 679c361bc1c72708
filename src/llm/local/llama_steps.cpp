/*
 * Prepares llama.cpp contexts and samplers from one parameter block, turns text into tokens and
 * back, and evaluates tokens within a context of fixed size. The position count belongs to the
 * caller and is passed by reference: decode_batch raises it, while shift_context and
 * group_attention lower it as they renumber the context's memory. The count and that memory have
 * to change together, and room has to be made before the batch that needs it.
 */
#include "llm/local/llama_steps.h"

#include <algorithm>

namespace qelt::llm {

// Settings not named here keep llama.cpp's defaults. The block's sizes are signed and the
// context's unsigned, so a negative size would turn into a huge one.
llama_context_params context_parameters(const LLAMA_PARAMETERS& block) {
    llama_context_params params = llama_context_default_params();
    params.n_ctx = static_cast<std::uint32_t>(block.context_size);
    params.n_batch = static_cast<std::uint32_t>(block.batch_size);
    params.n_ubatch = static_cast<std::uint32_t>(block.micro_batch_size);
    params.n_threads = block.threads;
    params.n_threads_batch = block.threads;
    return params;
}

LLAMA_SAMPLER make_sampler(const LLAMA_PARAMETERS& block, const llama_vocab* vocab) {
    // The chain takes ownership of each sampler added to it, so freeing the chain frees them too.
    llama_sampler* chain = llama_sampler_chain_init(llama_sampler_chain_default_params());
    llama_sampler_chain_add(chain, llama_sampler_init_penalties(llama_vocab_n_tokens(vocab), block.penalty_window,
                                                                block.repeat_penalty, block.frequency_penalty,
                                                                block.presence_penalty));
    llama_sampler_chain_add(chain, llama_sampler_init_top_k(block.top_k));
    // The 1 keeps at least one candidate alive however strict the threshold is; the same holds for
    // top-p and min-p below.
    llama_sampler_chain_add(chain, llama_sampler_init_typical(block.typical_p, 1));
    llama_sampler_chain_add(chain, llama_sampler_init_top_p(block.top_p, 1));
    llama_sampler_chain_add(chain, llama_sampler_init_min_p(block.min_p, 1));
    llama_sampler_chain_add(chain, llama_sampler_init_temp_ext(block.temperature, block.dynamic_range, block.exponent));
    // This sampler picks the token, so it has to come after the ones that narrow and reweight the
    // candidates.
    llama_sampler_chain_add(chain, llama_sampler_init_dist(block.seed));
    return {chain, llama_sampler_free};
}

std::vector<llama_token> tokenize(const llama_vocab* vocab, std::string_view text, bool add_special) {
    // A first guess of one token per byte plus two for added special tokens: "abc" gets room for
    // 5.
    std::vector<llama_token> tokens(text.size() + 2);
    std::int32_t count = llama_tokenize(vocab, text.data(), static_cast<std::int32_t>(text.size()), tokens.data(),
                                        static_cast<std::int32_t>(tokens.size()), add_special, true);
    // A negative count is the room needed with its sign turned: -9 means 9 tokens, so the second
    // call gets exactly that.
    if (count < 0) {
        tokens.resize(static_cast<std::size_t>(-count));
        count = llama_tokenize(vocab, text.data(), static_cast<std::int32_t>(text.size()), tokens.data(),
                               static_cast<std::int32_t>(tokens.size()), add_special, true);
    }
    // Cuts the unused tail off; if the second call fails as well, the result is an empty list.
    tokens.resize(static_cast<std::size_t>(std::max(count, 0)));
    return tokens;
}

// A token may carry only some bytes of a UTF-8 character, so a single piece is not necessarily
// valid text by itself.
std::string piece_of(const llama_vocab* vocab, llama_token token) {
    char buffer[256];
    const std::int32_t size = llama_token_to_piece(vocab, token, buffer, sizeof buffer, 0, false);
    if (size >= 0) return std::string(buffer, static_cast<std::size_t>(size));
    // A negative size is the length needed, as with llama_tokenize.
    std::string text(static_cast<std::size_t>(-size), '\0');
    llama_token_to_piece(vocab, token, text.data(), static_cast<std::int32_t>(text.size()), 0, false);
    return text;
}

std::string check_group_attention(const LLAMA_PARAMETERS& block) {
    const std::int32_t factor = block.group_attention_factor;
    if (factor == 1) return {};
    // Has to come before the remainder below, which would divide by zero for a factor of 0.
    if (factor <= 0) return "grp_attn_n must be positive";
    if (block.group_attention_width % factor != 0) return "grp_attn_w must be a multiple of grp_attn_n";
    return {};
}

void shift_context(llama_context* context, std::int32_t& evaluated, std::int32_t batch, std::int32_t keep,
                   std::int32_t limit) {
    // With limit 512, keep 0, 500 evaluated and a batch of 12, the sum reaches the limit:
    // positions 0 to 249 go, 250 to 499 become 0 to 249, and evaluated drops to 250.
    if (evaluated + batch < limit) return;
    const std::int32_t discard = (evaluated - keep) / 2;
    llama_memory_t memory = llama_get_memory(context);
    llama_memory_seq_rm(memory, 0, keep, keep + discard);
    // Closes the gap left by the removal, so that positions run on without a break up to the new
    // count.
    llama_memory_seq_add(memory, 0, keep + discard, evaluated, -discard);
    evaluated -= discard;
}

void group_attention(llama_context* context, std::int32_t& evaluated, std::int32_t& start, std::int32_t factor,
                     std::int32_t width) {
    llama_memory_t memory = llama_get_memory(context);
    // With factor 2 and width 512, the first pass at 512 positions squeezes them into 0 to 255,
    // leaving evaluated and start at 256. The next pass waits for 768: ib is 1, bd 256 and dd
    // -512, so 256 to 767 move to 512 to 1023, are halved to 256 to 511, and both counters end at
    // 512. The width must be a multiple of the factor, as check_group_attention demands.
    while (evaluated >= start + width) {
        const std::int32_t ib = (factor * start) / width;
        const std::int32_t bd = (width / factor) * (factor - 1);
        const std::int32_t dd = (width / factor) - ib * bd - width;
        llama_memory_seq_add(memory, 0, start, evaluated, ib * bd);
        llama_memory_seq_div(memory, 0, start + ib * bd, start + ib * bd + width, factor);
        // Positions past the window are not divided; they move down to follow directly after the
        // compressed block.
        llama_memory_seq_add(memory, 0, start + ib * bd + width, evaluated + ib * bd, dd);
        evaluated -= bd;
        start += width / factor;
    }
}

std::int32_t decode_batch(llama_context* context, const std::vector<llama_token>& batch, std::int32_t chunk,
                          std::int32_t& evaluated) {
    // llama_batch_get_one takes a mutable pointer but does not write through it.
    auto* tokens = const_cast<llama_token*>(batch.data());
    // A context smaller than the batch size takes smaller batches; a larger one would abort.
    chunk = std::min(chunk, static_cast<std::int32_t>(llama_n_batch(context)));
    // With 1200 tokens and a chunk of 512 the passes take 512, 512 and 176. The chunk must be
    // positive, or the loop would not advance.
    for (std::size_t at = 0; at < batch.size(); at += static_cast<std::size_t>(chunk)) {
        const auto count = static_cast<std::int32_t>(std::min(batch.size() - at, static_cast<std::size_t>(chunk)));
        if (const std::int32_t result = llama_decode(context, llama_batch_get_one(tokens + at, count)); result != 0)
            return result;
        // Counted only after success, so on a failure the caller's count covers just the chunks
        // that were decoded.
        evaluated += count;
    }
    return 0;
}

}  // namespace qelt::llm
