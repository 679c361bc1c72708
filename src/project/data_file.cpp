/*
 * Stores one document of a project and keeps three things in step: the units held by the
 * processor, the records beside them and the map of used record ids. Reading follows the order of
 * the stored entry, with the processor before the records, and builds the id map last. Splitting
 * and merging let the processor act first, then copy the new unit texts into the records and
 * update the map. Writing emits the fields in the order that reading expects, so a change to one
 * side needs the same change to the other.
 */
#include "project/data_file.h"

#include <algorithm>

#include "project/image_io.h"
#include "project/project_file.h"
#include "project/project_io.h"
#include "project/record_sources.h"
#include "text/language_support.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

constexpr std::uint16_t DATA_FILE_ENTRY_VERSION = 0x0200;
// An entry of this version carries a revision block between file_text and the format id; the other
// version goes straight on to the format id.
constexpr std::uint16_t DATA_FILE_REVISED_ENTRY_VERSION = 0x0201;
// A stored record holds at least its three u32 fields, three string lengths and two array counts.
constexpr std::size_t MIN_RECORD_SIZE = 8 * sizeof(std::uint32_t);
// A revision entry holds at least its key, two string lengths and the u16 item count.
constexpr std::size_t MIN_REVISION_ENTRY_SIZE = 3 * sizeof(std::uint32_t) + sizeof(std::uint16_t);
constexpr std::size_t MIN_REVIEW_MESSAGE_SIZE = 2 * sizeof(std::uint32_t);
// The item count of a revision entry is a u16; messages beyond it are not stored.
constexpr std::size_t MAX_REVIEW_MESSAGES = 0xFFFF;

// Reads a record but its source, which is left where it lies in the image.
bool read_record(CImageReader& reader, CTranslationRecord& record, std::string_view& source) {
    std::string_view target;
    std::string_view note;
    if (!reader.read(record.flags) || !reader.read(record.id) || !reader.read(record.value) ||
        !read_string_view(reader, source) || !read_string_view(reader, target) || !read_string_view(reader, note) ||
        !read_u32_array(reader, record.values) || !read_u32_array(reader, record.target_tags))
        return false;
    record.target = target;
    record.note = note;
    return true;
}

// The records of a data file, their sources in blocks they share.
bool read_records(CImageReader& reader, std::vector<CTranslationRecord>& records) {
    CRecordSources sources;
    const auto read_bounded_record = [&sources](CImageReader& records_reader, CTranslationRecord& record) {
        std::string_view source;
        // One id above the limit fails the whole list, because used_ids is later indexed by id:
        // 0x01000000 would need a map of 16,777,217 bytes.
        if (!read_record(records_reader, record, source) || record.id > CDataFile::max_record_id)
            return false;
        sources.add(source);
        return true;
    };
    if (!read_counted_items(reader, records, MIN_RECORD_SIZE, read_bounded_record))
        return false;
    // Sources are collected on the side and handed out once the whole list is in, so a list that
    // fails halfway hands out nothing.
    sources.hand_out(records);
    return true;
}

// The bits in cleared_flags are left out of the stored flags, while the record in memory keeps
// them. The field order must match read_record.
bool write_record(std::FILE* stream, const CTranslationRecord& record, std::uint32_t cleared_flags) {
    return write_field(stream, record.flags & ~cleared_flags) && write_field(stream, record.id) &&
           write_field(stream, record.value) && write_string(stream, record.source) &&
           write_string(stream, record.target) && write_string(stream, record.note) &&
           write_u32_array(stream, record.values) && write_u32_array(stream, record.target_tags);
}

// The count is tested against what the image can hold before messages is resized. At 8 bytes a
// message, a count of 100 needs at least 800 bytes.
bool read_revision_entry(CImageReader& reader, std::uint32_t& key, REVISION_ENTRY& entry) {
    std::uint16_t count = 0;
    if (!reader.read(key) || !read_string(reader, entry.first_text) ||
        !read_string(reader, entry.revised_translation) || !reader.read(count) ||
        !reader.can_hold(count, MIN_REVIEW_MESSAGE_SIZE))
        return false;
    entry.messages.resize(count);
    for (REVIEW_MESSAGE& message : entry.messages) {
        if (!reader.read(message.side) || !read_string(reader, message.text))
            return false;
    }
    return true;
}

// The first entry of a key wins.
bool read_revision_block(CImageReader& reader, REVISION_MAP& revisions) {
    std::uint32_t count = 0;
    if (!reader.read(count) || !reader.can_hold(count, MIN_REVISION_ENTRY_SIZE))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t key = 0;
        REVISION_ENTRY entry;
        if (!read_revision_entry(reader, key, entry))
            return false;
        // try_emplace leaves an existing key alone. A repeated entry is still read in full, which
        // keeps the position right, and is then discarded.
        revisions.try_emplace(key, std::move(entry));
    }
    return true;
}

bool write_revision_block(std::FILE* stream, const REVISION_MAP& revisions) {
    if (revisions.size() > UINT32_MAX || !write_field(stream, static_cast<std::uint32_t>(revisions.size())))
        return false;
    for (const auto& [key, entry] : revisions) {
        // The stored count and the loop below must use the same capped number, or a reader would
        // lose its place: 70,000 messages are stored as 65,535.
        const std::size_t count = std::min(entry.messages.size(), MAX_REVIEW_MESSAGES);
        if (!write_field(stream, key) || !write_string(stream, entry.first_text) ||
            !write_string(stream, entry.revised_translation) ||
            !write_field(stream, static_cast<std::uint16_t>(count)))
            return false;
        for (std::size_t i = 0; i < count; ++i) {
            if (!write_field(stream, entry.messages[i].side) || !write_string(stream, entry.messages[i].text))
                return false;
        }
    }
    return true;
}

// The text must not be empty, since back() needs a last byte; can_join_next_sentence tests for
// that first.
bool ends_in_blank(std::string_view text) {
    const char last = text.back();
    return last == ' ' || last == '\t' || last == '\r' || last == '\n';
}

}  // namespace

CDataFile::CDataFile(std::u16string file_name) : CBaseFile(NODE_DATA_FILE) { name = std::move(file_name); }

// The owner is set on each handover, so a processor cloned from another file points at this one.
// Null is accepted and leaves the file without a processor; write and clone then fail, and
// splitting and merging are refused.
void CDataFile::set_processor(std::unique_ptr<CFileFormatProcessor> new_processor) {
    processor = std::move(new_processor);
    if (processor)
        processor->owner = this;
}

bool CDataFile::read(const CProjectFile& project, const char* data, std::size_t size, std::size_t& position) {
    // The reader works on the caller's position, which load_state and load_image advance too, so
    // each step picks up where the one before it stopped.
    CImageReader reader(data, size, position);
    std::uint16_t node_kind = 0;
    std::uint16_t version = 0;
    if (!reader.read(node_kind) || node_kind != NODE_DATA_FILE || !read_wide_string(reader, name) ||
        !reader.read(version) || (version != DATA_FILE_ENTRY_VERSION && version != DATA_FILE_REVISED_ENTRY_VERSION) ||
        !reader.read(file_value) || !read_string(reader, file_text))
        return false;

    revisions.reset();
    // A review project gets a map even when the entry has no revision block; elsewhere the pointer
    // stays null.
    if (is_review_project(project.kind))
        revisions = std::make_unique<REVISION_MAP>();
    if (version == DATA_FILE_REVISED_ENTRY_VERSION) {
        // A translation project keeps no review notes, but the block still has to be stepped over.
        REVISION_MAP dropped;
        if (!read_revision_block(reader, revisions ? *revisions : dropped))
            return false;
    }

    std::uint16_t format_id = 0;
    if (!reader.read(format_id))
        return false;
    std::unique_ptr<CFileFormatProcessor> loaded = new_format_processor(format_id, project.source_language_support);
    if (!loaded)
        return false;
    // The id is kept on the processor because write takes it from there.
    loaded->format_id = format_id;
    if (!loaded->load_state(data, size, position))
        return false;
    // Handed over only after its state has loaded; until then the file keeps the processor it had.
    set_processor(std::move(loaded));

    if (!read_records(reader, records))
        return false;
    if (!memory.load_image(data, size, position))
        return false;
    rebuild_id_map();
    return true;
}

// Without a processor there is no format id or state to store, so the write is refused at once. A
// later failure leaves the part already written in the stream.
bool CDataFile::write(const CProjectFile& project, std::FILE* stream) const {
    if (!processor || records.size() > UINT32_MAX)
        return false;
    // The version and the block go together: a review project with a map, even an empty one,
    // writes 0x0201 and a block, and otherwise 0x0200 is written with none.
    const bool revised = is_review_project(project.kind) && revisions;
    if (!write_field(stream, static_cast<std::uint16_t>(NODE_DATA_FILE)) || !write_wide_string(stream, name) ||
        !write_field(stream, revised ? DATA_FILE_REVISED_ENTRY_VERSION : DATA_FILE_ENTRY_VERSION) ||
        !write_field(stream, file_value) || !write_string(stream, file_text))
        return false;
    if (revised && !write_revision_block(stream, *revisions))
        return false;
    if (!write_field(stream, processor->format_id) || !processor->save_state(stream))
        return false;
    // A review project handed out as a translation project gives its translator unlocked units.
    const std::uint32_t cleared_flags =
        project.save_as_other_kind && project.kind == PROJECT_TRANSLATION ? RECORD_LOCKED : 0;
    if (!write_field(stream, static_cast<std::uint32_t>(records.size())))
        return false;
    for (const CTranslationRecord& record : records) {
        if (!write_record(stream, record, cleared_flags))
            return false;
    }
    return memory.write(stream);
}

// The copy has no parent and is not marked modified. Its id map is rebuilt from the records
// instead of copied, so its hint is the lowest free id. The result is null when the memory cannot
// be assigned or no processor copy is to be had.
std::unique_ptr<CBaseFile> CDataFile::clone() const {
    auto copy = std::make_unique<CDataFile>(name);
    copy->file_text = file_text;
    if (!copy->memory.assign(memory))
        return nullptr;
    if (revisions)
        copy->revisions = std::make_unique<REVISION_MAP>(*revisions);
    std::unique_ptr<CFileFormatProcessor> processor_copy = processor ? processor->clone() : nullptr;
    if (!processor_copy)
        return nullptr;
    copy->set_processor(std::move(processor_copy));
    copy->records = records;
    copy->file_value = file_value;
    copy->rebuild_id_map();
    return copy;
}

// map_size must be larger than every record id, as the ids index the map unchecked. The hint
// becomes the lowest free id, or map_size when none is free: ids 1, 2 and 4 in a map of 5 give 3;
// ids 1, 2 and 3 in a map of 4 give 4.
void CDataFile::mark_ids(std::size_t map_size) {
    used_ids.assign(map_size, 0);
    for (const CTranslationRecord& record : records)
        used_ids[record.id] = 1;
    // Slot 0 is skipped because find_free_id uses 0 for failure. The map has at least one slot
    // here, since id_map_length gives 1 even without records.
    const auto free_id = std::find(used_ids.begin() + 1, used_ids.end(), 0);
    next_id_hint = static_cast<std::uint32_t>(free_id - used_ids.begin());
}

std::size_t CDataFile::id_map_length() const {
    std::uint32_t largest = 0;
    for (const CTranslationRecord& record : records)
        largest = std::max(largest, record.id);
    return static_cast<std::size_t>(largest) + 1;
}

void CDataFile::rebuild_id_map() { mark_ids(id_map_length()); }

// Looks upward from the hint, then through the lower ids, and last takes the id just past the map.
// With ids 1, 2 and 4 in a map of 5 and a hint of 3 it gives 3; once that is claimed the hint is
// 4, both scans find nothing and 5 comes next. The map itself is changed by claim_id.
std::uint32_t CDataFile::find_free_id() const {
    const std::size_t length = used_ids.size();
    std::size_t id = next_id_hint;
    while (id < length && used_ids[id] != 0)
        ++id;
    if (id < length)
        return static_cast<std::uint32_t>(id);
    // The hint can lie past the end of the map, so this scan stops at whichever comes first.
    const std::size_t end = std::min<std::size_t>(length, next_id_hint);
    for (std::size_t low = 1; low < end; ++low) {
        if (used_ids[low] == 0)
            return static_cast<std::uint32_t>(low);
    }
    const std::size_t grown = std::max<std::size_t>(length, 1);
    return grown <= max_record_id ? static_cast<std::uint32_t>(grown) : 0;
}

// Expects an id from find_free_id: a free slot inside the map, or the first id past it, for which
// the map grows.
void CDataFile::claim_id(std::uint32_t id) {
    const std::size_t length = used_ids.size();
    if (id < length) {
        used_ids[id] = 1;
        next_id_hint = id + 1;
        return;
    }
    used_ids.resize(static_cast<std::size_t>(id) + 1, 0);
    used_ids[id] = 1;
    // The scan of the hint stopped at the end of the map.
    next_id_hint = static_cast<std::uint32_t>(std::max<std::size_t>(length, 1));
}

bool CDataFile::can_split_unit(int unit, std::size_t position) const {
    if (!is_unit(unit) || !processor || (records[unit].flags & RECORD_UNSPLITTABLE_MASK) != 0)
        return false;
    return processor->can_split_unit(unit, position);
}

bool CDataFile::can_merge_units(int unit) const {
    if (!is_unit(unit) || !is_unit(unit + 1) || !processor)
        return false;
    // The flags are combined, so one marked unit of the two is enough to refuse.
    if (((records[unit].flags | records[unit + 1].flags) & RECORD_UNSPLITTABLE_MASK) != 0)
        return false;
    return processor->can_merge_units(unit);
}

bool CDataFile::split_unit(int unit, std::size_t position, PREVIEW_CHANGE& change) {
    if (!is_unit(unit) || !processor)
        return false;
    // A map shorter than the largest id plus one does not cover the records, and find_free_id
    // could then return an id already in use.
    if (used_ids.size() < id_map_length())
        rebuild_id_map();
    // Picked before the processor acts, so running out of ids refuses the split while the units
    // are still whole. The id is claimed only after the split has succeeded.
    const std::uint32_t id = find_free_id();
    if (id == 0 || !processor->split_unit(unit, position, change))
        return false;
    records[unit].source = processor->get_unit_text(unit);
    claim_id(id);
    CTranslationRecord added;
    added.id = id;
    added.source = processor->get_unit_text(unit + 1);
    // Inserted right behind the first half, so that record and unit numbers keep matching. The old
    // target and note stay with the first half.
    records.insert(records.begin() + unit + 1, std::move(added));
    modified = true;
    return true;
}

bool CDataFile::merge_units(int unit, PREVIEW_CHANGE& change) {
    if (!is_unit(unit) || !is_unit(unit + 1) || !processor || !processor->merge_units(unit, change))
        return false;
    CTranslationRecord& first = records[unit];
    const CTranslationRecord& second = records[unit + 1];
    // The processor has already joined the two units, so this index now gives the combined text.
    first.source = processor->get_unit_text(unit);
    std::string target(first.target);
    append_with_space(target, second.target);
    first.target = target;
    if (first.note.empty()) {
        first.note = second.note;
    } else if (!second.note.empty()) {
        // One line break parts the two notes; a first note that already ends in one gets no
        // second.
        if (first.note.back() != '\n')
            first.note += '\n';
        first.note += second.note;
    }
    records.erase(records.begin() + unit + 1);
    // The map keeps its length, so the freed id is not handed out again before the others.
    mark_ids(std::max(used_ids.size(), id_map_length()));
    modified = true;
    return true;
}

bool CDataFile::can_join_next_sentence(const CProjectFile& project, std::string_view target, int unit) const {
    if (target.empty() || !is_unit(unit) || !is_unit(unit + 1) || ends_in_blank(target))
        return false;
    if ((project.options & PROJECT_NO_TRAILING_SPACE) != 0)
        return false;
    if (!project.target_language_support || !project.target_language_support->uses_spaces_between_words())
        return false;
    if (!processor)
        return false;
    const void* location = processor->get_unit_location(unit);
    // A null location never counts as a match, not even when both units give null.
    return location != nullptr && location == processor->get_unit_location(unit + 1);
}

}  // namespace qelt
