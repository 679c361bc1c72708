#include "project/tmx_import.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <set>
#include <span>
#include <vector>

#include "office/csv.h"
#include "office/xml_document.h"
#include "office/xml_text.h"
#include "platform/mapped_file.h"
#include "project/project_file.h"
#include "text/language_support.h"
#include "text/spacing.h"
#include "text/text_classifier.h"
#include "text/utf8.h"

namespace qelt {

namespace {

constexpr std::string_view kUnrecognisedTmx = "无法识别的TMX文件。";

// The elements a text must lie in to be captured, by depth from the root (depth 1).
constexpr std::array<std::string_view, 5> kStructure = {"tmx", "body", "tu", "tuv", "seg"};
constexpr int kUnitDepth = 3;
constexpr int kVariantDepth = 4;
constexpr int kSegmentDepth = 5;

template <typename Char>
using View = std::basic_string_view<Char>;
template <typename Char>
using String = std::basic_string<Char>;
// Ordered by code unit; segments refer to the entries, which never move.
template <typename Char>
using CODE_SET = std::set<String<Char>, std::less<>>;

template <typename Char>
bool is_space(Char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

template <typename Char>
void skip_spaces(View<Char> text, std::size_t& position) {
    while (position < text.size() && is_space(text[position])) ++position;
}

template <typename Char>
bool equals_ascii(View<Char> text, std::string_view ascii) {
    return std::equal(text.begin(), text.end(), ascii.begin(), ascii.end(),
                      [](Char a, char b) { return a == static_cast<Char>(b); });
}

template <typename Char>
bool starts_with_ascii(View<Char> text, std::size_t position, std::string_view ascii) {
    return text.size() - position >= ascii.size() && equals_ascii(text.substr(position, ascii.size()), ascii);
}

template <typename Char>
View<Char> trim_trailing_spaces(View<Char> text) {
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

enum class MARKUP { none, skipped, broken };

// Moves behind the first ">" at or after `from` that `terminator` directly precedes.
template <typename Char>
MARKUP skip_to_closing(View<Char> text, std::size_t& position, std::size_t from, std::string_view terminator) {
    for (std::size_t gt = text.find(Char('>'), from); gt != View<Char>::npos; gt = text.find(Char('>'), gt + 1)) {
        if (equals_ascii(text.substr(gt - terminator.size(), terminator.size()), terminator)) {
            position = gt + 1;
            return MARKUP::skipped;
        }
    }
    return MARKUP::broken;
}

// Skips a comment or processing instruction at the "<" and, where a prolog may stand, a document
// type declaration; its internal subset is not parsed, the declaration ends at its first ">".
template <typename Char>
MARKUP skip_markup(View<Char> text, std::size_t& position, bool in_prolog) {
    // Most tags are elements: one look at the character after "<" tells.
    if (position + 1 >= text.size() || (text[position + 1] != '!' && text[position + 1] != '?')) return MARKUP::none;
    if (starts_with_ascii(text, position, "<!--")) return skip_to_closing(text, position, position + 6, "--");
    if (starts_with_ascii(text, position, "<?")) return skip_to_closing(text, position, position + 4, "?");
    if (in_prolog && starts_with_ascii(text, position, "<!DOCTYPE "))
        return skip_to_closing(text, position, position, "");
    return MARKUP::none;
}

template <typename Char>
struct TMX_SEGMENT {
    const String<Char>* language = nullptr;  // an entry of the reader's code set
    std::size_t offset = 0;                  // of the decoded text in the reader's text buffer
    std::size_t length = 0;
};

template <typename Char>
struct ELEMENT_FRAME {
    View<Char> name;
    std::vector<std::pair<View<Char>, View<Char>>> attributes;  // name, raw value (may be empty)
};

// One pass over TMX text that keeps the texts of the segments of every unit with their language
// codes. Only the decoded texts and the distinct codes are copied out of the text; everything
// else is a view that lives for the pass.
template <typename Char>
class CTmxReader {
public:
    explicit CTmxReader(std::size_t text_size) {
        // Decoding never lengthens a text, so the buffer never moves; pages it never writes
        // cost no memory.
        text_.reserve(text_size);
    }

    // Parses the prolog and one element at the position, with everything inside it, and leaves
    // the position behind the element.
    bool parse_element(View<Char> text, std::size_t& position);

    const CODE_SET<Char>& codes() const { return codes_; }
    std::size_t unit_count() const { return unit_ends_.size(); }
    std::span<const TMX_SEGMENT<Char>> unit(std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : unit_ends_[index - 1];
        return std::span(segments_).subspan(begin, unit_ends_[index] - begin);
    }
    View<Char> segment_text(const TMX_SEGMENT<Char>& segment) const {
        return View<Char>(text_).substr(segment.offset, segment.length);
    }

private:
    bool skip_prolog(View<Char> text, std::size_t& position) const;
    bool parse_start_tag(View<Char> text, std::size_t& position);
    bool parse_attributes(View<Char> text, std::size_t& position);
    bool parse_content(View<Char> text, std::size_t& position, View<Char> name);
    bool parse_end_tag(View<Char> text, std::size_t& position, View<Char> name);
    void capture_text(View<Char> run);
    bool on_start_element(const ELEMENT_FRAME<Char>& frame);
    bool on_end_element();
    void select_language(const ELEMENT_FRAME<Char>& frame);
    std::size_t open_unit_start() const { return unit_ends_.empty() ? 0 : unit_ends_.back(); }

    const String<Char>* current_language_ = nullptr;
    int depth_ = 0;
    std::vector<bool> skip_stack_;  // the skip flag in force before each open element
    bool skip_ = false;
    CODE_SET<Char> codes_;
    String<Char> text_;                        // every decoded segment text, one after the other
    std::vector<TMX_SEGMENT<Char>> segments_;  // of the units, then of the open unit
    std::vector<std::size_t> unit_ends_;       // per unit, the end of its segments
    ELEMENT_FRAME<Char> frame_;                // of the start tag being read
};

template <typename Char>
bool CTmxReader<Char>::parse_element(View<Char> text, std::size_t& position) {
    if (!skip_prolog(text, position) || !parse_start_tag(text, position)) return false;
    const View<Char> name = frame_.name;
    if (!on_start_element(frame_)) return false;
    if (text[position] == '/') {
        position += 2;
        return on_end_element();
    }
    ++position;
    skip_spaces(text, position);
    return parse_content(text, position, name);
}

template <typename Char>
bool CTmxReader<Char>::skip_prolog(View<Char> text, std::size_t& position) const {
    while (true) {
        skip_spaces(text, position);
        if (position >= text.size() || text[position] != '<') return false;
        const MARKUP markup = skip_markup(text, position, true);
        if (markup != MARKUP::skipped) return markup == MARKUP::none;
    }
}

// Reads the name and attributes into the frame and stops at the ">" or "/>" that ends the tag.
template <typename Char>
bool CTmxReader<Char>::parse_start_tag(View<Char> text, std::size_t& position) {
    ++position;
    skip_spaces(text, position);
    const std::size_t name_start = position;
    while (position < text.size() && !is_space(text[position]) && text[position] != '/' && text[position] != '>')
        ++position;
    if (position == name_start) return false;
    frame_.name = text.substr(name_start, position - name_start);
    frame_.attributes.clear();
    return parse_attributes(text, position);
}

template <typename Char>
bool CTmxReader<Char>::parse_attributes(View<Char> text, std::size_t& position) {
    while (true) {
        skip_spaces(text, position);
        if (position >= text.size()) return false;
        if (text[position] == '>' || starts_with_ascii(text, position, "/>")) return true;
        const std::size_t name_start = position;
        while (position < text.size() && !is_space(text[position]) && text[position] != '=' &&
               text[position] != '>')
            ++position;
        if (position == name_start) return false;
        const View<Char> name = text.substr(name_start, position - name_start);
        skip_spaces(text, position);
        if (position >= text.size()) return false;
        if (text[position] != '=') {
            // A name without value; the character is looked at again as the next attribute.
            frame_.attributes.emplace_back(name, View<Char>());
            continue;
        }
        ++position;
        skip_spaces(text, position);
        if (position >= text.size() || (text[position] != '"' && text[position] != '\'')) return false;
        const std::size_t closing = text.find(text[position], position + 1);
        if (closing == View<Char>::npos) return false;
        frame_.attributes.emplace_back(name, text.substr(position + 1, closing - position - 1));
        position = closing + 1;
    }
}

template <typename Char>
bool CTmxReader<Char>::parse_content(View<Char> text, std::size_t& position, View<Char> name) {
    std::size_t run_start = position;
    while (true) {
        const std::size_t lt = text.find(Char('<'), position);
        if (lt == View<Char>::npos) return false;
        capture_text(text.substr(run_start, lt - run_start));
        position = lt;
        if (starts_with_ascii(text, position, "</")) return parse_end_tag(text, position, name);
        const MARKUP markup = skip_markup(text, position, false);
        if (markup == MARKUP::broken) return false;
        if (markup == MARKUP::none && !parse_element(text, position)) return false;
        skip_spaces(text, position);
        run_start = position;
    }
}

// Only the exact name directly followed by ">" closes the element.
template <typename Char>
bool CTmxReader<Char>::parse_end_tag(View<Char> text, std::size_t& position, View<Char> name) {
    position += 2;
    skip_spaces(text, position);
    const std::size_t gt = text.find(Char('>'), position);
    if (gt == View<Char>::npos || text.substr(position, gt - position) != name) return false;
    position = gt + 1;
    return on_end_element();
}

template <typename Char>
void CTmxReader<Char>::capture_text(View<Char> run) {
    if (depth_ != kSegmentDepth || skip_) return;
    run = trim_trailing_spaces(run);
    if (run.empty()) return;
    const std::size_t offset = text_.size();
    append_xml_unescaped(text_, run, false);
    segments_.push_back({current_language_, offset, text_.size() - offset});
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
    if (depth_ == kUnitDepth && !skip_ && segments_.size() > open_unit_start()) unit_ends_.push_back(segments_.size());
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
    if (code == codes_.end()) code = codes_.emplace(attribute->second).first;
    current_language_ = &*code;
}

std::string code_to_utf8(const std::string& code) { return code; }
std::string code_to_utf8(const std::u16string& code) { return wide_to_utf8(code); }
std::u16string code_to_wide(const std::string& code) { return utf8_view_to_wide(code); }
std::u16string code_to_wide(const std::u16string& code) { return code; }

template <typename Char>
struct LANGUAGE_CHOICE {
    const String<Char>* source = nullptr;
    const String<Char>* target = nullptr;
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
    for (const String<Char>& code : codes) {
        const std::string utf8 = code_to_utf8(code);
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
int position_in(const CODE_SET<Char>& codes, const String<Char>* code) {
    if (code == nullptr) return -1;
    return static_cast<int>(std::distance(codes.begin(), codes.find(*code)));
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
    for (const String<Char>& code : codes) offered.push_back(code_to_wide(code));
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

// Joins the segments of each unit per chosen language; units without both sides are dropped.
template <typename Char, typename Pair>
void join_units(const CTmxReader<Char>& reader, const LANGUAGE_CHOICE<Char>& choice, std::vector<Pair>& pairs) {
    pairs.reserve(reader.unit_count());
    for (std::size_t unit = 0; unit < reader.unit_count(); ++unit) {
        String<Char> source;
        String<Char> target;
        for (const TMX_SEGMENT<Char>& segment : reader.unit(unit)) {
            if (segment.language == choice.source) append_with_space(source, reader.segment_text(segment));
            if (segment.language == choice.target) append_with_space(target, reader.segment_text(segment));
        }
        if (!source.empty() && !target.empty()) add_pair(pairs, std::move(source), std::move(target));
    }
}

template <typename Char, typename Pair>
bool pair_units(const CTmxReader<Char>& reader, const CProjectFile& project, const TmxLanguageChooser& choose,
                std::vector<Pair>& pairs, std::string& error) {
    if (reader.codes().size() < 2) {
        error = kNothingToImport;
        return false;
    }
    bool ambiguous = false;
    LANGUAGE_CHOICE<Char> choice = find_candidates(project, reader.codes(), ambiguous);
    const bool automatic = choice.source != nullptr && choice.target != nullptr && !ambiguous &&
                           choice.source != choice.target;
    if (!automatic && !choose_tmx_languages(reader.codes(), choice, choose)) return false;
    join_units(reader, choice, pairs);
    return true;
}

// `mapping`, when given, holds the text and is released as soon as the scan is over, before
// the pairs take their memory.
template <typename Char, typename Pair>
bool import_text(View<Char> text, platform::CMappedFile* mapping, const CProjectFile& project,
                 const TmxLanguageChooser& choose, std::vector<Pair>& pairs, std::string& error) {
    CTmxReader<Char> reader(text.size());
    std::size_t position = 0;
    const bool parsed = reader.parse_element(text, position);
    if (mapping != nullptr) mapping->close();
    if (!parsed) {
        error = kUnrecognisedTmx;
        return false;
    }
    return pair_units(reader, project, choose, pairs, error);
}

}  // namespace

bool import_tmx_file(const CProjectFile& project, const std::filesystem::path& path,
                     const TmxLanguageChooser& choose, std::vector<TEXT_PAIR>& pairs, std::string& error) {
    pairs.clear();
    error.clear();
    platform::CMappedFile file(path);
    if (!file.is_open()) {
        error = kCannotOpenFile;
        return false;
    }
    std::string_view bytes = file.text();
    if (detect_text_encoding(bytes.data(), bytes.size()) == ENCODING_UTF16LE) {
        if (bytes.starts_with("\xFF\xFE")) bytes.remove_prefix(2);
        // The mapping starts on a page boundary, so its 16-bit units are aligned; the files are
        // little-endian like the machine.
        const std::u16string_view text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
        return import_text(text, &file, project, choose, pairs, error);
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return import_text(bytes, &file, project, choose, pairs, error);
}

bool import_tmx_utf8(const CProjectFile& project, std::string_view text, const TmxLanguageChooser& choose,
                     std::vector<TEXT_PAIR>& pairs, std::string& error) {
    pairs.clear();
    error.clear();
    return import_text(text, nullptr, project, choose, pairs, error);
}

bool import_tmx_utf16(const CProjectFile& project, std::u16string_view text, const TmxLanguageChooser& choose,
                      std::vector<WIDE_TEXT_PAIR>& pairs, std::string& error) {
    pairs.clear();
    error.clear();
    return import_text(text, nullptr, project, choose, pairs, error);
}

}  // namespace qelt
