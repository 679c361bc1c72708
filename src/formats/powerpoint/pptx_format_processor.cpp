/*
 * Opens a presentation, cuts its paragraphs into translation units, and gives each unit's text,
 * style codes, place in the page and saved form. A unit is a list of spans, each a run id with a
 * byte offset and a length, so it holds no pointers into the package. Lookups go from the run id
 * through index_, built on first use, to an item of the package's model. index_ leans on package_
 * and package_ on document_bytes, so they are dropped in that order before the bytes are replaced.
 */
#include "formats/powerpoint/pptx_format_processor.h"

#include <algorithm>
#include <cstring>

#include "formats/word/docx_unit_text.h"
#include "formats/run_element_id.h"
#include "platform/mapped_file.h"
#include "project/image_io.h"
#include "text/language_support.h"
#include "textcore/spacing.h"

namespace qelt {

namespace {

constexpr char kNotPresentationError[] = "不支持的pptx文件格式。";
constexpr char kNothingToTranslate[] = "没有可翻译的内容。";

constexpr std::size_t kSpanBytes = 3 * sizeof(std::uint32_t);
// Codes sit in the 18 offset bits of a style code.
constexpr std::size_t kCodeOffsetLimit = 0x40000;

// The piece of a run's text that a span covers.
std::string_view span_piece(std::string_view run_text, const PPTX_RUN_SPAN& span) {
    // The end is cut first, while the offset still counts from the run's start: in "Hello world",
    // offset 6 and length 3 leave "Hello wor", then "wor". A length of 0 or less means to the end
    // of the run.
    if (span.length > 0 && std::size_t{span.offset} + static_cast<std::size_t>(span.length) < run_text.size())
        run_text = run_text.substr(0, std::size_t{span.offset} + static_cast<std::size_t>(span.length));
    return run_text.substr(std::min<std::size_t>(span.offset, run_text.size()));
}

// Where a span ends in its run text: offset + length, or the whole text.
std::size_t span_end(std::string_view run_text, const PPTX_RUN_SPAN& span) {
    if (span.length <= 0)
        return run_text.size();
    return std::min(run_text.size(), std::size_t{span.offset} + static_cast<std::size_t>(span.length));
}

// Code points, a CR LF or LF CR pair counting as one, as the preview page counts characters.
std::size_t page_char_count(std::string_view text) {
    std::size_t count = 0;
    char32_t previous = 0;
    for (const char32_t c : utf8_to_utf32(text)) {
        const bool pair = (c == U'\n' && previous == U'\r') || (c == U'\r' && previous == U'\n');
        if (!pair)
            ++count;
        // Cleared after a pair so that its second half cannot open another: CR LF CR counts as 2.
        previous = pair ? 0 : c;
    }
    return count;
}

std::size_t char_count(std::string_view text) { return utf8_to_utf32(text).size(); }

// The fields of a saved state; the document bytes and spans are read only when wanted.
struct STATE_IMAGE {
    std::uint32_t options = 0;
    // Points into the buffer being read, so it has to be copied before that buffer goes.
    const char* document = nullptr;
    std::uint32_t document_size = 0;
    CPptxUnits units;
};

// A unit without spans is refused: it could not be saved again, so the project could never be
// written after opening it.
bool read_state(const char* buffer, std::size_t end, std::size_t& position, STATE_IMAGE& state, bool read_units) {
    // Reading moves a local position, so the caller's changes only once the whole state has been
    // read.
    std::size_t at = position;
    CImageReader reader(buffer, end, at);
    std::uint16_t version = 0;
    std::uint32_t unit_count = 0;
    // The unit count is tested before reserve uses it: each unit takes at least the two bytes of
    // its span count.
    if (!reader.read(version) || version != kPptxStateVersion || !reader.read(state.options) ||
        !reader.read(state.document_size) || !reader.take(state.document_size, 1, state.document) ||
        !reader.read(unit_count) || !reader.can_hold(unit_count, sizeof(std::uint16_t)))
        return false;
    if (read_units)
        state.units.reserve(unit_count);
    PPTX_UNIT unit;
    for (std::uint32_t i = 0; i < unit_count; ++i) {
        std::uint16_t span_count = 0;
        const char* spans = nullptr;
        if (!reader.read(span_count) || span_count == 0 || !reader.take(span_count, kSpanBytes, spans))
            return false;
        if (!read_units)
            continue;
        unit.resize(span_count);
        for (std::size_t k = 0; k < span_count; ++k) {
            std::memcpy(&unit[k].run_id, spans + k * kSpanBytes, sizeof(std::uint32_t));
            std::memcpy(&unit[k].offset, spans + k * kSpanBytes + 4, sizeof(std::uint32_t));
            std::memcpy(&unit[k].length, spans + k * kSpanBytes + 8, sizeof(std::uint32_t));
        }
        state.units.push_back(unit);
    }
    if (read_units)
        state.units.fit();
    position = at;
    return true;
}

// A package over `bytes` (which must stay where they are), or null when it has no slide or a
// number its model indexes by cannot be read.
std::unique_ptr<CPptxPackage> open_checked_package(const std::vector<std::uint8_t>& bytes) {
    auto package = std::make_unique<CPptxPackage>();
    open_pptx_package(*package, bytes.data(), bytes.size());
    if (package->presentation.bad_number || package->presentation.slides.empty())
        return nullptr;
    return package;
}

// A span with where its piece starts in the text of its span group and where it ends in its run.
struct PLACED_SPAN {
    PPTX_RUN_SPAN span;
    std::size_t group_start = 0;
    std::size_t run_end = 0;
};

// Cuts paragraphs into units in the order they are given. The runs between two line breaks form a
// group, which becomes one unit or one for each sentence. Its spans start as whole runs with
// length -1 and only the last is shortened, so map_sentence can pass earlier ones on unchanged.
class CUnitCutter {
public:
    CUnitCutter(const CPptxTextIndex& index, const CLanguageSupport& language, bool by_paragraph,
                CPptxUnits& units)
        : index_(index), language_(language), by_paragraph_(by_paragraph), units_(units) {}

    void cut_paragraph(const PPTX_PARAGRAPH_ENTRY& entry) {
        PPTX_UNIT group;
        for (const DML_PARAGRAPH_ITEM& item : entry.paragraph->items) {
            const std::optional<std::uint32_t> id = index_.item_id(&item);
            if (!id)
                continue;
            if (is_line_break_item(item)) {
                end_group(group);
                continue;
            }
            // A run without text is left out but does not end the group, so the runs around it can
            // share a unit.
            const std::optional<std::string> text = decode_item_text(item);
            if (text && !text->empty())
                group.push_back({*id, 0, -1});
        }
        end_group(group);
    }

private:
    std::string run_text(std::uint32_t id) const {
        const DML_PARAGRAPH_ITEM* item = index_.find_item_by_id(id);
        return item != nullptr ? decode_item_text(*item).value_or(std::string()) : std::string();
    }

    void end_group(PPTX_UNIT& group) {
        if (group.empty())
            return;
        PPTX_RUN_SPAN& last = group.back();
        const std::string text = run_text(last.run_id);
        // Blanks that close the group are left out of its last span. If that run is all blanks the
        // length becomes 0, which still reads as the whole run; the blanks then go when the joined
        // text is trimmed.
        if (const std::size_t trimmed = length_without_trailing_whitespace(text); trimmed < text.size())
            last.length = static_cast<std::int32_t>(trimmed);
        if (by_paragraph_)
            units_.push_back(group);
        else
            split_sentences(group);
        group.clear();
    }

    // Joins the group's pieces into one text, splits that, and maps each sentence back to spans,
    // so a sentence may start in one run and end in another.
    void split_sentences(const PPTX_UNIT& group) {
        std::string text;
        std::vector<PLACED_SPAN> placed;
        for (const PPTX_RUN_SPAN& span : group) {
            const std::string run = run_text(span.run_id);
            const std::string_view piece = span_piece(run, span);
            placed.push_back({span, text.size(), std::size_t{span.offset} + piece.size()});
            text += piece;
        }
        text.resize(length_without_trailing_whitespace(text));
        std::vector<std::size_t> bounds;
        if (language_.split_sentences(bounds, text, true) == 0)
            return;
        // The last bound has to be the end of the text, or the words after it would belong to no
        // unit.
        if (bounds.back() < text.size())
            bounds.push_back(text.size());
        std::size_t previous_end = 0;
        std::size_t cursor = 0;
        // The first bound is passed over, as the first sentence starts at 0 and bounds[k] ends
        // stretch k. Bounds 0, 13 and 17 for "Hello world. Bye." give the stretches [0, 13) and
        // [13, 17).
        for (std::size_t k = 1; k < bounds.size(); ++k) {
            // Held between previous_end and the text's size, so a bound out of order gives an
            // empty stretch, not a backward one.
            std::size_t end = std::max(std::min(bounds[k], text.size()), previous_end);
            // Line breaks cut off here fall to the start of the next stretch, because previous_end
            // is taken afterwards.
            while (end > previous_end && (text[end - 1] == '\r' || text[end - 1] == '\n'))
                --end;
            std::size_t start = previous_end;
            previous_end = end;
            if (!skip_spaces_utf8(text.data(), end, start))
                continue;
            units_.push_back(map_sentence(placed, cursor, start, end));
        }
    }

    // The spans of the sentence [start, end) of the group text, from the span at `cursor` on;
    // the cursor is left at the span where the sentence ends.
    static PPTX_UNIT map_sentence(const std::vector<PLACED_SPAN>& placed, std::size_t& cursor, std::size_t start,
                                  std::size_t end) {
        // Sentences come in rising order, so the cursor only moves forward. The span wanted is the
        // last one that begins at or before start.
        while (cursor + 1 < placed.size() && placed[cursor + 1].group_start <= start)
            ++cursor;
        PPTX_UNIT unit;
        std::size_t remaining = end - start;
        // Turns a position in the group's text into one in the run. With the runs "Hello wor" and
        // "ld. Bye.", the sentence [13, 17) lies in the second, whose group_start is 9, so its
        // offset is 0 + 13 - 9 = 4.
        std::size_t offset = placed[cursor].span.offset + (start - placed[cursor].group_start);
        for (;;) {
            const PLACED_SPAN& piece = placed[cursor];
            PPTX_RUN_SPAN span{piece.span.run_id, static_cast<std::uint32_t>(offset), piece.span.length};
            const std::size_t available = piece.run_end - offset;
            // With the same runs, [0, 13) uses up the 9 bytes of the first and needs 4 of the
            // second, giving offset 0 with length -1, then offset 0 with length 4. The last span
            // takes all that remains, as none follows it.
            if (available >= remaining || cursor + 1 == placed.size()) {
                span.length = static_cast<std::int32_t>(remaining);
                unit.push_back(span);
                return unit;
            }
            unit.push_back(span);
            remaining -= available;
            ++cursor;
            offset = placed[cursor].span.offset;
        }
    }

    const CPptxTextIndex& index_;
    const CLanguageSupport& language_;
    bool by_paragraph_;
    CPptxUnits& units_;
};

}  // namespace

CPptxUnits::CPptxUnits(std::initializer_list<PPTX_UNIT> units) {
    for (const PPTX_UNIT& unit : units)
        push_back(unit);
}

// A unit's spans are counted in 32 bits: a presentation's runs come nowhere near.
void CPptxUnits::push_back(PPTX_UNIT_SPANS unit) {
    // The spans of all units lie in one vector; ends_ holds the position just past each unit's
    // last span, so a unit starts where the one before it ends.
    spans_.insert(spans_.end(), unit.begin(), unit.end());
    ends_.push_back(static_cast<std::uint32_t>(spans_.size()));
}

// Puts new units in the place of count units from first on; count must be at least 1, as old_end
// is read from the last unit replaced. With ends 2, 5, 6, replacing unit 1 by two units of one
// span each gives start 2, old_end 5 and new ends 3 and 4. The later end 6 moves by 2 - 3 to 5, so
// ends_ becomes 2, 3, 4, 5.
void CPptxUnits::replace(std::size_t first, std::size_t count, std::initializer_list<PPTX_UNIT_SPANS> units) {
    const auto at = [](auto& items, std::size_t position) {
        return items.begin() + static_cast<std::ptrdiff_t>(position);
    };
    const std::size_t start = first == 0 ? 0 : ends_[first - 1];
    const std::size_t old_end = ends_[first + count - 1];
    // Gathered before spans_ changes, so arguments that view spans_ itself are still read intact.
    std::vector<PPTX_RUN_SPAN> added;
    std::vector<std::uint32_t> added_ends;
    for (const PPTX_UNIT_SPANS unit : units) {
        added.insert(added.end(), unit.begin(), unit.end());
        added_ends.push_back(static_cast<std::uint32_t>(start + added.size()));
    }
    spans_.erase(at(spans_, start), at(spans_, old_end));
    spans_.insert(at(spans_, start), added.begin(), added.end());
    // The later units' ends move by the difference; u32 arithmetic wraps back for a shrink.
    const auto shift = static_cast<std::uint32_t>(added.size() - (old_end - start));
    const auto later = ends_.erase(at(ends_, first), at(ends_, first + count));
    for (auto end = later; end != ends_.end(); ++end)
        *end += shift;
    ends_.insert(at(ends_, first), added_ends.begin(), added_ends.end());
}

void CPptxUnits::clear() {
    spans_.clear();
    ends_.clear();
}

void CPptxUnits::fit() {
    spans_.shrink_to_fit();
    ends_.shrink_to_fit();
}

CPptxFormatProcessor::CPptxFormatProcessor(CLanguageSupport* language)
    : CFileFormatProcessor(language, FILE_FORMAT_PPTX) {
    preview_storage = std::make_unique<CPreviewStorage>(*this);
}

// The index points into the model, the model into the package, the package into the bytes.
CPptxFormatProcessor::~CPptxFormatProcessor() {
    index_.reset();
    package_.reset();
}

std::unique_ptr<CFileFormatProcessor> new_pptx_format_processor(CLanguageSupport* language) {
    return std::make_unique<CPptxFormatProcessor>(language);
}

bool CPptxFormatProcessor::reopen_package() {
    // The kept pictures go with the index, because they are found by name and would otherwise be
    // shown for the new package.
    index_.reset();
    preview_images_.clear();
    package_ = open_checked_package(document_bytes);
    return package_ != nullptr;
}

const CPptxTextIndex* CPptxFormatProcessor::ensure_index() const {
    if (!index_ && package_)
        index_ = std::make_unique<CPptxTextIndex>(package_->presentation);
    return index_.get();
}

void CPptxFormatProcessor::prepare_preview_model() { ensure_index(); }

std::string CPptxFormatProcessor::open_file(const std::filesystem::path& path, std::uint32_t& caller_options) {
    options = caller_options;
    units.clear();
    // The old model is let go before document_bytes is overwritten beneath it. An error returned
    // before package_ is set again leaves neither package nor units.
    index_.reset();
    package_.reset();
    if (std::string error = platform::read_file_bytes(path, document_bytes); !error.empty())
        return error;
    auto package = std::make_unique<CPptxPackage>();
    open_pptx_package(*package, document_bytes.data(), document_bytes.size());
    const CPptxPresentation& presentation = package->presentation;
    const bool loaded = !presentation.bad_number && !presentation.slides.empty();
    if (std::string refusal = package_refusal(package->package); !refusal.empty())
        return refusal;
    if (!loaded)
        return kNotPresentationError;
    preview_images_.clear();
    package_ = std::move(package);
    ensure_index();
    units = cut_units();
    // Without units the package stays open all the same; only the message tells the caller.
    return units.empty() ? kNothingToTranslate : "";
}

CPptxUnits CPptxFormatProcessor::cut_units() const {
    CPptxUnits cut;
    const CLanguageSupport& splitter = language != nullptr ? *language : *get_language_support(0);
    CUnitCutter cutter(*index_, splitter, (options & IMPORT_BY_PARAGRAPH) != 0, cut);
    // The walk collects each slide's paragraphs before its notes' and those before the next
    // slide's, which is the order of units.
    for (const PPTX_PARAGRAPH_ENTRY& entry : index_->slide_text().paragraphs)
        if (index_->part_base(entry.part))
            cutter.cut_paragraph(entry);
    cut.fit();
    return cut;
}

std::size_t CPptxFormatProcessor::get_segments(std::vector<CTranslationRecord>& records) {
    return records_of_units(records, units.size());
}

// Everything is read and opened before a member changes, so a state that fails leaves the current
// document as it was.
bool CPptxFormatProcessor::load_state(const char* buffer, std::size_t end, std::size_t& position) {
    std::size_t at = position;
    STATE_IMAGE state;
    if (!read_state(buffer, end, at, state, true))
        return false;
    std::vector<std::uint8_t> bytes(state.document, state.document + state.document_size);
    std::unique_ptr<CPptxPackage> package = open_checked_package(bytes);
    if (!package)
        return false;
    index_.reset();
    package_.reset();
    preview_images_.clear();
    // Moving the vector keeps its buffer, which the new package points into.
    document_bytes = std::move(bytes);
    package_ = std::move(package);
    options = state.options;
    units = std::move(state.units);
    position = at;
    return true;
}

// Takes only the options from the state and moves position past it; the document and units held
// here stay.
bool CPptxFormatProcessor::skip_state(const char* buffer, std::size_t end, std::size_t& position) {
    STATE_IMAGE state;
    if (!read_state(buffer, end, position, state, false))
        return false;
    options = state.options;
    return true;
}

bool CPptxFormatProcessor::save_state(std::FILE* stream) {
    // Refused before anything is written: a unit that could not be read back would lose the project.
    for (const PPTX_UNIT_SPANS unit : units)
        if (unit.empty() || unit.size() > kPptxMaxUnitSpans)
            return false;
    // The order and widths must match read_state: version, options, document size and bytes, unit
    // count, then for each unit a 16-bit span count and its spans. As read_state accepts a single
    // version, a changed layout needs a new number.
    if (!write_field(stream, kPptxStateVersion) || !write_field(stream, options) ||
        !write_field(stream, static_cast<std::uint32_t>(document_bytes.size())) ||
        !write_bytes(stream, document_bytes.data(), document_bytes.size()) ||
        !write_field(stream, static_cast<std::uint32_t>(units.size())))
        return false;
    for (const PPTX_UNIT_SPANS unit : units) {
        if (!write_field(stream, static_cast<std::uint16_t>(unit.size())))
            return false;
        for (const PPTX_RUN_SPAN& span : unit)
            if (!write_field(stream, span.run_id) || !write_field(stream, span.offset) ||
                !write_field(stream, span.length))
                return false;
    }
    return true;
}

std::unique_ptr<CFileFormatProcessor> CPptxFormatProcessor::clone() const {
    auto copy = std::make_unique<CPptxFormatProcessor>(language);
    copy->options = options;
    copy->document_bytes = document_bytes;
    copy->units = units;
    // The copy's package is opened over its own bytes, so the two processors share no model. The
    // copied units still fit, because spans name runs by id.
    if (!copy->reopen_package())
        return nullptr;
    return copy;
}

const PPTX_PARAGRAPH_ENTRY* CPptxFormatProcessor::paragraph_of_id(std::uint32_t id) const {
    const CPptxTextIndex* index = ensure_index();
    if (index == nullptr)
        return nullptr;
    const DML_PARAGRAPH_ITEM* item = index->find_item_by_id(id);
    return item != nullptr ? index->find_paragraph_of_item(item) : nullptr;
}

// The paragraph entry of the first run stands for the whole unit, since units are cut within one
// paragraph.
const void* CPptxFormatProcessor::get_unit_location(int unit) const {
    if (!is_unit(unit) || units[unit].empty())
        return nullptr;
    return paragraph_of_id(units[unit].front().run_id);
}

std::string CPptxFormatProcessor::get_run_text_by_id(std::uint32_t id) const {
    const CPptxTextIndex* index = ensure_index();
    const DML_PARAGRAPH_ITEM* item = index != nullptr ? index->find_item_by_id(id) : nullptr;
    return item != nullptr ? decode_item_text(*item).value_or(std::string()) : std::string();
}

// The first run of a unit sets its base style and gives no code; every later run with
// properties gives one, up to the highest number a code holds: later runs take the properties
// of the run before them, rather than another run's.
std::string CPptxFormatProcessor::build_unit_text(PPTX_UNIT_SPANS unit, std::vector<TAG_CODE>& codes,
                                                  std::vector<const XML_NODE*>& properties) const {
    codes.clear();
    properties.clear();
    const CPptxTextIndex* index = ensure_index();
    if (index == nullptr)
        return {};
    std::string text;
    for (const PPTX_RUN_SPAN& span : unit) {
        const DML_PARAGRAPH_ITEM* item = index->find_item_by_id(span.run_id);
        if (item == nullptr)
            continue;
        // Import cuts units at line breaks, but a unit that does hold one gets a line feed here,
        // which the export writes as a break.
        if (is_line_break_item(*item)) {
            text += '\n';
            continue;
        }
        const std::optional<std::string> run_text = decode_item_text(*item);
        if (!run_text)
            continue;
        // A span that starts inside its run gives no code: in units cut by sentence it is the
        // first span, whose style is the base.
        const XML_NODE* run_properties =
            span.offset == 0 ? find_xml_child(*std::get<DML_RUN>(*item).node, "a:rPr") : nullptr;
        // The length of the text so far becomes the code's offset, so it must fit the offset bits.
        // "Hello " followed by a bold "world" gives one code at offset 6, with the bold run's
        // a:rPr as properties[0].
        const bool coded = run_properties != nullptr && !text.empty() && text.size() < kCodeOffsetLimit &&
                           properties.size() < TAG_MAX_NUMBER;
        std::string_view piece = *run_text;
        if (span.length > 0 && std::size_t{span.offset} + static_cast<std::size_t>(span.length) < piece.size())
            piece = piece.substr(0, std::size_t{span.offset} + static_cast<std::size_t>(span.length));
        if (text.empty())
            piece = piece.substr(std::min<std::size_t>(span.offset, piece.size()));
        if (coded) {
            properties.push_back(run_properties);
            codes.push_back(TAG_STYLE | static_cast<TAG_CODE>(text.size()));
        }
        text += piece;
    }
    text.resize(length_without_trailing_whitespace(text));
    if (text.empty())
        return text;
    // A code at or past the trimmed end styles nothing and goes with its properties: "Hello " and
    // a run of blanks trim to 5 bytes, so the code at 6 is dropped.
    while (!codes.empty() && tag_offset(codes.back()) >= text.size()) {
        codes.pop_back();
        properties.pop_back();
    }
    // Numbered from 1 once the list is final, so code n stands for properties[n - 1], which is how
    // the export looks it up.
    for (std::size_t n = 0; n < codes.size(); ++n)
        codes[n] = tag_with_number(codes[n], static_cast<std::uint32_t>(n + 1));
    return text;
}

std::string CPptxFormatProcessor::get_unit_text(int unit) const {
    if (!is_unit(unit))
        return {};
    std::vector<TAG_CODE> codes;
    std::vector<const XML_NODE*> properties;
    return build_unit_text(units[unit], codes, properties);
}

std::size_t CPptxFormatProcessor::get_unit_tags(std::vector<TAG_CODE>& tags, int unit) const {
    tags.clear();
    if (!is_unit(unit))
        return 0;
    std::vector<const XML_NODE*> properties;
    build_unit_text(units[unit], tags, properties);
    return tags.size();
}

std::string CPptxFormatProcessor::get_unit_element_id(int unit) const {
    if (!is_unit(unit) || units[unit].empty())
        return {};
    const PPTX_RUN_SPAN& first = units[unit].front();
    const PPTX_RUN_SPAN& last = units[unit].back();
    // The range is the first run's name, with a start only when it is not 0, then "~", the last
    // run's name and the end. Byte offsets become page characters: bytes 4 to 8 of one ASCII run
    // give name:4~name:8.
    std::string range = run_element_name(first.run_id);
    if (first.offset != 0) {
        const std::string text = get_run_text_by_id(first.run_id);
        range += ':' + std::to_string(page_char_count(std::string_view(text).substr(0, first.offset)));
    }
    const std::string text = get_run_text_by_id(last.run_id);
    range += '~' + run_element_name(last.run_id) + ':' +
             std::to_string(page_char_count(std::string_view(text).substr(0, span_end(text, last))));
    return range;
}

// Finds the unit that covers a character of a run, or -1. A span's start counts as inside and its
// end does not: with spans over characters 0 to 4 and 4 to 8, offset 4 passes the first unit and
// finds the second.
int CPptxFormatProcessor::find_unit_at(std::string_view element_id, std::size_t offset) const {
    const std::optional<std::uint32_t> id = parse_run_element_id(element_id);
    if (!id)
        return -1;
    const std::string text = get_run_text_by_id(*id);
    bool met = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        for (const PPTX_RUN_SPAN& span : units[i]) {
            if (span.run_id != *id) {
                // Spans of one run follow each other in unit order, so a span of another run after
                // them ends the search.
                if (met)
                    return -1;
                continue;
            }
            met = true;
            const std::string_view run_text = text;
            if (offset < char_count(run_text.substr(0, std::min<std::size_t>(span.offset, run_text.size()))))
                break;
            if (offset < char_count(run_text.substr(0, span_end(run_text, span))))
                return static_cast<int>(i);
        }
    }
    return -1;
}

FILE_FILTER CPptxFormatProcessor::get_file_filter() const { return {u"Power Point文件(*.pptx)", u"pptx"}; }

}  // namespace qelt
