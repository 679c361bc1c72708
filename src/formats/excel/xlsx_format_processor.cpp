/*
 * Cuts the shared strings of a workbook into translation units and gives out their text,
 * formatting codes and saved state. A unit holds just a cell id, a byte offset and a length, so
 * its text is built again from the workbook whenever it is asked for. open_file reads the bytes,
 * opens the package and has cut_units choose and cut the cells; get_segments then fills the
 * records. Merging and splitting change these ranges and leave the workbook alone. Before the
 * workbook bytes are overwritten, the renderer and then the package have to be dropped.
 */
#include "formats/excel/xlsx_format_processor.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>

#include "base/worker_pool.h"
#include "formats/pool_tasks.h"
#include "office/excel/xlsx_cells.h"
#include "platform/mapped_file.h"
#include "project/image_io.h"
#include "project/record_sources.h"
#include "text/language_support.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

constexpr char kNotWorkbookError[] = "不支持的xlsx文件格式。";
constexpr char kNothingToTranslate[] = "没有可翻译的内容。";

constexpr std::size_t kUnitBytes = 3 * sizeof(std::uint32_t);

// The fields of a saved state; the workbook bytes and units are views into the buffer.
struct STATE_IMAGE {
    std::uint32_t options = 0;
    const char* workbook = nullptr;
    std::uint32_t workbook_size = 0;
    const char* units = nullptr;
    std::uint32_t unit_count = 0;
};

// The fields are read in the order save_state writes them, and a state of another version is
// refused. The position moves only when everything was read, so after a failure it still marks the
// start of the state.
bool read_state(const char* buffer, std::size_t end, std::size_t& position, STATE_IMAGE& state) {
    std::size_t at = position;
    CImageReader reader(buffer, end, at);
    std::uint16_t version = 0;
    if (!reader.read(version) || version != kXlsxStateVersion || !reader.read(state.options) ||
        !reader.read(state.workbook_size) || !reader.take(state.workbook_size, 1, state.workbook) ||
        !reader.read(state.unit_count) || !reader.take(state.unit_count, kUnitBytes, state.units))
        return false;
    position = at;
    return true;
}

std::vector<XLSX_UNIT> read_units(const STATE_IMAGE& state) {
    std::vector<XLSX_UNIT> units(state.unit_count);
    for (std::uint32_t i = 0; i < state.unit_count; ++i) {
        const char* unit = state.units + i * kUnitBytes;
        // The units follow a 16-bit version and a workbook of any size, so they may lie at
        // unaligned addresses and are copied bytewise.
        std::memcpy(&units[i].cell_id, unit, sizeof(std::uint32_t));
        std::memcpy(&units[i].start, unit + 4, sizeof(std::uint32_t));
        std::memcpy(&units[i].length, unit + 8, sizeof(std::uint32_t));
    }
    return units;
}

// A cell that may carry units, with its place for ordering.
struct CANDIDATE {
    std::uint32_t cell_id = 0;
    XLSX_CELL_REF ref;
    const XLSX_CELL* cell = nullptr;
};

// The unit's stretch of its cell's source text; empty when the text ends before the unit starts.
std::string_view unit_text_of(std::string_view text, const XLSX_UNIT& unit) {
    // The test keeps substr from throwing on a start past the end; a length that runs too far is
    // cut at the end of the text.
    return unit.start > text.size() ? std::string_view() : text.substr(unit.start, unit.length);
}

// Units of one cell text: one per sentence, or one for the whole text.
void cut_cell_units(std::vector<XLSX_UNIT>& units, std::uint32_t cell_id, std::string_view text, bool whole_cell,
                    const CLanguageSupport& splitter) {
    text = text.substr(0, length_without_trailing_whitespace(text));
    if (whole_cell) {
        std::size_t start = 0;
        // Leading blanks are left out too: "  Hello " becomes start 2, length 5.
        if (skip_spaces_utf8(text.data(), text.size(), start))
            units.push_back({cell_id, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(text.size() - start)});
        return;
    }
    std::vector<std::size_t> starts;
    if (splitter.split_sentences(starts, text, true) == 0)
        return;
    // The end of the text closes the list, so that each sentence is the stretch between two
    // neighbouring entries. For "One." and "Two." with a line break between them and starts 0 and
    // 5, 9 is added; once the line break is taken off, the units are 0 to 4 and 5 to 9.
    if (starts.back() < text.size())
        starts.push_back(text.size());
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const std::size_t a = starts[k];
        std::size_t b = std::min(starts[k + 1], text.size());
        if (a >= b)
            continue;
        while (b > a && (text[b - 1] == '\r' || text[b - 1] == '\n'))
            --b;
        std::size_t start = a;
        if (!skip_spaces_utf8(text.data(), b, start))
            continue;
        units.push_back({cell_id, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(b - start)});
    }
}

// The shared strings that name a table's columns are never offered for translation: the
// spreadsheet program requires every column name of a table to equal its header cell, and the
// names are also written in the table's formulas and in structured references anywhere in the
// workbook, so a translated header would damage the file.
void claim_table_headers(const CXlsxWorkbook& book, std::vector<bool>& claimed) {
    for (const CXlsxWorksheetPart* sheet : book.sheets) {
        if (sheet->tables.empty())
            continue;
        const XLSX_CELL_MAP cells = get_cell_map(*sheet);
        for (const XLSX_CELL_REF& ref : table_header_cells(*sheet)) {
            const auto found = cells.find(ref);
            const int index = found != cells.end() ? get_shared_string_index(*found->second) : -1;
            // The mark is on the string, not the cell, so an ordinary cell that shows the same
            // shared string as a header is left out as well.
            if (index >= 0 && static_cast<std::size_t>(index) < claimed.size())
                claimed[static_cast<std::size_t>(index)] = true;
        }
    }
}

}  // namespace

CXlsxFormatProcessor::CXlsxFormatProcessor(CLanguageSupport* language)
    : CFileFormatProcessor(language, FILE_FORMAT_XLSX) {
    preview_storage = std::make_unique<CPreviewStorage>(*this);
}

// The renderer points into the package, and the package into the workbook bytes.
CXlsxFormatProcessor::~CXlsxFormatProcessor() {
    renderer_.reset();
    package_.reset();
}

std::unique_ptr<CFileFormatProcessor> new_xlsx_format_processor(CLanguageSupport* language) {
    return std::make_unique<CXlsxFormatProcessor>(language);
}

// The package reads from workbook_bytes where they lie, so the bytes must not be reallocated or
// changed while it is in use. False means that no sheet was found; package_ is set even then, and
// open_file still asks it for a refusal.
bool CXlsxFormatProcessor::reopen_package() {
    renderer_.reset();
    package_ = read_xlsx_package(workbook_bytes.data(), workbook_bytes.size(), CWorkerPool::shared());
    return !package_->workbook.sheets_by_name.empty();
}

// Built on the first call and kept until the package is replaced; null without a package. Nothing
// locks that first call, so code that starts pool tasks calls it beforehand.
const CXlsxRenderer* CXlsxFormatProcessor::renderer() const {
    if (!renderer_ && package_)
        renderer_ = std::make_unique<CXlsxRenderer>(package_->workbook);
    return renderer_.get();
}

void CXlsxFormatProcessor::prepare_preview_model() { renderer(); }

const XLSX_CELL* CXlsxFormatProcessor::find_cell(std::uint32_t cell_id) const {
    const CXlsxRenderer* cells = renderer();
    return cells != nullptr ? cells->find_cell(cell_id) : nullptr;
}

std::string CXlsxFormatProcessor::open_file(const std::filesystem::path& path, std::uint32_t& caller_options) {
    options = caller_options;
    // Everything that refers to the old workbook goes before its bytes are overwritten, so a
    // failed read leaves no units and no package behind.
    units.clear();
    renderer_.reset();
    package_.reset();
    if (std::string error = platform::read_file_bytes(path, workbook_bytes); !error.empty())
        return error;
    const bool loaded = reopen_package();
    // Asked before the result of loading is judged, so that a refused package reports its own
    // reason even when no sheet could be read.
    if (std::string refusal = package_refusal(package_->package); !refusal.empty())
        return refusal;
    if (!loaded)
        return kNotWorkbookError;
    const CLanguageSupport& splitter = language != nullptr ? *language : *get_language_support(0);
    units = cut_units(splitter);
    return units.empty() ? kNothingToTranslate : "";
}

// Gives each shared string to one cell, the first in the renderer's order that shows it, since the
// export rewrites the string itself and so changes the other cells that use it. The chosen cells
// are then put in order and cut.
std::vector<XLSX_UNIT> CXlsxFormatProcessor::cut_units(const CLanguageSupport& splitter) const {
    const CXlsxWorkbook& book = package_->workbook;
    const std::size_t string_count = book.shared_strings.items.size();
    std::vector<bool> claimed(string_count);
    claim_table_headers(book, claimed);
    std::vector<std::vector<CANDIDATE>> sheets(std::min(book.sheets.size(), kXlsxMaxIndexedSheets));
    for (const auto& [cell_id, cell] : renderer()->cells()) {
        if (cell->type != XLSX_CELL_TYPE::shared_string)
            continue;
        const int index = get_shared_string_index(*cell);
        if (index < 0 || static_cast<std::size_t>(index) >= string_count || claimed[index])
            continue;
        claimed[index] = true;
        const std::optional<XLSX_CELL_REF> ref = cell->reference();
        if (!ref)
            continue;
        sheets[xlsx_sheet_of(cell_id)].push_back({cell_id, *ref, cell});
    }
    const bool row_major = (options & IMPORT_BY_LINE) != 0;
    const bool whole_cell = (options & IMPORT_BY_PARAGRAPH) != 0;
    std::vector<CANDIDATE> ordered;
    for (std::vector<CANDIDATE>& candidates : sheets) {
        // Each sheet is ordered on its own, so the sheets keep their sequence. Without
        // IMPORT_BY_LINE the cells run down the columns: A1, A2, then B1.
        std::stable_sort(candidates.begin(), candidates.end(), [&](const CANDIDATE& a, const CANDIDATE& b) {
            return row_major ? a.ref < b.ref
                             : std::tie(a.ref.column, a.ref.row) < std::tie(b.ref.column, b.ref.row);
        });
        ordered.insert(ordered.end(), candidates.begin(), candidates.end());
    }
    // The cells are cut side by side in stretches of the order, whose units are joined in it.
    std::vector<std::vector<XLSX_UNIT>> stretches(pool_task_count(ordered.size()));
    // Each task writes to its own stretch, so the result does not depend on which one ends first.
    // No lock is needed for the text either, because the candidates are all shared strings and
    // bypass the renderer's format cache. One task cuts the whole of a cell, which keeps its units
    // next to each other, as get_segments and merge_units need.
    run_pool_tasks(stretches.size(), [&](std::size_t stretch) {
        const std::size_t end = std::min(ordered.size(), (stretch + 1) * kItemsPerPoolTask);
        for (std::size_t k = stretch * kItemsPerPoolTask; k < end; ++k) {
            const std::string text = cell_source_text(*ordered[k].cell);
            if (!trim_spaces(text).empty())
                cut_cell_units(stretches[stretch], ordered[k].cell_id, text, whole_cell, splitter);
        }
    });
    std::vector<XLSX_UNIT> cut;
    for (const std::vector<XLSX_UNIT>& stretch : stretches)
        cut.insert(cut.end(), stretch.begin(), stretch.end());
    return cut;
}

std::size_t CXlsxFormatProcessor::get_segments(std::vector<CTranslationRecord>& records) {
    records.clear();
    records.resize(units.size());
    const CXlsxRenderer* cells = renderer();
    // What a cell of another kind than a shared string shows goes through the renderer's format
    // cache, which is for one thread at a time.
    std::mutex display_lock;
    // Each stretch of units gathers its sources in blocks of its own; the units of one cell
    // follow each other, so a cell's text is built once for all of them.
    run_pool_tasks(pool_task_count(units.size()), [&](std::size_t stretch) {
        const std::size_t first = stretch * kItemsPerPoolTask;
        const std::size_t end = std::min(units.size(), first + kItemsPerPoolTask);
        CRecordSources sources;
        // Empty at the start, so the first unit of a stretch builds its text even when the cell's
        // earlier units belong to the stretch before.
        std::optional<std::uint32_t> cell_id;
        std::string text;
        for (std::size_t i = first; i < end; ++i) {
            records[i].id = static_cast<std::uint32_t>(i + 1);
            if (cell_id != units[i].cell_id) {
                cell_id = units[i].cell_id;
                const XLSX_CELL* cell = cells != nullptr ? cells->find_cell(*cell_id) : nullptr;
                // Units loaded from a saved state are not checked against the workbook, so a cell
                // may be missing; its units then get an empty source.
                if (cell == nullptr) {
                    text.clear();
                } else if (get_shared_string_index(*cell) >= 0) {
                    text = cell_source_text(*cell);
                } else {
                    const std::lock_guard lock(display_lock);
                    text = cell_source_text(*cell);
                }
            }
            // One source is added per unit, even an empty one, so that sources and records of this
            // stretch match in number and order.
            sources.add(unit_text_of(text, units[i]));
        }
        sources.hand_out(std::span(records).subspan(first, end - first));
    });
    return records.size();
}

// Gathers the text of a cell and, in step with each other, the codes and properties of its
// formatting changes. Runs "Hello " plain, "big" bold and " day" plain give codes at byte offsets
// 6 and 9, the second with null properties. A cell that holds no shared string gives its displayed
// value without codes.
void CXlsxFormatProcessor::get_cell_source_text_with_tags(const XLSX_CELL& cell, XLSX_SOURCE_TEXT& out) const {
    out.text.clear();
    out.tags.clear();
    out.properties.clear();
    const int index = get_shared_string_index(cell);
    if (index < 0) {
        out.text = renderer()->display(cell).text;
        return;
    }
    std::vector<XLSX_TEXT_RUN> runs;
    get_shared_string_runs(package_->workbook.shared_strings, runs, index);
    // A run without properties after one with them starts a code too: its text is not to take
    // the formatting of the run before it.
    bool after_formatted_run = false;
    for (const XLSX_TEXT_RUN& run : runs) {
        // Beyond TAG_MAX_OFFSET a run still adds its text but no code.
        if ((run.properties != nullptr || after_formatted_run) && out.text.size() <= TAG_MAX_OFFSET) {
            out.tags.push_back(TAG_VALID_BIT | TAG_STYLE | static_cast<TAG_CODE>(out.text.size()));
            out.properties.push_back(run.properties);
        }
        after_formatted_run = run.properties != nullptr;
        get_run_text(out.text, *run.text, true);
    }
}

std::string CXlsxFormatProcessor::cell_source_text(const XLSX_CELL& cell) const {
    XLSX_SOURCE_TEXT source;
    get_cell_source_text_with_tags(cell, source);
    return std::move(source.text);
}

std::string CXlsxFormatProcessor::get_unit_text_with_tags(int unit, std::vector<TAG_CODE>& tags,
                                                          std::vector<const XML_NODE*>& properties,
                                                          bool leave_out_start) const {
    tags.clear();
    properties.clear();
    if (!is_unit(unit))
        return {};
    const XLSX_UNIT& range = units[unit];
    const XLSX_CELL* cell = find_cell(range.cell_id);
    if (cell == nullptr)
        return {};
    XLSX_SOURCE_TEXT source;
    get_cell_source_text_with_tags(*cell, source);
    if (range.start > source.text.size())
        return {};
    get_unit_tags_of(source, range, tags, properties, leave_out_start);
    return std::string(unit_text_of(source.text, range));
}

// Picks the codes that lie inside the unit, counts their offsets from its start and numbers them
// from 1, up to TAG_MAX_NUMBER. For codes at 6 and 9 and a unit of start 6 and length 7, the
// offsets become 0 and 3; with leave_out_start the code at 6 is dropped and the other becomes
// number 1.
void get_unit_tags_of(const XLSX_SOURCE_TEXT& source, const XLSX_UNIT& range, std::vector<TAG_CODE>& tags,
                      std::vector<const XML_NODE*>& properties, bool leave_out_start) {
    tags.clear();
    properties.clear();
    const std::size_t end = std::size_t{range.start} + range.length;
    for (std::size_t k = 0; k < source.tags.size() && tags.size() < TAG_MAX_NUMBER; ++k) {
        const std::uint32_t offset = tag_offset(source.tags[k]);
        if (offset < range.start || offset >= end || (leave_out_start && offset == range.start))
            continue;
        const auto number = static_cast<std::uint32_t>(tags.size() + 1);
        tags.push_back(tag_with_number(tag_with_offset(source.tags[k], offset - range.start), number));
        properties.push_back(source.properties[k]);
    }
}

std::string CXlsxFormatProcessor::get_unit_text(int unit) const {
    std::vector<TAG_CODE> tags;
    std::vector<const XML_NODE*> properties;
    return get_unit_text_with_tags(unit, tags, properties, true);
}

// A code at the very start of the unit is not counted; the export, which needs it, calls
// get_unit_tags_of without leave_out_start.
std::size_t CXlsxFormatProcessor::get_unit_tags(std::vector<TAG_CODE>& tags, int unit) const {
    std::vector<const XML_NODE*> properties;
    get_unit_text_with_tags(unit, tags, properties, true);
    return tags.size();
}

bool CXlsxFormatProcessor::load_state(const char* buffer, std::size_t end, std::size_t& position) {
    std::size_t at = position;
    STATE_IMAGE state;
    if (!read_state(buffer, end, at, state))
        return false;
    // The processor changes only once the stored workbook has proved readable.
    CXlsxFormatProcessor restored(language);
    restored.workbook_bytes.assign(state.workbook, state.workbook + state.workbook_size);
    if (!restored.reopen_package())
        return false;
    options = state.options;
    units = read_units(state);
    // The old renderer goes before the package it points into, and the old package while its bytes
    // are still there.
    renderer_.reset();
    package_ = std::move(restored.package_);
    workbook_bytes = std::move(restored.workbook_bytes);  // the heap block the package reads stays where it is
    position = at;
    return true;
}

// Moves past a stored state and takes over just its options; the units and the workbook stay as
// they are.
bool CXlsxFormatProcessor::skip_state(const char* buffer, std::size_t end, std::size_t& position) {
    STATE_IMAGE state;
    if (!read_state(buffer, end, position, state))
        return false;
    options = state.options;
    return true;
}

// Writes the layout read_state expects, so the two have to change together. A failed write ends it
// with false and does not take back what is already in the stream.
bool CXlsxFormatProcessor::save_state(std::FILE* stream) {
    if (!write_field(stream, kXlsxStateVersion) || !write_field(stream, options) ||
        !write_field(stream, static_cast<std::uint32_t>(workbook_bytes.size())) ||
        !write_bytes(stream, workbook_bytes.data(), workbook_bytes.size()) ||
        !write_field(stream, static_cast<std::uint32_t>(units.size())))
        return false;
    for (const XLSX_UNIT& unit : units)
        if (!write_field(stream, unit.cell_id) || !write_field(stream, unit.start) || !write_field(stream, unit.length))
            return false;
    return true;
}

// The copy opens its own bytes, because this object's package refers to this object's bytes. Null
// when they do not open.
std::unique_ptr<CFileFormatProcessor> CXlsxFormatProcessor::clone() const {
    auto copy = std::make_unique<CXlsxFormatProcessor>(language);
    copy->options = options;
    copy->workbook_bytes = workbook_bytes;
    copy->units = units;
    if (!copy->reopen_package())
        return nullptr;
    return copy;
}

const void* CXlsxFormatProcessor::get_unit_location(int unit) const {
    if (!is_unit(unit))
        return nullptr;
    // The id is raised by one so that cell 0 does not come out as null. The pointer carries a
    // number, not an address, and is the same for all units of a cell.
    return reinterpret_cast<const void*>(std::uintptr_t{units[unit].cell_id} + 1);
}

bool CXlsxFormatProcessor::can_merge_units(int unit) const {
    // The first test matters for unit -1, whose successor 0 may be valid; a valid successor in
    // turn vouches for the unit itself.
    return unit >= 0 && is_unit(unit + 1) && units[unit].cell_id == units[unit + 1].cell_id;
}

bool CXlsxFormatProcessor::merge_units(int unit, PREVIEW_CHANGE& /*change*/) {
    if (!can_merge_units(unit))
        return false;
    XLSX_UNIT& first = units[unit];
    // Merging start 0, length 4 with start 5, length 4 gives start 0, length 9, so a line break or
    // blank between the two becomes part of the unit again. The 64-bit sum cannot wrap.
    const std::uint64_t end = std::uint64_t{units[unit + 1].start} + units[unit + 1].length;
    // Units of a cell follow each other; a state that says otherwise is not joined backwards.
    if (end < first.start || end - first.start > UINT32_MAX)
        return false;
    first.length = static_cast<std::uint32_t>(end - first.start);
    units.erase(units.begin() + unit + 1);
    return true;
}

bool CXlsxFormatProcessor::can_split_unit(int unit, std::size_t position) const {
    const std::string text = get_unit_text(unit);
    if (position >= text.size())
        return false;
    const std::string_view view = text;
    return has_non_whitespace(view.substr(0, position)) && has_non_whitespace(view.substr(position));
}

// Leaves the blanks around the cut out of both parts: "One. Two." at position 4 gives start 0,
// length 4 and start 5, length 4. A position at or past the end of the text fails, as nothing
// follows it.
bool CXlsxFormatProcessor::split_unit(int unit, std::size_t position, PREVIEW_CHANGE& /*change*/) {
    if (position == 0 || !is_unit(unit))
        return false;
    const std::string text = get_unit_text(unit);
    position = std::min(position, text.size());
    const std::size_t left = length_without_trailing_whitespace(std::string_view(text).substr(0, position));
    if (left == 0)
        return false;
    std::size_t right = position;
    if (!skip_spaces_utf8(text.data(), text.size(), right))
        return false;
    // A copy, since the entry is overwritten before its cell id and start are used for the second
    // part.
    const XLSX_UNIT whole = units[unit];
    units[unit] = {whole.cell_id, whole.start, static_cast<std::uint32_t>(left)};
    units.insert(units.begin() + unit + 1, {whole.cell_id, static_cast<std::uint32_t>(whole.start + right),
                                            static_cast<std::uint32_t>(text.size() - right)});
    return true;
}

FILE_FILTER CXlsxFormatProcessor::get_file_filter() const { return {u"Excel文件(*.xlsx)", u"xlsx"}; }

}  // namespace qelt
