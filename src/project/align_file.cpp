/*
 * Stores, loads, copies and edits an aligned file: a named list of source, target and note records
 * followed by a memory of its own. read and write go through the same fields in the same order,
 * and read_pair and write_pair must match in the same way, or stored files stop loading. The two
 * factory functions build a file from texts already at hand, and delete_records removes pairs in
 * place.
 */
#include "project/align_file.h"

#include <algorithm>
#include <utility>

#include "project/image_io.h"
#include "project/project_io.h"

namespace qelt {

namespace {

constexpr std::uint16_t ALIGN_FILE_ENTRY_VERSION = 0x0200;
// A stored pair holds at least its three u32 fields and three string lengths.
constexpr std::size_t MIN_PAIR_SIZE = 6 * sizeof(std::uint32_t);

// Stops at the first field that fails, so the pair may be left partly filled.
bool read_pair(CImageReader& reader, CSentenceRecord& pair) {
    return reader.read(pair.flags) && reader.read(pair.first_value) && reader.read(pair.second_value) &&
           read_string(reader, pair.source) && read_string(reader, pair.target) && read_string(reader, pair.note);
}

bool write_pair(std::FILE* stream, const CSentenceRecord& pair) {
    return write_field(stream, pair.flags) && write_field(stream, pair.first_value) &&
           write_field(stream, pair.second_value) && write_string(stream, pair.source) &&
           write_string(stream, pair.target) && write_string(stream, pair.note);
}

// An empty name becomes "Untitled".
std::unique_ptr<CAlignFile> new_named_align_file(std::u16string_view name) {
    return std::make_unique<CAlignFile>(name.empty() ? std::u16string(u"Untitled") : std::u16string(name));
}

}  // namespace

CAlignFile::CAlignFile(std::u16string file_name) : CBaseFile(NODE_ALIGN_FILE) { name = std::move(file_name); }

// Fills the object directly, so after a failure some members may already hold new values and the
// object should be dropped.
bool CAlignFile::read(const CProjectFile& /*project*/, const char* data, std::size_t size, std::size_t& position) {
    CImageReader reader(data, size, position);
    std::uint16_t node_kind = 0;
    std::uint16_t version = 0;
    if (!reader.read(node_kind) || node_kind != NODE_ALIGN_FILE || !read_wide_string(reader, name) ||
        !reader.read(version) || version != ALIGN_FILE_ENTRY_VERSION || !reader.read(file_value) ||
        !read_counted_items(reader, pairs, MIN_PAIR_SIZE, read_pair))
        return false;
    // The memory's image comes straight after the pairs, so this has to be the last step.
    return memory.load_image(data, size, position);
}

bool CAlignFile::write(const CProjectFile& /*project*/, std::FILE* stream) const {
    // The count is stored in 32 bits; a longer list would be written with a cut-off count.
    if (pairs.size() > UINT32_MAX)
        return false;
    if (!write_field(stream, static_cast<std::uint16_t>(NODE_ALIGN_FILE)) || !write_wide_string(stream, name) ||
        !write_field(stream, ALIGN_FILE_ENTRY_VERSION) || !write_field(stream, file_value) ||
        !write_field(stream, static_cast<std::uint32_t>(pairs.size())))
        return false;
    for (const CSentenceRecord& pair : pairs) {
        if (!write_pair(stream, pair))
            return false;
    }
    return memory.write(stream);
}

std::unique_ptr<CBaseFile> CAlignFile::clone() const {
    auto copy = std::make_unique<CAlignFile>(name);
    // Copying the memory can fail, in which case the half-made copy is released and the caller
    // gets null.
    if (!copy->memory.assign(memory))
        return nullptr;
    copy->pairs = pairs;
    copy->file_value = file_value;
    return copy;
}

// Takes indices in any order; repeats and indices past the end do no harm. From five pairs, {3, 1,
// 1} is sorted to 1, 1, 3 and leaves pairs 0, 2 and 4 in their order. One pass moves each kept
// pair down to the next free place.
void CAlignFile::delete_records(std::vector<std::size_t> indices) {
    std::sort(indices.begin(), indices.end());
    auto next_deleted = indices.begin();
    std::size_t kept = 0;
    for (std::size_t index = 0; index < pairs.size(); ++index) {
        while (next_deleted != indices.end() && *next_deleted < index)
            ++next_deleted;
        if (next_deleted != indices.end() && *next_deleted == index)
            continue;
        // Skips moving a pair onto itself before the first deletion.
        if (kept != index)
            pairs[kept] = std::move(pairs[index]);
        ++kept;
    }
    pairs.resize(kept);
}

std::unique_ptr<CAlignFile> new_align_file_from_text_lists(std::u16string_view name,
                                                           const std::vector<std::string>& sources,
                                                           const std::vector<std::string>& targets) {
    auto file = new_named_align_file(name);
    // The longer list sets the length: three sources and two targets give three pairs, the last
    // with an empty target.
    file->pairs.resize(std::max(sources.size(), targets.size()));
    for (std::size_t i = 0; i < file->pairs.size(); ++i) {
        if (i < sources.size())
            file->pairs[i].source = sources[i];
        if (i < targets.size())
            file->pairs[i].target = targets[i];
    }
    return file;
}

std::unique_ptr<CAlignFile> new_align_file_from_pairs(
    std::u16string_view name, const std::vector<std::tuple<std::string, std::string, std::string>>& triples) {
    auto file = new_named_align_file(name);
    file->pairs.reserve(triples.size());
    // The tuples hold note, target, source in that order. All three are strings, so the compiler
    // would not notice a swap.
    for (const auto& [note, target, source] : triples) {
        CSentenceRecord pair;
        pair.note = note;
        pair.target = target;
        pair.source = source;
        file->pairs.push_back(std::move(pair));
    }
    return file;
}

}  // namespace qelt
