/*
 * Walks the RTF once from start to end, keeping a stack of group states: an opening brace copies
 * the current state, a closing one drops it. Plain bytes gather in pending_ until flush decodes
 * them and appends them under the state then on top, so a change of bold, colour or group flushes
 * first. Unicode escapes bypass the gathering and append single UTF-16 units. The colour table
 * fills a list that \cf numbers index as text is appended.
 */
#include "grid/rtf_reader.h"

#include "textcore/utf8.h"

#include <algorithm>
#include <cctype>

namespace qelt::grid {
namespace {

// Braces nested this deep or deeper are still counted so that closing ones match, but they share
// the state of the last group that got its own.
constexpr std::size_t max_depth = 256;

struct GROUP_STATE {
    bool bold = false;
    int color = 0;
    bool skip = false;    // a destination whose text is not shown
    bool colors = false;  // the colour table
    int fallback_chars = 1;
};

class CRtfReader {
public:
    explicit CRtfReader(std::string_view rtf) : rtf_(rtf) {}

    STYLED_TEXT read() {
        // The base state stays on the stack for text outside groups, since close_group ignores a
        // brace at depth zero.
        stack_.push_back({});
        while (at_ < rtf_.size()) {
            const char c = rtf_[at_++];
            if (c == '{')
                open_group();
            else if (c == '}')
                close_group();
            else if (c == '\\')
                control();
            else if (c != '\r' && c != '\n')
                text_byte(static_cast<unsigned char>(c));
        }
        flush();
        return std::move(result_);
    }

private:
    GROUP_STATE& state() { return stack_.back(); }

    void open_group() {
        ++depth_;
        if (depth_ < max_depth) {
            flush();
            stack_.push_back(state());
            // Only the table's own group makes entries; a group nested in it still inherits skip,
            // so its text stays hidden.
            stack_.back().colors = false;
        }
    }

    void close_group() {
        if (depth_ == 0)
            return;
        if (depth_ < max_depth) {
            flush();
            // A last entry that lacks its semicolon still counts once a channel was given.
            if (state().colors && color_set_)
                finish_color();
            stack_.pop_back();
        }
        --depth_;
    }

    void control() {
        if (at_ >= rtf_.size())
            return;
        const char c = rtf_[at_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++at_;
            control_symbol(c);
            return;
        }
        const std::size_t start = at_;
        while (at_ < rtf_.size() && std::isalpha(static_cast<unsigned char>(rtf_[at_])) && at_ - start < 32)
            ++at_;
        const std::string_view word = rtf_.substr(start, at_ - start);
        std::optional<long> parameter = read_parameter();
        // One space ends the control word and is not text: "\b x" shows "x", while a second space
        // would show.
        if (at_ < rtf_.size() && rtf_[at_] == ' ')
            ++at_;
        control_word(word, parameter);
    }

    // The position moves only when a digit follows, so a lone minus sign stays in the input and is
    // read as text.
    std::optional<long> read_parameter() {
        const bool negative = at_ < rtf_.size() && rtf_[at_] == '-';
        std::size_t digits_at = at_ + (negative ? 1 : 0);
        if (digits_at >= rtf_.size() || !std::isdigit(static_cast<unsigned char>(rtf_[digits_at])))
            return std::nullopt;
        long value = 0;
        std::size_t count = 0;
        while (digits_at < rtf_.size() && std::isdigit(static_cast<unsigned char>(rtf_[digits_at]))) {
            if (count++ < 10)
                value = value * 10 + (rtf_[digits_at] - '0');
            ++digits_at;
        }
        at_ = digits_at;
        return negative ? -value : value;
    }

    void control_symbol(char c) {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            text_byte(static_cast<unsigned char>(c));
            break;
        case '\'':
            hex_byte();
            break;
        case '*':
            // Whatever word follows, the rest of the group is hidden, known destination or not.
            state().skip = true;
            break;
        case '~':
            text_unit(0x00A0);
            break;
        case '_':
            text_unit(u'-');
            break;
        case '\n':
        case '\r':
            text_unit(u'\n');
            break;
        default:
            break;
        }
    }

    // Both digits make one byte: \'e9 gives 14 * 16 + 9 = 233. It joins pending_ like a plain
    // byte, so a UTF-8 character written as several escapes in a row decodes whole.
    void hex_byte() {
        int value = 0;
        for (int i = 0; i < 2; ++i) {
            if (at_ >= rtf_.size() || !std::isxdigit(static_cast<unsigned char>(rtf_[at_])))
                return;
            const char h = static_cast<char>(std::tolower(static_cast<unsigned char>(rtf_[at_++])));
            value = value * 16 + (h <= '9' ? h - '0' : h - 'a' + 10);
        }
        text_byte(static_cast<unsigned char>(value));
    }

    void control_word(std::string_view word, std::optional<long> parameter) {
        GROUP_STATE& s = state();
        if (word == "colortbl") {
            s.skip = true;
            s.colors = true;
        } else if (word == "fonttbl" || word == "stylesheet" || word == "info" || word == "pict" ||
                   word == "object" || word == "header" || word == "footer" || word == "footnote") {
            s.skip = true;
        } else if (s.colors) {
            color_word(word, parameter.value_or(0));
        } else if (word == "b") {
            set_bold(!parameter || *parameter != 0);
        } else if (word == "cf") {
            // Text gathered so far must be appended while the old colour is still set.
            flush();
            s.color = static_cast<int>(parameter.value_or(0));
        } else if (word == "plain") {
            set_bold(false);
            s.color = 0;
        } else if (word == "par" || word == "line") {
            text_unit(u'\n');
        } else if (word == "tab") {
            text_unit(u'\t');
        } else if (word == "cpg" || word == "ansicpg") {
            if (parameter)
                utf8_ = *parameter == 65001;
        } else if (word == "uc") {
            s.fallback_chars = static_cast<int>(std::clamp<long>(parameter.value_or(1), 0, 16));
        } else if (word == "u" && parameter) {
            const long value = *parameter < 0 ? *parameter + 65536 : *parameter;
            text_unit(static_cast<char16_t>(value & 0xFFFF));
            skip_fallback(s.fallback_chars);
        }
    }

    // The characters that stand for a Unicode escape in readers that do not know it.
    void skip_fallback(int count) {
        while (count > 0 && at_ < rtf_.size()) {
            const char c = rtf_[at_];
            if (c == '{' || c == '}')
                return;
            if (c == '\\') {
                // An escaped byte such as \'92 is four characters long and counts as one; a brace
                // or any other backslash ends the skipping early.
                if (at_ + 1 < rtf_.size() && rtf_[at_ + 1] == '\'')
                    at_ = std::min(rtf_.size(), at_ + 4);
                else
                    return;
            } else {
                ++at_;
            }
            --count;
        }
    }

    void color_word(std::string_view word, long value) {
        const auto channel = static_cast<std::uint8_t>(std::clamp<long>(value, 0, 255));
        if (word == "red")
            color_.red = channel;
        else if (word == "green")
            color_.green = channel;
        else if (word == "blue")
            color_.blue = channel;
        else
            return;
        color_set_ = true;
    }

    // An entry without channels (the first, usually) is the automatic colour.
    void finish_color() {
        // The position in the list is the colour's number: in ";\red255;" the first semicolon
        // makes entry 0 without a colour and the second makes entry 1 red.
        colors_.push_back(color_set_ ? std::optional<RGB_COLOR>(color_) : std::nullopt);
        color_ = {};
        color_set_ = false;
    }

    void set_bold(bool on) {
        flush();
        state().bold = on;
    }

    void text_byte(unsigned char byte) {
        if (state().colors) {
            if (byte == ';')
                finish_color();
            return;
        }
        if (state().skip)
            return;
        pending_.push_back(static_cast<char>(byte));
    }

    void text_unit(char16_t unit) {
        if (state().skip)
            return;
        // Bytes gathered earlier come before this unit, so they go out first.
        flush();
        append(std::u16string_view(&unit, 1));
    }

    void flush() {
        if (pending_.empty())
            return;
        std::u16string units;
        if (utf8_) {
            units = utf8_to_wide_replacing(pending_);
        } else {
            // Latin-1 bytes have the same values as the first 256 Unicode code points, so each
            // widens directly; the cast keeps bytes above 127 from turning negative.
            for (const char c : pending_)
                units.push_back(static_cast<unsigned char>(c));
        }
        pending_.clear();
        append(units);
    }

    void append(std::u16string_view units) {
        if (units.empty())
            return;
        const GROUP_STATE& s = state();
        std::optional<RGB_COLOR> color;
        // Number 0, a negative number and one beyond the table all leave the run without a colour.
        if (s.color > 0 && static_cast<std::size_t>(s.color) < colors_.size())
            color = colors_[static_cast<std::size_t>(s.color)];
        const std::size_t start = result_.text.size();
        result_.text.append(units);
        if (!result_.runs.empty()) {
            STYLED_RUN& last = result_.runs.back();
            // Runs touch and cover the whole text, so a piece in the same style extends the last
            // run: three bold units appended singly make one run.
            if (last.end == start && last.bold == s.bold && last.color == color) {
                last.end = result_.text.size();
                return;
            }
        }
        result_.runs.push_back({start, result_.text.size(), s.bold, color});
    }

    std::string_view rtf_;
    std::size_t at_ = 0;
    std::size_t depth_ = 0;
    std::vector<GROUP_STATE> stack_;
    std::string pending_;
    bool utf8_ = false;
    std::vector<std::optional<RGB_COLOR>> colors_;
    RGB_COLOR color_;
    bool color_set_ = false;
    STYLED_TEXT result_;
};

}  // namespace

// Units start as regular; a run reaching past the text is cut at its end.
std::vector<std::uint8_t> STYLED_TEXT::unit_styles() const {
    std::vector<std::uint8_t> styles(text.size(), 0);
    for (const STYLED_RUN& run : runs)
        for (std::size_t i = run.start; i < run.end && i < styles.size(); ++i)
            styles[i] = run.bold ? 1 : 0;
    return styles;
}

STYLED_TEXT read_rtf(std::string_view rtf) {
    return CRtfReader(rtf).read();
}

}  // namespace qelt::grid
