/*
 * Presents different project containers as one numbered list of text pairs, so that counting code
 * can walk records without knowing where they come from. The adapters hold references and look the
 * text up on each call, so the containers must outlive them and a changed container shows through
 * at once. A group maps a global index to a child and a local index, then forwards the call, which
 * lets groups nest. The factory at the end builds such a tree from a project item, children before
 * their folder.
 */
#include "wordtools/word_freq_source.h"

#include <algorithm>
#include <unordered_set>

#include "project/align_file.h"
#include "project/data_file.h"
#include "project/tm_database.h"
#include "project/word_codes.h"
#include "textcore/spacing.h"

namespace qelt {
namespace {

// The callback runs only for an index in range, so the callers' lambdas can use the record without
// a check of their own.
template <typename Records, typename Text>
std::string text_at(const Records& records, std::uint64_t index, Text text) {
    if (index >= records.size()) return {};
    return text(records[index]);
}

std::string memory_text(const CDynamicVocabulyTable& words, const std::vector<WORD_CODE>& codes) {
    std::string text;
    join_word_ids(words, text, codes);
    return text;
}

}  // namespace

std::uint64_t CDataFileWordFreqDataSource::get_record_count() const { return file_.records.size(); }
std::string CDataFileWordFreqDataSource::get_source_text(std::uint64_t index) const {
    return text_at(file_.records, index, [](const CTranslationRecord& r) { return r.source; });
}
std::string CDataFileWordFreqDataSource::get_target_text(std::uint64_t index) const {
    return text_at(file_.records, index, [](const CTranslationRecord& r) { return r.target; });
}

std::uint64_t CAlignFileWordFreqDataSource::get_record_count() const { return file_.pairs.size(); }
std::string CAlignFileWordFreqDataSource::get_source_text(std::uint64_t index) const {
    return text_at(file_.pairs, index, [](const CSentenceRecord& r) { return r.source; });
}
std::string CAlignFileWordFreqDataSource::get_target_text(std::uint64_t index) const {
    return text_at(file_.pairs, index, [](const CSentenceRecord& r) { return r.target; });
}

std::uint64_t CDynamicTMDatabaseWordFreqDataSource::get_record_count() const { return memory_.records.size(); }
std::string CDynamicTMDatabaseWordFreqDataSource::get_source_text(std::uint64_t index) const {
    return text_at(memory_.records, index, [this](const CDynamicTMDatabase::CSentenceRecord& r) {
        return memory_text(memory_.source_words, r.source);
    });
}
std::string CDynamicTMDatabaseWordFreqDataSource::get_target_text(std::uint64_t index) const {
    return text_at(memory_.records, index, [this](const CDynamicTMDatabase::CSentenceRecord& r) {
        return memory_text(memory_.target_words, r.target);
    });
}

// The new child's first index is the group's count before it joins: children of 3 and 2 records
// start at 0 and 3. These starts are stored, so a child must not change its size afterwards.
void CGroupWordFreqDataSource::add(const CWordFreqDataSource* child) { entries_.emplace_back(get_record_count(), child); }

std::uint64_t CGroupWordFreqDataSource::get_record_count() const {
    if (entries_.empty()) return 0;
    return entries_.back().first + entries_.back().second->get_record_count();
}

std::pair<const CWordFreqDataSource*, std::uint64_t> CGroupWordFreqDataSource::locate(std::uint64_t index) const {
    if (entries_.empty()) return {nullptr, 0};
    // The search skips the first entry, so there is always an entry before its result. With starts
    // 0 and 3, index 2 gives the first child at 2 and index 4 the second at 1. An index past the
    // end falls to the last child, whose own range check answers it. Of entries with equal starts
    // the last wins, which passes over empty children.
    auto after = std::upper_bound(entries_.begin() + 1, entries_.end(), index,
                                  [](std::uint64_t i, const auto& entry) { return i < entry.first; });
    const auto& [first, child] = *(after - 1);
    return {child, index - first};
}

std::string CGroupWordFreqDataSource::get_source_text(std::uint64_t index) const {
    const auto [child, local] = locate(index);
    return child != nullptr ? child->get_source_text(local) : std::string();
}

std::string CGroupWordFreqDataSource::get_target_text(std::uint64_t index) const {
    const auto [child, local] = locate(index);
    return child != nullptr ? child->get_target_text(local) : std::string();
}

CTargetWordFreqDataSource::CTargetWordFreqDataSource(const CWordFreqDataSource& base,
                                                     const std::vector<CSourceMatchSegmentInfo>& matches)
    : base_(base) {
    std::unordered_set<std::uint64_t> kept;
    for (const CSourceMatchSegmentInfo& match : matches) {
        // The lookup in the set comes first, so a further match in a kept row does not fetch its
        // text again.
        if (kept.count(match.row) != 0 || trim_spaces(base_.get_target_text(match.row)).empty()) continue;
        kept.insert(match.row);
        records_.push_back(match.row);
    }
}

std::string CTargetWordFreqDataSource::get_source_text(std::uint64_t index) const {
    if (index >= records_.size()) return {};
    // The translation is handed out as source text because the word counts read the source side.
    return base_.get_target_text(records_[index]);
}

std::string CTargetWordFreqDataSource::get_target_text(std::uint64_t) const { return {}; }

const CWordFreqDataSource* word_freq_make_sources(WORD_FREQ_SOURCES& sources, const CBaseFile& item) {
    switch (item.kind) {
    case NODE_DATA_FILE: {
        const auto& file = static_cast<const CDataFile&>(item);
        if (file.records.empty()) return nullptr;
        // The raw pointer stays valid when the vector grows, as only the owning pointers move.
        return sources.emplace_back(std::make_unique<CDataFileWordFreqDataSource>(file)).get();
    }
    case NODE_ALIGN_FILE: {
        const auto& file = static_cast<const CAlignFile&>(item);
        if (file.pairs.empty()) return nullptr;
        return sources.emplace_back(std::make_unique<CAlignFileWordFreqDataSource>(file)).get();
    }
    case NODE_FOLDER: {
        auto group = std::make_unique<CGroupWordFreqDataSource>();
        for (const auto& child : static_cast<const CFolder&>(item).children) {
            // Items without records give null and must not join, since the group calls its
            // children unchecked.
            if (const CWordFreqDataSource* made = word_freq_make_sources(sources, *child)) group->add(made);
        }
        if (group->get_record_count() == 0) return nullptr;
        return sources.emplace_back(std::move(group)).get();
    }
    }
    return nullptr;
}

}  // namespace qelt
