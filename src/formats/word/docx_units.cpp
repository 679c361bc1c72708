/*
 * Gathers the indexed elements into paragraphs that hold visible text, then cuts each one either
 * at sentence ends or at the breaks inside its runs. For sentences, the run texts of a paragraph
 * are joined into one string, the language support splits that string, and a cursor walks the
 * pieces back to spans of element id, byte offset and length. One cutter serves the whole
 * document, so its working state is reset for each paragraph. Both ways append to the same unit
 * list in paragraph order.
 */
#include "formats/word/docx_units.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "textcore/character_tables.h"
#include "text/language_support.h"

namespace qelt {

namespace {

// Judged by run text alone: ids missing from the run map are passed over, and objects inside runs
// do not count.
bool paragraph_has_text(const DOCX_ELEMENT_INDEX& index, const DOCX_UNIT& spans) {
    for (const UNIT_SPAN& span : spans) {
        const auto run = index.run_map.find(span.element_id);
        if (run != index.run_map.end() && has_visible_text(run_plain_text(*run->second)))
            return true;
    }
    return false;
}

// The elements of each paragraph that holds text, in id order.
std::vector<DOCX_UNIT> group_paragraphs(const DOCX_ELEMENT_INDEX& index) {
    std::vector<DOCX_UNIT> paragraphs;
    const DOCX_PARAGRAPH* last_run_paragraph = nullptr;
    // Runs once a group is complete, because text may still come in a later run of the same
    // paragraph.
    const auto drop_last_without_text = [&] {
        if (!paragraphs.empty() && !paragraph_has_text(index, paragraphs.back()))
            paragraphs.pop_back();
    };
    for (const ELEMENT_ENTRY& entry : index.element_list) {
        const UNIT_SPAN span{entry.id, 0, 0};
        // Compares with the latest group only, so runs of a paragraph that resume after those of
        // another one open a second group.
        const bool same_paragraph = !paragraphs.empty() && entry.paragraph == last_run_paragraph;
        if (!index.run_map.contains(entry.id)) {
            // A field or smart tag before the first run of its paragraph is never part of a unit.
            if (same_paragraph)
                paragraphs.back().push_back(span);
            continue;
        }
        if (same_paragraph) {
            paragraphs.back().push_back(span);
            continue;
        }
        drop_last_without_text();
        paragraphs.push_back({span});
        last_run_paragraph = entry.paragraph;
    }
    drop_last_without_text();
    return paragraphs;
}

// Folds the character first, so whatever the table maps to a blank is trimmed too. The bound keeps
// the table index in range; higher characters are compared as they stand.
bool is_trimmed_char(char32_t c) {
    if (c < UNIT_TABLE_SIZE)
        c = folding_table[c];
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

// A span with where its bytes start in the paragraph text.
struct PLACED_SPAN {
    UNIT_SPAN span;
    std::size_t start = 0;
};

// Drops trailing blank spans and the blanks that open the first span; false when nothing is left.
bool trim_unit(std::vector<PLACED_SPAN>& unit, std::string_view text) {
    const auto bytes_of = [&](const PLACED_SPAN& placed) { return text.substr(placed.start, placed.span.length); };
    // An empty stretch counts as blank, so trailing elements without text go as well. One span is
    // left for the steps below to examine.
    while (unit.size() > 1 && is_blank_text(bytes_of(unit.back())))
        unit.pop_back();
    PLACED_SPAN& first = unit.front();
    const std::string_view bytes = bytes_of(first);
    std::size_t skipped = 0;
    char32_t c = 0;
    // Stops at a visible character, at a malformed sequence or at the end, where the length is 0.
    // Two blanks before "Hi" in a span of offset 5 and length 4 give offset 7 and length 2.
    for (std::size_t length = 0; (length = next_utf8_char(bytes, skipped, c)) != 0 && c < 0x10000 &&
                                 is_trimmed_char(c);)
        skipped += length;
    if (skipped < bytes.size()) {
        first.span.offset += static_cast<std::uint32_t>(skipped);
        first.span.length -= static_cast<std::uint32_t>(skipped);
        first.start += skipped;
    } else {
        // A first span of nothing but blanks is removed whole; if it was the only one, the unit is
        // empty and the result is false.
        unit.erase(unit.begin());
    }
    return !unit.empty();
}

// Maps sentence ends in the joined text back to elements. The byte position and the entry cursor
// only move forward within a paragraph, so each sentence resumes where the one before stopped. The
// index, the language and the unit list are held by reference and must outlive the cutter.
class CSentenceCutter {
public:
    CSentenceCutter(const DOCX_ELEMENT_INDEX& index, const CLanguageSupport& language, std::vector<DOCX_UNIT>& units)
        : index_(index), language_(language), units_(units) {}

    void cut(const DOCX_UNIT& paragraph) {
        build_paragraph_text(paragraph);
        std::vector<std::size_t> starts;
        if (language_.split_sentences(starts, text_, true) == 0)
            return;
        // Makes the end of the text the last boundary. Starts of 0 and 12 in a text of 20 bytes
        // become 0, 12, 20, and the loop walks to 12 and then to 20.
        if (starts.back() < text_.size())
            starts.push_back(text_.size());
        position_ = 0;
        cursor_ = 0;
        unit_.clear();
        for (std::size_t k = 1; k < starts.size(); ++k) {
            walk_sentence(starts[k]);
            if (!unit_.empty()) {
                // Trims the collected spans only; the position in the text stays, so dropped
                // blanks do not return in the next sentence.
                if (trim_unit(unit_, text_))
                    units_.push_back(spans_of(unit_));
                unit_.clear();
            }
        }
    }

private:
    // Where an element's text begins in the joined text. Its end is the start of the next entry,
    // or the end of the text for the last.
    struct ENTRY {
        std::size_t start;
        std::uint32_t id;
    };

    void build_paragraph_text(const DOCX_UNIT& paragraph) {
        text_.clear();
        entries_.clear();
        for (const UNIT_SPAN& span : paragraph) {
            const auto run = index_.run_map.find(span.element_id);
            if (run == index_.run_map.end()) {
                entries_.push_back({text_.size(), span.element_id});
                continue;
            }
            RUN_TEXT content;
            read_run_content(content, *run->second, index_);
            // A run with neither text nor objects gets no entry and so never appears in a unit.
            if (!content.text.empty() || !content.objects.empty())
                entries_.push_back({text_.size(), span.element_id});
            text_ += content.text;
        }
    }

    // With entries at 0 and 5, 12 bytes of text and a sentence end at 8, the first call adds bytes
    // 0 to 5 of the first element and 3 bytes of the second. The next call, up to 12, adds the
    // second element again with offset 3 and length 4.
    void walk_sentence(std::size_t sentence_end) {
        for (; cursor_ < entries_.size(); ++cursor_) {
            const ENTRY& entry = entries_[cursor_];
            const std::size_t end = cursor_ + 1 < entries_.size() ? entries_[cursor_ + 1].start : text_.size();
            if (end < position_)
                continue;
            // A unit never opens on an entry whose remaining text is blank or empty. The skip runs
            // to the end of the entry and may pass the sentence end.
            if (unit_.empty() && is_blank_text(std::string_view(text_).substr(position_, end - position_))) {
                position_ = end;
                continue;
            }
            // An element without text inside an open unit is kept as a span of length 0, so its
            // place between the runs is not lost.
            if (end == position_) {
                unit_.push_back({{entry.id, 0, 0}, position_});
                continue;
            }
            if (end >= sentence_end) {
                // False when skipped blanks already went past this sentence end, for example to 10
                // when the sentence ends at 8; nothing is added then.
                if (sentence_end >= position_) {
                    add(entry, sentence_end);
                    position_ = sentence_end;
                }
                // The cursor stays on this entry because the rest of its text belongs to the next
                // sentence. An entry used up exactly is passed over then as an empty stretch.
                return;
            }
            add(entry, end);
            position_ = end;
        }
    }

    void add(const ENTRY& entry, std::size_t end) {
        // The offset counts from the element's own text, while the last value keeps the place in
        // the joined text that trimming reads from.
        unit_.push_back({{entry.id, static_cast<std::uint32_t>(position_ - entry.start),
                          static_cast<std::uint32_t>(end - position_)},
                         position_});
    }

    static DOCX_UNIT spans_of(const std::vector<PLACED_SPAN>& placed) {
        DOCX_UNIT unit;
        for (const PLACED_SPAN& span : placed)
            unit.push_back(span.span);
        return unit;
    }

    const DOCX_ELEMENT_INDEX& index_;
    const CLanguageSupport& language_;
    std::vector<DOCX_UNIT>& units_;
    std::string text_;
    std::vector<ENTRY> entries_;
    std::size_t position_ = 0;
    std::size_t cursor_ = 0;
    std::vector<PLACED_SPAN> unit_;
};

// The range is half open: an object at the start counts, one at start + length does not.
bool has_object_in(const RUN_TEXT& run, std::size_t start, std::size_t length) {
    for (const auto& [position, node] : run.objects)
        if (position >= start && position < start + length)
            return true;
    return false;
}

// One unit per paragraph, also ended by every line break inside a run.
void cut_by_paragraph(const DOCX_ELEMENT_INDEX& index, const DOCX_UNIT& paragraph, std::vector<DOCX_UNIT>& units) {
    DOCX_UNIT unit;
    // Clears after the move because a moved-from vector has no guaranteed content.
    const auto end_unit = [&] {
        if (!unit.empty())
            units.push_back(std::move(unit));
        unit.clear();
    };
    for (const UNIT_SPAN& span : paragraph) {
        const auto run = index.run_map.find(span.element_id);
        if (run == index.run_map.end()) {
            if (!unit.empty())
                unit.push_back({span.element_id, 0, 0});
            continue;
        }
        RUN_TEXT content;
        read_run_content(content, *run->second, index);
        const std::string_view text = content.text;
        if (text.find('\r') == std::string_view::npos) {
            // Blank runs without objects are skipped only before a unit opens; inside one they are
            // kept.
            if (unit.empty() && !has_visible_text(text) && content.objects.empty())
                continue;
            unit.push_back({span.element_id, 0, static_cast<std::uint32_t>(text.size())});
            continue;
        }
        // For "ab\rcd" the pieces are offset 0, length 2 and offset 3, length 2; the break itself
        // belongs to neither.
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t line_break = text.find('\r', start);
            const std::size_t end = line_break == std::string_view::npos ? text.size() : line_break;
            // A break at the very end of the run leaves no further piece.
            if (line_break == std::string_view::npos && start == text.size())
                break;
            const std::size_t length = end - start;
            // With a unit open, even an empty piece is added, so a break at the start of a run
            // still closes the unit begun by earlier runs.
            if (!(unit.empty() && is_blank_text(text.substr(start, length)) && !has_object_in(content, start, length))) {
                unit.push_back({span.element_id, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length)});
                end_unit();
            }
            if (line_break == std::string_view::npos)
                break;
            start = line_break + 1;
        }
    }
    end_unit();
}

}  // namespace

std::vector<DOCX_UNIT> build_units(const DOCX_ELEMENT_INDEX& index, const CLanguageSupport& language,
                                   bool by_paragraph) {
    std::vector<DOCX_UNIT> units;
    CSentenceCutter cutter(index, language, units);
    for (const DOCX_UNIT& paragraph : group_paragraphs(index)) {
        if (by_paragraph)
            cut_by_paragraph(index, paragraph, units);
        else
            cutter.cut(paragraph);
    }
    return units;
}

}  // namespace qelt
