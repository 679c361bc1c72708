/*
 * Turns sentence pairs into text, CSV and memory files. A text or CSV export builds its whole
 * output in a string stream, in file order or sorted, through a line writer that is passed in, and
 * then hands the bytes to one atomic write. A memory export is a chain of steps: collect_tm_pairs
 * gathers copies of the texts from a tree of nodes, fold_and_sort_tm_triples normalizes and orders
 * them, and write_tm_file drops repeats. That last step compares neighbours only, so it relies on
 * the sorting before it. Marks are filtered while records are read; the later steps work on texts
 * alone.
 */
#include "align/align_export.h"

#include <algorithm>
#include <sstream>

#include "align/align_marks.h"
#include "base/task_runner.h"
#include "office/csv.h"
#include "platform/file_descriptor.h"
#include "project/data_file.h"
#include "project/image_io.h"
#include "project/project_file.h"
#include "project/tm_database.h"
#include "project/word_codes.h"
#include "textcore/spacing.h"

namespace qelt {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The result holds views into the record's strings, so it is usable only while the record stays in
// place unchanged.
EXPORT_TRIPLE trimmed_triple(const CSentenceRecord& record) {
    return {trim_spaces(record.source), trim_spaces(record.target), trim_spaces(record.note)};
}

// An empty note leaves out its separator too, so a line has two or three columns. Each step tests
// the stream, and the first failure ends the line with false.
bool write_line(std::ostream& out, char separator, std::string_view source, std::string_view target,
                std::string_view note, bool csv) {
    const auto field = [&](std::string_view text) {
        if (csv) return write_csv_field(out, text);
        out << text;
        return static_cast<bool>(out);
    };
    if (!field(source) || !(out << separator) || !field(target)) return false;
    if (!note.empty() && (!(out << separator) || !field(note))) return false;
    return static_cast<bool>(out << "\r\n");
}

bool write_in_file_order(std::ostream& out, const CAlignFile& file, const EXPORT_FILTER& filter,
                         const EXPORT_LINE_WRITER& write_line) {
    // Tells whether the last line written had neither source nor target. Records the filter leaves
    // out do not touch it, so two empty pairs with only filtered ones between them still count as
    // one run. For example, ("a","b"), ("",""), (" ",""), ("c","") gives three lines.
    bool previous_empty = false;
    for (const CSentenceRecord& record : file.pairs) {
        if (!export_takes(filter, record.flags)) continue;
        const auto [source, target, note] = trimmed_triple(record);
        const bool empty = source.empty() && target.empty();
        if (empty && previous_empty) continue;
        if (!write_line(out, source, target, note)) return false;
        previous_empty = empty;
    }
    return true;
}

bool write_sorted(std::ostream& out, const CAlignFile& file, const EXPORT_FILTER& filter,
                  const EXPORT_LINE_WRITER& write_line) {
    std::vector<EXPORT_TRIPLE> triples;
    collect_export_pairs(file, filter, triples);
    // Sorting puts equal pairs side by side, so comparing with the last written triple is enough.
    // Of pairs that differ only in their notes, the one whose note sorts first is written. The
    // pointer stays valid because the vector does not change during the loop.
    const EXPORT_TRIPLE* previous = nullptr;
    for (const EXPORT_TRIPLE& triple : triples) {
        const auto& [source, target, note] = triple;
        if (previous != nullptr && std::get<0>(*previous) == source && std::get<1>(*previous) == target) continue;
        if (!write_line(out, source, target, note)) return false;
        previous = &triple;
    }
    return true;
}

void collect_record(std::vector<MEMORY_TRIPLE>& triples, const EXPORT_FILTER& filter, std::uint32_t flags,
                    std::string_view source, std::string_view target, std::string_view note) {
    // Empty texts are turned away before any trimming; the second test below catches texts made
    // only of blanks. Pairs with equal texts are let through here, since folding can still make
    // more texts equal and write_tm_file drops them all at once.
    if (!export_takes(filter, flags) || source.empty() || target.empty()) return;
    source = trim_spaces(source);
    target = trim_spaces(target);
    if (source.empty() || target.empty()) return;
    triples.emplace_back(std::string(source), std::string(target), std::string(trim_spaces(note)));
}

}  // namespace

bool export_takes(const EXPORT_FILTER& filter, std::uint32_t flags) {
    // With confirmed_only set, skip_errors has no say. Flags 0x0C000000 (confirmed and error)
    // therefore pass here, but are left out when confirmed_only is false and skip_errors is true.
    if (filter.confirmed_only) return (flags & ALIGN_CONFIRMED) != 0;
    return !(filter.skip_errors && (flags & ALIGN_ERROR) != 0);
}

bool write_tab_line(std::ostream& out, std::string_view source, std::string_view target, std::string_view note) {
    return write_line(out, '\t', source, target, note, false);
}

bool write_csv_line(std::ostream& out, std::string_view source, std::string_view target, std::string_view note) {
    return write_line(out, ',', source, target, note, true);
}

std::string export_txt_file(const std::filesystem::path& path, const CAlignFile& file, const EXPORT_FILTER& filter,
                            bool keep_order) {
    return export_align_file_records(path, file, filter, keep_order, write_tab_line);
}

std::string export_csv_file(const std::filesystem::path& path, const CAlignFile& file, const EXPORT_FILTER& filter,
                            bool keep_order) {
    return export_align_file_records(path, file, filter, keep_order, write_csv_line);
}

std::string export_align_file_records(const std::filesystem::path& path, const CAlignFile& file,
                                      const EXPORT_FILTER& filter, bool keep_order,
                                      const EXPORT_LINE_WRITER& write_line) {
    std::ostringstream out;
    // The mark is written before any pair is looked at, so an export that takes no pair still
    // produces a file of these three bytes.
    out << kByteOrderMark;
    const bool written =
        keep_order ? write_in_file_order(out, file, filter, write_line) : write_sorted(out, file, filter, write_line);
    // A file cut short by a failed write would pass for a whole export: the old file stays instead.
    if (!written || !platform::write_file_atomically(path, out.str()).empty()) return SAVE_FILE_ERROR;
    return {};
}

std::size_t collect_export_pairs(const CAlignFile& file, const EXPORT_FILTER& filter,
                                 std::vector<EXPORT_TRIPLE>& triples) {
    // Starts from an empty list, unlike collect_tm_pairs, which appends. The triples view the
    // file's strings, so the records must not change while the list is in use.
    triples.clear();
    for (const CSentenceRecord& record : file.pairs) {
        if (!export_takes(filter, record.flags)) continue;
        const EXPORT_TRIPLE triple = trimmed_triple(record);
        const auto& [source, target, note] = triple;
        // The comparison sees trimmed texts: "a " and "a" count as equal and the pair is left out.
        if (source.empty() || target.empty() || source == target) continue;
        triples.push_back(triple);
    }
    std::sort(triples.begin(), triples.end());
    return triples.size();
}

// The recursion shares one vector, so the inner counts can be ignored. The result is the vector's
// total size, including triples it held before the call. Node kinds without a case add nothing.
std::size_t collect_tm_pairs(const CBaseFile& node, const EXPORT_FILTER& filter, std::vector<MEMORY_TRIPLE>& triples) {
    switch (node.kind) {
    case NODE_FOLDER:
        for (const auto& child : static_cast<const CFolder&>(node).children) collect_tm_pairs(*child, filter, triples);
        break;
    case NODE_ALIGN_FILE:
        for (const CSentenceRecord& r : static_cast<const CAlignFile&>(node).pairs)
            collect_record(triples, filter, r.flags, r.source, r.target, r.note);
        break;
    case NODE_DATA_FILE:
        // A translation record keeps its confirmed and error marks in the same bits.
        for (const CTranslationRecord& r : static_cast<const CDataFile&>(node).records)
            collect_record(triples, filter, r.flags, r.source, r.target, r.note);
        break;
    }
    return triples.size();
}

void fold_and_sort_tm_triples(std::vector<MEMORY_TRIPLE>& triples) {
    // Folding has to come before sorting: it changes the bytes, and pairs that become equal
    // through it must end up as neighbours. Notes are not folded, though they take part in the
    // order.
    for (auto& [source, target, note] : triples) {
        normalize_for_matching(source);
        normalize_for_matching(target);
    }
    std::sort(triples.begin(), triples.end());
}

std::string write_tm_file(const CProjectFile& project, const std::filesystem::path& path,
                          const std::vector<MEMORY_TRIPLE>& triples, const CTaskProgress* task) {
    const auto stopped = [task] { return task != nullptr && task->stop_requested(); };
    CDynamicTMDatabase memory;
    memory.source_language = project.source_language;
    memory.target_language = project.target_language;
    std::vector<CDynamicTMDatabase::TEXT_TRIPLE> kept;
    const MEMORY_TRIPLE* previous = nullptr;
    for (const MEMORY_TRIPLE& triple : triples) {
        const auto& [source, target, note] = triple;
        const bool repeated =
            previous != nullptr && std::get<0>(*previous) == source && std::get<1>(*previous) == target;
        // Moves on even when the triple is skipped, so each triple is compared with its direct
        // predecessor.
        previous = &triple;
        if (repeated || source == target) continue;
        kept.emplace_back(source, target, note);
    }
    // The stop request is looked at before the memory is built and again just before the write;
    // one that arrives later no longer holds the file back. Without a task the run cannot be
    // stopped.
    if (stopped()) return {};
    memory.add_triples(std::move(kept));
    CDynamicTMDatabase compact;
    memory.export_to(compact);
    std::string bytes;
    if (!image_bytes(bytes, [&](std::FILE* stream) { return compact.write(stream); })) return SAVE_TM_FILE_ERROR;
    if (stopped()) return {};
    if (!platform::write_file_atomically(path, bytes).empty()) return SAVE_TM_FILE_ERROR;
    return {};
}

}  // namespace qelt
