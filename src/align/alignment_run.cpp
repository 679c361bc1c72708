/*
 * Rebuilds a list of sentence records region by region, for aligning and for re-splitting. Both
 * runs hand a builder to rebuild_regions, which copies the records between regions as they are,
 * inserts what the builder makes and drops the whole result on a stop request. A builder first
 * lets take_region_head settle the region's opening record, then passes a linked mark on to the
 * first new record through a carry variable that is used once. CRunProgress goes along as both the
 * record counter and the stop poll. The region functions derive the ranges from the marks, and
 * find_dictionary_spans gives the aligner the dictionary matches of a sentence.
 */
#include "align/alignment_run.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "align/align_marks.h"
#include "base/task_runner.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "text/language_support.h"
#include "textcore/spacing.h"
#include "textcore/tokenizer.h"

namespace qelt {
namespace {

// Marks a word without a dictionary id in the id string of find_dictionary_spans. It has to differ
// from 0, which serves there as the separator between words.
constexpr std::uint32_t kUnknownWord = 0xFFFFFFFF;

// Sorted regions that lie inside the record list and do not overlap, so that a region handed in
// by mistake can never make a run read past the records.
std::vector<ALIGN_REGION> usable_regions(std::vector<ALIGN_REGION> regions, std::uint64_t record_count) {
    // Pairs sort by first index, then by last, so one pass that remembers the previous end is
    // enough to find overlaps.
    std::sort(regions.begin(), regions.end());
    std::vector<ALIGN_REGION> usable;
    std::uint64_t end = 0;
    for (auto [first, last] : regions) {
        last = std::min(last, record_count);
        // An overlapping region is dropped whole, not trimmed. With 10 records, {0,4}, {2,6} and
        // {6,99} become {0,4} and {6,10}; records 4 and 5 then belong to no region and are copied
        // unchanged.
        if (first >= last || first < end) continue;
        usable.emplace_back(first, last);
        end = last;
    }
    return usable;
}

// What a region's head gives a run: a fixed head is kept and skipped, a linked head passes its mark on.
struct REGION_HEAD {
    std::vector<CSentenceRecord> records;
    std::uint64_t start = 0;
    std::uint32_t carry = 0;
};

// Needs a region that holds at least one record, which usable_regions ensures by dropping empty
// ones.
REGION_HEAD take_region_head(const std::vector<CSentenceRecord>& records, const ALIGN_REGION& region) {
    REGION_HEAD head;
    head.start = region.first;
    const CSentenceRecord& first = records[region.first];
    if (is_fixed(first)) {
        head.records.push_back(first);
        // For a region of a single fixed record, start now equals the region's end, and the
        // builders find nothing more to do.
        ++head.start;
    } else {
        // Only the linked bit survives; the head's other flags are not passed to the new record.
        head.carry = first.flags & ALIGN_LINKED;
    }
    return head;
}

// The records of a run done so far, out of all the records of its regions, for the progress
// window; and the stop request, which a run polls between records and regions.
class CRunProgress {
public:
    // Expects the usable regions, not the ones handed in, so that the total matches what the
    // builders will count. Without a task no stop is ever reported and the position calls do
    // nothing.
    CRunProgress(CTaskProgress* task, const std::vector<ALIGN_REGION>& regions) : task_(task) {
        if (task_ == nullptr) return;
        std::uint64_t total = 0;
        for (const auto& [first, last] : regions) total += last - first;
        task_->set_total(total);
        task_->set_position(0);
    }

    const CTaskProgress* task() const { return task_; }
    bool stop_requested() const { return task_ != nullptr && task_->stop_requested(); }
    void advance(std::uint64_t records) {
        done_ += records;
        if (task_ != nullptr) task_->set_position(done_);
    }
    // The part `done` of `total` of the next `records` records, which are not done yet.
    void advance_within(std::uint64_t records, std::uint64_t done, std::uint64_t total) {
        // Shows a position without changing done_, so repeated calls do not add up and advance
        // must still follow. With 100 records done and 50 in work, 3 of 10 gives 100 + 50 * 3 / 10
        // = 115. The minimum keeps the bar from running past these records.
        if (task_ != nullptr && total != 0) task_->set_position(done_ + records * std::min(done, total) / total);
    }

private:
    CTaskProgress* task_;
    std::uint64_t done_ = 0;
};

// Makes the records of one region; may end early once a stop was requested.
using REGION_BUILDER = std::function<std::vector<CSentenceRecord>(const ALIGN_REGION&, CRunProgress&)>;

// The record list with each region replaced by what the builder makes of it, built apart from the
// records it reads; none when it would not differ from them, nor when the task asked to stop,
// whatever the run had done by then.
std::optional<std::vector<CSentenceRecord>> rebuild_regions(const std::vector<CSentenceRecord>& old,
                                                            std::vector<ALIGN_REGION> regions,
                                                            const REGION_BUILDER& build, CTaskProgress* task) {
    const std::vector<ALIGN_REGION> usable = usable_regions(std::move(regions), old.size());
    CRunProgress progress(task, usable);
    std::vector<CSentenceRecord> rebuilt;
    rebuilt.reserve(old.size());
    // Index of the first old record that is not yet accounted for, either copied or replaced.
    std::uint64_t copied = 0;
    for (const ALIGN_REGION& region : usable) {
        if (progress.stop_requested()) return std::nullopt;
        // Copies the gap before the region. With regions {2,5} and {7,9} in 10 records, the gaps
        // are 0 to 1 and 5 to 6, and the tail after the loop is record 9. This relies on sorted
        // regions without overlap.
        rebuilt.insert(rebuilt.end(), old.begin() + static_cast<std::ptrdiff_t>(copied),
                       old.begin() + static_cast<std::ptrdiff_t>(region.first));
        std::vector<CSentenceRecord> made = build(region, progress);
        rebuilt.insert(rebuilt.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        copied = region.second;
    }
    // The last region may have been cut short by the request.
    if (progress.stop_requested()) return std::nullopt;
    rebuilt.insert(rebuilt.end(), old.begin() + static_cast<std::ptrdiff_t>(copied), old.end());
    // Comparing the contents keeps a run that changes nothing from counting as an edit. An empty
    // result therefore has two meanings, and a caller that must tell them apart has to ask the
    // task.
    if (rebuilt == old) return std::nullopt;
    return rebuilt;
}

// Joins rows first to last, both included, of the side that the member pointer selects. A negative
// first stands for a pair with nothing on this side and gives an empty text.
std::string join_side(const std::vector<SENTENCE_ROW>& rows, std::int32_t first, std::int32_t last,
                      std::string_view SENTENCE_ROW::*side) {
    std::string text;
    if (first < 0) return text;
    for (std::int32_t row = first; row <= last; ++row) append_with_space(text, rows[row].*side);
    return text;
}

// Takes the carry by reference and clears it, so that only the first record made after the
// region's head gets the linked mark.
CSentenceRecord new_record(std::string source, std::string target, std::uint32_t& carry) {
    CSentenceRecord record;
    record.source = std::move(source);
    record.target = std::move(target);
    record.flags = carry;
    carry = 0;
    return record;
}

// One record per aligned pair; pairs without text are dropped, except the first one of a region,
// which carries the region's linked mark.
void append_aligned_records(std::vector<CSentenceRecord>& out, const std::vector<SENTENCE_ROW>& rows,
                            const std::vector<ALIGNED_PAIR>& pairs, std::uint32_t& carry, bool keep_first) {
    bool first = keep_first;
    for (const ALIGNED_PAIR& pair : pairs) {
        std::string source = join_side(rows, pair.source_first, pair.source_last, &SENTENCE_ROW::source);
        std::string target = join_side(rows, pair.target_first, pair.target_last, &SENTENCE_ROW::target);
        // The skip comes before new_record, so a dropped pair does not use up the carry and the
        // next kept pair still gets it.
        if (source.empty() && target.empty() && !first) continue;
        first = false;
        out.push_back(new_record(std::move(source), std::move(target), carry));
    }
}

// Sources and targets packed separately from the first row on, each trimmed, empty ones skipped.
std::vector<SENTENCE_ROW> pack_region_rows(const std::vector<CSentenceRecord>& records, std::uint64_t start,
                                           std::uint64_t last) {
    // There is always at least one row, even when all the texts are empty; rows_hold_text tells
    // that case apart later.
    std::vector<SENTENCE_ROW> rows(1);
    std::size_t sources = 0;
    std::size_t targets = 0;
    // Puts a text in the next free row of its side and adds a row only when that side has filled
    // them all. Sources A, empty, B beside targets x, y, z give the rows (A, x), (B, y) and
    // (empty, z). The old pairing is lost on purpose, since the aligner makes a new one. The rows
    // are views, so the records must outlive them.
    const auto place = [&rows](std::size_t& count, std::string_view text, std::string_view SENTENCE_ROW::*side) {
        if (text.empty()) return;
        if (count == rows.size()) rows.emplace_back();
        rows[count++].*side = text;
    };
    for (std::uint64_t i = start; i < last; ++i) {
        place(sources, trim_spaces(records[i].source), &SENTENCE_ROW::source);
        place(targets, trim_spaces(records[i].target), &SENTENCE_ROW::target);
    }
    return rows;
}

bool rows_hold_text(const std::vector<SENTENCE_ROW>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const SENTENCE_ROW& row) { return !row.source.empty() || !row.target.empty(); });
}

std::vector<CSentenceRecord> align_region(const std::vector<CSentenceRecord>& records, const ALIGN_REGION& region,
                                          bool merge, bool two_to_two, const DICTIONARY_LOOKUP& lookup,
                                          CRunProgress& progress, CAlignerMemory* memory) {
    // From here the region ends in one of four ways: only its fixed head, newly aligned pairs, its
    // old records, or one empty record.
    REGION_HEAD head = take_region_head(records, region);
    if (head.start == region.second) return std::move(head.records);
    const std::vector<SENTENCE_ROW> rows = pack_region_rows(records, head.start, region.second);
    std::vector<ALIGNED_PAIR> pairs;
    // A region of thousands of sentences takes seconds: the bar moves while it is aligned.
    const ALIGN_ADVANCE advanced = [&progress, &region](std::uint64_t done, std::uint64_t total) {
        // The scale is the whole region, a fixed head included, to agree with the count that is
        // added once the region is finished.
        progress.advance_within(region.second - region.first, done, total);
    };
    // A result of 0 means that there are no pairs to use, and the code below decides between
    // keeping the old records and collapsing them.
    if (align_sentences(pairs, rows, merge, two_to_two, lookup, progress.task(), advanced, memory) != 0) {
        append_aligned_records(head.records, rows, pairs, head.carry, true);
        return std::move(head.records);
    }
    // Texts on one side only cannot be paired; losing them would be worse than leaving the region.
    if (rows_hold_text(rows))
        return {records.begin() + static_cast<std::ptrdiff_t>(region.first),
                records.begin() + static_cast<std::ptrdiff_t>(region.second)};
    // A region without any text shrinks to one empty record, after the fixed head if there is one.
    // That record still carries the linked mark, which would otherwise vanish with the old head.
    head.records.push_back(new_record({}, {}, head.carry));
    return std::move(head.records);
}

// Piece i of each side in one record; a side with fewer pieces gives empty texts.
void append_records_by_index(std::vector<CSentenceRecord>& out, const std::vector<SENTENCE_ROW>& rows,
                             std::uint32_t& carry) {
    for (const SENTENCE_ROW& row : rows) out.push_back(new_record(std::string(row.source), std::string(row.target), carry));
}

void resegment_record(std::vector<CSentenceRecord>& out, const CSentenceRecord& record,
                      const CLanguageSupport& source_language, const CLanguageSupport& target_language, bool align,
                      std::uint32_t& carry, const CTaskProgress* task) {
    std::vector<std::string_view> sources;
    std::vector<std::string_view> targets;
    split_into_sentences(source_language, record.source, sources);
    split_into_sentences(target_language, record.target, targets);
    // The longer side sets the row count: 3 source sentences and 2 target sentences give 3 rows,
    // the last with an empty target. The rows view the record's own texts, and new_record copies
    // them into strings.
    std::vector<SENTENCE_ROW> rows(std::max(sources.size(), targets.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < sources.size()) rows[i].source = trim_spaces(sources[i]);
        if (i < targets.size()) rows[i].target = trim_spaces(targets[i]);
    }
    std::vector<ALIGNED_PAIR> pairs;
    // A record of more sentences than a region may hold is paired by index, as when aligning fails.
    if (align && rows.size() <= MAX_REGION_RECORDS && align_sentences(pairs, rows, false, false, {}, task) != 0) {
        // Unlike in align_region, an empty first pair is dropped here too, because the carry
        // belongs to the region and can wait for a later record.
        append_aligned_records(out, rows, pairs, carry, false);
        return;
    }
    // With no sentence on either side there are no rows, so nothing is added and the carry stays
    // for the next record.
    append_records_by_index(out, rows, carry);
}

}  // namespace

// The search begins after the row, so the row's own mark does not end its region. In 10 records
// with marks at 3 and 7, row 3 gives 7 and row 8 gives 10.
std::uint64_t find_region_end(const std::vector<CSentenceRecord>& records, std::uint64_t row) {
    for (std::uint64_t i = row + 1; i < records.size(); ++i) {
        if (is_marked(records[i])) return i;
    }
    return records.size();
}

std::uint64_t find_region_start(const std::vector<CSentenceRecord>& records, std::uint64_t row) {
    // A row past the end is treated as the last record. The row's own mark counts here, and
    // stopping at 1 keeps the unsigned index from wrapping; record 0 starts a region with or
    // without a mark.
    for (std::uint64_t i = std::min<std::uint64_t>(row, records.size() == 0 ? 0 : records.size() - 1); i >= 1; --i) {
        if (is_marked(records[i])) return i;
    }
    return 0;
}

// With marks at 3 and 7, row 5 gives {3,7}. An empty list gives {0,0}, which a run ignores.
ALIGN_REGION get_region_at(const std::vector<CSentenceRecord>& records, std::uint64_t row) {
    return {find_region_start(records, row), find_region_end(records, row)};
}

std::vector<ALIGN_REGION> get_all_regions(const std::vector<CSentenceRecord>& records) {
    std::vector<ALIGN_REGION> regions;
    if (records.empty()) return regions;
    std::uint64_t start = 0;
    // Starting at 1 prevents an empty first region when record 0 is marked. Marks at 3 and 7 in 10
    // records give {0,3}, {3,7} and {7,10}, which cover the list without gaps.
    for (std::uint64_t i = 1; i < records.size(); ++i) {
        if (!is_marked(records[i])) continue;
        regions.emplace_back(start, i);
        start = i;
    }
    regions.emplace_back(start, records.size());
    return regions;
}

bool is_partial_region(const std::vector<CSentenceRecord>& records, std::uint64_t row) {
    if (row >= records.size()) return false;
    return find_region_start(records, row) != 0 || find_region_end(records, row) < records.size();
}

std::string check_region_sizes(const std::vector<ALIGN_REGION>& regions) {
    for (const auto& [first, last] : regions) {
        // The first test keeps the unsigned difference from wrapping on a reversed range. A region
        // of exactly MAX_REGION_RECORDS passes. The alignment run does not make this check itself,
        // so callers do it beforehand.
        if (last > first && last - first > MAX_REGION_RECORDS) return TOO_MANY_SENTENCES_MESSAGE;
    }
    return {};
}

std::optional<std::vector<CSentenceRecord>> align_region_records(const std::vector<CSentenceRecord>& records,
                                                                 std::vector<ALIGN_REGION> regions,
                                                                 const CDynamicDictionaryDatabase* dictionary,
                                                                 std::uint32_t options, CTaskProgress* task,
                                                                 CAlignerMemory* memory) {
    // Stays an empty function when no dictionary is to be used, and is passed to the aligner in
    // that state.
    DICTIONARY_LOOKUP lookup;
    if ((options & ALIGN_USE_DICTIONARY) != 0 && dictionary != nullptr && !dictionary->entries.empty()) {
        // Captures the bare pointer, so the caller has to keep the dictionary alive until the run
        // returns.
        lookup = [dictionary](std::string_view sentence, std::vector<DICTIONARY_SPAN>& spans) {
            return find_dictionary_spans(*dictionary, spans, sentence);
        };
    }
    const bool merge = (options & ALIGN_ALLOW_MERGE) != 0;
    const bool two_to_two = (options & ALIGN_ALLOW_TWO_TO_TWO) != 0;
    const REGION_BUILDER align = [&](const ALIGN_REGION& region, CRunProgress& progress) {
        std::vector<CSentenceRecord> made = align_region(records, region, merge, two_to_two, lookup, progress, memory);
        // Counts the region as done only now, which replaces the partial positions shown while it
        // was being aligned.
        progress.advance(region.second - region.first);
        return made;
    };
    return rebuild_regions(records, std::move(regions), align, task);
}

bool align_region_records(CAlignFile& file, std::vector<ALIGN_REGION> regions,
                          const CDynamicDictionaryDatabase* dictionary, std::uint32_t options, CTaskProgress* task,
                          CAlignerMemory* memory) {
    std::optional<std::vector<CSentenceRecord>> aligned =
        align_region_records(file.pairs, std::move(regions), dictionary, options, task, memory);
    // The file's pairs were only read up to this point, so after a stop or an unchanged result the
    // file and its modified state are as before.
    if (!aligned) return false;
    file.pairs = std::move(*aligned);
    file.modified = true;
    return true;
}

std::optional<std::vector<CSentenceRecord>> resegment_regions(const std::vector<CSentenceRecord>& records,
                                                              const CProjectFile& project,
                                                              std::vector<ALIGN_REGION> regions, bool align,
                                                              CTaskProgress* task) {
    // Language support set on the project takes precedence over the one looked up by language id;
    // the target side follows the same rule.
    const CLanguageSupport* source = project.source_language_support != nullptr
                                         ? project.source_language_support
                                         : get_language_support(project.source_language);
    const CLanguageSupport* target = project.target_language_support != nullptr
                                         ? project.target_language_support
                                         : get_language_support(project.target_language);
    return resegment_regions(records, *source, *target, std::move(regions), align, task);
}

std::optional<std::vector<CSentenceRecord>> resegment_regions(const std::vector<CSentenceRecord>& records,
                                                              const CLanguageSupport& source_language,
                                                              const CLanguageSupport& target_language,
                                                              std::vector<ALIGN_REGION> regions, bool align,
                                                              CTaskProgress* task) {
    const REGION_BUILDER resegment = [&](const ALIGN_REGION& region, CRunProgress& progress) {
        REGION_HEAD head = take_region_head(records, region);
        // Counts a fixed head, which is kept without being split: 1 record for a fixed head,
        // otherwise 0.
        progress.advance(head.start - region.first);
        // A stop leaves the region short, which does no harm because rebuild_regions asks again
        // after the builder and discards the list.
        for (std::uint64_t i = head.start; i < region.second && !progress.stop_requested(); ++i) {
            resegment_record(head.records, records[i], source_language, target_language, align, head.carry,
                             progress.task());
            // Counts old records, however many new ones each of them gave.
            progress.advance(1);
        }
        return std::move(head.records);
    };
    return rebuild_regions(records, std::move(regions), resegment, task);
}

void split_into_sentences(const CLanguageSupport& language, std::string_view text,
                          std::vector<std::string_view>& pieces) {
    pieces.clear();
    std::vector<std::size_t> starts;
    if (language.split_sentences(starts, text, true) == 0) return;
    // Adds the end of the text as a last boundary, so that the final sentence is cut like the
    // others. For a text of 20 bytes, starts 0 and 8 become 0, 8, 20 and give the pieces 0 to 8
    // and 8 to 20.
    if (starts.back() < text.size()) starts.push_back(text.size());
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        // Boundaries that do not advance or that lie beyond the text are passed over, since the
        // subtraction below would wrap or the piece would be empty.
        if (starts[i + 1] <= starts[i] || starts[i + 1] > text.size()) continue;
        const std::string_view piece = trim_unicode_spaces(text.substr(starts[i], starts[i + 1] - starts[i]));
        if (!piece.empty()) pieces.push_back(piece);
    }
}

// Turns the sentence into a string of word ids, then looks up runs of ids from each known word
// onwards. The returned count covers words only, not separators, and is given even when nothing
// matches.
std::uint64_t find_dictionary_spans(const CDictionaryDatabase& dictionary, std::vector<DICTIONARY_SPAN>& spans,
                                    std::string_view sentence) {
    spans.clear();
    std::vector<std::string_view> tokens;
    std::vector<TOKEN_KIND> kinds;
    if (tokenize_simple(sentence, tokens, kinds, true) == 0) return 0;
    std::u32string ids;
    std::uint64_t words = 0;
    bool known = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (is_separator_token(kinds[i])) {
            // A row of separators becomes a single 0, and leading ones are left out. Span
            // positions index this string, so in word, separator, word the second word has
            // position 2.
            if (!ids.empty() && ids.back() != 0) ids.push_back(0);
            continue;
        }
        const std::uint32_t id = dictionary.get_word_id(std::string(tokens[i]));
        ids.push_back(id != 0 ? id : kUnknownWord);
        known = known || id != 0;
        ++words;
    }
    // Without a single known word no entry can match, so the lookups are skipped.
    if (!known) return words;
    std::vector<const DICTIONARY_ENTRY*> found;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == 0 || ids[i] == kUnknownWord) continue;
        // Lengthens the run one id at a time and collects the entries for each length, so a short
        // term and a longer one with the same beginning are both reported.
        for (std::size_t j = i;; ++j) {
            bool longer = false;
            found.clear();
            dictionary.find_entries_ex(std::u32string_view(ids).substr(i, j - i + 1), found, longer);
            for (const DICTIONARY_ENTRY* entry : found) spans.push_back({i, j, entry->translation_text()});
            // An unknown word ends the run, but a separator does not. From the first of the ids 5,
            // 9, 0, 7, unknown, the runs tried are 5, then 5 9, then 5 9 0, then 5 9 0 7, as long
            // as the dictionary reports longer entries.
            if (!longer || j + 1 >= ids.size() || ids[j + 1] == kUnknownWord) break;
        }
    }
    return words;
}

}  // namespace qelt
