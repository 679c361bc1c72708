/*
 * Keeps an imported Word document as raw bytes and serves its text as numbered units, with texts,
 * tags and preview positions computed on demand. reload_package opens a package over the bytes,
 * build_document makes the model and the element index from its main part, and units are lists of
 * spans that name elements by id. open_file runs these steps in that order and then cuts the
 * units. load_state and clone stop after the package, so text queries come back empty until
 * prepare_preview_model has built the index.
 */
#include "formats/word/docx_format_processor.h"

#include <cstring>
#include <optional>

#include "formats/word/docx_units.h"
#include "formats/run_element_id.h"
#include "platform/mapped_file.h"
#include "project/image_io.h"
#include "text/language_support.h"

namespace qelt {

namespace {

constexpr char kNotWordError[] = "不支持的docx文件格式。";
constexpr char kSeveralDocumentsError[] = "目前不支持多文档格式。";
constexpr char kNothingToTranslate[] = "没有可翻译的内容。";

constexpr std::size_t kSpanBytes = 3 * sizeof(std::uint32_t);

bool is_blank_byte(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Scans bytes rather than characters, which works in UTF-8 because the bytes of a multi-byte
// character never equal an ASCII blank. A no-break space therefore counts as text, and an empty
// view has none.
bool has_text_byte(std::string_view text) {
    for (const char c : text)
        if (!is_blank_byte(c))
            return true;
    return false;
}

// Counts code points, not bytes: "é" takes two bytes and counts as one. Preview positions use this
// count, while spans are stored in bytes.
std::size_t char_count(std::string_view text) { return utf8_to_utf32(text).size(); }

ELEMENT_ID_SCHEME scheme_of_version(std::uint16_t version) {
    return version == kDocxStateSharedIds ? ELEMENT_ID_SCHEME::shared_bits : ELEMENT_ID_SCHEME::separate_bits;
}

bool is_state_version(std::uint16_t version) {
    return version == kDocxStateSharedIds || version == kDocxStateSeparateIds;
}

// The fields of a saved state; the document bytes and spans are read only when wanted.
struct STATE_IMAGE {
    std::uint16_t version = 0;
    std::uint32_t options = 0;
    // Points into the caller's buffer and owns nothing, so the bytes must be copied before that
    // buffer goes away.
    const char* document = nullptr;
    std::uint32_t document_size = 0;
    std::vector<DOCX_UNIT> units;
};

// Walks the saved layout on a copy of the position and hands it back after the last unit, so a
// failed read leaves the caller's position where it was. With read_units false the same checks
// run, but no spans are stored.
bool read_state(const char* buffer, std::size_t end, std::size_t& position, STATE_IMAGE& state, bool read_units) {
    std::size_t at = position;
    CImageReader reader(buffer, end, at);
    std::uint32_t unit_count = 0;
    // The version is tested before anything behind it is read. The unit count is tested at four
    // bytes per unit, the least a unit takes for its span count, before it sizes the vector below.
    if (!reader.read(state.version) || !is_state_version(state.version) || !reader.read(state.options) ||
        !reader.read(state.document_size) || !reader.take(state.document_size, 1, state.document) ||
        !reader.read(unit_count) || !reader.can_hold(unit_count, sizeof(std::uint32_t)))
        return false;
    if (read_units)
        state.units.resize(unit_count);
    for (std::uint32_t i = 0; i < unit_count; ++i) {
        std::uint32_t span_count = 0;
        const char* spans = nullptr;
        if (!reader.read(span_count) || !reader.take(span_count, kSpanBytes, spans))
            return false;
        if (!read_units)
            continue;
        DOCX_UNIT& unit = state.units[i];
        unit.resize(span_count);
        for (std::uint32_t k = 0; k < span_count; ++k) {
            // Copied field by field with memcpy because the buffer promises no alignment for
            // 32-bit values. Span 2 starts at byte 24, with its id at 24, its offset at 28 and its
            // length at 32.
            std::memcpy(&unit[k].element_id, spans + k * kSpanBytes, sizeof(std::uint32_t));
            std::memcpy(&unit[k].offset, spans + k * kSpanBytes + 4, sizeof(std::uint32_t));
            std::memcpy(&unit[k].length, spans + k * kSpanBytes + 8, sizeof(std::uint32_t));
        }
    }
    position = at;
    return true;
}

}  // namespace

CDocxFormatProcessor::CDocxFormatProcessor(CLanguageSupport* language)
    : CFileFormatProcessor(language, FILE_FORMAT_DOCX) {
    preview_storage = std::make_unique<CPreviewStorage>(*this);
}

// The model points into the package, and the package into the document bytes.
CDocxFormatProcessor::~CDocxFormatProcessor() {
    units.clear();
    index_.reset();
    document_.reset();
    package_.reset();
}

std::unique_ptr<CFileFormatProcessor> new_docx_format_processor(CLanguageSupport* language) {
    return std::make_unique<CDocxFormatProcessor>(language);
}

// Drops the index and the model before the package they point into, then opens a new package over
// the current bytes. It must run again whenever document_bytes is replaced. Even when it returns
// false package_ is set, which open_file relies on to find the reason.
bool CDocxFormatProcessor::reload_package() {
    preview_images_.clear();
    index_.reset();
    document_.reset();
    main_part_ = nullptr;
    package_ = std::make_unique<CDocxPackage>();
    open_docx_package(*package_, document_bytes.data(), document_bytes.size());
    if (package_->main_parts.size() != 1)
        return false;
    // The package keeps ownership; this raw pointer is valid until package_ is replaced, hence the
    // reset to null above.
    main_part_ = package_->main_parts.front().get();
    return true;
}

// Callers make sure that main_part_ is set, and that id_scheme is the one the unit spans are
// composed with.
void CDocxFormatProcessor::build_document() {
    document_ = std::make_unique<CDocxDocument>(*main_part_);
    index_ = std::make_unique<DOCX_ELEMENT_INDEX>();
    build_element_index(*document_, id_scheme, *index_);
}

std::string CDocxFormatProcessor::open_file(const std::filesystem::path& path, std::uint32_t& caller_options) {
    options = caller_options;
    // Read apart first: on a refusal the open document, whose package points into its bytes, stays.
    std::vector<std::uint8_t> bytes;
    if (std::string error = platform::read_file_bytes(path, bytes); !error.empty())
        return error;
    document_bytes = std::move(bytes);
    id_scheme = ELEMENT_ID_SCHEME::separate_bits;
    const bool loaded = reload_package();
    // Asked before the part count, so a package refused for a reason of its own reports that
    // reason and not the general message below.
    if (std::string refusal = package_refusal(package_->package); !refusal.empty())
        return refusal;
    if (!loaded)
        return package_->main_parts.empty() ? kNotWordError : kSeveralDocumentsError;
    build_document();
    const CLanguageSupport& splitter = language != nullptr ? *language : *get_language_support(0);
    units = build_units(*index_, splitter, (options & IMPORT_BY_PARAGRAPH) != 0);
    return units.empty() ? kNothingToTranslate : "";
}

std::size_t CDocxFormatProcessor::get_segments(std::vector<CTranslationRecord>& records) {
    return records_of_units(records, units.size());
}

// Restores options, bytes and units but builds no model. The position moves once the package has
// opened with one main part.
bool CDocxFormatProcessor::load_state(const char* buffer, std::size_t end, std::size_t& position) {
    std::size_t at = position;
    STATE_IMAGE state;
    if (!read_state(buffer, end, at, state, true))
        return false;
    options = state.options;
    // The saved span ids were composed under this version's scheme, so the index built later has
    // to use the same one to find them.
    id_scheme = scheme_of_version(state.version);
    document_bytes.assign(state.document, state.document + state.document_size);
    units = std::move(state.units);
    if (!reload_package())
        return false;
    position = at;
    return true;
}

// read_state leaves the position alone on failure, so it can be passed straight through. Of the
// state itself only the options are taken over.
bool CDocxFormatProcessor::skip_state(const char* buffer, std::size_t end, std::size_t& position) {
    STATE_IMAGE state;
    if (!read_state(buffer, end, position, state, false))
        return false;
    options = state.options;
    return true;
}

bool CDocxFormatProcessor::save_state(std::FILE* stream) {
    // The version follows the scheme in use, so a state loaded with shared ids is written back as
    // such and its spans keep their meaning.
    const std::uint16_t version =
        id_scheme == ELEMENT_ID_SCHEME::shared_bits ? kDocxStateSharedIds : kDocxStateSeparateIds;
    if (!write_field(stream, version) || !write_field(stream, options) ||
        !write_field(stream, static_cast<std::uint32_t>(document_bytes.size())) ||
        !write_bytes(stream, document_bytes.data(), document_bytes.size()) ||
        !write_field(stream, static_cast<std::uint32_t>(units.size())))
        return false;
    // The order of the fields must match read_state. A unit of two spans takes 4 + 2 * 12 = 28
    // bytes.
    for (const DOCX_UNIT& unit : units) {
        if (!write_field(stream, static_cast<std::uint32_t>(unit.size())))
            return false;
        for (const UNIT_SPAN& span : unit)
            if (!write_field(stream, span.element_id) || !write_field(stream, span.offset) ||
                !write_field(stream, span.length))
                return false;
    }
    return true;
}

std::unique_ptr<CFileFormatProcessor> CDocxFormatProcessor::clone() const {
    auto copy = std::make_unique<CDocxFormatProcessor>(language);
    copy->options = options;
    copy->document_bytes = document_bytes;
    copy->units = units;
    copy->id_scheme = id_scheme;
    // The copy opens a package over its own bytes; sharing this one would tie it to the lifetime
    // of this processor.
    if (!copy->reload_package())
        return nullptr;
    return copy;
}

const void* CDocxFormatProcessor::get_unit_location(int unit) const {
    if (!is_unit(unit) || units[unit].empty() || !index_)
        return nullptr;
    return index_->paragraph_of(units[unit].front().element_id);
}

bool CDocxFormatProcessor::can_merge_units(int unit) const {
    // A negative unit is tested apart because -1 would pass is_unit(unit + 1) as unit 0.
    if (unit < 0 || !is_unit(unit + 1) || !index_ || units[unit].empty() || units[unit + 1].empty())
        return false;
    const DOCX_PARAGRAPH* paragraph = index_->paragraph_of(units[unit].back().element_id);
    return paragraph != nullptr && paragraph == index_->paragraph_of(units[unit + 1].front().element_id);
}

// The position is a byte offset into get_unit_text, and both sides must hold a non-blank byte. For
// "ab " position 1 is accepted, position 2 leaves a blank on the right, and position 0 leaves
// nothing on the left. An invalid unit has an empty text and fails the length test.
bool CDocxFormatProcessor::can_split_unit(int unit, std::size_t position) const {
    const std::string text = get_unit_text(unit);
    if (position >= text.size())
        return false;
    return has_text_byte(std::string_view(text).substr(0, position)) &&
           has_text_byte(std::string_view(text).substr(position));
}

std::string CDocxFormatProcessor::build_unit_text(int unit, std::vector<TAG_CODE>& codes,
                                                  UNIT_TAG_TABLE& table) const {
    codes.clear();
    table.clear();
    if (!is_unit(unit) || !index_)
        return {};
    // Qualified because the member of the same name hides the free function.
    return qelt::build_unit_text(*index_, units[unit], codes, table);
}

std::string CDocxFormatProcessor::get_unit_text(int unit) const {
    std::vector<TAG_CODE> codes;
    UNIT_TAG_TABLE table;
    return build_unit_text(unit, codes, table);
}

std::size_t CDocxFormatProcessor::get_unit_tags(std::vector<TAG_CODE>& tags, int unit) const {
    UNIT_TAG_TABLE table;
    build_unit_text(unit, tags, table);
    return tags.size();
}

// Does the build that load_state and clone leave out. Once the model exists, further calls change
// nothing.
void CDocxFormatProcessor::prepare_preview_model() {
    if (!document_ && main_part_ != nullptr)
        build_document();
}

// Turns a byte offset in a run into the character position used by the preview: in a run "é1" byte
// offset 3 becomes 2. An id that is not in run_map keeps its offset as given. The caller must have
// checked index_.
std::string CDocxFormatProcessor::element_position(std::uint32_t id, std::size_t offset) const {
    std::size_t position = offset;
    if (const auto run = index_->run_map.find(id); run != index_->run_map.end()) {
        RUN_TEXT content;
        read_run_content(content, *run->second, *index_);
        position = char_count(std::string_view(content.text).substr(0, offset));
    }
    return run_element_name(id) + ":" + std::to_string(position);
}

std::string CDocxFormatProcessor::get_unit_element_id(int unit) const {
    if (!is_unit(unit) || !index_)
        return {};
    // Empty spans cover no characters, so the range runs from the first to the last span that has
    // a length. The end after "~" is exclusive: a span at 2 of length 3 in an ASCII run ends at 5.
    const UNIT_SPAN* first = nullptr;
    const UNIT_SPAN* last = nullptr;
    for (const UNIT_SPAN& span : units[unit]) {
        if (span.length == 0)
            continue;
        if (first == nullptr)
            first = &span;
        last = &span;
    }
    if (first == nullptr)
        return {};
    return element_position(first->element_id, first->offset) + "~" +
           element_position(last->element_id, std::size_t{last->offset} + last->length);
}

// Reverses element_position: takes a character offset and finds the unit whose span covers it, or
// -1. If a run is cut between two units at 0 to 5 and 5 to 9, offset 5 belongs to the second. An
// id outside run_map leaves the text empty, where no span covers an offset.
int CDocxFormatProcessor::find_unit_at(std::string_view element_id, std::size_t offset) const {
    const std::optional<std::uint32_t> id = parse_run_element_id(element_id);
    if (!id || !index_)
        return -1;
    std::string text;
    if (const auto run = index_->run_map.find(*id); run != index_->run_map.end()) {
        RUN_TEXT content;
        read_run_content(content, *run->second, *index_);
        text = std::move(content.text);
    }
    bool met = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        for (const UNIT_SPAN& span : units[i]) {
            if (span.element_id != *id) {
                // Spans of one element are expected to follow each other, even across units, so
                // the first foreign span after a match ends the search.
                if (met)
                    return -1;
                continue;
            }
            met = true;
            const std::string_view run_text = text;
            if (offset < char_count(run_text.substr(0, span.offset)))
                break;
            if (offset >= char_count(run_text.substr(0, std::size_t{span.offset} + span.length)))
                continue;
            return static_cast<int>(i);
        }
    }
    return -1;
}

FILE_FILTER CDocxFormatProcessor::get_file_filter() const { return {u"Word文件(*.docx)", u"docx"}; }

}  // namespace qelt
