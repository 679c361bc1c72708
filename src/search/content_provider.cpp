/*
 * Gives search and replace one numbered list of source and target texts over different kinds of
 * content. Data and alignment file providers write straight into the records, and commit then
 * marks the file modified; dictionary and translation memory providers keep edits in `copies_`
 * beside the stored entries. A group strings its children together and turns its own index into a
 * child and an index within that child. build_content_provider makes such a tree from project
 * nodes: the vector passed to it owns the providers, while groups hold plain pointers.
 */
#include "search/content_provider.h"

#include <algorithm>

#include "project/align_file.h"
#include "project/data_file.h"
#include "project/dictionary_database.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "project/word_codes.h"

namespace qelt {
namespace {

// Stores the value when it differs; whether it did.
template <typename Stored, typename Value>
bool replace_value(Stored& stored, const Value& value, bool& modified) {
    // An equal value leaves `modified` as it was. The flag is only ever raised here, so changing a
    // text and then changing it back still counts as modified.
    if (stored == value) return false;
    stored = value;
    modified = true;
    return true;
}

}  // namespace

// Defaults for a provider without tags, locks or a commit of its own: tags read as empty, tag
// writes are refused, nothing is locked, commit reports no change, and no kind collects it.
std::vector<TAG_CODE> CSearchAndReplaceContentProvider::get_source_tags(std::uint64_t) const { return {}; }
std::vector<TAG_CODE> CSearchAndReplaceContentProvider::get_target_tags(std::uint64_t) const { return {}; }
bool CSearchAndReplaceContentProvider::set_source_tags(std::uint64_t, const std::vector<TAG_CODE>&) { return false; }
bool CSearchAndReplaceContentProvider::set_target_tags(std::uint64_t, const std::vector<TAG_CODE>&) { return false; }
bool CSearchAndReplaceContentProvider::is_source_locked(std::uint64_t) const { return false; }
bool CSearchAndReplaceContentProvider::is_target_locked(std::uint64_t) const { return false; }
bool CSearchAndReplaceContentProvider::commit() { return false; }
void CSearchAndReplaceContentProvider::collect_providers(std::vector<CSearchAndReplaceContentProvider*>&, int) {}

// ---- data file ----

CSearchAndReplaceDataFileProvider::CSearchAndReplaceDataFileProvider(CDataFile& file) : file_(file) {
    // Agrees with the rest of the class: source setters refuse every write and is_source_locked
    // answers true for any index.
    source_read_only = true;
}

std::uint64_t CSearchAndReplaceDataFileProvider::size() const { return file_.records.size(); }

// Does not check the index, so callers must compare it with size() first, as the setters and
// is_target_locked do by the order of their conditions.
bool CSearchAndReplaceDataFileProvider::is_locked(std::uint64_t index) const {
    return (file_.records[index].flags & RECORD_LOCKED) != 0;
}

bool CSearchAndReplaceDataFileProvider::set_source_text(std::uint64_t, const std::string&) { return false; }

bool CSearchAndReplaceDataFileProvider::set_target_text(std::uint64_t index, const std::string& text) {
    if (index >= size() || is_locked(index)) return false;
    if (!replace_value(file_.records[index].target, text, modified)) return false;
    // Keeps `changed_records_` sorted and without duplicates, which the binary search depends on.
    // With {2, 7}, a change to record 5 gives {2, 5, 7}; a second change to record 5 finds it
    // there and inserts nothing.
    const auto place = std::lower_bound(changed_records_.begin(), changed_records_.end(), index);
    if (place == changed_records_.end() || *place != index) changed_records_.insert(place, index);
    return true;
}

// An index past the end gives an empty string, which a caller cannot tell from an empty text.
std::string CSearchAndReplaceDataFileProvider::get_source_text(std::uint64_t index) const {
    return index < size() ? file_.records[index].source.str() : std::string();
}

std::string CSearchAndReplaceDataFileProvider::get_target_text(std::uint64_t index) const {
    return index < size() ? file_.records[index].target.str() : std::string();
}

std::vector<TAG_CODE> CSearchAndReplaceDataFileProvider::get_target_tags(std::uint64_t index) const {
    return index < size() ? file_.records[index].target_tags : std::vector<TAG_CODE>();
}

bool CSearchAndReplaceDataFileProvider::set_source_tags(std::uint64_t, const std::vector<TAG_CODE>&) { return false; }

bool CSearchAndReplaceDataFileProvider::set_target_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) {
    if (index >= size() || is_locked(index)) return false;
    return replace_value(file_.records[index].target_tags, tags, modified);
}

bool CSearchAndReplaceDataFileProvider::is_source_locked(std::uint64_t) const { return true; }

// An index past the end counts as unlocked, yet set_target_text and set_target_tags still refuse
// it.
bool CSearchAndReplaceDataFileProvider::is_target_locked(std::uint64_t index) const {
    return index < size() && is_locked(index);
}

bool CSearchAndReplaceDataFileProvider::commit() {
    // The texts are already in the records, so committing only passes the flag on. It never clears
    // a flag the file already had, and `modified` stays set, so a second commit reports a change
    // again.
    if (modified) file_.modified = true;
    return modified;
}

void CSearchAndReplaceDataFileProvider::collect_providers(std::vector<CSearchAndReplaceContentProvider*>& providers,
                                                          int kind) {
    if (kind == PROVIDER_KIND_DATA_FILE) providers.push_back(this);
}

// ---- alignment file ----

std::uint64_t CSearchAndReplaceAlignFileProvider::size() const { return file_.pairs.size(); }

// The bounds test must stay left of &&, since the record is indexed on the right. Both sides of a
// pair can be edited.
bool CSearchAndReplaceAlignFileProvider::set_source_text(std::uint64_t index, const std::string& text) {
    return index < size() && replace_value(file_.pairs[index].source, text, modified);
}

bool CSearchAndReplaceAlignFileProvider::set_target_text(std::uint64_t index, const std::string& text) {
    return index < size() && replace_value(file_.pairs[index].target, text, modified);
}

std::string CSearchAndReplaceAlignFileProvider::get_source_text(std::uint64_t index) const {
    return index < size() ? file_.pairs[index].source : std::string();
}

std::string CSearchAndReplaceAlignFileProvider::get_target_text(std::uint64_t index) const {
    return index < size() ? file_.pairs[index].target : std::string();
}

bool CSearchAndReplaceAlignFileProvider::commit() {
    if (modified) file_.modified = true;
    return modified;
}

// ---- working copies ----

bool CWorkingCopyProvider::set_source_text(std::uint64_t index, const std::string& text) {
    return set_text(index, text, true);
}

bool CWorkingCopyProvider::set_target_text(std::uint64_t index, const std::string& text) {
    return set_text(index, text, false);
}

bool CWorkingCopyProvider::set_text(std::uint64_t index, const std::string& text, bool source) {
    auto copy = copies_.find(index);
    if (copy == copies_.end()) {
        if (index >= size()) return false;
        // The first write to an entry copies both of its texts, so that later reads and
        // index_after_apply find the whole pair in one place. The copy is made even if the new
        // text equals the stored one; the result is then false and `modified` is untouched.
        copy = copies_.emplace(index, std::pair(stored_source_text(index), stored_target_text(index))).first;
    }
    return replace_value(source ? copy->second.first : copy->second.second, text, modified);
}

// A copy wins over the stored entry, so a search sees replacements that are not yet stored.
std::string CWorkingCopyProvider::get_source_text(std::uint64_t index) const {
    if (const auto copy = copies_.find(index); copy != copies_.end()) return copy->second.first;
    return index < size() ? stored_source_text(index) : std::string();
}

std::string CWorkingCopyProvider::get_target_text(std::uint64_t index) const {
    if (const auto copy = copies_.find(index); copy != copies_.end()) return copy->second.second;
    return index < size() ? stored_target_text(index) : std::string();
}

// Gives the position an entry will have once copies with an empty source or target are deleted, or
// -1 if it is one of them. With copies 2 (one side empty), 5 (both filled) and 8 (one side empty),
// index 7 becomes 6, 8 gives -1 and 9 becomes 7. Stopping at the first larger key needs `copies_`
// in ascending order. Entries without a copy are not examined and count as kept.
std::int64_t CWorkingCopyProvider::index_after_apply(std::size_t index) const {
    std::int64_t deleted_before = 0;
    for (const auto& [copied, texts] : copies_) {
        if (copied > index) break;
        if (!texts.first.empty() && !texts.second.empty()) continue;
        if (copied == index) return -1;
        ++deleted_before;
    }
    return static_cast<std::int64_t>(index) - deleted_before;
}

// Counts stored entries, not copies, so emptying a text does not shift the indices while editing
// goes on.
std::uint64_t CSearchAndReplaceDictionaryProvider::size() const { return dictionary_.entries.size(); }

std::string CSearchAndReplaceDictionaryProvider::stored_source_text(std::size_t index) const {
    std::string text;
    dictionary_.source_text(text, dictionary_.entries[index]);
    return text;
}

std::string CSearchAndReplaceDictionaryProvider::stored_target_text(std::size_t index) const {
    return dictionary_.entries[index].translation_value;
}

std::uint64_t CSearchAndReplaceTranslationMemoryProvider::size() const { return memory_.records.size(); }

// Records hold words as ids, so the text is put together anew on each call. Each side must use its
// own word list: `source_words` here, `target_words` for the target.
std::string CSearchAndReplaceTranslationMemoryProvider::stored_source_text(std::size_t index) const {
    std::string text;
    join_word_ids(memory_.source_words, text, memory_.records[index].source);
    return text;
}

std::string CSearchAndReplaceTranslationMemoryProvider::stored_target_text(std::size_t index) const {
    std::string text;
    join_word_ids(memory_.target_words, text, memory_.records[index].target);
    return text;
}

// ---- group ----

void CGroupSearchAndReplaceContentProvider::add(CSearchAndReplaceContentProvider& child) {
    // size() is evaluated before the entry is added, so it is the new child's first index:
    // children of 3 and 5 items start at 0 and 3. Starts are not updated later, so a child must
    // keep its size once another follows it, and it must outlive the group.
    entries_.emplace_back(size(), &child);
}

std::uint64_t CGroupSearchAndReplaceContentProvider::size() const {
    return entries_.empty() ? 0 : entries_.back().first + entries_.back().second->size();
}

std::pair<CSearchAndReplaceContentProvider*, std::uint64_t> CGroupSearchAndReplaceContentProvider::route(
    std::uint64_t index) const {
    if (entries_.empty()) return {nullptr, 0};
    // The entry before the first that starts after the index; past the end, the last child,
    // which answers as for an index out of range.
    const auto next = std::upper_bound(entries_.begin() + 1, entries_.end(), index,
                                       [](std::uint64_t i, const auto& entry) { return entry.first > i; });
    // Searching from the second entry on means there is always one before `next`. With starts 0, 3
    // and 8, index 5 stops at 8 and gives the child at 3 with local index 2; index 3 gives the
    // same child with 0. If an empty child shares a start with the next one, the later child is
    // chosen.
    const auto& [first, child] = *(next - 1);
    return {child, index - first};
}

// The child is null only when the group has no entries; the write is then refused. The forwarding
// methods below treat that case alike, with an empty or false answer.
bool CGroupSearchAndReplaceContentProvider::set_source_text(std::uint64_t index, const std::string& text) {
    const auto [child, i] = route(index);
    return child != nullptr && child->set_source_text(i, text);
}

bool CGroupSearchAndReplaceContentProvider::set_target_text(std::uint64_t index, const std::string& text) {
    const auto [child, i] = route(index);
    return child != nullptr && child->set_target_text(i, text);
}

std::string CGroupSearchAndReplaceContentProvider::get_source_text(std::uint64_t index) const {
    const auto [child, i] = route(index);
    return child != nullptr ? child->get_source_text(i) : std::string();
}

std::string CGroupSearchAndReplaceContentProvider::get_target_text(std::uint64_t index) const {
    const auto [child, i] = route(index);
    return child != nullptr ? child->get_target_text(i) : std::string();
}

std::vector<TAG_CODE> CGroupSearchAndReplaceContentProvider::get_source_tags(std::uint64_t index) const {
    const auto [child, i] = route(index);
    return child != nullptr ? child->get_source_tags(i) : std::vector<TAG_CODE>();
}

std::vector<TAG_CODE> CGroupSearchAndReplaceContentProvider::get_target_tags(std::uint64_t index) const {
    const auto [child, i] = route(index);
    return child != nullptr ? child->get_target_tags(i) : std::vector<TAG_CODE>();
}

bool CGroupSearchAndReplaceContentProvider::set_source_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) {
    const auto [child, i] = route(index);
    return child != nullptr && child->set_source_tags(i, tags);
}

bool CGroupSearchAndReplaceContentProvider::set_target_tags(std::uint64_t index, const std::vector<TAG_CODE>& tags) {
    const auto [child, i] = route(index);
    return child != nullptr && child->set_target_tags(i, tags);
}

bool CGroupSearchAndReplaceContentProvider::is_source_locked(std::uint64_t index) const {
    const auto [child, i] = route(index);
    return child != nullptr && child->is_source_locked(i);
}

bool CGroupSearchAndReplaceContentProvider::is_target_locked(std::uint64_t index) const {
    const auto [child, i] = route(index);
    return child != nullptr && child->is_target_locked(i);
}

bool CGroupSearchAndReplaceContentProvider::commit() {
    bool changed = false;
    // Every child commits, also after one that reported a change.
    for (const auto& entry : entries_) changed = entry.second->commit() || changed;
    return changed;
}

// The group does not add itself; it passes the request down, so matching providers arrive in the
// order of the children.
void CGroupSearchAndReplaceContentProvider::collect_providers(
    std::vector<CSearchAndReplaceContentProvider*>& providers, int kind) {
    for (const auto& entry : entries_) entry.second->collect_providers(providers, kind);
}

// ---- tree ----

CSearchAndReplaceContentProvider* build_content_provider(
    std::vector<std::unique_ptr<CSearchAndReplaceContentProvider>>& providers, CBaseFile& node) {
    // Children are built first, so they stand before their folder in `providers`. The vector may
    // grow during the recursion, but it holds unique_ptrs, so the pointers already given to groups
    // stay valid. A node of another kind leaves `made` empty and yields null.
    std::unique_ptr<CSearchAndReplaceContentProvider> made;
    switch (node.kind) {
        case NODE_FOLDER: {
            auto group = std::make_unique<CGroupSearchAndReplaceContentProvider>();
            for (const auto& child : static_cast<CFolder&>(node).children) {
                if (auto* provider = build_content_provider(providers, *child)) group->add(*provider);
            }
            // A folder with nothing to search yields null and its parent leaves it out, as with
            // files that have no records or pairs.
            if (!group->empty()) made = std::move(group);
            break;
        }
        case NODE_DATA_FILE: {
            // The cast is unchecked and relies on `kind` matching the node's real class.
            auto& file = static_cast<CDataFile&>(node);
            if (!file.records.empty()) made = std::make_unique<CSearchAndReplaceDataFileProvider>(file);
            break;
        }
        case NODE_ALIGN_FILE: {
            auto& file = static_cast<CAlignFile&>(node);
            if (!file.pairs.empty()) made = std::make_unique<CSearchAndReplaceAlignFileProvider>(file);
            break;
        }
    }
    if (!made) return nullptr;
    providers.push_back(std::move(made));
    return providers.back().get();
}

// The project takes record indices as int, so each one is narrowed and must fit that type. The
// call is made even when `records` is empty.
void hand_modified_records_to_project(CProjectFile& project, CDataFile& file, const std::vector<std::uint64_t>& records) {
    std::vector<int> indices;
    indices.reserve(records.size());
    for (const std::uint64_t record : records) indices.push_back(static_cast<int>(record));
    project.update_file_memories({{&file, std::move(indices)}});
}

}  // namespace qelt
