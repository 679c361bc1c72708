/*
 * Finds stored translations whose source has the same words as one unit. find holds a shared lock
 * on the memories, prepares the query and searches the documents; the memories are asked only when
 * no document matched. Each store has its own vocabulary, so every search encodes the query into
 * codes_ again before visiting that store. Document hits compete by score through
 * offer_exact_match, while among memories the first store with a hit ends the search.
 */
#include "pretranslate/exact_match.h"

#include <shared_mutex>

#include "base/task_runner.h"
#include "pretranslate/target_punctuation.h"
#include "project/project_file.h"
#include "project/reference_project.h"
#include "text/width_conversion.h"

namespace qelt {
namespace {

// One overload per store type, so the templated search_memory can call a single name whatever way
// the store keeps its target words.
void join_target(std::string& text, const CDynamicTMDatabase& memory, const CDynamicTMDatabase::CSentenceRecord& record) {
    join_word_ids(memory.target_words, text, record.target);
}
void join_target(std::string& text, const CStaticTMDatabase& memory, const MAPPED_TM_RECORD& record) {
    join_word_tokens(memory.target_words, text, record.target());
}
void join_target(std::string& text, const CUnorderedStaticTMDatabase& memory, const MAPPED_TM_RECORD& record) {
    join_unordered_word_codes(memory.target_words, text, record.target());
}

std::uint32_t read_u32(const char* bytes) {
    std::uint32_t value;
    // Copied bytewise because the record bytes need not be aligned for a 32-bit read.
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The unit with the id in a reference project's data file, or none.
const REFERENCE_RECORD* reference_unit(const REFERENCE_DATA_FILE& file, std::uint32_t id) {
    for (const REFERENCE_RECORD& record : file.records) {
        // The id is the second 32-bit value of the raw record, hence the offset of four bytes.
        if (read_u32(record.record + sizeof(std::uint32_t)) == id) return &record;
    }
    return nullptr;
}

}  // namespace

std::vector<UNIT_SNAPSHOT> snapshot_units(const CDataFile& file) {
    std::vector<UNIT_SNAPSHOT> snapshot;
    snapshot.reserve(file.records.size());
    // Entry i belongs to file.records[i]; search_data_file relies on this, so the file's records
    // must keep their order and number while the snapshot is in use.
    for (const CTranslationRecord& record : file.records) snapshot.push_back({record.target, record.target_tags});
    return snapshot;
}

void offer_exact_match(EXACT_MATCH& best, std::uint32_t score, std::string text, std::vector<TAG_CODE> tags) {
    if (!best.set) {
        best.set = true;
        best.score = score;
        best.text = std::move(text);
        best.tags = std::move(tags);
        return;
    }
    // The mark is set before the score is looked at and stays set when a better match takes over.
    // Offering "A" with 1 and then "B" with 4 leaves "B" as the text and plus true.
    if (text != best.text) best.plus = true;
    // On equal scores the earlier offer stays, so the order in which documents are searched
    // decides ties.
    if (score <= best.score) return;
    best.score = score;
    best.text = std::move(text);
    best.tags = std::move(tags);
}

CExactMatchSearch::CExactMatchSearch(CProjectFile& project, const CDataFile& current,
                                     const std::vector<UNIT_SNAPSHOT>& snapshot)
    : project_(project), current_(current), snapshot_(snapshot) {}

bool CExactMatchSearch::find(std::size_t position, const CTaskProgress& progress, EXACT_MATCH& best) {
    best = EXACT_MATCH();
    // Held until the search ends, documents included; being shared, it lets several search tasks
    // run at once.
    const std::shared_lock lock(project_.memories_mutex);
    if (!query_.prepare(current_, position)) return false;
    search_documents(best);
    if (best.set) return true;
    return search_memories(progress, best);
}

void CExactMatchSearch::search_documents(EXACT_MATCH& best) {
    // Nearest first, because ties go to the earlier offer: the file itself, then its folder with
    // subfolders, then the rest of the project, then loaded reference projects.
    search_data_file(current_, best);
    const CFolder* folder = current_.parent;
    if (folder != nullptr) {
        search_folder(*folder, nullptr, best);
        // The folder already searched is left out of the pass from the root; if it is the root
        // itself, no second pass is needed.
        if (folder != &project_.root) search_folder(project_.root, folder, best);
    }
    for (const auto& entry : project_.reference_projects) {
        if (entry.object != nullptr && entry.object->is_loaded()) search_reference_folder(entry.object->root, best);
    }
}

void CExactMatchSearch::search_folder(const CFolder& folder, const CFolder* skipped, EXACT_MATCH& best) {
    for (const auto& child : folder.children) {
        if (child->kind == NODE_DATA_FILE) {
            const auto& file = static_cast<const CDataFile&>(*child);
            // The current file was searched first, so it is passed over here.
            if (&file != &current_) search_data_file(file, best);
        } else if (child->kind == NODE_FOLDER && child.get() != skipped) {
            // skipped goes down the recursion, since the folder to leave out may lie at any depth.
            search_folder(static_cast<const CFolder&>(*child), skipped, best);
        }
    }
}

void CExactMatchSearch::search_data_file(const CDataFile& file, EXACT_MATCH& best) {
    const CDynamicTMDatabase& memory = file.memory;
    // codes_ is overwritten for each store and is valid only for the one just encoded.
    if (memory.records.empty() || !encode_query_codes(memory.source_words, query_, codes_)) return;
    const CBonusUnits units(&file);
    visit_same_word_ids(memory, search_index_of(memory).get(), codes_, [&](const CDynamicTMDatabase::CSentenceRecord& record) {
        std::string text;
        join_target(text, memory, record);
        std::vector<TAG_CODE> tags;
        const auto unit = std::find_if(file.records.begin(), file.records.end(),
                                       [&](const CTranslationRecord& r) { return r.id == record.key; });
        if (unit != file.records.end()) {
            const std::size_t index = static_cast<std::size_t>(unit - file.records.begin());
            const bool current = &file == &current_;
            // Other tasks may be filling units of the current file, so its targets and tags come
            // from the snapshot; other files are read directly.
            const std::string_view target = current ? std::string_view(snapshot_[index].target) : unit->target.view();
            if (!target.empty()) {
                tags = current ? snapshot_[index].tags : unit->target_tags;
                // The memory yields only joined words. When the unit has tags, its own target
                // replaces that text so that text and tags belong together.
                if (!tags.empty()) text = target;
            }
        }
        offer_exact_match(best, units.bonus(record.key, query_), std::move(text), std::move(tags));
        // Goes on after every hit, since a later one may score higher or have another text.
        return true;
    });
}

void CExactMatchSearch::search_reference_folder(const REFERENCE_FOLDER& folder, EXACT_MATCH& best) {
    for (const REFERENCE_DATA_FILE& file : folder.data_files) {
        const CUnorderedStaticTMDatabase& memory = file.memory;
        if (memory.records.empty() || !encode_query_codes(memory.source_words, query_, codes_)) continue;
        const CBonusUnits units(&file);
        visit_same_word_ids(memory, search_index_of(memory).get(), codes_, [&](const MAPPED_TM_RECORD& record) {
            std::string text;
            join_target(text, memory, record);
            std::vector<TAG_CODE> tags;
            std::vector<std::uint32_t> values;
            if (const REFERENCE_RECORD* unit = reference_unit(file, record.key);
                unit != nullptr && unit->target_length != 0 && read_record_id_lists(values, tags, unit->record) &&
                !tags.empty()) {
                // Same rule as for the project's own files: a unit with tags supplies its stored
                // target, taken by its explicit length.
                text.assign(unit->target, unit->target_length);
            }
            offer_exact_match(best, units.bonus(record.key, query_), std::move(text), std::move(tags));
            return true;
        });
    }
    for (const REFERENCE_FOLDER& sub_folder : folder.folders) search_reference_folder(sub_folder, best);
}

bool CExactMatchSearch::search_memories(const CTaskProgress& progress, EXACT_MATCH& best) {
    // The stop request is checked again before each store. No store has matched by then, so
    // returning false drops no match.
    if (progress.stop_requested()) return false;
    if (search_memory(project_.memory, best)) return true;
    for (const auto& entry : project_.memories) {
        if (progress.stop_requested()) return false;
        if (entry.object != nullptr && entry.object->is_loaded() && search_memory(entry.object->database(), best)) {
            return true;
        }
    }
    for (const auto& entry : project_.reference_projects) {
        if (progress.stop_requested()) return false;
        if (entry.object != nullptr && entry.object->is_loaded() && search_memory(entry.object->memory, best)) {
            return true;
        }
    }
    return false;
}

template <typename Memory>
bool CExactMatchSearch::search_memory(const Memory& memory, EXACT_MATCH& best) {
    if (memory.records.empty() || !encode_query_codes(memory.source_words, query_, codes_)) return false;
    const bool converts = converts_memory_punctuation(project_);
    visit_same_word_ids(memory, search_index_of(memory).get(), codes_, [&](const auto& record) {
        std::string text;
        join_target(text, memory, record);
        // Converted before the comparison below, so hits that become equal through the conversion
        // do not count as different texts.
        if (converts) convert_punctuation_to_fullwidth(text);
        if (!best.set) {
            offer_exact_match(best, 0, std::move(text), {});
            return true;
        }
        if (text == best.text) return true;
        best.plus = true;
        // Hits here carry no score, so the first text stays; once another text is seen, further
        // hits cannot change the result and the visit ends.
        return false;
    });
    return best.set;
}

}  // namespace qelt
