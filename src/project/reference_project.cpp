/*
 * Reads a translation project image into a folder tree of records, a dictionary and memories. The
 * readers and the helper functions move one shared `position`, each starting where the last one
 * stopped, so the order of the calls is the order of the stored fields. Texts are not copied: a
 * record keeps pointers into the buffer, which must outlive it. A record's id lists are only
 * stepped over during the load and are decoded later from the record's own pointer. A step that
 * fails returns false up through its callers.
 */
#include "project/reference_project.h"

#include <cstring>

#include "project/base_file.h"
#include "project/file_format_processor.h"
#include "project/image_io.h"
#include "project/project_file.h"
#include "project/project_io.h"

namespace qelt {

namespace {

// Ends after the second language, a u16 at offset 16.
constexpr std::size_t PROJECT_HEADER_SIZE = 18;
constexpr std::uint16_t DATA_FILE_ENTRY_VERSION = 0x0200;
// Flags, id and value, three string lengths and two array counts.
constexpr std::size_t MIN_RECORD_SIZE = 8 * sizeof(std::uint32_t);
// The texts of a record start at this offset, 12, both when it is loaded and in
// `read_record_id_lists`.
constexpr std::size_t RECORD_FIXED_FIELDS = 3 * sizeof(std::uint32_t);
constexpr std::size_t MIN_REFERENCE_SIZE = 2 * sizeof(std::uint32_t);
// Nesting deeper than this is refused, so a crafted file cannot exhaust the stack.
constexpr int MAX_FOLDER_DEPTH = 256;

bool is_known_layout(std::uint16_t layout) {
    return layout >= PROJECT_LAYOUT_FIRST && layout <= PROJECT_LAYOUT_CURRENT;
}

// A u32 length, then that many bytes. No terminator is looked for, so the pointer is of use only
// together with the length.
bool take_text(CImageReader& reader, const char*& text, std::uint32_t& length) {
    const char* data = nullptr;
    if (!reader.read(length) || !reader.take(length, 1, data))
        return false;
    text = length == 0 ? nullptr : data;
    return true;
}

bool skip_reference_list(CImageReader& reader) {
    std::uint32_t count = 0;
    // A reference counts as at least 8 bytes, the length prefixes of two empty strings, and a
    // count that fails this test ends the read before the loop.
    if (!reader.read(count) || !reader.can_hold(count, MIN_REFERENCE_SIZE))
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!skip_wide_string(reader) || !skip_wide_string(reader))
            return false;
    }
    return true;
}

bool read_reference_record(CImageReader& reader, const char* buffer, REFERENCE_RECORD& record) {
    // Taken before the first read moves the position, because `read_record_id_lists` counts from
    // the start of the record.
    record.record = buffer + reader.position();
    const char* fixed = nullptr;
    // The third string and both arrays are skipped, not ignored: this is where their extents are
    // checked, and the later decoding relies on it.
    return reader.take(RECORD_FIXED_FIELDS, 1, fixed) && take_text(reader, record.source, record.source_length) &&
           take_text(reader, record.target, record.target_length) && skip_string(reader) &&
           skip_u32_array(reader) && skip_u32_array(reader);
}

bool skip_processor_state(std::uint16_t format_id, const char* buffer, std::size_t length, std::size_t& position) {
    // The processor lives only long enough to step over its saved state.
    const std::unique_ptr<CFileFormatProcessor> processor = new_format_processor(format_id, nullptr);
    // A format id that yields no processor fails the read, since nothing could then move the
    // position past the state.
    return processor && processor->skip_state(buffer, length, position);
}

// The root has depth 0. A folder at depth 256 may still hold data files, but a sub-folder in it
// fails the whole read.
bool read_folder_at_depth(const char* buffer, std::size_t length, std::size_t& position, REFERENCE_FOLDER& folder,
                          int depth, const CImageLoadProgress* progress) {
    CImageReader reader(buffer, length, position, progress);
    std::uint16_t kind = 0;
    std::uint16_t count = 0;
    if (!reader.read(kind) || kind != NODE_FOLDER || !skip_wide_string(reader) || !reader.read(count))
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t child_kind = 0;
        // The kind is only peeked at, because the child's own reader reads it again from the same
        // position.
        if (!reader.goes_on() || !peek_u16(buffer, length, position, child_kind))
            return false;
        if (child_kind == NODE_FOLDER) {
            REFERENCE_FOLDER child;
            if (depth >= MAX_FOLDER_DEPTH || !read_folder_at_depth(buffer, length, position, child, depth + 1, progress))
                return false;
            // Tested after the child is read, so the position is already past it. A folder whose
            // children were all dropped is dropped as well.
            if (!child.folders.empty() || !child.data_files.empty())
                folder.folders.push_back(std::move(child));
        } else if (child_kind == NODE_DATA_FILE) {
            REFERENCE_DATA_FILE child;
            if (!read_reference_data_file(buffer, length, position, child, progress))
                return false;
            if (!child.records.empty())
                folder.data_files.push_back(std::move(child));
        } else {
            // The extent of an unknown node is not known either, so nothing after it could be
            // found.
            return false;
        }
    }
    return true;
}

}  // namespace

bool peek_project_header(const char* buffer, std::size_t length, std::size_t offset, std::uint16_t& kind,
                         std::uint16_t& source, std::uint16_t& target) {
    // The first test keeps the subtraction from wrapping around.
    if (offset > length || length - offset < PROJECT_HEADER_SIZE)
        return false;
    const std::string_view header(buffer + offset, PROJECT_HEADER_SIZE);
    const PROJECT_KIND magic_kind = project_kind_of_magic(header);
    if (magic_kind != PROJECT_TRANSLATION && magic_kind != PROJECT_ALIGNMENT) {
        // A buffer that is too short returns earlier and leaves `kind` as it was.
        kind = 0;
        return false;
    }
    kind = magic_kind;
    std::uint16_t layout = 0;
    std::memcpy(&layout, header.data() + 8, sizeof layout);
    // A false result from here on still leaves `kind` set, but the languages untouched.
    if (!is_known_layout(layout))
        return false;
    std::memcpy(&source, header.data() + 14, sizeof source);
    std::memcpy(&target, header.data() + 16, sizeof target);
    return true;
}

bool read_reference_folder(const char* buffer, std::size_t length, std::size_t& position, REFERENCE_FOLDER& folder,
                           const CImageLoadProgress* progress) {
    return read_folder_at_depth(buffer, length, position, folder, 0, progress);
}

bool read_reference_data_file(const char* buffer, std::size_t length, std::size_t& position,
                              REFERENCE_DATA_FILE& data_file, const CImageLoadProgress* progress) {
    CImageReader reader(buffer, length, position, progress);
    std::uint16_t kind = 0;
    std::uint16_t version = 0;
    std::uint32_t file_value = 0;
    std::uint16_t format_id = 0;
    // The state must be skipped last: the `||` chain makes sure that `format_id` has been read and
    // that `position` stands at the start of the state.
    if (!reader.read(kind) || kind != NODE_DATA_FILE || !skip_wide_string(reader) || !reader.read(version) ||
        version != DATA_FILE_ENTRY_VERSION || !reader.read(file_value) || !skip_string(reader) ||
        !reader.read(format_id) || !skip_processor_state(format_id, buffer, length, position))
        return false;
    const auto read_record = [buffer](CImageReader& records_reader, REFERENCE_RECORD& record) {
        return read_reference_record(records_reader, buffer, record);
    };
    if (!read_counted_items(reader, data_file.records, MIN_RECORD_SIZE, read_record))
        return false;
    return data_file.memory.load_image(buffer, length, position, progress);
}

CReferenceProjectFile::CReferenceProjectFile(const std::filesystem::path& path, const READ_STEP& step) {
    const CImageLoadProgress progress(step);
    file.open(path, platform::FILE_HOLD::copied, progress.copy_step());
    // The progress is asked once more after a successful parse, so a stop at the very end still
    // leaves the file unloaded.
    loaded = load(progress) && progress.reached(file.size(), file.size());
}

bool CReferenceProjectFile::load(const CImageLoadProgress& progress) {
    if (!file.is_open())
        return false;
    const char* buffer = reinterpret_cast<const char*>(file.data());
    const std::size_t length = file.size();
    if (project_kind_of_magic(std::string_view(buffer, length)) != PROJECT_TRANSLATION)
        return false;
    std::size_t position = 8;
    CImageReader reader(buffer, length, position);
    std::uint16_t layout = 0;
    if (!reader.read(layout) || !is_known_layout(layout))
        return false;
    // Options, languages and match rate: the dictionary and the memories carry their own languages.
    position = 26;
    // Setting `position` moves `reader` too: from 10, just after the layout, to 26. This read ends
    // at 30, where the reference lists begin, and its value is not used.
    std::uint32_t reserved = 0;
    if (!reader.read(reserved))
        return false;
    // The references of a reference project are not followed.
    for (int list = 0; list < 3; ++list) {
        if (!skip_reference_list(reader))
            return false;
    }
    // A lower layout does not store this string, and skipping it there would eat into the folder
    // tree.
    if (layout >= PROJECT_LAYOUT_BINDING && !skip_string(reader))
        return false;
    if (layout >= PROJECT_LAYOUT_CURRENT && !skip_string(reader))
        return false;
    // The end marker is matched last, so an image whose parts do not end exactly there is refused.
    return read_reference_folder(buffer, length, position, root, &progress) &&
           dictionary.load_image(buffer, length, position, &progress) &&
           memory.load_image(buffer, length, position, &progress) &&
           reader.match(PROJECT_END_MARKER);
}

// Takes no length and checks no bounds, so `record` must come from a successful read whose buffer
// is still held.
bool read_record_id_lists(std::vector<std::uint32_t>& values, std::vector<std::uint32_t>& target_tags,
                          const char* record) {
    if (!record)
        return false;
    // With texts of 5, 0 and 3 bytes the cursor goes from 12 to 21, 25 and 32, where the first
    // count lies.
    const char* cursor = record + RECORD_FIXED_FIELDS;
    for (int text = 0; text < 3; ++text) {
        std::uint32_t text_length = 0;
        std::memcpy(&text_length, cursor, sizeof text_length);
        cursor += sizeof text_length + text_length;
    }
    for (std::vector<std::uint32_t>* list : {&values, &target_tags}) {
        std::uint32_t count = 0;
        // Copied with memcpy because the texts before it can have any length, which leaves counts
        // and values unaligned.
        std::memcpy(&count, cursor, sizeof count);
        cursor += sizeof count;
        try {
            list->resize(count);
        } catch (const std::bad_alloc&) {
            // If the second list fails here, `values` has already been replaced.
            return false;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (count != 0)
            std::memcpy(list->data(), cursor, count * sizeof(std::uint32_t));
        cursor += count * sizeof(std::uint32_t);
    }
    return true;
}

}  // namespace qelt
