/*
 * Supports looking up one unit of a file in the memories a project can reach. It lists the stores
 * to search, prepares the query text with its neighbours, copies a found record of any store type
 * into one common match form, and adds bonuses for matching context. The store list holds
 * addresses of objects owned by the project, so it is usable only while they stay in place.
 */
#include "project/memory_lookup.h"

#include "project/base_file.h"
#include "project/project_file.h"
#include "project/translation_record.h"
#include "textcore/spacing.h"

namespace qelt {
namespace {

// Copies the bytes instead of casting the pointer, so the field need not be aligned.
std::uint32_t read_u32(const char* bytes) {
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The kind field decides whether the cast is valid; other nodes give null.
const CDataFile* as_data_file(const CBaseFile& node) {
    return node.kind == NODE_DATA_FILE ? static_cast<const CDataFile*>(&node) : nullptr;
}
const CFolder* as_folder(const CBaseFile& node) {
    return node.kind == NODE_FOLDER ? static_cast<const CFolder*>(&node) : nullptr;
}

void add_file(std::vector<LOOKUP_STORE>& stores, const CDataFile& file, std::uint32_t origin) {
    if (!file.memory.records.empty()) stores.push_back({STORE_FILE_MEMORY, &file, origin});
}

// Every data file below the folder, except below `excluded`.
void add_folder(std::vector<LOOKUP_STORE>& stores, const CFolder& folder, const CFolder* excluded,
                std::uint32_t origin) {
    // Walks depth first. `excluded` is compared by address and handed down, so it is left out with
    // its whole subtree at whatever depth it sits.
    for (const auto& child : folder.children) {
        if (const CDataFile* file = as_data_file(*child)) {
            add_file(stores, *file, origin);
        } else if (const CFolder* sub_folder = as_folder(*child); sub_folder != nullptr && sub_folder != excluded) {
            add_folder(stores, *sub_folder, excluded, origin);
        }
    }
}

void add_reference_folder(std::vector<LOOKUP_STORE>& stores, const REFERENCE_FOLDER& folder) {
    for (const REFERENCE_DATA_FILE& file : folder.data_files) {
        stores.push_back({STORE_REFERENCE_FILE, &file, ORIGIN_REFERENCE_FILE});
    }
    for (const REFERENCE_FOLDER& sub_folder : folder.folders) add_reference_folder(stores, sub_folder);
}

// Goes from near to far and lists each file once. For file x in folder A beside y, with z in
// folder B under the root, x gets ORIGIN_OWN_FILE, y ORIGIN_SAME_FOLDER and z ORIGIN_ELSEWHERE.
void add_project_tree(std::vector<LOOKUP_STORE>& stores, const CProjectFile& project, const CDataFile& file) {
    add_file(stores, file, ORIGIN_OWN_FILE);
    const CFolder* parent = file.parent;
    if (parent == nullptr) return;
    for (const auto& child : parent->children) {
        if (const CFolder* folder = as_folder(*child)) {
            add_folder(stores, *folder, nullptr, ORIGIN_SUB_FOLDER);
        } else if (const CDataFile* sibling = as_data_file(*child); sibling != nullptr && sibling != &file) {
            add_file(stores, *sibling, ORIGIN_SAME_FOLDER);
        }
    }
    // The loop above has covered everything below the parent, so the parent is excluded here; when
    // it is the root, nothing remains to add.
    if (parent != &project.root) add_folder(stores, project.root, parent, ORIGIN_ELSEWHERE);
}

}  // namespace

// The order is the project's files, its own memory (listed even when empty), the referenced
// memories, then the reference projects. Entries that are not loaded are skipped.
std::vector<LOOKUP_STORE> collect_lookup_stores(const CProjectFile& project, const CDataFile& file) {
    std::vector<LOOKUP_STORE> stores;
    add_project_tree(stores, project, file);
    stores.push_back({STORE_PROJECT_MEMORY, &project.memory, ORIGIN_PROJECT_MEMORY});
    for (const auto& entry : project.memories) {
        if (entry.object == nullptr || !entry.object->is_loaded()) continue;
        stores.push_back({STORE_STATIC_MEMORY, &entry.object->database(), ORIGIN_REFERENCED_MEMORY});
    }
    for (const auto& entry : project.reference_projects) {
        if (entry.object == nullptr || !entry.object->is_loaded()) continue;
        add_reference_folder(stores, entry.object->root);
        if (!entry.object->memory.records.empty()) {
            stores.push_back({STORE_UNORDERED_MEMORY, &entry.object->memory, ORIGIN_REFERENCE_MEMORY});
        }
    }
    return stores;
}

// Clears every field first, so a query can be used again without keeping parts of the last unit.
// False means the index is out of range or the source is blank after normalizing and trimming.
bool LOOKUP_QUERY::prepare(const CDataFile& file, std::size_t index) {
    text.clear();
    previous.clear();
    next.clear();
    tokens.clear();
    vocabulary.clear();
    if (index >= file.records.size()) return false;
    text = file.records[index].source;
    normalize_for_matching(text);
    text = std::string(trim_spaces(text));
    if (text.empty()) return false;
    // The neighbours are trimmed but not normalized, and bonus() trims the texts it compares them
    // with in the same way. They stay empty at the ends of the file.
    if (index > 0) previous = trim_spaces(file.records[index - 1].source);
    if (index + 1 < file.records.size()) next = trim_spaces(file.records[index + 1].source);
    tokenize_to_word_codes(text, tokens, vocabulary, true);
    return true;
}

// This overload passes on the record's key; the two for static memories set 0, which also
// overwrites a key left in a reused match.
void fill_match(CReferenceSentenceRecord& match, const CDynamicTMDatabase& memory,
                const CDynamicTMDatabase::CSentenceRecord& record) {
    match.key = record.key;
    join_word_ids(memory.source_words, match.source, record.source);
    join_word_ids(memory.target_words, match.target, record.target);
    match.note = record.note;
}

void fill_match(CReferenceSentenceRecord& match, const CStaticTMDatabase& memory, const MAPPED_TM_RECORD& record) {
    match.key = 0;
    join_word_tokens(memory.source_words, match.source, record.source());
    join_word_tokens(memory.target_words, match.target, record.target());
    match.note = record.note_text();
}

void fill_match(CReferenceSentenceRecord& match, const CUnorderedStaticTMDatabase& memory,
                const MAPPED_TM_RECORD& record) {
    match.key = 0;
    join_unordered_word_codes(memory.source_words, match.source, record.source());
    join_unordered_word_codes(memory.target_words, match.target, record.target());
    match.note = record.note_text();
}

// A file takes precedence over a reference file, and with neither there are no units. The other
// accessors do not test for neither, so they need a unit below size().
std::size_t CBonusUnits::size() const {
    if (file_ != nullptr) return file_->records.size();
    return reference_ != nullptr ? reference_->records.size() : 0;
}

// A reference record starts with its u32 flags, followed by its id at byte 4.
std::uint32_t CBonusUnits::id(std::size_t unit) const {
    if (file_ != nullptr) return file_->records[unit].id;
    return read_u32(reference_->records[unit].record + sizeof(std::uint32_t));
}

std::uint32_t CBonusUnits::flags(std::size_t unit) const {
    if (file_ != nullptr) return file_->records[unit].flags;
    return read_u32(reference_->records[unit].record);
}

std::string_view CBonusUnits::source(std::size_t unit) const {
    if (file_ != nullptr) return file_->records[unit].source;
    const REFERENCE_RECORD& record = reference_->records[unit];
    return {record.source, record.source_length};
}

// Finds the first unit with this id by a linear scan; an unknown key earns 0. The bonuses add up,
// so a locked unit with both neighbours equal gets all three.
std::uint32_t CBonusUnits::bonus(std::uint32_t key, const LOOKUP_QUERY& query) const {
    const std::size_t count = size();
    std::size_t unit = 0;
    while (unit < count && id(unit) != key) ++unit;
    if (unit == count) return 0;
    std::uint32_t bonus = 0;
    // The empty test keeps two blank neighbours from counting as shared context.
    if (!query.previous.empty() && unit > 0 && trim_spaces(source(unit - 1)) == query.previous) {
        bonus += BONUS_SAME_PREVIOUS;
    }
    if (!query.next.empty() && unit + 1 < count && trim_spaces(source(unit + 1)) == query.next) {
        bonus += BONUS_SAME_NEXT;
    }
    if ((flags(unit) & RECORD_LOCKED) != 0) bonus += BONUS_LOCKED;
    return bonus;
}

}  // namespace qelt
