/*
 * Turns the stored translation of a similar sentence into one for a new sentence by replacing,
 * dropping or inserting the words that differ. Words that the stored source and target share
 * become alignment blocks. The new source, encoded in the same word ids, is compared with the
 * stored source, and the differences are carried through the blocks to target positions; one that
 * cannot be placed rejects the record. find_similar_translation walks the project's stores in a
 * fixed order until a record succeeds, while adapt_similar_text works on a single given pair.
 */
#include "pretranslate/similar_replacement.h"

#include <algorithm>
#include <map>
#include <optional>
#include <shared_mutex>

#include "base/task_runner.h"
#include "pretranslate/target_punctuation.h"
#include "project/memory_lookup.h"
#include "project/project_file.h"
#include "project/tm_search_engine.h"
#include "textcore/spacing.h"
#include "text/width_conversion.h"

namespace qelt {
namespace {

using WORD_PAIR = std::pair<std::size_t, std::size_t>;  // (source position, target position)

// Separator and class bits are masked off, so the same word matches whether or not a space follows
// it. Both codes must use ids of the same vocabulary.
bool same_word(WORD_CODE a, WORD_CODE b) { return (a & WORD_CODE_ID_MASK) == (b & WORD_CODE_ID_MASK); }

// Beyond this many table cells (2048 words on each side) the anchors are the words left over,
// so that a huge pair costs neither the time nor the memory of the full table.
constexpr std::size_t alignment_cell_limit = 2048 * 2048;

// The chain of anchors: among the longest common subsequences, the one with the most adjacent
// steps; of those, the one whose last pair is smallest, then the pair before it, and so on. One
// table pass finds it: per prefix pair the common length, and the best adjacency count (with
// the smallest pair giving it) of the pairs that end a longest subsequence of that prefix.
class CAnchorChain {
public:
    CAnchorChain(const std::vector<WORD_CODE>& source, const std::vector<WORD_CODE>& target)
        : source_(source), target_(target), n_(source.size()), m_(target.size()), cells_(table_storage()) {
        // assign resets the cells left by the previous pair and can reuse their memory. The
        // storage is shared by the whole thread, so two chains must not be in use on one thread at
        // once.
        cells_.assign((n_ + 1) * (m_ + 1), CELL{});
    }

    std::vector<WORD_PAIR> longest_chain() {
        if (n_ == 0 || m_ == 0) return {};
        fill_table();
        const CELL& last = cell(n_, m_);
        if (last.length == 0) return {};
        std::vector<WORD_PAIR> chain;
        std::uint32_t node = last.best_node;
        // Walks back from the chain's last pair. A node splits into source = node / m_ and target
        // = node % m_, so with m_ = 3 node 5 is the pair (1, 2). The cell with the pair's own
        // indices covers the words before it; length 0 there means the pair is the first of the
        // chain.
        for (;;) {
            const WORD_PAIR pair{node / m_, node % m_};
            chain.push_back(pair);
            if (cell(pair.first, pair.second).length == 0) break;
            node = predecessor(pair);
        }
        std::reverse(chain.begin(), chain.end());
        return chain;
    }

private:
    struct CELL {
        // Sixteen bits suffice because anchor_chain caps the table: the shorter side then has at
        // most 2047 words, and neither a length nor one plus an adjacency count can exceed that.
        std::uint16_t length = 0;     // common length of the prefixes
        std::uint16_t best = 0;       // 1 + best adjacency count of the prefix's chain ends, 0 for none
        std::uint16_t adjacency = 0;  // of the pair just before this cell, when it is a node
        std::uint32_t best_node = 0;  // smallest pair giving `best`, as source * m + target
    };

    // One table per thread, kept between pairs: the similar pass aligns pair after pair, and
    // fresh pages for each table would cost more than filling it.
    static std::vector<CELL>& table_storage() {
        thread_local std::vector<CELL> cells;
        return cells;
    }

    // Cell (i, j) covers the first i source and j target words, so row 0 and column 0 stand for
    // empty prefixes and keep their zeros. Pair (i, j) names the words at those positions: the
    // words before it are cell (i, j), and its adjacency is stored in cell (i + 1, j + 1).
    CELL& cell(std::size_t i, std::size_t j) { return cells_[i * (m_ + 1) + j]; }
    bool is_node(std::size_t i, std::size_t j) const { return same_word(source_[i], target_[j]); }
    std::uint32_t node_id(std::size_t i, std::size_t j) const { return static_cast<std::uint32_t>(i * m_ + j); }

    // Whether pair (i, j) is a node ending a longest subsequence of length `length`.
    bool ends_length(std::size_t i, std::size_t j, std::uint16_t length) {
        return is_node(i, j) && cell(i, j).length + 1 == length;
    }

    static void offer(CELL& into, std::uint16_t best, std::uint32_t node) {
        if (best == 0) return;
        if (best > into.best || (best == into.best && node < into.best_node)) {
            into.best = best;
            into.best_node = node;
        }
    }

    // For source A B and target A A B, either A of the target gives a chain of two. Pair (1, 2)
    // gets adjacency 1 through its diagonal neighbour (0, 1), while (0, 0) would give 0, so the
    // result is (0, 1), (1, 2) and the anchors form one block.
    void fill_table() {
        for (std::size_t i = 1; i <= n_; ++i) {
            for (std::size_t j = 1; j <= m_; ++j) {
                CELL& here = cell(i, j);
                const bool node = is_node(i - 1, j - 1);
                here.length = node ? cell(i - 1, j - 1).length + 1
                                   : std::max(cell(i - 1, j).length, cell(i, j - 1).length);
                if (node) here.adjacency = adjacency_of(i - 1, j - 1);
                // The upper and left cells hand on their best end only when they reach the same
                // length; the end of a shorter chain would lead the walk back to a chain that is
                // not a longest one.
                if (cell(i - 1, j).length == here.length) offer(here, cell(i - 1, j).best, cell(i - 1, j).best_node);
                if (cell(i, j - 1).length == here.length) offer(here, cell(i, j - 1).best, cell(i, j - 1).best_node);
                if (node && cell(i - 1, j - 1).length + 1 == here.length) {
                    offer(here, static_cast<std::uint16_t>(here.adjacency + 1), node_id(i - 1, j - 1));
                }
            }
        }
    }

    // Best adjacency count of a chain ending at node (i, j).
    std::uint16_t adjacency_of(std::size_t i, std::size_t j) {
        const CELL& before = cell(i, j);
        if (before.length == 0) return 0;
        // best holds the count plus one, and it is at least 1 here because the length is not 0.
        // Following the diagonal neighbour directly adds one adjacent step to that neighbour's own
        // count.
        std::uint16_t best = static_cast<std::uint16_t>(before.best - 1);
        if (i > 0 && j > 0 && ends_length(i - 1, j - 1, before.length)) {
            best = std::max<std::uint16_t>(best, static_cast<std::uint16_t>(cell(i, j).adjacency + 1));
        }
        return best;
    }

    // The smallest link of the pair that keeps the chain's count.
    std::uint32_t predecessor(const WORD_PAIR& pair) {
        const auto [i, j] = pair;
        const CELL& before = cell(i, j);
        const std::uint16_t count = cell(i + 1, j + 1).adjacency;
        std::optional<std::uint32_t> chosen;
        // adjacency_of took the larger of these same two values, so at least one of them
        // reproduces the count and chosen is set by the end.
        if (before.best - 1 == count) chosen = before.best_node;
        if (i > 0 && j > 0 && ends_length(i - 1, j - 1, before.length) && cell(i, j).adjacency + 1 == count) {
            const std::uint32_t diagonal = node_id(i - 1, j - 1);
            if (!chosen || diagonal < *chosen) chosen = diagonal;
        }
        return *chosen;
    }

    const std::vector<WORD_CODE>& source_;
    const std::vector<WORD_CODE>& target_;
    std::size_t n_;
    std::size_t m_;
    std::vector<CELL>& cells_;
};

// Equal-word pairs whose positions the chain left free: per free source position, the last free
// target position with its word.
std::vector<WORD_PAIR> leftover_pairs(const std::vector<WORD_CODE>& source, const std::vector<WORD_CODE>& target,
                                      const std::vector<WORD_PAIR>& chain) {
    std::vector<bool> used_source(source.size()), used_target(target.size());
    for (const auto& [s, t] : chain) used_source[s] = used_target[t] = true;
    std::vector<WORD_PAIR> pairs;
    // A pair takes both of its words out of play, so none is used twice. With an empty chain and A
    // A on both sides, the first A takes target 1 and the second takes target 0; such pairs may
    // cross and then form separate blocks.
    for (std::size_t s = 0; s < source.size(); ++s) {
        if (used_source[s]) continue;
        std::optional<std::size_t> taken;
        for (std::size_t t = 0; t < target.size(); ++t) {
            if (!used_target[t] && same_word(source[s], target[t])) taken = t;
        }
        if (!taken) continue;
        used_source[s] = used_target[*taken] = true;
        pairs.emplace_back(s, *taken);
    }
    return pairs;
}

// A pair extends the last block only if it follows directly on both sides, which keeps source and
// target lengths equal: (0, 3), (1, 4), (3, 5) give a block of two and a block of one. aligned()
// relies on this when it adds a source offset to the target start.
void add_to_blocks(std::vector<ALIGNMENT_BLOCK>& blocks, const std::vector<WORD_PAIR>& pairs) {
    for (const auto& [s, t] : pairs) {
        if (!blocks.empty()) {
            ALIGNMENT_BLOCK& last = blocks.back();
            if (s == last.source_start + last.source_length && t == last.target_start + last.target_length) {
                ++last.source_length;
                ++last.target_length;
                continue;
            }
        }
        blocks.push_back({1, t, 1, s});
    }
}

enum ALIGN_STEP : std::uint8_t { STEP_DIAGONAL, STEP_FIRST, STEP_SECOND };

// Replacing a word costs about one gap, where a deletion plus an insertion costs 512, so unequal
// words tend to be lined up with each other. The one unit less for words of the same class decides
// between places that would otherwise cost the same.
std::uint32_t substitution_cost(WORD_CODE a, WORD_CODE b) {
    if (same_word(a, b)) return 0;
    return (a & ENGINE_CLASS_BITS) == (b & ENGINE_CLASS_BITS) ? 255 : 256;
}
constexpr std::uint32_t gap_cost = 256;

// The cheapest alignment of two sequences as steps in order; the table runs row by row over the
// second sequence, and ties go to taking a word of the first alone, then of the second alone.
std::vector<ALIGN_STEP> align_word_codes(const std::vector<WORD_CODE>& first, const std::vector<WORD_CODE>& second) {
    const std::size_t columns = first.size() + 1;
    std::vector<ALIGN_STEP> steps_table(columns * (second.size() + 1));
    std::vector<std::uint32_t> previous(columns), current(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        previous[c] = static_cast<std::uint32_t>(c) * gap_cost;
        // The edges have one way out: row 0 takes words of the first sequence and column 0 words
        // of the second, so the walk back cannot step below zero.
        steps_table[c] = STEP_FIRST;
    }
    for (std::size_t r = 1; r <= second.size(); ++r) {
        current[0] = static_cast<std::uint32_t>(r) * gap_cost;
        steps_table[r * columns] = STEP_SECOND;
        for (std::size_t c = 1; c < columns; ++c) {
            std::uint32_t cost = previous[c - 1] + substitution_cost(first[c - 1], second[r - 1]);
            ALIGN_STEP step = STEP_DIAGONAL;
            // Written as not-less so that a gap wins a tie with the diagonal. The test for
            // STEP_SECOND runs last, so it wins a tie with either.
            if (!(cost < current[c - 1] + gap_cost)) {
                cost = current[c - 1] + gap_cost;
                step = STEP_FIRST;
            }
            if (!(cost < previous[c] + gap_cost)) {
                cost = previous[c] + gap_cost;
                step = STEP_SECOND;
            }
            current[c] = cost;
            steps_table[r * columns + c] = step;
        }
        std::swap(previous, current);
    }
    std::vector<ALIGN_STEP> steps;
    // Rebuilds the path from the far corner. For first = a b and second = b, the corner is
    // diagonal because b matches at cost 0, and row 0 then yields STEP_FIRST; reversed, that is a
    // alone, then b with b, at a total cost of 256.
    for (std::size_t r = second.size(), c = first.size(); r > 0 || c > 0;) {
        const ALIGN_STEP step = steps_table[r * columns + c];
        steps.push_back(step);
        if (step != STEP_SECOND) --c;
        if (step != STEP_FIRST) --r;
    }
    std::reverse(steps.begin(), steps.end());
    return steps;
}

// The words of positions [first, end) of codes, each followed by one space where its separator bit is set.
template <typename WordOf>
std::string join_span_words(const std::vector<WORD_CODE>& codes, std::size_t first, std::size_t end,
                            const WordOf& word_of) {
    std::string text;
    for (std::size_t k = first; k < end; ++k) {
        text += word_of(codes[k] & WORD_CODE_ID_MASK);
        if ((codes[k] & WORD_CODE_SEPARATOR) != 0) text += ' ';
    }
    return text;
}

// The letters A to Z are the ones accepted, so a digit or an accented capital makes the word fail.
// An empty word would pass, but the caller refuses it beforehand.
bool is_capital_word(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The new words of [first, end) when each can be carried over as it stands.
std::optional<std::string> copyable_span_text(const SIMILAR_MATCH_ALIGNMENT& alignment,
                                              const std::vector<WORD_CODE>& codes, std::size_t first, std::size_t end) {
    // Words with a non-plain code are carried over whatever their text. A word with a plain code
    // must be in capitals, so of two plain words USB can be copied and Usb cannot. One refused
    // word rejects the whole span.
    for (std::size_t k = first; k < end; ++k) {
        const std::string_view word = alignment.find_layer_word(codes[k] & WORD_CODE_ID_MASK);
        if (word.empty()) return std::nullopt;
        if (is_plain_word_code(codes[k]) && !is_capital_word(word)) return std::nullopt;
    }
    return join_span_words(codes, first, end,
                           [&](std::uint32_t id) { return alignment.find_layer_word(id); });
}

enum EDIT_KIND { EDIT_REPLACE, EDIT_DELETE, EDIT_INSERT_BEFORE, EDIT_INSERT_AFTER };

// position counts words of the stored target. count is the number of target words a replacement or
// deletion uses up and is 0 for insertions; text is empty for deletions.
struct REWRITE_EDIT {
    EDIT_KIND kind;
    std::uint64_t position;
    std::uint64_t count;
    std::string text;
};

// Performs one rewrite of one stored translation. It keeps references to the match and the new
// codes, which must outlive it, and gathers edits, prefix and suffix as it goes, so an object
// serves a single run().
class CTranslationRewrite {
public:
    CTranslationRewrite(const SIMILAR_MATCH& match, const std::vector<WORD_CODE>& new_codes)
        : match_(match), new_codes_(new_codes) {}

    bool run(std::string& output) {
        // Two passes are needed: an insertion looks in boundaries_ for the equal run after it as
        // well as the one before, and a single pass would not have recorded the later one yet.
        // output is assigned after both passes succeed, so a refusal leaves it as it was.
        const std::vector<WORD_DIFF_RUN> runs = diff_word_codes(match_.alignment.source_codes, new_codes_);
        for (const WORD_DIFF_RUN& run : runs) {
            if (!place_equal_or_changed(run)) return false;
        }
        for (const WORD_DIFF_RUN& run : runs) {
            if (!place_deleted_or_inserted(run)) return false;
        }
        output = assemble();
        return true;
    }

private:
    const ALIGNMENT_BLOCK* block_containing(std::uint64_t first, std::uint64_t count) const {
        for (const ALIGNMENT_BLOCK& block : match_.blocks) {
            // The whole run has to fit into one block, because its target words are known to be
            // contiguous only there.
            if (block.source_start <= first && first + count <= block.source_start + block.source_length) return &block;
        }
        return nullptr;
    }
    static std::uint64_t aligned(const ALIGNMENT_BLOCK& block, std::uint64_t source_position) {
        return block.target_start + source_position - block.source_start;
    }
    std::optional<std::string> copyable(const WORD_DIFF_RUN& run) const {
        return copyable_span_text(match_.alignment, new_codes_, run.new_start, run.new_start + run.new_count);
    }

    bool place_equal_or_changed(const WORD_DIFF_RUN& run) {
        if (run.kind == WORD_DIFF_EQUAL) {
            // An equal run of new words 4 to 6 over old words 3 to 5 records 4 -> 3 and 6 -> 5.
            // The ends are enough, since an insertion touches a neighbouring run at its first or
            // last word.
            boundaries_[run.new_start] = run.old_start;
            if (run.new_count >= 2) boundaries_[run.new_start + run.new_count - 1] = run.old_start + run.old_count - 1;
            return true;
        }
        if (run.kind != WORD_DIFF_CHANGED) return true;
        // The old words must be anchored in the stored target, otherwise it is unknown which
        // target words to replace. A changed run has as many new words as old ones, so new_count
        // is also the number of target words used up.
        const ALIGNMENT_BLOCK* block = block_containing(run.old_start, run.old_count);
        std::optional<std::string> text = copyable(run);
        if (block == nullptr || !text) return false;
        edits_.push_back({EDIT_REPLACE, aligned(*block, run.old_start), run.new_count, std::move(*text)});
        return true;
    }

    bool place_deleted_or_inserted(const WORD_DIFF_RUN& run) {
        if (run.kind == WORD_DIFF_DELETED) {
            const ALIGNMENT_BLOCK* block = block_containing(run.old_start, run.old_count);
            if (block == nullptr) return false;
            edits_.push_back({EDIT_DELETE, aligned(*block, run.old_start), run.old_count, {}});
            return true;
        }
        if (run.kind != WORD_DIFF_INSERTED) return true;
        std::optional<std::string> text = copyable(run);
        if (!text) return false;
        // Text at the very start or end of the new sentence needs no anchor: it goes before or
        // after the whole translation.
        if (run.new_start == 0) {
            prefix_ += *text;
            return true;
        }
        if (run.new_start + run.new_count == new_codes_.size()) {
            suffix_ += *text;
            return true;
        }
        return place_inserted(run, std::move(*text));
    }

    bool place_inserted(const WORD_DIFF_RUN& run, std::string text) {
        // The word after the insertion is tried first; it has an entry if an equal run starts
        // there, while a changed run leaves none. If that word is not anchored itself, a block
        // ending just before it serves, and the text goes behind the block's last target word.
        if (const auto after = boundaries_.find(run.new_start + run.new_count); after != boundaries_.end()) {
            const std::uint64_t p = after->second;
            if (const ALIGNMENT_BLOCK* block = block_containing(p, 1)) {
                edits_.push_back({EDIT_INSERT_BEFORE, aligned(*block, p), 0, std::move(text)});
                return true;
            }
            for (const ALIGNMENT_BLOCK& block : match_.blocks) {
                if (block.source_start + block.source_length != p) continue;
                edits_.push_back({EDIT_INSERT_AFTER, block.target_start + block.target_length - 1, 0, std::move(text)});
                return true;
            }
        }
        // The mirror case uses the word before the insertion, or a block that starts right after
        // it. new_start is above 0 here because the caller has sent leading text to prefix_, so
        // the subtraction cannot wrap.
        const auto before = boundaries_.find(run.new_start - 1);
        if (before == boundaries_.end()) return false;
        const std::uint64_t p = before->second;
        if (const ALIGNMENT_BLOCK* block = block_containing(p, 1)) {
            edits_.push_back({EDIT_INSERT_AFTER, aligned(*block, p), 0, std::move(text)});
            return true;
        }
        for (const ALIGNMENT_BLOCK& block : match_.blocks) {
            if (block.source_start != p + 1) continue;
            edits_.push_back({EDIT_INSERT_BEFORE, block.target_start, 0, std::move(text)});
            return true;
        }
        return false;
    }

    std::string target_words(std::uint64_t first, std::uint64_t end) const {
        return join_span_words(match_.alignment.target_codes, first, end,
                               [&](std::uint32_t id) { return match_.alignment.find_layer_word(id); });
    }

    std::string assemble() {
        // The edits were gathered in source order, pass by pass, and the target may order its
        // words differently, so they are sorted by target position before the text is built from
        // left to right.
        std::stable_sort(edits_.begin(), edits_.end(),
                         [](const REWRITE_EDIT& a, const REWRITE_EDIT& b) { return a.position < b.position; });
        const std::uint64_t words = match_.alignment.target_codes.size();
        std::string result;
        append_with_space(result, prefix_);
        // cursor is the next stored target word neither written nor dropped yet. With words t0 to
        // t4, replacing two words at 1 by X and inserting Y after 3 gives t0 X t3 Y t4, the cursor
        // going 0, 1, 3, 4 before the rest is copied.
        std::uint64_t cursor = 0;
        for (std::size_t e = 0; e < edits_.size();) {
            const std::uint64_t position = edits_[e].position;
            std::size_t end = e;
            while (end < edits_.size() && edits_[end].position == position) ++end;
            if (cursor < position) append_with_space(result, target_words(cursor, position));
            // max keeps the cursor from moving back when an earlier edit has already used up words
            // beyond this position; otherwise they would be written again.
            cursor = std::max(cursor, position);
            for (std::size_t k = e; k < end; ++k) {
                if (edits_[k].kind == EDIT_INSERT_BEFORE) append_with_space(result, edits_[k].text);
            }
            for (std::size_t k = e; k < end; ++k) {
                if (edits_[k].kind == EDIT_REPLACE) append_with_space(result, edits_[k].text);
            }
            for (std::size_t k = e; k < end; ++k) {
                if (edits_[k].kind == EDIT_REPLACE || edits_[k].kind == EDIT_DELETE) {
                    cursor = std::max(cursor, position + edits_[k].count);
                }
            }
            for (std::size_t k = e; k < end; ++k) {
                if (edits_[k].kind != EDIT_INSERT_AFTER) continue;
                // Unless an edit at this position has used up the word, it must be written before
                // the text that follows it. Advancing the cursor stops a second insertion here
                // from writing it again.
                if (cursor == position && cursor < words) {
                    append_with_space(result, target_words(cursor, cursor + 1));
                    ++cursor;
                }
                append_with_space(result, edits_[k].text);
            }
            e = end;
        }
        if (cursor < words) append_with_space(result, target_words(cursor, words));
        append_with_space(result, suffix_);
        return result;
    }

    const SIMILAR_MATCH& match_;
    const std::vector<WORD_CODE>& new_codes_;
    std::map<std::uint64_t, std::uint64_t> boundaries_;  // new position -> old position at equal runs' ends
    std::vector<REWRITE_EDIT> edits_;
    std::string prefix_;
    std::string suffix_;
};

// The new source of one unit, encoded once, with the scratch of the stores it is tried on.
struct SIMILAR_CONTEXT {
    CDynamicVocabulyTable words;
    std::vector<WORD_CODE_PAIR> tokens;
    std::vector<WORD_CODE> codes;
    // match and output are reused from record to record; output holds a result once a store has
    // reported success.
    SIMILAR_MATCH match;
    std::string output;
};

template <typename Vocabulary>
bool plain_words_in_source(CRecordCodes codes, const Vocabulary& store_words, const CDynamicVocabulyTable& words) {
    // A plain word of the stored source that the new one lacks refuses the record: stored 'open
    // red valve' fails for 'open valve' if red has a plain code. Presence is enough; position and
    // number of occurrences are not compared.
    for (std::size_t k = 0; k < codes.size(); ++k) {
        if (!is_plain_word_code(codes[k])) continue;
        if (words.find_word_id(store_words.get_word(codes[k] & WORD_CODE_ID_MASK)) == 0) return false;
    }
    return true;
}

template <typename Memory>
bool similar_match_in_store(SIMILAR_CONTEXT& context, const Memory& memory) {
    CTMSearchEngine engine;
    if (!engine.convert_query(memory.source_words, context.words, context.tokens)) return false;
    engine.prepare_similarity(memory.source_words, context.words, context.tokens);
    // The tests come before the alignment, whose table is then built for the records that pass
    // them. A record that can be rewritten is taken at once, so the result is the first usable one
    // and not necessarily the most similar.
    const auto try_record = [&](const auto& record) {
        const CRecordCodes codes = source_codes(record);
        if (!engine.is_candidate(codes) || codes.size() > SIMILAR_SOURCE_LIMIT) return false;
        if (engine.calc_similarity(codes) < 0.5) return false;
        if (!plain_words_in_source(codes, memory.source_words, context.words)) return false;
        build_similar_alignment(context.match.alignment, codes, memory.source_words, target_codes(record),
                                memory.target_words);
        build_alignment_blocks(context.match);
        // Must follow build_similar_alignment, since the ids come from the alignment's own
        // vocabularies.
        const std::vector<WORD_CODE> layered = encode_new_source(context.match.alignment, context.words, context.codes);
        return rewrite_similar_translation(context.match, context.output, layered);
    };
    const std::shared_ptr<const CTMSearchIndex> index = search_index_of(memory);
    // Without an index the records are tested in turn; with one, its candidates still go through
    // the same tests.
    if (index == nullptr) {
        return std::any_of(memory.records.begin(), memory.records.end(), try_record);
    }
    std::vector<std::uint32_t> candidates;
    index->find_candidates(engine, 0.5, 0, memory.records.size(), candidates);
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](std::uint32_t i) { return try_record(memory.records[i]); });
}

// False means either no match or a stop, so a caller with more stores to try asks the progress
// again.
bool similar_match_in_folder(SIMILAR_CONTEXT& context, const CFolder& folder, const CTaskProgress& progress) {
    for (const auto& child : folder.children) {
        if (progress.stop_requested()) return false;
        if (child->kind == NODE_DATA_FILE) {
            if (similar_match_in_store(context, static_cast<const CDataFile&>(*child).memory)) return true;
        } else if (child->kind == NODE_FOLDER) {
            if (similar_match_in_folder(context, static_cast<const CFolder&>(*child), progress)) return true;
        }
    }
    return false;
}

bool similar_match_in_reference_folder(SIMILAR_CONTEXT& context, const REFERENCE_FOLDER& folder,
                                       const CTaskProgress& progress) {
    for (const REFERENCE_DATA_FILE& file : folder.data_files) {
        if (progress.stop_requested()) return false;
        if (similar_match_in_store(context, file.memory)) return true;
    }
    for (const REFERENCE_FOLDER& sub_folder : folder.folders) {
        if (similar_match_in_reference_folder(context, sub_folder, progress)) return true;
    }
    return false;
}

// The order sets the priority: memories of the project's data files, the project's own memory, its
// loaded memories, then for each loaded reference project its files and its memory. The first hit
// ends the search even if a later store holds a closer sentence.
bool similar_match_in_project(SIMILAR_CONTEXT& context, const CProjectFile& project, const CTaskProgress& progress) {
    if (similar_match_in_folder(context, project.root, progress)) return true;
    if (progress.stop_requested()) return false;
    if (similar_match_in_store(context, project.memory)) return true;
    for (const auto& entry : project.memories) {
        if (progress.stop_requested()) return false;
        if (entry.object != nullptr && entry.object->is_loaded() &&
            similar_match_in_store(context, entry.object->database())) {
            return true;
        }
    }
    for (const auto& entry : project.reference_projects) {
        if (entry.object == nullptr || !entry.object->is_loaded()) continue;
        if (similar_match_in_reference_folder(context, entry.object->root, progress)) return true;
        if (progress.stop_requested()) return false;
        if (similar_match_in_store(context, entry.object->memory)) return true;
    }
    return false;
}

}  // namespace

// Ids below base_size belong to base_words, the rest to new_words shifted up: with base_size 100,
// id 103 is word 3 of new_words.
std::string_view SIMILAR_MATCH_ALIGNMENT::find_layer_word(std::uint32_t id) const {
    if (id < base_size) return base_words.get_word(id);
    return new_words.get_word(static_cast<std::uint32_t>(id - base_size));
}

std::uint32_t SIMILAR_MATCH_ALIGNMENT::layered_word_id(std::string_view word) {
    const std::uint32_t id = base_words.find_word_id(word);
    // An id of 0 means not found. An id at or above base_size is not used either, because it would
    // collide with the shifted ids of new_words.
    if (id != 0 && id < base_size) return id;
    return static_cast<std::uint32_t>(new_words.get_word_id(word, true) + base_size);
}

std::vector<std::pair<std::size_t, std::size_t>> anchor_chain(const std::vector<WORD_CODE>& source,
                                                              const std::vector<WORD_CODE>& target) {
    // 2047 words on each side give 2048 * 2048 cells and still pass; 2048 on each side do not. An
    // empty chain is a normal result: leftover_pairs then finds the anchors on its own.
    if ((source.size() + 1) * (target.size() + 1) > alignment_cell_limit) return {};
    return CAnchorChain(source, target).longest_chain();
}

void build_alignment_blocks(SIMILAR_MATCH& match) {
    const std::vector<WORD_CODE>& source = match.alignment.source_codes;
    const std::vector<WORD_CODE>& target = match.alignment.target_codes;
    const std::vector<WORD_PAIR> chain = anchor_chain(source, target);
    // The match may carry the blocks of the record tried before, so they have to go. Chain and
    // leftovers share no source position, so at most one block contains a given source word.
    match.blocks.clear();
    add_to_blocks(match.blocks, chain);
    add_to_blocks(match.blocks, leftover_pairs(source, target, chain));
}

std::vector<WORD_DIFF_RUN> diff_word_codes(const std::vector<WORD_CODE>& old_codes,
                                           const std::vector<WORD_CODE>& new_codes) {
    // The longer sequence goes first, and the steps are mapped back below. With 3 old and 5 new
    // words old_first is false, so STEP_FIRST, which takes a new word alone, becomes an insertion.
    const bool old_first = old_codes.size() >= new_codes.size();
    const std::vector<ALIGN_STEP> steps =
        old_first ? align_word_codes(old_codes, new_codes) : align_word_codes(new_codes, old_codes);
    std::vector<WORD_DIFF_RUN> runs;
    std::uint64_t old_position = 0;
    std::uint64_t new_position = 0;
    for (const ALIGN_STEP step : steps) {
        std::int32_t kind;
        if (step == STEP_DIAGONAL) {
            kind = same_word(old_codes[old_position], new_codes[new_position]) ? WORD_DIFF_EQUAL : WORD_DIFF_CHANGED;
        } else {
            kind = (step == STEP_FIRST) == old_first ? WORD_DIFF_DELETED : WORD_DIFF_INSERTED;
        }
        if (runs.empty() || runs.back().kind != kind) {
            runs.push_back({0, new_position, 0, old_position, kind});
        }
        if (kind != WORD_DIFF_INSERTED) {
            ++runs.back().old_count;
            ++old_position;
        }
        if (kind != WORD_DIFF_DELETED) {
            ++runs.back().new_count;
            ++new_position;
        }
    }
    return runs;
}

std::vector<WORD_CODE> encode_new_source(SIMILAR_MATCH_ALIGNMENT& alignment, const CDynamicVocabulyTable& words,
                                         const std::vector<WORD_CODE>& codes) {
    std::vector<WORD_CODE> layered;
    layered.reserve(codes.size());
    for (const WORD_CODE code : codes) {
        // The id is exchanged while separator and class bits are carried over, as the spacing of
        // copied words and the substitution costs read them.
        layered.push_back(alignment.layered_word_id(words.get_word(code & WORD_CODE_ID_MASK)) |
                          (code & ~WORD_CODE_ID_MASK));
    }
    return layered;
}

bool rewrite_similar_translation(const SIMILAR_MATCH& match, std::string& output,
                                 const std::vector<WORD_CODE>& new_codes) {
    return CTranslationRewrite(match, new_codes).run(output);
}

bool adapt_similar_text(std::string_view stored_source, std::string_view stored_target, std::string_view new_source,
                        std::string& output) {
    CDynamicVocabulyTable stored_words;
    std::vector<WORD_CODE_PAIR> scratch;
    std::vector<WORD_CODE> source_codes, target_codes;
    // Source and target go into one vocabulary, so a word that occurs in both has one id and can
    // become an anchor. Unlike the store search, this applies no similarity or plain-word test.
    encode_words(stored_words, scratch, source_codes, stored_source);
    encode_words(stored_words, scratch, target_codes, stored_target);
    CDynamicVocabulyTable new_words;
    std::vector<WORD_CODE> new_codes;
    encode_words(new_words, scratch, new_codes, new_source);
    SIMILAR_MATCH match;
    build_similar_alignment(match.alignment, source_codes, stored_words, target_codes, stored_words);
    build_alignment_blocks(match);
    return rewrite_similar_translation(match, output, encode_new_source(match.alignment, new_words, new_codes));
}

bool find_similar_translation(CProjectFile& project, std::string_view source, const CTaskProgress& progress,
                              std::string& output) {
    // Here the limit counts bytes, whereas similar_match_in_store applies it to the number of
    // words in the stored source.
    if (source.size() > SIMILAR_SOURCE_LIMIT) return false;
    SIMILAR_CONTEXT context;
    encode_words(context.words, context.tokens, context.codes, source);
    if (context.codes.empty()) return false;
    // Shared, so that several workers can search at the same time while a writer taking the mutex
    // exclusively has to wait.
    const std::shared_lock lock(project.memories_mutex);
    if (!similar_match_in_project(context, project, progress)) return false;
    if (converts_memory_punctuation(project)) convert_punctuation_to_fullwidth(context.output);
    output = std::move(context.output);
    return true;
}

}  // namespace qelt
