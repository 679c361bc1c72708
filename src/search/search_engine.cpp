/*
 * Searches the source and target texts of a provider's records and writes replacements back.
 * search_replace_run fills the hit list; hits later marked as pending are grouped by record in
 * prepare_commit, each group becomes one RECORD_REWRITE, and store_commit writes them out. Offsets
 * in hits count UTF-16 units of the text as it was searched, so they hold only until that text is
 * rewritten. CSearchAndReplaceResults guards this with parameter_: a run sets it, a commit resets
 * it, and without it no hit counts as pending.
 */
#include "search/search_engine.h"

#include "search/side_search.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "textcore/case_mapping.h"
#include "textcore/character_tables.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using SPAN = SEARCH_SPAN;  // offset, length in UTF-16 units

// Record texts are converted without stopping at a malformed byte, so the text after it can be
// searched and survives a rewrite of the record.
std::u16string record_text_to_wide(std::string_view text) { return utf8_to_wide_replacing(text); }

// Pairs the j-th source match with the j-th target match; the matches left over on either side
// pair with the empty span.
void add_record_hits(CSearchAndReplaceContentProvider& provider, std::uint64_t record, const std::vector<SPAN>& source,
                     const std::vector<SPAN>& target, std::vector<CMatchSegmentInfo>& hits) {
    // A side that took no part has no spans, so all its halves are empty. Three source matches and
    // one target match give three hits, the last two with target offset and length 0.
    const SPAN none{0, 0};
    const std::size_t count = std::max(source.size(), target.size());
    for (std::size_t j = 0; j < count; ++j) {
        const SPAN& s = j < source.size() ? source[j] : none;
        const SPAN& t = j < target.size() ? target[j] : none;
        hits.push_back({&provider, 0, record, s.first, s.second, t.first, t.second, {}});
    }
}

SPAN source_span(const CMatchSegmentInfo& hit) { return {hit.source_offset, hit.source_length}; }
SPAN target_span(const CMatchSegmentInfo& hit) { return {hit.target_offset, hit.target_length}; }

// The text with each hit's span replaced by its replacement; spans beyond the text are cut at its
// end.
std::u16string splice_replacements(std::u16string_view text, std::span<const CMatchSegmentInfo> group,
                                   SPAN (*span_of)(const CMatchSegmentInfo&)) {
    // Expects the hits in ascending order. In "abcdef", replacing 1,2 with "X" and 4,1 with "Y"
    // copies "a", adds "X", copies "d", adds "Y" and copies "f", giving "aXdYf".
    std::u16string result;
    std::size_t p = 0;
    for (const CMatchSegmentInfo& hit : group) {
        const auto [offset, length] = span_of(hit);
        const std::size_t start = std::min<std::uint64_t>(offset, text.size());
        // The length is cut to the text's size before the addition, so a huge length cannot
        // overflow the sum.
        const std::size_t end = std::min<std::uint64_t>(start + std::min<std::uint64_t>(length, text.size()), text.size());
        if (p < start) result.append(text.substr(p, start - p));
        result += hit.replacement;
        // Does not move back when a span ends inside an earlier one, so no replaced text is copied
        // again.
        p = std::max(p, end);
    }
    if (p < text.size()) result.append(text.substr(p));
    return result;
}

// A target style code and where it stands in the UTF-16 text.
struct PLACED_CODE {
    std::size_t position = 0;
    TAG_CODE code = 0;
};

// The codes with their UTF-16 positions, ascending, list order kept within a position. Codes
// past the end stand at the end; a position inside a surrogate pair moves before the pair.
std::vector<PLACED_CODE> place_codes(std::string_view text, std::u16string_view wide, const std::vector<TAG_CODE>& codes) {
    std::vector<PLACED_CODE> placed;
    placed.reserve(codes.size());
    std::optional<std::uint32_t> last_offset;
    std::size_t position = 0;
    for (const TAG_CODE code : codes) {
        const std::uint32_t offset = tag_offset(code);
        // Neighbouring codes with the same offset reuse the position, which saves converting the
        // whole prefix again.
        if (offset != last_offset) {
            // A code's offset counts UTF-8 bytes, so the position is the UTF-16 length of the
            // converted prefix: after "é", byte offset 2 becomes position 1. A prefix cut inside a
            // character converts differently from the whole text, hence the limit to the wide
            // text's size.
            position = std::min(record_text_to_wide(text.substr(0, std::min<std::size_t>(offset, text.size()))).size(),
                                wide.size());
            if (position > 0 && position < wide.size() && (wide[position] & 0xFC00) == 0xDC00 &&
                (wide[position - 1] & 0xFC00) == 0xD800) {
                // CTargetRewrite converts the text piece by piece; a cut between the halves of a
                // pair would turn each half into a replacement character.
                --position;
            }
            last_offset = offset;
        }
        placed.push_back({position, code});
    }
    // Codes from the list need not be in offset order, but the rewrite walks them once from front
    // to back. A stable sort keeps codes at one position in their given order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const PLACED_CODE& a, const PLACED_CODE& b) { return a.position < b.position; });
    return placed;
}

// Builds the new target text and its codes piece by piece, so that every code's byte offset is
// taken from the text actually written.
class CTargetRewrite {
public:
    explicit CTargetRewrite(std::u16string_view text) : text_(text) {}

    // Copies the old text up to the position.
    void copy_to(std::size_t position) {
        // copied_ marks how much of the old text is dealt with, whether copied or skipped. A
        // position behind it adds nothing, so text is not written twice.
        if (position <= copied_) return;
        out_ += wide_to_utf8_replacing(text_.substr(copied_, position - copied_));
        copied_ = position;
    }
    void skip_to(std::size_t position) { copied_ = std::max(copied_, position); }
    void add_code(const PLACED_CODE& placed) {
        // The text before the code must be written first, because the size of the output then
        // becomes the code's new byte offset, limited to TAG_MAX_OFFSET.
        copy_to(placed.position);
        const auto offset = static_cast<std::uint32_t>(std::min<std::size_t>(out_.size(), TAG_MAX_OFFSET));
        codes_.push_back(tag_with_offset(placed.code, offset));
    }
    void add_replacement(std::u16string_view replacement) { out_ += wide_to_utf8_replacing(replacement); }

    std::string& text() { return out_; }
    std::vector<TAG_CODE>& codes() { return codes_; }

private:
    std::u16string_view text_;
    std::size_t copied_ = 0;
    std::string out_;
    std::vector<TAG_CODE> codes_;
};

// Carries codes through the replacement. With "abcdef", codes at 1, 2 and 3, and the span 1,2
// replaced by "XYZ", the code at 1 stays at 1, the one at 2 is dropped and the one at 3 moves to
// 4; the text becomes "aXYZdef".
RECORD_REWRITE rewrite_target_with_codes(const CMatchSegmentInfo& first, std::span<const CMatchSegmentInfo> group,
                                         const std::vector<TAG_CODE>& codes) {
    const std::string old_text = first.provider->get_target_text(first.record_index);
    const std::u16string wide = record_text_to_wide(old_text);
    const std::vector<PLACED_CODE> placed = place_codes(old_text, wide, codes);
    CTargetRewrite rewrite(wide);
    std::size_t next = 0;
    std::size_t p = 0;
    for (const CMatchSegmentInfo& hit : group) {
        const std::size_t start = std::min<std::uint64_t>(hit.target_offset, wide.size());
        // The length is limited to what remains after start, so the end stays within the text and
        // the sum cannot overflow.
        const std::size_t end = start + std::min<std::uint64_t>(hit.target_length, wide.size() - start);
        // A code at the start of the span stays before the new text, whether or not unreplaced
        // text precedes it.
        for (; next < placed.size() && placed[next].position <= start; ++next) {
            if (placed[next].position >= p) rewrite.add_code(placed[next]);
        }
        // Writes the unreplaced text since the previous span; it has to come before the
        // replacement, and skip_to only after it, or this text would be lost.
        rewrite.copy_to(start);
        p = std::max(p, end);
        // Codes strictly inside the replaced span go with it; one at its end stays for later.
        while (next < placed.size() && placed[next].position < p) ++next;
        rewrite.add_replacement(hit.replacement);
        rewrite.skip_to(p);
    }
    // Takes the codes behind the last span, including one exactly at its end, which so lands after
    // the new text.
    for (; next < placed.size(); ++next) rewrite.add_code(placed[next]);
    rewrite.copy_to(wide.size());
    return {first.provider, first.record_index, false, std::move(rewrite.text()), true, std::move(rewrite.codes())};
}

}  // namespace

std::string search_replace_run(CSearchAndReplaceContentProvider& provider, const COMPILED_SEARCH_PARAMETER& parameter,
                               std::vector<CMatchSegmentInfo>& hits, CTaskProgress* progress) {
    // Old hits go first, so a search in which neither side takes part ends with an empty list and
    // no error.
    hits.clear();
    CSideSearch source(parameter.flags, parameter.source_pattern, parameter.source_expression,
                       parameter.source_matches_everything);
    CSideSearch target(parameter.flags, parameter.target_pattern, parameter.target_expression,
                       parameter.target_matches_everything);
    if (!source.takes_part() && !target.takes_part()) return {};
    std::vector<SPAN> source_spans;
    std::vector<SPAN> target_spans;
    const std::uint64_t count = provider.size();
    if (progress) progress->set_total(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        if (progress) {
            // A stop keeps the hits found so far and returns no error, just like a complete run.
            if (progress->stop_requested()) break;
            progress->set_position(i);
        }
        // Both sides that take part must match; the target is read only when the source did.
        if (source.takes_part()) {
            // An error of the engine ends the whole run at this record; hits of earlier records
            // stay in the list.
            if (std::string error = source.find(provider.get_source_text(i), source_spans); !error.empty()) return error;
            if (source_spans.empty()) continue;
        }
        if (target.takes_part()) {
            if (std::string error = target.find(provider.get_target_text(i), target_spans); !error.empty()) return error;
            if (target_spans.empty()) continue;
        }
        add_record_hits(provider, i, source_spans, target_spans, hits);
    }
    return {};
}

// Reads the text through the first hit alone, so all hits of the group must belong to the same
// provider and record.
std::u16string splice_source_replacements(std::span<const CMatchSegmentInfo> group) {
    if (group.empty()) return {};
    const CMatchSegmentInfo& first = group.front();
    return splice_replacements(record_text_to_wide(first.provider->get_source_text(first.record_index)), group,
                               source_span);
}

std::u16string splice_target_replacements(std::span<const CMatchSegmentInfo> group) {
    if (group.empty()) return {};
    const CMatchSegmentInfo& first = group.front();
    return splice_replacements(record_text_to_wide(first.provider->get_target_text(first.record_index)), group,
                               target_span);
}

std::optional<RECORD_REWRITE> rewrite_source_replacements(std::span<const CMatchSegmentInfo> group) {
    if (group.empty()) return std::nullopt;
    const CMatchSegmentInfo& first = group.front();
    // Source codes cannot be carried: the source is left as it is.
    if (!first.provider->get_source_tags(first.record_index).empty()) return std::nullopt;
    return RECORD_REWRITE{first.provider, first.record_index, true,
                          wide_to_utf8_replacing(splice_source_replacements(group)), false, {}};
}

std::optional<RECORD_REWRITE> rewrite_target_replacements(std::span<const CMatchSegmentInfo> group) {
    if (group.empty()) return std::nullopt;
    const CMatchSegmentInfo& first = group.front();
    const std::vector<TAG_CODE> codes = first.provider->get_target_tags(first.record_index);
    // Codes hold byte offsets into the old text, so a text that has any is rebuilt together with
    // them. Without codes plain splicing is enough, and sets_codes stays false so that
    // store_rewrite leaves the codes alone.
    if (!codes.empty()) return rewrite_target_with_codes(first, group, codes);
    return RECORD_REWRITE{first.provider, first.record_index, false,
                          wide_to_utf8_replacing(splice_target_replacements(group)), false, {}};
}

bool store_rewrite(const RECORD_REWRITE& rewrite) {
    CSearchAndReplaceContentProvider& provider = *rewrite.provider;
    if (rewrite.source) return provider.set_source_text(rewrite.record_index, rewrite.text);
    // The text goes in before the codes, whose offsets refer to the new text. Two separate
    // statements make sure the codes are stored even when the text reports no change.
    const bool text_changed = provider.set_target_text(rewrite.record_index, rewrite.text);
    const bool codes_changed = rewrite.sets_codes && provider.set_target_tags(rewrite.record_index, rewrite.codes);
    return text_changed || codes_changed;
}

std::string CSearchAndReplaceResults::run_search(CSearchAndReplaceContentProvider& provider,
                                                 std::unique_ptr<COMPILED_SEARCH_PARAMETER> parameter,
                                                 CTaskProgress* progress) {
    // Must precede the search, which clears hits_ and with it the replacements still pending from
    // the last run.
    commit_replacements();
    std::string error = search_replace_run(provider, *parameter, hits_, progress);
    // Kept even when the search failed, since the hits found before the error are in hits_ and can
    // still take replacements. The parameter must not be null, as the search has already read it.
    parameter_ = std::move(parameter);
    return error;
}

bool CSearchAndReplaceResults::has_pending_replacements() const {
    return parameter_ && std::any_of(hits_.begin(), hits_.end(), [](const CMatchSegmentInfo& hit) {
               return (hit.flags & HIT_REPLACEMENT_PENDING) != 0;
           });
}

// Changes nothing itself. Only a stop request gives nullopt; an empty list means there is nothing
// to store.
std::optional<std::vector<RECORD_REWRITE>> CSearchAndReplaceResults::prepare_commit(CTaskProgress* progress) const {
    std::vector<RECORD_REWRITE> rewrites;
    if (!parameter_) return rewrites;
    std::vector<CMatchSegmentInfo> pending;
    bool any_source = false;
    bool any_target = false;
    for (const CMatchSegmentInfo& hit : hits_) {
        if ((hit.flags & HIT_REPLACEMENT_PENDING) == 0) continue;
        const bool source = (hit.flags & HIT_REPLACES_SOURCE) != 0;
        (source ? any_source : any_target) = true;
        // A side without a match has nothing to replace.
        if ((source ? hit.source_length : hit.target_length) != 0) pending.push_back(hit);
    }
    // Replacements pending on both sides at once yield no rewrites at all; past this point every
    // pending hit is for the same side.
    if (any_source && any_target) return rewrites;
    if (progress) progress->set_total(pending.size());
    for (auto group_start = pending.begin(); group_start != pending.end();) {
        if (progress) {
            if (progress->stop_requested()) return std::nullopt;
            progress->set_position(static_cast<std::uint64_t>(group_start - pending.begin()));
        }
        // Takes the run of neighbouring hits of one record, relying on the order in which
        // search_replace_run adds them. A record split into two groups would give two rewrites,
        // each built from the old text, and the later would overwrite the earlier.
        const auto group_end = std::find_if(group_start, pending.end(), [&](const CMatchSegmentInfo& hit) {
            return hit.provider != group_start->provider || hit.record_index != group_start->record_index;
        });
        const std::span<const CMatchSegmentInfo> group(&*group_start, group_end - group_start);
        std::optional<RECORD_REWRITE> rewrite =
            any_source ? rewrite_source_replacements(group) : rewrite_target_replacements(group);
        // A source text with codes gives no rewrite, so its record is passed over while the others
        // go on.
        if (rewrite) rewrites.push_back(std::move(*rewrite));
        group_start = group_end;
    }
    return rewrites;
}

void CSearchAndReplaceResults::store_commit(const std::vector<RECORD_REWRITE>& rewrites) {
    for (const RECORD_REWRITE& rewrite : rewrites) store_rewrite(rewrite);
    // The hits stay in the list but their offsets belong to the old texts; without the parameter a
    // second commit does not apply them again.
    parameter_.reset();
}

void CSearchAndReplaceResults::commit_replacements() {
    // Without a progress object no stop can be requested, so prepare_commit returns a list and the
    // dereference is valid.
    if (parameter_) store_commit(*prepare_commit());
}

}  // namespace qelt
