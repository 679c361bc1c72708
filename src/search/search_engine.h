#pragma once
// The engine behind "查找和替换": one search parameter over every record of a provider gives the
// hits; the user marks replacements on them, and nothing is written until they are committed,
// all hits of a record in one rewrite that carries the target's style codes into the new text.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/task_runner.h"
#include "search/content_provider.h"
#include "search/search_parameter.h"

namespace qelt {

// Review state of a hit, set by the result view.
inline constexpr std::uint32_t HIT_REPLACEMENT_PENDING = 0x1;
inline constexpr std::uint32_t HIT_REPLACES_SOURCE = 0x2;  // clear: the replacement is for the target
inline constexpr std::uint32_t HIT_TICKED = 0x80000000;

// One match. Offsets and lengths count UTF-16 units of the record's text; a length of 0 means the
// side has no match in this hit.
struct CMatchSegmentInfo {
    CSearchAndReplaceContentProvider* provider = nullptr;  // the provider searched, not owned
    std::uint32_t flags = 0;
    std::uint64_t record_index = 0;
    std::uint64_t source_offset = 0;
    std::uint64_t source_length = 0;
    std::uint64_t target_offset = 0;
    std::uint64_t target_length = 0;
    std::u16string replacement;
};

// Replaces hits with the matches of every record, in record order. A record yields hits only when
// every side with a pattern matches in it; the j-th source match pairs with the j-th target match.
// Returns the engine's message when a regular expression gave up on a record, the search then
// ending with the hits found before; empty otherwise. With a progress, its position counts the
// records searched, and a stop request ends the search with the hits found so far.
std::string search_replace_run(CSearchAndReplaceContentProvider& provider, const COMPILED_SEARCH_PARAMETER& parameter,
                               std::vector<CMatchSegmentInfo>& hits, CTaskProgress* progress = nullptr);

// The new source or target text of the record of a group of hits (one record, match order): each
// match replaced by its hit's replacement.
std::u16string splice_source_replacements(std::span<const CMatchSegmentInfo> group);
std::u16string splice_target_replacements(std::span<const CMatchSegmentInfo> group);

// A record's new text, made from its hits without writing it, so that a task can make it while
// the window thread paints the record; the target's style codes come with it where it has any.
struct RECORD_REWRITE {
    CSearchAndReplaceContentProvider* provider = nullptr;
    std::uint64_t record_index = 0;
    bool source = false;  // the source text is rewritten; clear: the target
    std::string text;
    bool sets_codes = false;
    std::vector<TAG_CODE> codes;
};

// The rewrite of the group's record; none for a source with style codes, which is left alone.
// Target style codes move with the text around them, codes inside a replaced span are dropped and
// a code at the start of a span stays before the new text.
std::optional<RECORD_REWRITE> rewrite_source_replacements(std::span<const CMatchSegmentInfo> group);
std::optional<RECORD_REWRITE> rewrite_target_replacements(std::span<const CMatchSegmentInfo> group);
// Writes the rewrite into its record; whether the provider reported a change.
bool store_rewrite(const RECORD_REWRITE& rewrite);

// The hits of the last search and the parameter they were found with, as the result view keeps
// them while the dialog is open.
class CSearchAndReplaceResults {
public:
    // Commits what the previous search left pending, then searches; the parameter becomes the
    // current one. The engine's message, as search_replace_run gives it.
    std::string run_search(CSearchAndReplaceContentProvider& provider,
                           std::unique_ptr<COMPILED_SEARCH_PARAMETER> parameter, CTaskProgress* progress = nullptr);
    // Writes the pending replacements (all for the source or all for the target; a mix writes
    // nothing) and releases the current parameter; the hits stay. Nothing without a parameter.
    void commit_replacements();
    // The two halves of commit_replacements. The rewrites are made by reading the content only;
    // with a progress, its position counts the pending hits gone through, and a stop request
    // gives none at all, so that an interrupted commit writes nothing.
    std::optional<std::vector<RECORD_REWRITE>> prepare_commit(CTaskProgress* progress = nullptr) const;
    // Writes the rewrites and releases the current parameter.
    void store_commit(const std::vector<RECORD_REWRITE>& rewrites);
    // Whether a hit of the current parameter has a replacement pending.
    bool has_pending_replacements() const;

    std::vector<CMatchSegmentInfo>& hits() { return hits_; }
    const COMPILED_SEARCH_PARAMETER* parameter() const { return parameter_.get(); }
    // The replacement dialog edits the current parameter's replacement and its format bit.
    COMPILED_SEARCH_PARAMETER* parameter() { return parameter_.get(); }

private:
    std::vector<CMatchSegmentInfo> hits_;
    std::unique_ptr<COMPILED_SEARCH_PARAMETER> parameter_;
};

}  // namespace qelt
