/*
 * Translates and scores token sequences with one loaded model, taking the sentences of a batch one
 * at a time. A source goes from tokens to ids, through the encoder, to each decoder layer's keys
 * and values; the search or the scorer then runs the decoder on these, and ids are turned back
 * into tokens. Loading happens in the runtime's constructor, where each stage uses what earlier
 * ones read. The batch calls hold the runtime's mutex from the first sentence to the last, so
 * concurrent callers take turns with the model and its threads.
 */
#include "mt/local/seq2seq/translator.h"

#include "mt/local/seq2seq/model_config.h"
#include "mt/local/seq2seq/model_file.h"
#include "mt/local/seq2seq/search.h"
#include "mt/local/seq2seq/transformer.h"
#include "mt/local/seq2seq/vocabulary.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace qelt::seq2seq {

namespace {

// Adds the model's id to the error text, so that a failure at any loading stage names the model it
// concerns.
[[noreturn]] void fail_load(const ModelReader& reader, const std::string& error) {
    throw std::runtime_error("cannot load the model " + reader.get_model_id() + ": " + error);
}

// How many tokens at the end survive a cut to `limit`: the end token, or the end token and the one
// token (a language code) after it.
std::size_t kept_tail(const std::vector<std::size_t>& ids, std::size_t limit, std::size_t end_id) {
    // For ids ending in the end token and a language code the tail is 2. With a limit of 1 the
    // minimum makes it 1, and only the code survives; without it, limit − tail in the cut would
    // wrap around.
    std::size_t tail = 0;
    if (!ids.empty() && ids.back() == end_id)
        tail = 1;
    else if (ids.size() >= 2 && ids[ids.size() - 2] == end_id)
        tail = 2;
    return std::min(tail, limit);
}

// Keeps the first limit − tail items and the last `tail`.
template <typename T>
void cut_keeping_tail(std::vector<T>& items, std::size_t limit, std::size_t tail) {
    // Needs tail ≤ limit ≤ size. With six items, limit 4 and tail 1, item 5 moves to index 3 and
    // the resize drops the rest, leaving items 0, 1, 2 and 5. The move must come before the
    // resize, which would otherwise destroy the tail.
    std::move(items.end() - std::ptrdiff_t(tail), items.end(), items.begin() + std::ptrdiff_t(limit - tail));
    items.resize(limit);
}

// The source token that an output position attends to most.
const std::string& most_attended(const std::vector<float>& attention, const std::vector<std::string>& positions) {
    // The first of equal maxima wins. The attention must not be empty, and `positions` must have
    // an entry for each of its weights, since the index is used unchecked.
    const auto top = std::max_element(attention.begin(), attention.end());
    return positions[std::size_t(top - attention.begin())];
}

// An empty source counts as having no content too, because all_of is true for an empty range.
bool has_no_content(const std::vector<std::string>& source, const std::string& end_token) {
    return std::all_of(source.begin(), source.end(), [&](const std::string& token) { return token == end_token; });
}

}  // namespace

// Owns all that one model needs to run. Its translate and score take no lock themselves: the
// caller must hold `mutex` around them.
class CTranslationRuntime {
public:
    // `compute` keeps a pointer to `team`, so `team` has to stay declared before it: members are
    // built in declaration order and destroyed in reverse.
    CTranslationRuntime(const ModelLoader& loader, const ReplicaPoolConfig& config)
        : team(config.num_threads_per_replica), compute{&matvec_kernels(active_kernel_set()), &team} {
        if (!loader.model_reader)
            throw std::runtime_error("cannot load a model without a reader");
        ModelReader& reader = *loader.model_reader;
        load_variables(reader);
        // The order matters: the vocabularies need the unknown token from the settings, and the
        // model needs the variables and the configured epsilon.
        if (std::string error = read_model_config(reader, settings); !error.empty())
            fail_load(reader, error);
        if (std::string error = read_vocabularies(reader, settings.unk_token, vocabularies); !error.empty())
            fail_load(reader, error);
        if (std::string error = model.build(variables, settings.layer_norm_epsilon); !error.empty())
            fail_load(reader, error);
        // Possible only after the build, which sets the number of output rows. It ensures that
        // each id the output layer can produce has a token; a larger vocabulary is accepted.
        if (vocabularies.target->size() < model.target_vocabulary_size())
            fail_load(reader, "the target vocabulary is smaller than the output layer");
    }

    TranslationResult translate(const std::vector<std::string>& source, const std::vector<std::string>& prefix,
                                const TranslationOptions& options) {
        const CVocabulary& target = *vocabularies.target;
        TranslationResult result;
        // Nothing to translate: the model is not run, and each requested hypothesis is just the
        // prefix with score 0. At least one is returned, as in a real search.
        if (has_no_content(source, settings.eos_token)) {
            result.hypotheses.assign(std::max<std::size_t>(1, options.num_hypotheses), prefix);
            if (options.return_scores)
                result.scores.assign(result.hypotheses.size(), 0.0f);
            return result;
        }
        // Filled by encode with the tokens after any cut, so its indices match the source
        // positions that the attention weights refer to.
        std::vector<std::string> positions;
        const std::vector<Matrix> memory = encode(source, options.max_input_length, &positions);
        const SEARCH_SETTINGS search = search_settings(options);
        const std::vector<std::size_t> input = decoder_input(prefix);
        for (SEARCH_HYPOTHESIS& hypothesis : run_search(model, memory, input, search, compute)) {
            std::vector<std::string>& tokens = result.hypotheses.emplace_back();
            for (std::size_t t = 0; t < hypothesis.ids.size(); ++t) {
                const std::size_t id = hypothesis.ids[t];
                // Skipping leaves t in step with `hypothesis.attention`, which is indexed by the
                // place in `ids`, not by the number of tokens kept.
                if (id == search.end_id && !options.return_end_token)
                    continue;
                // Only produced tokens are replaced; the caller's prefix stays as given.
                const bool replaced = options.replace_unknowns && id == target.unknown_id() && t + 1 >= input.size() &&
                                      t < hypothesis.attention.size();
                tokens.push_back(replaced ? most_attended(hypothesis.attention[t], positions) : target.token(id));
            }
            if (options.return_scores)
                result.scores.push_back(hypothesis.score);
            if (options.return_logits_vocab)
                result.logits.push_back(std::move(hypothesis.logits));
        }
        return result;
    }

    ScoringResult score(const std::vector<std::string>& source, const std::vector<std::string>& target_tokens) {
        ScoringResult result;
        // The result stays empty, without even the end token, and its cumulated score is 0.
        if (has_no_content(source, settings.eos_token))
            return result;
        const CVocabulary& target = *vocabularies.target;
        std::vector<std::size_t> input = decoder_input(target_tokens);
        // Added after decoder_input, so that its check for an empty input sees only the start
        // token and the target.
        input.push_back(target.id(settings.eos_token));
        // Index 0 is left out because it is only fed to the decoder; the tokens from index 1 on
        // are the ones to be predicted.
        for (std::size_t i = 1; i < input.size(); ++i)
            check_output_id(input[i]);
        // The source is cut to the default input limit here, as scoring takes no options.
        result.tokens_score = score_tokens(model, encode(source, TranslationOptions().max_input_length), input, compute);
        result.tokens = target_tokens;
        result.tokens.push_back(settings.eos_token);
        return result;
    }

    // Held by the batch calls for their whole run, since the sentences share `team`.
    std::mutex mutex;
    CWorkerTeam team;

private:
    void load_variables(ModelReader& reader) {
        auto file = reader.get_file("model.bin", true);
        if (!file)
            fail_load(reader, "missing model.bin");
        if (std::string error = variables.read(*file); !error.empty())
            fail_load(reader, error);
    }

    // A vocabulary may hold more tokens than the output layer has rows (an appended unknown
    // token, a damaged model); a token the decoder must score needs a row.
    std::size_t check_output_id(std::size_t id) const {
        // Ids run from 0, so with 100 output rows id 99 passes and id 100 throws. The check comes
        // before the search or scoring, which would look for that id's logit.
        if (id >= model.target_vocabulary_size())
            throw std::runtime_error("the token " + vocabularies.target->token(id) + " has no output of the model");
        return id;
    }

    // Per decoder layer the keys and values of the encoded source.
    std::vector<Matrix> encode(const std::vector<std::string>& source, std::size_t max_input_length,
                               std::vector<std::string>* positions = nullptr) const {
        return model.project_memory(model.encode(source_ids(source, max_input_length, positions), compute), compute);
    }

    // The start token, then the target prefix.
    std::vector<std::size_t> decoder_input(const std::vector<std::string>& prefix) const {
        const CVocabulary& target = *vocabularies.target;
        std::vector<std::size_t> ids;
        if (settings.decoder_start_token)
            ids.push_back(target.id(*settings.decoder_start_token));
        for (const std::string& token : prefix)
            ids.push_back(target.id(token));
        // Happens when the model configures no start token and the caller gives no prefix: the
        // decoder would have no first token to read.
        if (ids.empty())
            throw std::runtime_error("the model needs a target prefix to start decoding");
        return ids;
    }

    // The encoder's input: the configured start and end around the source, cut to the limit; with
    // `positions`, the token of each position too.
    std::vector<std::size_t> source_ids(const std::vector<std::string>& source, std::size_t max_input_length,
                                        std::vector<std::string>* positions) const {
        const CVocabulary& vocabulary = *vocabularies.source;
        std::vector<std::string> tokens;
        if (settings.add_source_bos)
            tokens.push_back(settings.bos_token);
        tokens.insert(tokens.end(), source.begin(), source.end());
        if (settings.add_source_eos)
            tokens.push_back(settings.eos_token);
        std::vector<std::size_t> ids;
        for (const std::string& token : tokens)
            ids.push_back(vocabulary.id(token));
        // A limit of 0 means no cut. The limit counts the added start and end tokens too.
        if (max_input_length > 0 && ids.size() > max_input_length) {
            // The tail is taken from the uncut ids and used for both lists, so that tokens[i]
            // still names ids[i] afterwards. `tokens` keeps the caller's spelling even where the
            // vocabulary has no entry, which is what makes it useful for replacing unknown output
            // tokens.
            const std::size_t tail = kept_tail(ids, max_input_length, vocabulary.id(settings.eos_token));
            cut_keeping_tail(ids, max_input_length, tail);
            cut_keeping_tail(tokens, max_input_length, tail);
        }
        if (positions)
            *positions = std::move(tokens);
        return ids;
    }

    // Throws when the end token has no output row, before any decoding starts.
    SEARCH_SETTINGS search_settings(const TranslationOptions& options) const {
        const CVocabulary& target = *vocabularies.target;
        SEARCH_SETTINGS search;
        search.beam_size = options.beam_size;
        search.length_penalty = options.length_penalty;
        search.max_length = options.max_decoding_length;
        search.min_length = options.min_decoding_length;
        search.num_hypotheses = std::max<std::size_t>(1, options.num_hypotheses);
        search.end_id = check_output_id(target.id(settings.eos_token));
        // An unknown token beyond the output rows can't be produced, so there is nothing to
        // disable and `disabled_id` keeps its default.
        if (options.disable_unk && target.unknown_id() < model.target_vocabulary_size())
            search.disabled_id = target.unknown_id();
        search.keep_logits = options.return_logits_vocab;
        // Attention is asked for only when unknown tokens are to be replaced, its one use in
        // translate.
        search.keep_attention = options.replace_unknowns;
        return search;
    }

    COMPUTE_CONTEXT compute;
    CModelVariables variables;
    MODEL_CONFIG settings;
    MODEL_VOCABULARIES vocabularies;
    CTransformer model;
};

Translator::Translator(const ModelLoader& loader, const ReplicaPoolConfig& config)
    : runtime(std::make_unique<CTranslationRuntime>(loader, config)) {}

// Defined here, where CTranslationRuntime is complete, as unique_ptr needs to delete it.
Translator::~Translator() = default;

std::vector<TranslationResult> Translator::translate_batch(const std::vector<std::vector<std::string>>& source,
                                                           const TranslationOptions& options,
                                                           std::size_t max_batch_size, BatchType batch_type) {
    return translate_batch(source, {}, options, max_batch_size, batch_type);
}

std::vector<TranslationResult> Translator::translate_batch(const std::vector<std::vector<std::string>>& source,
                                                           const std::vector<std::vector<std::string>>& target_prefix,
                                                           const TranslationOptions& options, std::size_t, BatchType) {
    // An empty prefix batch means no prefixes at all; otherwise there must be one per source,
    // though each may itself be empty.
    if (!target_prefix.empty() && target_prefix.size() != source.size())
        throw std::invalid_argument("the target prefix batch does not match the source batch");
    std::lock_guard lock(runtime->mutex);
    std::vector<TranslationResult> results;
    results.reserve(source.size());
    // A named object gives both arms of the conditional below the same const lvalue type, so the
    // chosen prefix is passed by reference rather than copied.
    static const std::vector<std::string> no_prefix;
    for (std::size_t i = 0; i < source.size(); ++i)
        results.push_back(runtime->translate(source[i], target_prefix.empty() ? no_prefix : target_prefix[i], options));
    return results;
}

std::vector<ScoringResult> Translator::score_batch(const std::vector<std::vector<std::string>>& source,
                                                   const std::vector<std::vector<std::string>>& target) {
    // Unlike the prefixes of a translation, targets can't be left out: an empty batch is accepted
    // only for an empty source batch.
    if (target.size() != source.size())
        throw std::invalid_argument("the target batch does not match the source batch");
    std::lock_guard lock(runtime->mutex);
    std::vector<ScoringResult> results;
    results.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        results.push_back(runtime->score(source[i], target[i]));
    return results;
}

// The plain sum over the tokens, not divided by their number, so longer targets add more terms.
float ScoringResult::cumulated_score() const {
    float total = 0;
    for (const float score : tokens_score)
        total += score;
    return total;
}

std::size_t Translator::num_threads() const { return runtime->team.size(); }

}  // namespace qelt::seq2seq
