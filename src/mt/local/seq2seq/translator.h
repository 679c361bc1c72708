#pragma once
// Translates batches of token sequences with a sequence-to-sequence Transformer model: the model
// is read once through a ModelLoader, then each request runs greedy or beam search on the
// translator's own threads.

#include "mt/local/seq2seq/model_loader.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qelt::seq2seq {

class CTranslationRuntime;

struct ReplicaPoolConfig {
    // 0: one thread per processor core.
    std::size_t num_threads_per_replica = 0;
    // Requests are served one batch at a time; 0 means no queue limit of its own.
    long max_queued_batches = 0;
    // -1: threads are not pinned to cores.
    int cpu_core_offset = -1;
};

struct TranslationOptions {
    // 1 is greedy search.
    std::size_t beam_size = 2;
    // A beam stops once it has num_hypotheses × patience finished hypotheses and its best one is
    // done; only 1 is supported.
    float patience = 1;
    // A hypothesis's score is its log-probability divided by length^length_penalty.
    float length_penalty = 1;
    // Longer sources keep their first tokens and their end token.
    std::size_t max_input_length = 1024;
    // Counts the target prefix too.
    std::size_t max_decoding_length = 256;
    std::size_t min_decoding_length = 1;
    std::size_t num_hypotheses = 1;
    bool return_end_token = false;
    bool return_scores = false;
    // Never produce the unknown token.
    bool disable_unk = false;
    // Replace each produced unknown token with the source token it attends to most.
    bool replace_unknowns = false;
    // For tests: the raw output logits of every decoding step of each hypothesis.
    bool return_logits_vocab = false;
};

struct TranslationResult {
    std::vector<std::vector<std::string>> hypotheses;
    // One per hypothesis when return_scores is set.
    std::vector<float> scores;
    // One row of vocabulary-sized logits per decoding step, per hypothesis, when asked for.
    std::vector<std::vector<std::vector<float>>> logits;
};

struct ScoringResult {
    // The target followed by the end token.
    std::vector<std::string> tokens;
    // The log-probability of each token.
    std::vector<float> tokens_score;

    float cumulated_score() const;
};

// The runtime translates one example at a time; the batch type is kept for callers that name it.
enum class BatchType { Examples, Tokens };

class Translator {
public:
    // Reads the model through the loader's reader. Throws std::runtime_error with the reason when
    // the model cannot be loaded.
    Translator(const ModelLoader& loader, const ReplicaPoolConfig& config);
    ~Translator();
    Translator(const Translator&) = delete;
    Translator& operator=(const Translator&) = delete;

    // One result per source. Throws std::runtime_error when a request cannot be run (a source
    // longer than the model's stored position table, a prefix of another batch size).
    std::vector<TranslationResult> translate_batch(const std::vector<std::vector<std::string>>& source,
                                                   const TranslationOptions& options = {},
                                                   std::size_t max_batch_size = 0,
                                                   BatchType batch_type = BatchType::Examples);
    std::vector<TranslationResult> translate_batch(const std::vector<std::vector<std::string>>& source,
                                                   const std::vector<std::vector<std::string>>& target_prefix,
                                                   const TranslationOptions& options = {},
                                                   std::size_t max_batch_size = 0,
                                                   BatchType batch_type = BatchType::Examples);

    // How likely the model finds each target given its source, token by token. Throws
    // std::runtime_error like translate_batch.
    std::vector<ScoringResult> score_batch(const std::vector<std::vector<std::string>>& source,
                                           const std::vector<std::vector<std::string>>& target);

    std::size_t num_threads() const;

private:
    std::unique_ptr<CTranslationRuntime> runtime;
};

}  // namespace qelt::seq2seq
