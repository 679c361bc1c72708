#include "mt/local/seq2seq/search.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qelt::seq2seq {

namespace {

constexpr float disabled_logit = std::numeric_limits<float>::lowest();

struct LIVE_HYPOTHESIS {
    SEARCH_HYPOTHESIS hypothesis;
    // Sum of the log-probabilities of the produced tokens; forced prefix tokens add nothing.
    float log_probability = 0;
};

struct CANDIDATE {
    float log_probability;
    std::size_t parent;
    std::size_t id;
};

// Tokens the decoder may not produce at this step, removed from the distribution itself: the
// unknown token when disabled, and the end token before the minimum length.
void disable_tokens(const SEARCH_SETTINGS& settings, std::size_t step, Matrix& logits) {
    if (step < settings.min_length)
        logits.col(Eigen::Index(settings.end_id)).setConstant(disabled_logit);
    if (settings.disabled_id)
        logits.col(Eigen::Index(*settings.disabled_id)).setConstant(disabled_logit);
}

// The log-probabilities of a row of logits are logit − (max + log Σ exp(logit − max)).
float log_normaliser(const float* row, std::size_t size, const COMPUTE_CONTEXT& compute) {
    const EXP_SUM exp_sum = compute.kernels->exp_sum(row, size);
    return exp_sum.largest + std::log(exp_sum.sum);
}

// Row by row, a row per thread: a beam's rows span the whole vocabulary.
void log_softmax(Matrix& logits, const COMPUTE_CONTEXT& compute) {
    compute.team->parallel_for(std::size_t(logits.rows()), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            auto row = logits.row(Eigen::Index(i));
            row.array() -= log_normaliser(row.data(), std::size_t(row.size()), compute);
        }
    });
}

float penalised(float log_probability, std::size_t length, float penalty) {
    if (penalty == 0 || length == 0)
        return log_probability;
    return log_probability / std::pow(float(length), penalty);
}

// Adds `candidate` to `best`, kept sorted best first with at most `count` entries; equal scores keep
// the order in which they came, and a score that is not a number never counts as better.
void insert_candidate(const CANDIDATE& candidate, std::size_t count, std::vector<CANDIDATE>& best) {
    const auto worse = [](float total, const CANDIDATE& kept) { return total > kept.log_probability; };
    best.insert(std::upper_bound(best.begin(), best.end(), candidate.log_probability, worse), candidate);
    if (best.size() > count)
        best.pop_back();
}

// Most candidates lose to the last one kept and cost this one comparison.
inline void keep_if_better(const CANDIDATE& candidate, std::size_t count, std::vector<CANDIDATE>& best) {
    if (best.size() == count && !(candidate.log_probability > best.back().log_probability))
        return;
    insert_candidate(candidate, count, best);
}

// The best `count` continuations of one hypothesis, from its raw logits, in token order.
std::vector<CANDIDATE> row_candidates(const float* logits, std::size_t vocabulary, float log_probability,
                                      std::size_t parent, std::size_t count, const COMPUTE_CONTEXT& compute) {
    const float normaliser = log_normaliser(logits, vocabulary, compute);
    std::vector<CANDIDATE> best;
    best.reserve(count + 1);
    // The score grows with the logit (never falls), so a logit no larger than that of the last one
    // kept cannot score better than it: most tokens are turned away on their raw logit, many at a
    // time.
    float last_logit = -std::numeric_limits<float>::infinity();
    for (std::size_t id = 0; id < vocabulary; ++id) {
        if (best.size() == count)
            id += compute.kernels->first_above(logits + id, vocabulary - id, last_logit);
        if (id == vocabulary)
            break;
        keep_if_better({log_probability + (logits[id] - normaliser), parent, id}, count, best);
        if (best.size() == count)
            last_logit = logits[best.back().id];
    }
    std::sort(best.begin(), best.end(), [](const CANDIDATE& a, const CANDIDATE& b) { return a.id < b.id; });
    return best;
}

// The best `count` continuations over all live hypotheses, best first, equal scores in hypothesis
// and token order. Each hypothesis's row is normalised and searched on its own thread; the best
// overall are among the best of each row, which are then merged in the order a single pass over
// the rows would meet them.
std::vector<CANDIDATE> best_candidates(const Matrix& logits, const std::vector<LIVE_HYPOTHESIS>& live,
                                       std::size_t count, const COMPUTE_CONTEXT& compute) {
    std::vector<CANDIDATE> best;
    if (count == 0)
        return best;
    const std::size_t vocabulary = std::size_t(logits.cols());
    std::vector<std::vector<CANDIDATE>> per_row(live.size());
    compute.team->parallel_for(live.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t h = begin; h < end; ++h)
            per_row[h] = row_candidates(logits.data() + h * vocabulary, vocabulary, live[h].log_probability, h, count,
                                        compute);
    });
    best.reserve(count + 1);
    for (const std::vector<CANDIDATE>& row : per_row)
        for (const CANDIDATE& candidate : row)
            keep_if_better(candidate, count, best);
    return best;
}

// Row i of `rows` joins the per-step record `member` of live hypothesis i.
void append_rows(const Matrix& rows, std::vector<std::vector<float>> SEARCH_HYPOTHESIS::*member,
                 std::vector<LIVE_HYPOTHESIS>& live) {
    for (std::size_t i = 0; i < live.size(); ++i) {
        const auto row = rows.row(Eigen::Index(i));
        (live[i].hypothesis.*member).emplace_back(row.data(), row.data() + row.size());
    }
}

// The attention caches of the kept hypotheses: a parent's list of step caches moves to its last
// child and is copied (references only) for the others.
std::vector<DECODER_STATE> inherit_states(std::vector<DECODER_STATE> parents, const std::vector<std::size_t>& kept) {
    std::vector<std::size_t> uses(parents.size(), 0);
    for (const std::size_t parent : kept)
        ++uses[parent];
    std::vector<DECODER_STATE> children;
    children.reserve(kept.size());
    for (const std::size_t parent : kept)
        children.push_back(--uses[parent] == 0 ? std::move(parents[parent]) : parents[parent]);
    return children;
}

// The live hypotheses with their attention caches and last tokens, and the hypotheses that ended.
class CBeam {
public:
    CBeam(const SEARCH_SETTINGS& settings, std::size_t start_id)
        : settings(settings), width(std::max<std::size_t>(1, settings.beam_size)), live(1), states(1),
          last{start_id} {}

    bool empty() const { return live.empty(); }
    std::vector<DECODER_STATE>& caches() { return states; }
    const std::vector<std::size_t>& last_tokens() const { return last; }
    std::vector<LIVE_HYPOTHESIS>& hypotheses() { return live; }

    // Every hypothesis takes the prefix token `id`: forced tokens cost nothing and do not widen the
    // beam.
    void force(std::size_t id, bool last_step) {
        for (std::size_t i = 0; i < live.size(); ++i) {
            last[i] = id;
            live[i].hypothesis.ids.push_back(id);
            if (last_step)
                finish(std::move(live[i]));
        }
    }

    // Continues with the best 2 × width candidates: an ended one among the first `width` is kept as
    // finished and hands its place to the next unfinished one from the second half. Right after a
    // forced prefix an end token below the best candidate neither ends a hypothesis nor hands its
    // place on: the beam is one narrower for a step.
    void extend(const Matrix& logits, bool first_after_prefix, bool last_step, const COMPUTE_CONTEXT& compute) {
        const std::vector<CANDIDATE> candidates = best_candidates(logits, live, 2 * width, compute);
        std::vector<LIVE_HYPOTHESIS> next_live;
        std::vector<std::size_t> next_parents;
        std::vector<std::size_t> next_last;
        const auto keep = [&](const CANDIDATE& candidate) {
            next_live.push_back(extended(candidate));
            next_parents.push_back(candidate.parent);
            next_last.push_back(candidate.id);
        };
        std::size_t spare = width;
        for (std::size_t k = 0; k < std::min(width, candidates.size()); ++k) {
            const CANDIDATE& candidate = candidates[k];
            if (first_after_prefix && k > 0 && is_end(candidate))
                continue;
            if (!is_end(candidate) && !last_step) {
                keep(candidate);
                continue;
            }
            finish(extended(candidate));
            top_finished = top_finished || k == 0;
            while (spare < candidates.size() && is_end(candidates[spare]))
                ++spare;
            if (!last_step && spare < candidates.size())
                keep(candidates[spare++]);
        }
        live = std::move(next_live);
        states = inherit_states(std::move(states), next_parents);
        last = std::move(next_last);
    }

    // Without a length penalty scores only fall as hypotheses grow, so the search ends once the
    // best continuation has ended; with one a longer hypothesis may still win, so it runs until as
    // many hypotheses as the beam is wide have ended.
    bool done() const {
        return settings.length_penalty == 0 ? top_finished && finished.size() >= settings.num_hypotheses
                                            : finished.size() >= width;
    }

    // The best `num_hypotheses` of the ended hypotheses, best first.
    std::vector<SEARCH_HYPOTHESIS> results() && {
        std::stable_sort(finished.begin(), finished.end(),
                         [](const SEARCH_HYPOTHESIS& a, const SEARCH_HYPOTHESIS& b) { return a.score > b.score; });
        if (finished.size() > settings.num_hypotheses)
            finished.resize(settings.num_hypotheses);
        return std::move(finished);
    }

private:
    bool is_end(const CANDIDATE& candidate) const { return candidate.id == settings.end_id; }

    LIVE_HYPOTHESIS extended(const CANDIDATE& candidate) const {
        LIVE_HYPOTHESIS next{live[candidate.parent].hypothesis, candidate.log_probability};
        next.hypothesis.ids.push_back(candidate.id);
        return next;
    }

    void finish(LIVE_HYPOTHESIS ended) {
        ended.hypothesis.score = penalised(ended.log_probability, ended.hypothesis.ids.size(), settings.length_penalty);
        finished.push_back(std::move(ended.hypothesis));
    }

    const SEARCH_SETTINGS& settings;
    const std::size_t width;
    std::vector<LIVE_HYPOTHESIS> live;
    std::vector<DECODER_STATE> states;
    std::vector<std::size_t> last;
    std::vector<SEARCH_HYPOTHESIS> finished;
    bool top_finished = false;
};

}  // namespace

std::vector<SEARCH_HYPOTHESIS> run_search(const CTransformer& model, const std::vector<Matrix>& memory,
                                          const std::vector<std::size_t>& decoder_input,
                                          const SEARCH_SETTINGS& settings, const COMPUTE_CONTEXT& compute) {
    const std::size_t prefix_length = decoder_input.size() - 1;
    CBeam beam(settings, decoder_input.front());
    for (std::size_t step = 0; step < settings.max_length && !beam.empty(); ++step) {
        Matrix alignment;
        Matrix logits = model.decode_step(beam.last_tokens(), step, memory, beam.caches(), compute,
                                          settings.keep_attention ? &alignment : nullptr);
        disable_tokens(settings, step, logits);
        if (settings.keep_logits)
            append_rows(logits, &SEARCH_HYPOTHESIS::logits, beam.hypotheses());
        if (settings.keep_attention)
            append_rows(alignment, &SEARCH_HYPOTHESIS::attention, beam.hypotheses());
        const bool last_step = step + 1 == settings.max_length;
        if (step < prefix_length) {
            beam.force(decoder_input[step + 1], last_step);
            continue;
        }
        beam.extend(logits, prefix_length > 0 && step == prefix_length, last_step, compute);
        if (beam.done())
            break;
    }
    return std::move(beam).results();
}

std::vector<float> score_tokens(const CTransformer& model, const std::vector<Matrix>& memory,
                                const std::vector<std::size_t>& decoder_input, const COMPUTE_CONTEXT& compute) {
    std::vector<float> scores;
    std::vector<DECODER_STATE> states(1);
    for (std::size_t step = 0; step + 1 < decoder_input.size(); ++step) {
        Matrix logits = model.decode_step({decoder_input[step]}, step, memory, states, compute);
        log_softmax(logits, compute);
        scores.push_back(logits(0, Eigen::Index(decoder_input[step + 1])));
    }
    return scores;
}

}  // namespace qelt::seq2seq
