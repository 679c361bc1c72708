#include "mt/local/seq2seq/search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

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

void log_softmax(Matrix& logits) {
    for (Eigen::Index i = 0; i < logits.rows(); ++i) {
        auto row = logits.row(i);
        const float top = row.maxCoeff();
        const float log_sum = std::log((row.array() - top).exp().sum());
        row.array() -= top + log_sum;
    }
}

float penalised(float log_probability, std::size_t length, float penalty) {
    if (penalty == 0 || length == 0)
        return log_probability;
    return log_probability / std::pow(float(length), penalty);
}

// The best `count` continuations over all live hypotheses, best first; equal scores keep
// hypothesis and token order, and a score that is not a number never counts as better. The list is
// kept sorted and a token enters only when it beats the last entry, so most tokens cost one
// comparison.
std::vector<CANDIDATE> best_candidates(const Matrix& log_probs, const std::vector<LIVE_HYPOTHESIS>& live,
                                       std::size_t count) {
    const std::size_t vocabulary = std::size_t(log_probs.cols());
    std::vector<CANDIDATE> best;
    best.reserve(count + 1);
    if (count == 0)
        return best;
    const auto worse = [](float total, const CANDIDATE& candidate) { return total > candidate.log_probability; };
    for (std::size_t h = 0; h < live.size(); ++h) {
        const float* row = log_probs.data() + h * vocabulary;
        for (std::size_t id = 0; id < vocabulary; ++id) {
            const float total = live[h].log_probability + row[id];
            if (best.size() == count && !(total > best.back().log_probability))
                continue;
            best.insert(std::upper_bound(best.begin(), best.end(), total, worse), CANDIDATE{total, h, id});
            if (best.size() > count)
                best.pop_back();
        }
    }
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

// The attention caches of the kept hypotheses: a parent's cache moves to its last child and is
// copied only for the others, so a beam whose hypotheses each keep one child copies nothing.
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

void finish(LIVE_HYPOTHESIS live, float penalty, std::vector<SEARCH_HYPOTHESIS>& finished) {
    live.hypothesis.score = penalised(live.log_probability, live.hypothesis.ids.size(), penalty);
    finished.push_back(std::move(live.hypothesis));
}

}  // namespace

std::vector<SEARCH_HYPOTHESIS> run_search(const CTransformer& model, const std::vector<Matrix>& memory,
                                          const std::vector<std::size_t>& decoder_input,
                                          const SEARCH_SETTINGS& settings, const COMPUTE_CONTEXT& compute) {
    const std::size_t prefix_length = decoder_input.size() - 1;
    const std::size_t beam = std::max<std::size_t>(1, settings.beam_size);
    std::vector<LIVE_HYPOTHESIS> live(1);
    std::vector<DECODER_STATE> states(1);
    std::vector<std::size_t> last = {decoder_input.front()};
    std::vector<SEARCH_HYPOTHESIS> finished;
    bool top_finished = false;
    for (std::size_t step = 0; step < settings.max_length && !live.empty(); ++step) {
        Matrix alignment;
        Matrix logits = model.decode_step(last, step, memory, states, compute,
                                          settings.keep_attention ? &alignment : nullptr);
        disable_tokens(settings, step, logits);
        if (settings.keep_logits)
            append_rows(logits, &SEARCH_HYPOTHESIS::logits, live);
        if (settings.keep_attention)
            append_rows(alignment, &SEARCH_HYPOTHESIS::attention, live);
        const bool last_step = step + 1 == settings.max_length;
        if (step < prefix_length) {
            // Forced tokens cost nothing and do not widen the beam.
            for (std::size_t i = 0; i < live.size(); ++i) {
                last[i] = decoder_input[step + 1];
                live[i].hypothesis.ids.push_back(last[i]);
                if (last_step)
                    finish(std::move(live[i]), settings.length_penalty, finished);
            }
            continue;
        }
        log_softmax(logits);
        std::vector<LIVE_HYPOTHESIS> next_live;
        std::vector<std::size_t> next_last;
        // The best 2 × beam continuations: a finished one among the first beam_size hands its place
        // to the next unfinished one from the second half.
        const std::vector<CANDIDATE> candidates = best_candidates(logits, live, 2 * beam);
        const auto is_end = [&](const CANDIDATE& candidate) { return candidate.id == settings.end_id; };
        const auto extend = [&](const CANDIDATE& candidate) {
            LIVE_HYPOTHESIS extended{live[candidate.parent].hypothesis, candidate.log_probability};
            extended.hypothesis.ids.push_back(candidate.id);
            return extended;
        };
        std::vector<std::size_t> next_parents;
        const auto keep = [&](const CANDIDATE& candidate) {
            next_live.push_back(extend(candidate));
            next_parents.push_back(candidate.parent);
            next_last.push_back(candidate.id);
        };
        std::size_t spare = beam;
        // Right after a forced prefix an end token below the best candidate neither ends a
        // hypothesis nor hands its place on: the beam is one narrower for a step.
        const bool first_after_prefix = prefix_length > 0 && step == prefix_length;
        for (std::size_t k = 0; k < std::min(beam, candidates.size()); ++k) {
            const CANDIDATE& candidate = candidates[k];
            if (first_after_prefix && k > 0 && is_end(candidate))
                continue;
            if (!is_end(candidate) && !last_step) {
                keep(candidate);
                continue;
            }
            finish(extend(candidate), settings.length_penalty, finished);
            top_finished = top_finished || k == 0;
            while (spare < candidates.size() && is_end(candidates[spare]))
                ++spare;
            if (!last_step && spare < candidates.size())
                keep(candidates[spare++]);
        }
        live = std::move(next_live);
        states = inherit_states(std::move(states), next_parents);
        last = std::move(next_last);
        // Without a length penalty scores only fall as hypotheses grow, so the search ends once the
        // best continuation has ended; with one a longer hypothesis may still win, so it runs until
        // as many hypotheses as the beam is wide have ended.
        const bool done = settings.length_penalty == 0 ? top_finished && finished.size() >= settings.num_hypotheses
                                                        : finished.size() >= beam;
        if (done)
            break;
    }
    std::stable_sort(finished.begin(), finished.end(),
                     [](const SEARCH_HYPOTHESIS& a, const SEARCH_HYPOTHESIS& b) { return a.score > b.score; });
    if (finished.size() > settings.num_hypotheses)
        finished.resize(settings.num_hypotheses);
    return finished;
}

std::vector<float> score_tokens(const CTransformer& model, const std::vector<Matrix>& memory,
                                const std::vector<std::size_t>& decoder_input, const COMPUTE_CONTEXT& compute) {
    std::vector<float> scores;
    std::vector<DECODER_STATE> states(1);
    for (std::size_t step = 0; step + 1 < decoder_input.size(); ++step) {
        Matrix logits = model.decode_step({decoder_input[step]}, step, memory, states, compute);
        log_softmax(logits);
        scores.push_back(logits(0, Eigen::Index(decoder_input[step + 1])));
    }
    return scores;
}

}  // namespace qelt::seq2seq
