// The output side of the plain-text processor: the preview fragment and its element ids, the way
// back from a place on the page to a unit, and the translated or bilingual document for a file or
// the clipboard. Text between units (line breaks, blank lines, indentation) is copied as it stands.

#include <algorithm>
#include <charconv>
#include <optional>

#include "formats/text/txt_blanks.h"
#include "formats/text/txt_format_processor.h"
#include "platform/file_descriptor.h"
#include "project/data_file.h"
#include "project/html_text.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr char kDamagedError[] = "文件存在错误，无法导出译文。";
constexpr char kSaveError[] = "保存文件出错。";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

bool is_line_break(char c) { return c == '\r' || c == '\n'; }

// The length of the line break at `at` (a CR LF or LF CR pair is one), 0 when there is none; the
// break ends at `limit` at the latest.
std::size_t line_break_length(std::string_view text, std::size_t at, std::size_t limit) {
    if (at >= limit || !is_line_break(text[at]))
        return 0;
    const char other = text[at] == '\r' ? '\n' : '\r';
    return at + 1 < limit && text[at + 1] == other ? 2 : 1;
}

// The byte offset of a character offset into the text, counting a CR LF or LF CR pair as one
// character, as the preview page does; the size of the text when it holds fewer characters.
std::size_t byte_offset_of_character(std::string_view text, std::size_t characters) {
    std::size_t position = 0;
    for (; characters > 0 && position < text.size(); --characters) {
        if (const std::size_t line_break = line_break_length(text, position, text.size())) {
            position += line_break;
            continue;
        }
        const UTF8_SEQUENCE sequence = decode_utf8_sequence(text.data() + position, text.size() - position);
        position += sequence.length != 0 ? sequence.length : 1;
    }
    return position;
}

// The last character of the text, found from its end: its lead byte and what follows.
std::string_view last_character(std::string_view text) {
    for (std::size_t back = 1; back <= 6 && back <= text.size(); ++back) {
        if ((static_cast<unsigned char>(text[text.size() - back]) & 0xC0) != 0x80)
            return text.substr(text.size() - back);
    }
    return {};
}

std::optional<std::uint32_t> parse_span_element_id(std::string_view element_id) {
    if (!element_id.starts_with("s_"))
        return std::nullopt;
    element_id.remove_prefix(2);
    std::uint32_t offset = 0;
    const auto [end, error] = std::from_chars(element_id.data(), element_id.data() + element_id.size(), offset);
    if (error != std::errc() || end != element_id.data() + element_id.size())
        return std::nullopt;
    return offset;
}

// Writes one export form of a document into a text, from one record per unit.
class CTextExporter {
public:
    CTextExporter(const CTxtFormatProcessor& processor, const std::vector<CTranslationRecord>& records,
                  const EXPORT_OPTIONS& options, std::string& out)
        : processor_(processor), text_(processor.text), records_(records), options_(options), out_(out) {}

    void write_translation();
    void write_by_paragraph();
    void write_by_sentence();

private:
    std::size_t unit_count() const { return processor_.units.size(); }
    int unit(std::size_t i) const { return static_cast<int>(i); }
    bool shares_paragraph(std::size_t i, std::size_t j) const {
        return processor_.units[i].paragraph == processor_.units[j].paragraph;
    }
    // The source stands in for an empty translation when the user asked for it or when the record
    // says the translation equals the source.
    bool source_stands_in(const CTranslationRecord& record) const {
        return options_.keep_source_when_empty != 0 || (record.flags & RECORD_TARGET_IS_SOURCE) != 0;
    }
    std::string_view between(std::size_t from, std::size_t to) const { return text_.substr(from, to - from); }
    // append_with_space, deciding by the last character of the target alone: that function
    // looks for it from the start of the target, which grows to the size of the document here.
    void join(std::string& target, std::string_view piece);
    // The end of the text written in front of the next paragraph: behind the first line break
    // after `from`, or `limit` when none comes before it.
    std::size_t end_of_line(std::size_t from, std::size_t limit) const;

    const CTxtFormatProcessor& processor_;
    std::string_view text_;
    const std::vector<CTranslationRecord>& records_;
    const EXPORT_OPTIONS& options_;
    std::string& out_;
    std::string joined_;  // reused by join
};

void CTextExporter::join(std::string& target, std::string_view piece) {
    const std::string_view last = last_character(target);
    joined_.assign(last);
    append_with_space(joined_, piece);
    target.append(joined_, last.size());
}

void CTextExporter::write_translation() {
    std::size_t written = 0;
    for (std::size_t i = 0; i < unit_count(); ++i) {
        const std::size_t start = processor_.unit_start(unit(i));
        // The single space between two sentences of a paragraph is left to the joining below, so
        // that translations into a script without spaces are not split by it.
        const bool single_space = start == written + 1 && text_[written] == ' ' && i > 0 && shares_paragraph(i - 1, i);
        if (written < start && !single_space)
            out_ += between(written, start);
        const CTranslationRecord& record = records_[i];
        if (!record.target.empty())
            join(out_, record.target);
        else if (source_stands_in(record))
            join(out_, record.source);
        written = processor_.unit_end(unit(i));
    }
    out_ += text_.substr(written);
}

std::size_t CTextExporter::end_of_line(std::size_t from, std::size_t limit) const {
    for (std::size_t at = from; at < limit; ++at) {
        if (const std::size_t line_break = line_break_length(text_, at, limit))
            return at + line_break;
    }
    return limit;
}

void CTextExporter::write_by_paragraph() {
    std::string line;
    bool translated = false;
    std::size_t written = 0;
    for (std::size_t i = 0; i < unit_count(); ++i) {
        const std::size_t start = processor_.unit_start(unit(i));
        const std::size_t end = processor_.unit_end(unit(i));
        if (written < start) {
            if (!line.empty()) {
                line += between(written, start);
            } else {
                // The translation line takes the indentation of the source line.
                std::size_t indent = start;
                while (indent > written && !is_line_break(text_[indent - 1]))
                    --indent;
                line += between(indent, start);
            }
        }
        join(out_, between(written, end));
        const CTranslationRecord& record = records_[i];
        if (!record.target.empty()) {
            join(line, record.target);
            translated = true;
        } else if (source_stands_in(record)) {
            join(line, record.source);
        }
        written = end;
        if (i + 1 < unit_count() && shares_paragraph(i, i + 1))
            continue;

        const std::size_t next = i + 1 < unit_count() ? processor_.paragraphs[processor_.units[i + 1].paragraph].start
                                                      : text_.size();
        const bool write_line = translated || options_.omit_identical == 0;
        if (written < next) {
            const std::string_view line_break = between(written, end_of_line(written, next));
            out_ += line_break;
            if (write_line)
                ((out_ += line) += line_break) += options_.translation_suffix;
            written += line_break.size();
        } else if (write_line) {
            (out_ += line) += options_.translation_suffix;
        }
        line.clear();
        translated = false;
    }
}

void CTextExporter::write_by_sentence() {
    std::size_t written = 0;
    for (std::size_t i = 0; i < unit_count(); ++i) {
        const std::size_t end = processor_.unit_end(unit(i));
        join(out_, between(written, end));
        const CTranslationRecord& record = records_[i];
        std::string_view translation = record.target;
        if (translation.empty() && options_.omit_identical == 0 && source_stands_in(record))
            translation = record.source;
        if (!translation.empty()) {
            out_ += options_.translation_prefix;
            join(out_, translation);
            out_ += options_.translation_suffix;
        }
        written = end;
    }
    out_ += text_.substr(written);
}

}  // namespace

std::string text_element_id(std::size_t offset) { return "s_" + std::to_string(offset); }

std::string CTxtFormatProcessor::get_preview_html(std::uint32_t /*value*/) {
    const std::string_view document(text);
    std::string html;
    std::size_t shown = 0;
    for (const TEXT_PARAGRAPH& paragraph : paragraphs) {
        if (shown < paragraph.start)
            html += text_to_html(document.substr(shown, paragraph.start - shown));
        std::uint32_t inside = 0;
        for (const TEXT_SPAN& span : paragraph.spans) {
            if (inside < span.start)
                html += text_to_html(document.substr(paragraph.start + inside, span.start - inside));
            html += "<span id='";
            html += text_element_id(std::size_t{paragraph.start} + span.start);
            html += "'>";
            html += text_to_html(document.substr(paragraph.start + span.start, span.end - span.start));
            html += "</span>";
            inside = span.end;
        }
        // What follows the last span inside the paragraph can only be spaces left out of it.
        shown = paragraph.end;
    }
    html += text_to_html(document.substr(std::min(shown, document.size())));
    if ((options & IMPORT_KEEP_FORMAT) != 0)
        return "<PRE>" + html + "</PRE>";
    return html;
}

std::string CTxtFormatProcessor::get_unit_element_id(int unit) const {
    return is_unit(unit) ? text_element_id(unit_start(unit)) : std::string();
}

int CTxtFormatProcessor::find_unit_at(std::string_view element_id, std::size_t offset) const {
    const std::optional<std::uint32_t> start = parse_span_element_id(element_id);
    if (!start)
        return -1;
    // Units ascend by their start: the first one not before the offset is the only candidate.
    std::size_t low = 0;
    std::size_t high = units.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (unit_start(static_cast<int>(middle)) < *start)
            low = middle + 1;
        else
            high = middle;
    }
    const int unit = static_cast<int>(low);
    if (low == units.size() || unit_start(unit) != *start)
        return -1;
    const std::string_view shown = std::string_view(text).substr(*start, unit_end(unit) - *start);
    return byte_offset_of_character(shown, offset) < shown.size() ? unit : -1;
}

std::string CTxtFormatProcessor::build_export_text(std::string& out, const std::vector<CTranslationRecord>& records,
                                                   const EXPORT_OPTIONS& options, int mode) const {
    if (records.size() != units.size())
        return kDamagedError;
    for (const TEXT_UNIT& unit : units) {
        if (unit.paragraph >= paragraphs.size() || unit.span >= paragraphs[unit.paragraph].spans.size())
            return kDamagedError;
    }
    out.reserve(out.size() + text.size() * (mode == EXPORT_TRANSLATION ? 1 : 2));
    CTextExporter exporter(*this, records, options, out);
    if (mode == EXPORT_TRANSLATION)
        exporter.write_translation();
    else if (mode == EXPORT_PARAGRAPH_BILINGUAL)
        exporter.write_by_paragraph();
    else
        exporter.write_by_sentence();
    return {};
}

// The text is complete before the file is touched, and replaces it in one step: a refused or
// failed export leaves an existing file as it was.
std::string CTxtFormatProcessor::export_file_ex(const std::filesystem::path& path, const EXPORT_OPTIONS& options,
                                                int mode) {
    static const std::vector<CTranslationRecord> no_records;
    std::string document = kByteOrderMark;
    if (std::string error = build_export_text(document, owner != nullptr ? owner->records : no_records, options, mode);
        !error.empty())
        return error;
    return platform::write_file_atomically(path, document).empty() ? "" : kSaveError;
}

std::string CTxtFormatProcessor::copy_translation_to_clipboard(const std::vector<CTranslationRecord>& records,
                                                               const EXPORT_OPTIONS& options, std::u16string& out) {
    std::string translated;
    if (std::string error = build_export_text(translated, records, options, EXPORT_TRANSLATION); !error.empty())
        return error;
    out = utf8_to_wide_replacing(translated);
    return {};
}

FILE_FILTER CTxtFormatProcessor::get_file_filter() const { return {u"文本文件(*.txt)", u"txt"}; }

}  // namespace qelt
