#include "project/tmx_import.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/worker_pool.h"
#include "office/csv.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "platform/mapped_file.h"
#include "project/project_file.h"
#include "project/text_file.h"
#include "text/language_support.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

constexpr std::string_view kUnrecognisedTmx = "无法识别的TMX文件。";

// The elements a text must lie in to be captured, by depth from the root (depth 1).
constexpr std::array<std::string_view, 5> kStructure = {"tmx", "body", "tu", "tuv", "seg"};
constexpr int kBodyDepth = 2;
constexpr int kUnitDepth = 3;
constexpr int kVariantDepth = 4;
constexpr int kSegmentDepth = 5;

template <typename Char>
using View = std::basic_string_view<Char>;
template <typename Char>
using String = std::basic_string<Char>;
// The distinct codes, ordered by code unit, each with its index in the order the file first
// uses them, by which segments name their language.
template <typename Char>
using CODE_SET = std::map<String<Char>, std::uint32_t, std::less<>>;
template <typename Char>
using CODE_ENTRY = typename CODE_SET<Char>::value_type;

template <typename Char>
bool is_space(Char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <typename Char>
const Char* skip_spaces(const Char* p, const Char* end) {
    while (p < end && is_space(*p)) ++p;
    return p;
}

// The first `c` from `p`, or `end`.
template <typename Char>
const Char* find_char(const Char* p, const Char* end, Char c) {
    while (p < end && *p != c) ++p;
    return p;
}

// Bytes are searched by the C library, many at a time: the runs between tags are most of a file.
const char* find_char(const char* p, const char* end, char c) {
    const void* found = p < end ? std::memchr(p, c, static_cast<std::size_t>(end - p)) : nullptr;
    return found != nullptr ? static_cast<const char*>(found) : end;
}

template <typename Char>
bool equals_ascii(View<Char> text, std::string_view ascii) {
    return std::equal(text.begin(), text.end(), ascii.begin(), ascii.end(),
                      [](Char a, char b) { return a == static_cast<Char>(b); });
}

template <typename Char>
bool starts_with_ascii(const Char* p, const Char* end, std::string_view ascii) {
    return static_cast<std::size_t>(end - p) >= ascii.size() && equals_ascii(View<Char>(p, ascii.size()), ascii);
}

enum class MARKUP { none, skipped, broken };

// Moves behind the first ">" at or after `from` that `terminator` directly precedes.
template <typename Char>
MARKUP skip_to_closing(const Char*& p, const Char* from, const Char* end, std::string_view terminator) {
    for (const Char* gt = find_char(from, end, Char('>')); gt != end; gt = find_char(gt + 1, end, Char('>'))) {
        if (equals_ascii(View<Char>(gt - terminator.size(), terminator.size()), terminator)) {
            p = gt + 1;
            return MARKUP::skipped;
        }
    }
    return MARKUP::broken;
}

// Skips a comment or processing instruction at the "<" and, where a prolog may stand, a document
// type declaration. An internal subset ("[ ... ]") is skipped whole and not parsed: its entities
// are not expanded.
template <typename Char>
MARKUP skip_markup(const Char*& p, const Char* end, bool in_prolog) {
    // Most tags are elements: one look at the character after "<" tells.
    if (end - p < 2 || (p[1] != '!' && p[1] != '?')) return MARKUP::none;
    const auto from = [&](std::size_t offset) { return static_cast<std::size_t>(end - p) > offset ? p + offset : end; };
    if (starts_with_ascii(p, end, "<!--")) return skip_to_closing(p, from(6), end, "--");
    if (starts_with_ascii(p, end, "<?")) return skip_to_closing(p, from(4), end, "?");
    if (in_prolog && starts_with_ascii(p, end, "<!DOCTYPE ")) {
        // A subset opens before the declaration's first ">"; the search stops there.
        const Char* gt = find_char(p, end, Char('>'));
        const Char* bracket = find_char(p, gt, Char('['));
        if (bracket != gt) return skip_to_closing(p, bracket + 1, end, "]");
        return skip_to_closing(p, p, end, "");
    }
    return MARKUP::none;
}

// One captured text of a unit: where it lies, in the scanned text or, when decoding changed it,
// in the reader's decoded texts, and the index of its language code.
struct TMX_SEGMENT {
    bool decoded = false;
    std::size_t offset = 0;
    std::size_t length = 0;
    std::uint32_t language = 0;
};

// The segments of every unit, packed into bytes in document order: a few bytes each instead of a
// pointer, a length and a language, so that a large file's segments take little memory. A segment
// is its language index and decoded flag (plus one, as 0 ends a unit), the gap from the end of the
// text segment before it (text segments only; decoded ones follow each other without gaps) and its
// length, each a base-128 number.
class CSegmentLog {
public:
    void append(const TMX_SEGMENT& segment) {
        put_number((std::uint64_t{segment.language} << 1 | (segment.decoded ? 1 : 0)) + 1);
        if (!segment.decoded) {
            put_number(segment.offset - text_end_);
            text_end_ = segment.offset + segment.length;
        }
        put_number(segment.length);
        ++open_unit_segments_;
    }
    // Closes the unit the segments since the last one belong to; nothing when there are none.
    void end_unit() {
        if (open_unit_segments_ == 0) return;
        put_number(0);
        open_unit_segments_ = 0;
        ++unit_count_;
    }
    std::size_t unit_count() const { return unit_count_; }

    // Reads the segments back in the order they were appended, unit by unit.
    class CCursor {
    public:
        explicit CCursor(const CSegmentLog& log) : bytes_(log.bytes_) {}
        // The next segment of the current unit; false at the unit's end, which moves on to the next.
        bool next(TMX_SEGMENT& segment) {
            const std::uint64_t head = get_number();
            if (head == 0) return false;
            segment.language = static_cast<std::uint32_t>((head - 1) >> 1);
            segment.decoded = ((head - 1) & 1) != 0;
            std::size_t& end = segment.decoded ? decoded_end_ : text_end_;
            if (!segment.decoded) end += get_number();
            segment.offset = end;
            segment.length = get_number();
            end += segment.length;
            return true;
        }

    private:
        std::uint64_t get_number() {
            std::uint64_t value = 0;
            for (unsigned shift = 0;; shift += 7) {
                const auto byte = static_cast<unsigned char>(bytes_[position_++]);
                value |= std::uint64_t{byte & 0x7Fu} << shift;
                if ((byte & 0x80) == 0) return value;
            }
        }

        std::string_view bytes_;
        std::size_t position_ = 0;
        std::size_t text_end_ = 0;
        std::size_t decoded_end_ = 0;
    };

private:
    void put_number(std::uint64_t value) {
        for (; value >= 0x80; value >>= 7) bytes_ += static_cast<char>((value & 0x7F) | 0x80);
        bytes_ += static_cast<char>(value);
    }

    std::string bytes_;
    std::size_t text_end_ = 0;
    std::size_t open_unit_segments_ = 0;
    std::size_t unit_count_ = 0;
};

// Bytes that are not UTF-8 never reach the memory: each bad sequence becomes U+FFFD. UTF-16 text
// is converted later, with the same replacement.
bool is_valid_text(std::string_view text) { return is_valid_utf8(text); }
bool is_valid_text(std::u16string_view) { return true; }
std::string replace_invalid_text(std::string_view text) { return wide_to_utf8(utf8_to_wide_replacing(text)); }
std::u16string replace_invalid_text(std::u16string_view text) { return std::u16string(text); }

template <typename Char>
struct ELEMENT_FRAME {
    View<Char> name;
    std::vector<std::pair<View<Char>, View<Char>>> attributes;  // name, raw value (may be empty)
};

// The bytes the parts of a read have gone through, told to the caller now and then: often
// enough for a progress bar, seldom enough that the reading threads do not wait on each other.
// Once the caller asks to stop, every part stops at its next step.
class CReadMeter {
public:
    static constexpr std::size_t kStepBytes = 1 << 16;

    CReadMeter(const TmxReadProgress& report, std::size_t size) : report_(report), size_(size) {}

    // False when the read is to stop.
    bool add(std::size_t bytes) {
        if (stopped()) return false;
        const std::size_t read = bytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
        // A part that reads on past where the other one started counts some bytes twice.
        if (report_(std::min(read, size_), size_)) return true;
        stopped_.store(true, std::memory_order_relaxed);
        return false;
    }
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
    // The whole text is read by then, so a stop asked for now comes too late to matter.
    void finish() { report_(size_, size_); }
    // Why a read over the meter failed.
    std::string_view failure() const { return stopped() ? kReadStopped : kUnrecognisedTmx; }

private:
    const TmxReadProgress& report_;
    std::size_t size_;
    std::atomic<std::size_t> bytes_ = 0;
    std::atomic<bool> stopped_ = false;
};

// One pass over TMX text that keeps the texts of the segments of every unit with their language
// codes. Segments refer to the text, which must outlive the reader; only texts that decoding
// changes and the distinct codes are copied.
template <typename Char>
class CTmxReader {
public:
    CTmxReader(View<Char> text, CReadMeter* meter)
        : begin_(text.data()), end_(text.data() + text.size()), meter_(meter), counted_(begin_) {}

    // Parses the prolog and the root element with everything inside it. With `stop_at` set, a read
    // that finds a unit starting there, directly in the body, stops before it (see stopped()).
    bool read(const Char* stop_at = nullptr) {
        stop_at_ = stop_at;
        const Char* p = begin_;
        return parse_element(p);
    }
    bool stopped() const { return stopped_; }

    // Parses from a unit's start tag in the body to the end of the root element, as read() goes on
    // when it stopped there.
    bool read_from(const Char* p) {
        static constexpr Char kBody[] = {'b', 'o', 'd', 'y'};
        static constexpr Char kRoot[] = {'t', 'm', 'x'};
        counted_ = p;
        depth_ = kBodyDepth;
        skip_stack_.assign(kBodyDepth, false);
        skip_ = false;
        if (!parse_content(p, View<Char>(kBody, std::size(kBody)))) return false;
        p = skip_spaces(p, end_);
        return parse_content(p, View<Char>(kRoot, std::size(kRoot)));
    }

    const CODE_SET<Char>& codes() const { return codes_; }
    std::size_t unit_count() const { return segments_.unit_count(); }
    // Frees the record of where the units' texts lie, once they have been visited; the texts stay.
    void drop_units() { segments_ = CSegmentLog(); }

    // Calls `visit(source, target)` for every unit, in document order, with the texts of its
    // segments in each of the two languages.
    template <typename Visit>
    void visit_units(std::uint32_t source_language, std::uint32_t target_language, Visit visit) const;

private:
    bool parse_element(const Char*& p);
    bool skip_prolog(const Char*& p) const;
    bool parse_start_tag(const Char*& p);
    bool parse_attributes(const Char*& p);
    bool parse_content(const Char*& p, View<Char> name);
    bool parse_end_tag(const Char*& p, View<Char> name);
    void capture_text(const Char* run, const Char* run_end);
    bool on_start_element(const ELEMENT_FRAME<Char>& frame);
    bool on_end_element();
    void select_language(const ELEMENT_FRAME<Char>& frame);
    View<Char> segment_text(const TMX_SEGMENT& segment) const {
        return segment.decoded ? View<Char>(decoded_).substr(segment.offset, segment.length)
                               : View<Char>(begin_ + segment.offset, segment.length);
    }

    // Tells the meter of the bytes up to `p` once they make a step; false when the read is to stop.
    bool count_read(const Char* p) {
        const std::size_t bytes = static_cast<std::size_t>(p - counted_) * sizeof(Char);
        if (meter_ == nullptr || bytes < CReadMeter::kStepBytes) return true;
        counted_ = p;
        return meter_->add(bytes);
    }

    const Char* begin_;
    const Char* end_;
    CReadMeter* meter_;
    const Char* counted_;  // the bytes before it are told to the meter
    const Char* stop_at_ = nullptr;
    bool stopped_ = false;
    std::uint32_t current_language_ = 0;
    int depth_ = 0;
    std::vector<bool> skip_stack_;  // the skip flag in force before each open element
    bool skip_ = false;
    CODE_SET<Char> codes_;
    String<Char> decoded_;  // the texts that decoding changed, one after the other
    CSegmentLog segments_;       // of the units, then of the open unit
    ELEMENT_FRAME<Char> frame_;  // of the start tag being read
};

// The parts joined by append_with_space into a string allocated once.
template <typename Char>
String<Char> join_parts(const std::vector<View<Char>>& parts) {
    std::size_t length = parts.size();  // room for a space before each part but the first
    for (const View<Char> part : parts) length += part.size();
    String<Char> text;
    text.reserve(length);
    for (const View<Char> part : parts) append_with_space(text, part);
    return text;
}

template <typename Char>
template <typename Visit>
void CTmxReader<Char>::visit_units(std::uint32_t source_language, std::uint32_t target_language,
                                   Visit visit) const {
    CSegmentLog::CCursor cursor(segments_);
    std::vector<View<Char>> source;
    std::vector<View<Char>> target;
    TMX_SEGMENT segment;
    for (std::size_t unit = 0; unit < segments_.unit_count(); ++unit) {
        source.clear();
        target.clear();
        while (cursor.next(segment)) {
            if (segment.language == source_language) source.push_back(segment_text(segment));
            if (segment.language == target_language) target.push_back(segment_text(segment));
        }
        visit(std::as_const(source), std::as_const(target));
    }
}

// Texts smaller than this are read by one thread: a second one would not pay for itself.
constexpr std::size_t kSplitReadBytes = 1 << 20;
constexpr std::uint32_t kNoLanguage = 0xFFFFFFFF;

// The first unit start tag ("<tu>" or "<tu" and a space) at or after `from`, or `end`.
template <typename Char>
const Char* find_unit_start(const Char* from, const Char* end) {
    for (const Char* p = find_char(from, end, Char('<')); p != end; p = find_char(p + 1, end, Char('<'))) {
        if (end - p > 3 && p[1] == 't' && p[2] == 'u' && (p[3] == '>' || is_space(p[3]))) return p;
    }
    return end;
}

// A TMX text read in one part or, when it is large and there are threads for it, in two at once:
// the second part starts at a unit in the middle of the file and counts only if the first part,
// read from the start, arrives at that very unit directly in the body; otherwise the first part
// reads on to the end, as if alone. The codes are those of the whole text in the order it first
// uses them.
template <typename Char>
class CTmxDocument {
public:
    // The meter, when there is one, is told how far the parts have read.
    explicit CTmxDocument(View<Char> text, CReadMeter* meter = nullptr)
        : text_(text), meter_(meter), first_(text, meter) {}

    bool read(std::size_t threads) {
        const Char* split = nullptr;
        if (threads > 1 && text_.size() * sizeof(Char) >= kSplitReadBytes) {
            split = find_unit_start(text_.data() + text_.size() / 2, text_.data() + text_.size());
        }
        bool read[2] = {false, false};
        if (split == nullptr || split == text_.data() + text_.size()) {
            read[0] = first_.read();
        } else {
            second_.emplace(text_, meter_);
            CWorkerPool::shared().run_parallel(2, 1, [&](std::size_t part) {
                read[part] = part == 0 ? first_.read(split) : second_->read_from(split);
            });
            if (!first_.stopped()) second_.reset();
        }
        if (!read[0] || (second_ && !read[1])) return false;
        if (meter_ != nullptr) meter_->finish();
        merge_codes();
        return true;
    }

    const CODE_SET<Char>& codes() const { return codes_; }
    std::size_t unit_count() const { return first_.unit_count() + (second_ ? second_->unit_count() : 0); }
    void drop_units() {
        first_.drop_units();
        if (second_) second_->drop_units();
    }

    // As CTmxReader::visit_units, over both parts, with languages by their index in codes().
    template <typename Visit>
    void visit_units(std::uint32_t source_language, std::uint32_t target_language, Visit visit) const {
        first_.visit_units(source_language, target_language, visit);
        if (!second_) return;
        second_->visit_units(second_language(source_language), second_language(target_language), visit);
    }

private:
    // The first part's codes keep their indices; codes the second part adds follow in the order
    // it first uses them.
    void merge_codes() {
        codes_ = first_.codes();
        if (!second_) return;
        std::vector<const CODE_ENTRY<Char>*> by_index(second_->codes().size());
        for (const CODE_ENTRY<Char>& code : second_->codes()) by_index[code.second] = &code;
        second_languages_.assign(second_->codes().size(), 0);
        for (const CODE_ENTRY<Char>* code : by_index) {
            const auto merged = codes_.emplace(code->first, static_cast<std::uint32_t>(codes_.size())).first;
            second_languages_[code->second] = merged->second;
        }
    }
    // The second part's index of a code of codes(); kNoLanguage when that part does not use it.
    std::uint32_t second_language(std::uint32_t language) const {
        const auto found = std::find(second_languages_.begin(), second_languages_.end(), language);
        return found == second_languages_.end() ? kNoLanguage : static_cast<std::uint32_t>(found - second_languages_.begin());
    }

    View<Char> text_;
    CReadMeter* meter_;
    CTmxReader<Char> first_;
    std::optional<CTmxReader<Char>> second_;
    CODE_SET<Char> codes_;
    std::vector<std::uint32_t> second_languages_;  // by the second part's index, the index in codes_
};

// Recursive descent: one call per element, the depth bounded by on_start_element.
template <typename Char>
bool CTmxReader<Char>::parse_element(const Char*& p) {
    if (!skip_prolog(p) || !parse_start_tag(p)) return false;
    const View<Char> name = frame_.name;
    if (!on_start_element(frame_)) return false;
    if (*p == '/') {
        p += 2;
        return on_end_element();
    }
    p = skip_spaces(p + 1, end_);
    return parse_content(p, name);
}

template <typename Char>
bool CTmxReader<Char>::skip_prolog(const Char*& p) const {
    while (true) {
        p = skip_spaces(p, end_);
        if (p == end_ || *p != '<') return false;
        const MARKUP markup = skip_markup(p, end_, true);
        if (markup != MARKUP::skipped) return markup == MARKUP::none;
    }
}

// Reads the name and attributes into the frame and stops at the ">" or "/>" that ends the tag.
template <typename Char>
bool CTmxReader<Char>::parse_start_tag(const Char*& p) {
    p = skip_spaces(p + 1, end_);
    const Char* name = p;
    while (p < end_ && !is_space(*p) && *p != '/' && *p != '>') ++p;
    if (p == name) return false;
    frame_.name = View<Char>(name, static_cast<std::size_t>(p - name));
    frame_.attributes.clear();
    return parse_attributes(p);
}

template <typename Char>
bool CTmxReader<Char>::parse_attributes(const Char*& p) {
    while (true) {
        p = skip_spaces(p, end_);
        if (p == end_) return false;
        if (*p == '>' || starts_with_ascii(p, end_, "/>")) return true;
        const Char* name = p;
        while (p < end_ && !is_space(*p) && *p != '=' && *p != '>') ++p;
        if (p == name) return false;
        const View<Char> name_view(name, static_cast<std::size_t>(p - name));
        p = skip_spaces(p, end_);
        if (p == end_) return false;
        if (*p != '=') {
            // A name without value; the character is looked at again as the next attribute.
            frame_.attributes.emplace_back(name_view, View<Char>());
            continue;
        }
        p = skip_spaces(p + 1, end_);
        if (p == end_ || (*p != '"' && *p != '\'')) return false;
        const Char* closing = find_char(p + 1, end_, *p);
        if (closing == end_) return false;
        frame_.attributes.emplace_back(name_view, View<Char>(p + 1, static_cast<std::size_t>(closing - p - 1)));
        p = closing + 1;
    }
}

template <typename Char>
bool CTmxReader<Char>::parse_content(const Char*& p, View<Char> name) {
    const Char* run = p;
    while (true) {
        const Char* lt = find_char(p, end_, Char('<'));
        if (lt == end_) return false;
        capture_text(run, lt);
        p = lt;
        if (starts_with_ascii(p, end_, "</")) return parse_end_tag(p, name);
        const MARKUP markup = skip_markup(p, end_, false);
        if (markup == MARKUP::broken) return false;
        if (markup == MARKUP::none) {
            if (p == stop_at_ && depth_ == kBodyDepth && !skip_) {
                stopped_ = true;
                return true;
            }
            if (!parse_element(p)) return false;
            if (stopped_) return true;
            if (depth_ == kBodyDepth && !count_read(p)) return false;
        }
        p = skip_spaces(p, end_);
        run = p;
    }
}

// Only the exact name directly followed by ">" closes the element.
template <typename Char>
bool CTmxReader<Char>::parse_end_tag(const Char*& p, View<Char> name) {
    p = skip_spaces(p + 2, end_);
    const Char* gt = find_char(p, end_, Char('>'));
    if (gt == end_ || View<Char>(p, static_cast<std::size_t>(gt - p)) != name) return false;
    p = gt + 1;
    return on_end_element();
}

template <typename Char>
void CTmxReader<Char>::capture_text(const Char* run, const Char* run_end) {
    if (depth_ != kSegmentDepth || skip_) return;
    while (run_end > run && is_space(run_end[-1])) --run_end;
    const View<Char> text(run, static_cast<std::size_t>(run_end - run));
    if (text.empty()) return;
    const bool valid = is_valid_text(text);
    if (valid && is_plain_xml_text(text)) {
        segments_.append({false, static_cast<std::size_t>(run - begin_), text.size(), current_language_});
        return;
    }
    const std::size_t offset = decoded_.size();
    if (valid) {
        append_xml_unescaped(decoded_, text, false);
    } else {
        append_xml_unescaped(decoded_, View<Char>(replace_invalid_text(text)), false);
    }
    segments_.append({true, offset, decoded_.size() - offset, current_language_});
}

// The skip flag is only ever set while an element is open, so everything inside an element out
// of place is skipped with it; elements inside a segment (inline markup) are not, but their texts
// lie deeper than a segment's and are never captured.
template <typename Char>
bool CTmxReader<Char>::on_start_element(const ELEMENT_FRAME<Char>& frame) {
    // Every level is a recursive call: a nesting deeper than any TMX needs is refused.
    if (depth_ >= kMaxXmlDepth) return false;
    skip_stack_.push_back(skip_);
    ++depth_;
    if (depth_ > kSegmentDepth) return true;
    if (!equals_ascii(frame.name, kStructure[depth_ - 1])) {
        skip_ = true;
        return true;
    }
    if (!skip_ && depth_ == kVariantDepth) select_language(frame);
    return true;
}

// A unit that collected segments hands them over when it closes, so every unit starts empty.
template <typename Char>
bool CTmxReader<Char>::on_end_element() {
    if (depth_ == kUnitDepth && !skip_) segments_.end_unit();
    --depth_;
    skip_ = skip_stack_.back();
    skip_stack_.pop_back();
    return true;
}

// "xml:lang" wins over "lang"; a variant with neither is skipped. Codes are kept as written.
template <typename Char>
void CTmxReader<Char>::select_language(const ELEMENT_FRAME<Char>& frame) {
    const auto find_attribute = [&frame](std::string_view wanted) {
        return std::find_if(frame.attributes.begin(), frame.attributes.end(),
                            [wanted](const auto& attribute) { return equals_ascii(attribute.first, wanted); });
    };
    auto attribute = find_attribute("xml:lang");
    if (attribute == frame.attributes.end()) attribute = find_attribute("lang");
    if (attribute == frame.attributes.end()) {
        skip_ = true;
        return;
    }
    auto code = codes_.find(attribute->second);
    if (code == codes_.end()) {
        code = codes_.emplace(attribute->second, static_cast<std::uint32_t>(codes_.size())).first;
    }
    current_language_ = code->second;
}

std::string code_to_utf8(const std::string& code) { return code; }
std::string code_to_utf8(const std::u16string& code) { return wide_to_utf8(code); }
std::u16string code_to_wide(const std::string& code) { return utf8_view_to_wide(code); }
std::u16string code_to_wide(const std::u16string& code) { return code; }

template <typename Char>
struct LANGUAGE_CHOICE {
    const CODE_ENTRY<Char>* source = nullptr;
    const CODE_ENTRY<Char>* target = nullptr;
};

bool accepts_code(const CLanguageSupport* support, const std::string& code) {
    return support != nullptr && support->matches_language_code(code);
}

// The first code each of the project's languages accepts; a second accepted code on either side
// makes the choice ambiguous.
template <typename Char>
LANGUAGE_CHOICE<Char> find_candidates(const CProjectFile& project, const CODE_SET<Char>& codes, bool& ambiguous) {
    LANGUAGE_CHOICE<Char> candidates;
    ambiguous = false;
    for (const CODE_ENTRY<Char>& code : codes) {
        const std::string utf8 = code_to_utf8(code.first);
        if (accepts_code(project.source_language_support, utf8)) {
            ambiguous = ambiguous || candidates.source != nullptr;
            if (candidates.source == nullptr) candidates.source = &code;
        }
        if (accepts_code(project.target_language_support, utf8)) {
            ambiguous = ambiguous || candidates.target != nullptr;
            if (candidates.target == nullptr) candidates.target = &code;
        }
    }
    return candidates;
}

template <typename Char>
int position_in(const CODE_SET<Char>& codes, const CODE_ENTRY<Char>* code) {
    if (code == nullptr) return -1;
    return static_cast<int>(std::distance(codes.begin(), codes.find(code->first)));
}

// Never the same entry in both lists unless both candidates were found and are the same code.
void preselect(int& source, int& target) {
    if (source >= 0 && target >= 0) return;
    if (source >= 0) {
        target = source == 0 ? 1 : 0;
    } else if (target >= 0) {
        source = target == 0 ? 1 : 0;
    } else {
        source = 0;
        target = 1;
    }
}

// Asks the user, with the candidates preselected. False when the user cancelled.
template <typename Char>
bool choose_tmx_languages(const CODE_SET<Char>& codes, LANGUAGE_CHOICE<Char>& choice,
                          const TmxLanguageChooser& choose) {
    int source = position_in(codes, choice.source);
    int target = position_in(codes, choice.target);
    preselect(source, target);
    std::vector<std::u16string> offered;
    offered.reserve(codes.size());
    for (const CODE_ENTRY<Char>& code : codes) offered.push_back(code_to_wide(code.first));
    if (!choose || !choose(offered, source, target)) return false;
    const int count = static_cast<int>(codes.size());
    if (source < 0 || source >= count || target < 0 || target >= count) return false;
    choice.source = &*std::next(codes.begin(), source);
    choice.target = &*std::next(codes.begin(), target);
    return true;
}

void add_pair(std::vector<TEXT_PAIR>& pairs, std::string&& source, std::string&& target) {
    pairs.emplace_back(std::move(source), std::move(target));
}

void add_pair(std::vector<WIDE_TEXT_PAIR>& pairs, std::u16string&& source, std::u16string&& target) {
    pairs.emplace_back(std::move(source), std::move(target));
}

void add_pair(std::vector<TEXT_PAIR>& pairs, std::u16string&& source, std::u16string&& target) {
    pairs.emplace_back(wide_to_utf8(source), wide_to_utf8(target));
}

// The file's source and target codes, found or asked for; false with an error, or with an empty
// one when the user cancelled.
template <typename Char>
bool choose_languages(const CTmxDocument<Char>& reader, const CProjectFile& project, const TmxLanguageChooser& choose,
                      LANGUAGE_CHOICE<Char>& choice, std::string& error) {
    if (reader.codes().size() < 2) {
        error = kNothingToImport;
        return false;
    }
    bool ambiguous = false;
    choice = find_candidates(project, reader.codes(), ambiguous);
    const bool automatic = choice.source != nullptr && choice.target != nullptr && !ambiguous &&
                           choice.source != choice.target;
    return automatic || choose_tmx_languages(reader.codes(), choice, choose);
}

template <typename Char, typename Pair>
bool pair_units(const CTmxDocument<Char>& reader, const CProjectFile& project, const TmxLanguageChooser& choose,
                std::vector<Pair>& pairs, std::string& error) {
    LANGUAGE_CHOICE<Char> choice;
    if (!choose_languages(reader, project, choose, choice, error)) return false;
    pairs.reserve(reader.unit_count());
    reader.visit_units(choice.source->second, choice.target->second, [&pairs](const auto& source, const auto& target) {
        String<Char> source_text = join_parts(source);
        String<Char> target_text = join_parts(target);
        // Units that lack either side are dropped.
        if (!source_text.empty() && !target_text.empty()) add_pair(pairs, std::move(source_text), std::move(target_text));
    });
    return true;
}

// A side of a unit as one text: its only segment as it lies, or its segments joined into a string
// of `joined`, which never moves its strings.
std::string_view side_text(const std::vector<std::string_view>& parts, std::deque<std::string>& joined) {
    if (parts.size() == 1) return parts.front();
    if (parts.empty()) return {};
    return joined.emplace_back(join_parts(parts));
}

// The pairs of the units as views into the text and `joined`, as pair_units gives them as strings.
bool pair_unit_views(const CTmxDocument<char>& reader, const CProjectFile& project, const TmxLanguageChooser& choose,
                     std::deque<std::string>& joined, std::vector<TMX_TEXT_PAIR>& pairs, std::string& error) {
    LANGUAGE_CHOICE<char> choice;
    if (!choose_languages(reader, project, choose, choice, error)) return false;
    pairs.reserve(reader.unit_count());
    reader.visit_units(choice.source->second, choice.target->second, [&](const auto& source, const auto& target) {
        const std::string_view source_text = side_text(source, joined);
        const std::string_view target_text = side_text(target, joined);
        if (!source_text.empty() && !target_text.empty()) pairs.emplace_back(source_text, target_text);
    });
    return true;
}

template <typename Char, typename Pair>
bool import_text(View<Char> text, const CProjectFile& project, const TmxLanguageChooser& choose,
                 std::vector<Pair>& pairs, std::string& error, const TmxReadProgress& reading = {}) {
    CReadMeter meter(reading, text.size() * sizeof(Char));
    CTmxDocument<Char> reader(text, reading ? &meter : nullptr);
    if (!reader.read(usable_processor_count())) {
        error = meter.failure();
        return false;
    }
    return pair_units(reader, project, choose, pairs, error);
}

// How the bytes of an XML file hold its characters, told by a byte-order mark or, without one, by
// the first character, which is "<" or white space and so shows where UTF-16 puts its zero byte.
enum class XML_BYTE_ORDER { bytes, utf16le, utf16be };

XML_BYTE_ORDER xml_byte_order(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return XML_BYTE_ORDER::utf16le;
    if (bytes.starts_with("\xFE\xFF")) return XML_BYTE_ORDER::utf16be;
    if (bytes.size() < 2) return XML_BYTE_ORDER::bytes;
    if (bytes[0] != 0 && bytes[1] == 0) return XML_BYTE_ORDER::utf16le;
    if (bytes[0] == 0 && bytes[1] != 0) return XML_BYTE_ORDER::utf16be;
    return XML_BYTE_ORDER::bytes;
}

std::u16string swap_utf16_bytes(std::string_view bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) << 8 |
                                        static_cast<unsigned char>(bytes[2 * i + 1]));
    }
    return text;
}

// The encoding named by the XML declaration at the start of the text; empty when there is none.
std::string declared_xml_encoding(std::string_view text) {
    if (!text.starts_with("<?xml")) return {};
    text = text.substr(0, text.find("?>"));
    const std::size_t name = text.find("encoding");
    if (name == std::string_view::npos) return {};
    const char* p = skip_spaces(text.data() + name + 8, text.data() + text.size());
    const char* end = text.data() + text.size();
    if (p == end || *p != '=') return {};
    p = skip_spaces(p + 1, end);
    if (p == end || (*p != '"' && *p != '\'')) return {};
    const char* closing = find_char(p + 1, end, *p);
    return std::string(p + 1, closing);
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

// UTF-8, the default of XML, and its subset ASCII are read as they are. A UTF-16 name on a file of
// single bytes is a slip of the writer: the bytes are what they are.
bool is_utf8_name(std::string_view encoding) {
    for (const std::string_view name : {"", "utf-8", "utf8", "us-ascii", "ascii", "utf-16", "utf16", "ucs-2"}) {
        if (equals_ignoring_case(encoding, name)) return true;
    }
    return false;
}

// A name as XML allows it: a letter, then letters, digits, ".", "_" and "-". Nothing else reaches
// iconv, whose names take suffixes ("//IGNORE") that change what it does.
bool is_encoding_name(std::string_view name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name.front()))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
    });
}

// The name as the file gives it, cut short and with anything but visible ASCII shown as "?".
std::string unknown_encoding_message(std::string_view encoding) {
    constexpr std::size_t kShownLength = 40;
    std::string name;
    for (const char c : encoding.substr(0, kShownLength)) name += c > ' ' && c < 0x7F ? c : '?';
    return "不支持TMX文件的编码“" + name + "”。";
}

// Calls `read` with the UTF-8 text of a file of single bytes: the bytes themselves without their
// byte-order mark, or their conversion from the encoding the declaration names.
template <typename Read>
bool with_utf8_text(std::string_view bytes, std::string& error, Read read) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::string encoding = declared_xml_encoding(bytes);
    if (is_utf8_name(encoding)) return read(bytes);
    std::string converted;
    if (!is_encoding_name(encoding) || !multibyte_to_utf8(converted, bytes, encoding.c_str())) {
        error = unknown_encoding_message(encoding);
        return false;
    }
    return read(std::string_view(converted));
}

}  // namespace

bool read_tmx_file_pairs(const CProjectFile& project, const std::filesystem::path& path,
                         const TmxLanguageChooser& choose, const TmxPairsUse& use, std::string& error,
                         const TmxReadProgress& reading) {
    error.clear();
    platform::CMappedFile file(path, platform::FILE_HOLD::copied);
    if (!file.is_open()) {
        error = file.error();
        return false;
    }
    std::vector<TMX_TEXT_PAIR> pairs;
    if (xml_byte_order(file.text()) != XML_BYTE_ORDER::bytes) {
        // UTF-16 text is converted unit by unit anyway, so its pairs are strings first.
        std::vector<TEXT_PAIR> owned;
        if (!import_tmx_bytes(project, file.text(), choose, owned, error, reading)) return false;
        pairs.reserve(owned.size());
        for (const auto& [source, target] : owned) pairs.emplace_back(source, target);
        use(std::move(pairs));
        return true;
    }
    return with_utf8_text(file.text(), error, [&](std::string_view text) {
        CReadMeter meter(reading, text.size());
        CTmxDocument<char> reader(text, reading ? &meter : nullptr);
        if (!reader.read(usable_processor_count())) {
            error = meter.failure();
            return false;
        }
        std::deque<std::string> joined;
        if (!pair_unit_views(reader, project, choose, joined, pairs, error)) return false;
        // The pairs are used while the memory grows the most; what they do not point into goes first.
        reader.drop_units();
        use(std::move(pairs));
        return true;
    });
}

bool import_tmx_file(const CProjectFile& project, const std::filesystem::path& path,
                     const TmxLanguageChooser& choose, std::vector<TEXT_PAIR>& pairs, std::string& error) {
    pairs.clear();
    error.clear();
    platform::CMappedFile file(path, platform::FILE_HOLD::copied);
    if (!file.is_open()) {
        error = file.error();
        return false;
    }
    return import_tmx_bytes(project, file.text(), choose, pairs, error);
}

bool import_tmx_bytes(const CProjectFile& project, std::string_view bytes, const TmxLanguageChooser& choose,
                      std::vector<TEXT_PAIR>& pairs, std::string& error, const TmxReadProgress& reading) {
    pairs.clear();
    error.clear();
    switch (xml_byte_order(bytes)) {
    case XML_BYTE_ORDER::utf16le: {
        if (bytes.starts_with("\xFF\xFE")) bytes.remove_prefix(2);
        // A mapping starts on a page boundary, so its 16-bit units are aligned; the files are
        // little-endian like the machine. Bytes from elsewhere are copied when they are not aligned.
        if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) == 0) {
            const std::u16string_view text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
            return import_text(text, project, choose, pairs, error, reading);
        }
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
        return import_text(std::u16string_view(text), project, choose, pairs, error, reading);
    }
    case XML_BYTE_ORDER::utf16be: {
        if (bytes.starts_with("\xFE\xFF")) bytes.remove_prefix(2);
        const std::u16string text = swap_utf16_bytes(bytes);
        return import_text(std::u16string_view(text), project, choose, pairs, error, reading);
    }
    case XML_BYTE_ORDER::bytes:
        break;
    }
    return with_utf8_text(bytes, error, [&](std::string_view text) {
        return import_text(text, project, choose, pairs, error, reading);
    });
}

bool import_tmx_utf8(const CProjectFile& project, std::string_view text, const TmxLanguageChooser& choose,
                     std::vector<TEXT_PAIR>& pairs, std::string& error) {
    pairs.clear();
    error.clear();
    return import_text(text, project, choose, pairs, error);
}

bool import_tmx_utf16(const CProjectFile& project, std::u16string_view text, const TmxLanguageChooser& choose,
                      std::vector<WIDE_TEXT_PAIR>& pairs, std::string& error) {
    pairs.clear();
    error.clear();
    return import_text(text, project, choose, pairs, error);
}

}  // namespace qelt
