#include "formats/text/txt_format_processor.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>

#include "formats/pool_tasks.h"
#include "formats/text/txt_blanks.h"
#include "project/data_file.h"
#include "project/image_io.h"
#include "project/text_file.h"
#include "text/language_support.h"
#include "textcore/line_splitting.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr char kOpenError[] = "打开文件出错。";
constexpr char kNothingToTranslate[] = "没有可翻译的内容。";

// Offsets are stored as u32.
constexpr std::size_t kMaxTextSize = std::numeric_limits<std::uint32_t>::max();

// Start, end and span count.
constexpr std::size_t kParagraphHeadBytes = 3 * sizeof(std::uint32_t);
constexpr std::size_t kSpanBytes = 2 * sizeof(std::uint32_t);

// The document's block counts its bytes in 32 bits, and rejoining hard-wrapped lines may end the
// text with one line end more than it had.
bool fits_in_a_block(std::string_view content) { return content.size() < kMaxTextSize; }

// The paragraph views of hard-wrapped lines grouped as they are, or an empty list when the lines
// do not look hard-wrapped.
std::vector<std::string_view> grouped_line_views(const std::vector<std::string_view>& lines) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::vector<std::string_view> views;
    if (!detect_wrapped_line_ranges(ranges, lines))
        return views;
    views.reserve(ranges.size());
    for (const auto& [first, last] : ranges) {
        const char* start = lines[first].data();
        views.emplace_back(start, static_cast<std::size_t>(lines[last].data() + lines[last].size() - start));
    }
    return views;
}

// Sentence spans of a paragraph's content (no blank at either end), relative to its start. A
// sentence's leading Unicode spaces (U+3000 and the like) and trailing blanks stay outside its span.
void split_into_spans(std::vector<TEXT_SPAN>& spans, const CLanguageSupport& splitter, std::string_view content,
                      bool break_at_line_breaks, std::vector<std::size_t>& starts) {
    if (splitter.split_sentences(starts, content, break_at_line_breaks) == 0)
        return;
    starts.push_back(content.size());
    std::size_t from = 0;         // where the next span may start
    std::size_t piece_start = 0;  // start of the current sentence
    for (const std::size_t next : starts) {
        const std::size_t piece_end = std::min(next, content.size());
        if (piece_end <= piece_start)
            continue;
        std::size_t last = piece_end;
        while (last > piece_start && is_blank_byte(content[last - 1]))
            --last;
        const bool all_blank = last == piece_start;
        piece_start = piece_end;
        if (all_blank || last <= from)
            continue;
        skip_spaces_utf8(content.data(), last, from);
        if (from >= last)
            continue;
        spans.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(last)});
        from = last;
    }
}

// How many bytes of the document one task cuts into lines and splits, at least.
constexpr std::size_t kPieceBytes = 64 * 1024;

// The text in pieces of whole lines, each but the last ending behind a line-break byte. A cut
// between the two bytes of a CR LF pair only adds an empty line, and empty lines give nothing.
std::vector<std::string_view> pieces_of_whole_lines(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + kPieceBytes);
        while (end < text.size() && text[end - 1] != '\n' && text[end - 1] != '\r')
            ++end;
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    return pieces;
}

// The paragraphs of the non-blank lines, each a whole span or split into sentences; `text` is
// where the document the lines view starts.
void paragraphs_of_lines(std::vector<TEXT_PARAGRAPH>& out, std::span<const std::string_view> lines, const char* text,
                         const CLanguageSupport& splitter, bool by_paragraph, bool break_at_line_breaks) {
    std::vector<std::size_t> starts;
    for (const std::string_view line : lines) {
        const std::string_view content = trim_spaces(line);
        if (content.empty())
            continue;
        TEXT_PARAGRAPH paragraph;
        paragraph.start = static_cast<std::uint32_t>(content.data() - text);
        paragraph.end = static_cast<std::uint32_t>(paragraph.start + content.size());
        if (by_paragraph)
            paragraph.spans.push_back({0, static_cast<std::uint32_t>(content.size())});
        else
            split_into_spans(paragraph.spans, splitter, content, break_at_line_breaks, starts);
        if (!paragraph.spans.empty())
            out.push_back(std::move(paragraph));
    }
}

// A saved state as read and checked, before it is taken over.
struct TXT_STATE {
    std::uint32_t options = 0;
    std::string_view text;
    std::vector<TEXT_PARAGRAPH> paragraphs;
};

// A paragraph lies inside the text behind the one before it; its spans ascend inside it.
bool is_sound_paragraph(const TEXT_PARAGRAPH& paragraph, std::size_t text_size, std::uint32_t previous_end) {
    if (paragraph.start >= paragraph.end || paragraph.end > text_size || paragraph.start < previous_end)
        return false;
    std::uint32_t span_floor = 0;
    for (const TEXT_SPAN& span : paragraph.spans) {
        if (span.start < span_floor || span.start >= span.end || span.end > paragraph.end - paragraph.start)
            return false;
        span_floor = span.end;
    }
    return true;
}

// Reads a saved state at the position and moves the position behind it; false, with the position
// unchanged, when a field lies outside the buffer, the version is unknown or an offset lies outside
// the text or out of order.
bool read_state(const char* buffer, std::size_t end, std::size_t& position, TXT_STATE& state) {
    std::size_t at = position;
    CImageReader reader(buffer, end, at);
    std::uint16_t version = 0;
    std::uint32_t text_size = 0;
    const char* text = nullptr;
    std::uint32_t count = 0;
    if (!reader.read(version) || version != kTxtStateVersion || !reader.read(state.options) ||
        !reader.read(text_size) || !reader.take(text_size, 1, text) || !reader.read(count) ||
        !reader.can_hold(count, kParagraphHeadBytes))
        return false;
    state.text = std::string_view(text, text_size);
    state.paragraphs.resize(count);
    std::uint32_t previous_end = 0;
    for (TEXT_PARAGRAPH& paragraph : state.paragraphs) {
        std::uint32_t span_count = 0;
        if (!reader.read(paragraph.start) || !reader.read(paragraph.end) || !reader.read(span_count) ||
            !reader.can_hold(span_count, kSpanBytes))
            return false;
        paragraph.spans.resize(span_count);
        for (TEXT_SPAN& span : paragraph.spans)
            if (!reader.read(span.start) || !reader.read(span.end))
                return false;
        if (!is_sound_paragraph(paragraph, text_size, previous_end))
            return false;
        previous_end = paragraph.end;
    }
    position = at;
    return true;
}

}  // namespace

CTxtFormatProcessor::CTxtFormatProcessor(CLanguageSupport* language)
    : CFileFormatProcessor(language, FILE_FORMAT_TEXT) {}

std::unique_ptr<CFileFormatProcessor> new_txt_format_processor(CLanguageSupport* language) {
    return std::make_unique<CTxtFormatProcessor>(language);
}

std::string CTxtFormatProcessor::open_file(const std::filesystem::path& path, std::uint32_t& caller_options) {
    options = caller_options;
    {
        // The file's text is freed once it is in the document's block, before the splitting.
        std::string content;
        if (std::string error = load_text_file(content, path); !error.empty())
            return error;
        if (!fits_in_a_block(content))
            return kOpenError;
        text = content;
    }
    return segment();
}

std::string CTxtFormatProcessor::open_clipboard(std::u16string_view clipboard_text, std::uint32_t& caller_options) {
    if (clipboard_text.empty())
        return kNothingToTranslate;
    options = caller_options | IMPORT_FROM_CLIPBOARD;
    // A lone surrogate becomes U+FFFD rather than cutting off the rest of the text.
    const std::string content = wide_to_utf8_replacing(clipboard_text);
    if (!fits_in_a_block(content))
        return kOpenError;
    text = content;
    return segment();
}

std::string CTxtFormatProcessor::segment() {
    paragraphs.clear();
    units.clear();
    if (text.empty())
        return kNothingToTranslate;
    std::vector<std::string_view> wrapped;  // the lines, grouped or rejoined where hard-wrapped
    bool break_at_line_breaks = true;
    if ((options & IMPORT_DETECT_SOFT_RETURNS) != 0) {
        split_lines(wrapped, text);
        if ((options & IMPORT_KEEP_FORMAT) == 0) {
            rejoin_wrapped_lines(wrapped);
        } else if (std::vector<std::string_view> groups = grouped_line_views(wrapped); !groups.empty()) {
            wrapped = std::move(groups);
            break_at_line_breaks = false;
        }
    }

    const CLanguageSupport& splitter = language != nullptr ? *language : *get_language_support(0);
    const bool by_paragraph = (options & IMPORT_BY_PARAGRAPH) != 0;
    // Side by side in stretches, whose paragraphs are joined in their order: pieces of the
    // document cut into lines by the task that takes them, or stretches of the wrapped lines.
    std::vector<std::vector<TEXT_PARAGRAPH>> stretches;
    if (wrapped.empty()) {
        const std::vector<std::string_view> pieces = pieces_of_whole_lines(text);
        stretches.resize(pieces.size());
        run_pool_tasks(pieces.size(), [&](std::size_t piece) {
            std::vector<std::string_view> lines;
            split_lines(lines, pieces[piece]);
            paragraphs_of_lines(stretches[piece], lines, text.data(), splitter, by_paragraph, true);
        });
    } else {
        stretches.resize(pool_task_count(wrapped.size()));
        run_pool_tasks(stretches.size(), [&](std::size_t stretch) {
            const std::size_t first = stretch * kItemsPerPoolTask;
            const std::span<const std::string_view> lines =
                std::span(wrapped).subspan(first, std::min(kItemsPerPoolTask, wrapped.size() - first));
            paragraphs_of_lines(stretches[stretch], lines, text.data(), splitter, by_paragraph, break_at_line_breaks);
        });
    }
    std::size_t count = 0;
    for (const std::vector<TEXT_PARAGRAPH>& stretch : stretches)
        count += stretch.size();
    paragraphs.reserve(count);
    for (std::vector<TEXT_PARAGRAPH>& stretch : stretches) {
        std::move(stretch.begin(), stretch.end(), std::back_inserter(paragraphs));
        stretch = {};
    }
    return paragraphs.empty() ? kNothingToTranslate : "";
}

void CTxtFormatProcessor::rejoin_wrapped_lines(std::vector<std::string_view>& lines) {
    std::vector<std::string> rejoined;
    if (!detect_wrapped_lines(rejoined, lines))
        return;
    std::string joined;
    for (const std::string& paragraph : rejoined)
        (joined += paragraph) += '\n';
    text = joined;
    lines.clear();
    std::size_t start = 0;
    for (const std::string& paragraph : rejoined) {
        lines.push_back(std::string_view(text).substr(start, paragraph.size()));
        start += paragraph.size() + 1;
    }
}

std::size_t CTxtFormatProcessor::build_units() {
    units.clear();
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        for (std::size_t s = 0; s < paragraphs[p].spans.size(); ++s) {
            const TEXT_UNIT unit{static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(s)};
            if (has_non_blank_byte(span_text(unit)))
                units.push_back(unit);
        }
    }
    return units.size();
}

std::size_t CTxtFormatProcessor::get_segments(std::vector<CTranslationRecord>& records) {
    records.clear();
    units.clear();
    std::size_t spans = 0;
    for (const TEXT_PARAGRAPH& paragraph : paragraphs)
        spans += paragraph.spans.size();
    records.reserve(spans);
    units.reserve(spans);
    // Most sources are their spans as they stand and share the document's block; the few whose
    // blanks are made single go into a block of their own.
    CTextBlockBuilder normalized_sources;
    std::vector<std::pair<std::size_t, TEXT_STRETCH>> normalized_records;
    std::string normalized;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        for (std::size_t s = 0; s < paragraphs[p].spans.size(); ++s) {
            const TEXT_UNIT unit{static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(s)};
            const std::string_view span = span_text(unit);
            const std::string_view source = normalized_blanks(span, normalized);
            if (source.empty())
                continue;
            CTranslationRecord& record = records.emplace_back();
            record.id = static_cast<std::uint32_t>(records.size());
            if (source.data() == span.data())
                record.source = text.shared_part(static_cast<std::size_t>(span.data() - text.data()), span.size());
            else
                normalized_records.emplace_back(records.size() - 1, normalized_sources.append(source));
            units.push_back(unit);
        }
    }
    const CTextBlock block = normalized_sources.finish();
    for (const auto& [index, stretch] : normalized_records)
        records[index].source = CSharedText(block, stretch);
    return records.size();
}

bool CTxtFormatProcessor::load_state(const char* buffer, std::size_t end, std::size_t& position) {
    TXT_STATE state;
    if (!read_state(buffer, end, position, state))
        return false;
    options = state.options;
    text = state.text;
    paragraphs = std::move(state.paragraphs);
    build_units();
    return true;
}

bool CTxtFormatProcessor::skip_state(const char* buffer, std::size_t end, std::size_t& position) {
    TXT_STATE state;
    if (!read_state(buffer, end, position, state))
        return false;
    options = state.options;
    return true;
}

bool CTxtFormatProcessor::save_state(std::FILE* stream) {
    if (text.size() > kMaxTextSize || paragraphs.size() > kMaxTextSize)
        return false;
    if (!write_field(stream, kTxtStateVersion) || !write_field(stream, options) ||
        !write_field(stream, static_cast<std::uint32_t>(text.size())) || !write_bytes(stream, text.data(), text.size()) ||
        !write_field(stream, static_cast<std::uint32_t>(paragraphs.size())))
        return false;
    for (const TEXT_PARAGRAPH& paragraph : paragraphs) {
        if (!write_field(stream, paragraph.start) || !write_field(stream, paragraph.end) ||
            !write_field(stream, static_cast<std::uint32_t>(paragraph.spans.size())))
            return false;
        for (const TEXT_SPAN& span : paragraph.spans)
            if (!write_field(stream, span.start) || !write_field(stream, span.end))
                return false;
    }
    return true;
}

std::unique_ptr<CFileFormatProcessor> CTxtFormatProcessor::clone() const {
    auto copy = std::make_unique<CTxtFormatProcessor>(language);
    copy->options = options;
    copy->text = text;
    copy->paragraphs = paragraphs;
    copy->units = units;
    return copy;
}

const void* CTxtFormatProcessor::get_unit_location(int unit) const {
    return is_unit(unit) ? &paragraphs[units[unit].paragraph] : nullptr;
}

std::string_view CTxtFormatProcessor::span_text(const TEXT_UNIT& unit) const {
    const TEXT_PARAGRAPH& paragraph = paragraphs[unit.paragraph];
    const TEXT_SPAN& span = paragraph.spans[unit.span];
    return std::string_view(text).substr(paragraph.start + span.start, span.end - span.start);
}

std::size_t CTxtFormatProcessor::unit_start(int unit) const {
    const TEXT_UNIT& place = units[unit];
    return std::size_t{paragraphs[place.paragraph].start} + paragraphs[place.paragraph].spans[place.span].start;
}

std::size_t CTxtFormatProcessor::unit_end(int unit) const {
    const TEXT_UNIT& place = units[unit];
    return std::size_t{paragraphs[place.paragraph].start} + paragraphs[place.paragraph].spans[place.span].end;
}

std::string CTxtFormatProcessor::get_unit_text(int unit) const {
    return is_unit(unit) ? normalize_blanks(span_text(units[unit])) : std::string();
}

std::unique_ptr<CDataFile> new_text_data_file(CLanguageSupport* language, const std::vector<TEXT_TRIPLE>& triples) {
    auto processor = std::make_unique<CTxtFormatProcessor>(language);
    std::string document;
    std::vector<CTranslationRecord> records;
    for (const TEXT_TRIPLE& triple : triples) {
        const std::string_view source = trim_spaces(triple[2]);
        if (source.empty())
            continue;
        if (document.size() + source.size() >= kMaxTextSize)
            break;
        TEXT_PARAGRAPH paragraph;
        paragraph.start = static_cast<std::uint32_t>(document.size());
        paragraph.end = static_cast<std::uint32_t>(paragraph.start + source.size());
        paragraph.spans.push_back({0, static_cast<std::uint32_t>(source.size())});
        (document += source) += '\n';
        processor->units.push_back({static_cast<std::uint32_t>(processor->paragraphs.size()), 0});
        processor->paragraphs.push_back(std::move(paragraph));
        CTranslationRecord& record = records.emplace_back();
        record.id = static_cast<std::uint32_t>(records.size());
        record.target = trim_spaces(triple[1]);
        record.note = trim_spaces(triple[0]);
    }
    if (records.empty())
        return nullptr;
    processor->text = document;
    // One paragraph per record, each the record's source.
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TEXT_PARAGRAPH& paragraph = processor->paragraphs[i];
        records[i].source = processor->text.shared_part(paragraph.start, paragraph.end - paragraph.start);
    }
    auto file = std::make_unique<CDataFile>();
    file->records = std::move(records);
    file->set_processor(std::move(processor));
    file->rebuild_id_map();
    return file;
}

}  // namespace qelt
