#pragma once
// Regular expressions over outside text (memory records, sentences, typed settings): literal text
// inside them, their compilation and their searches, none of which throws.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qelt {

// The UTF-16 form of the text with each of $ ( ) * + . ? [ \ ] ^ { | } preceded by a backslash,
// so that the expression matches the text literally. UTF-8 that cannot be converted becomes
// U+FFFD.
std::u16string escape_regex_text(std::string_view text);
std::u16string escape_regex_text(std::u16string_view text);

class TEXT_REGEX;

// Compiles the pattern into regex, matching letters of any case when ignore_case is set; the
// message of a pattern the engine refuses, else empty. regex is left unchanged on failure.
std::string compile_text_regex(std::u16string_view pattern, TEXT_REGEX& regex, bool ignore_case = false);

// ECMAScript grammar, case-sensitive, over UTF-16 text; character classes and word boundaries
// follow Unicode, so words of every script are words. The engine bounds the work of one search:
// a pattern that would backtrack without end on a text is given up with an error instead.
// Copies share the compiled expression. The engine's headers cost seconds in every file that
// reads them, so only regex_engine.h names its types.
class TEXT_REGEX {
public:
    struct ENGINE;

    // The compiled expression; before a pattern is compiled into it, one that every search refuses.
    const ENGINE& engine() const;

private:
    friend std::string compile_text_regex(std::u16string_view pattern, TEXT_REGEX& regex, bool ignore_case);

    std::shared_ptr<const ENGINE> engine_;
};

// One group of a match: the units [first, second) of the searched text, and whether the group
// took part in the match.
struct TEXT_SUBMATCH {
    const char16_t* first = nullptr;
    const char16_t* second = nullptr;
    bool matched = false;

    std::ptrdiff_t length() const { return matched ? second - first : 0; }
};

// A match and its groups, group 0 the whole match; empty() when there is none. prefix() runs from
// where the search started to the match, suffix() from the match to the end of the text.
class TEXT_MATCH {
public:
    bool empty() const { return groups_.empty(); }
    // The number of groups with group 0; none when empty.
    std::size_t size() const { return groups_.size(); }
    // A group past the last one did not take part.
    const TEXT_SUBMATCH& operator[](std::size_t group) const {
        return group < groups_.size() ? groups_[group] : beyond_;
    }
    const TEXT_SUBMATCH& prefix() const { return prefix_; }
    const TEXT_SUBMATCH& suffix() const { return suffix_; }
    std::ptrdiff_t length(std::size_t group = 0) const { return (*this)[group].length(); }
    // Where the match starts, counted from the beginning of the searched text.
    std::ptrdiff_t position() const { return groups_.at(0).first - base_; }

    // Takes over the engine's match (regex_engine.h) of a search that started at searched_from.
    template <typename ENGINE_MATCH>
    void assign(const ENGINE_MATCH& found, const char16_t* searched_from);

private:
    const char16_t* base_ = nullptr;
    std::vector<TEXT_SUBMATCH> groups_;
    TEXT_SUBMATCH prefix_;
    TEXT_SUBMATCH suffix_;
    TEXT_SUBMATCH beyond_;
};

inline constexpr const char* REGEX_COMPILE_ERROR = "搜索表达式无法编译。";
inline constexpr const char* REGEX_SEARCH_ERROR = "搜索表达式过于复杂，无法在记录中完成搜索。";

// Calls visit for each non-empty match in text, in the order a regex iterator gives them: after a
// match the next search goes on at its end with the character before it in view, and an empty
// match is followed by a search that may not match empty at the same place. Returns the message
// when the engine gives up on the text (the matches visited before stay visited), else empty.
std::string for_each_text_match(const TEXT_REGEX& regex, std::u16string_view text,
                                const std::function<void(const TEXT_MATCH&)>& visit);

// What walks over many texts keep from one text to the next: the results of the searches, so that
// once a walk has found a match the later walks allocate nothing for theirs. One walk at a time.
class TEXT_WALK_RESULTS {
public:
    TEXT_WALK_RESULTS();
    ~TEXT_WALK_RESULTS();
    TEXT_WALK_RESULTS(const TEXT_WALK_RESULTS&) = delete;
    TEXT_WALK_RESULTS& operator=(const TEXT_WALK_RESULTS&) = delete;

private:
    friend std::string for_each_text_match(const TEXT_REGEX& regex, std::u16string_view text,
                                           const std::function<void(const TEXT_MATCH&)>& visit,
                                           TEXT_WALK_RESULTS& results);
    struct KEPT;
    std::unique_ptr<KEPT> kept_;
};

// As above, with the results kept in `results`.
std::string for_each_text_match(const TEXT_REGEX& regex, std::u16string_view text,
                                const std::function<void(const TEXT_MATCH&)>& visit, TEXT_WALK_RESULTS& results);

// Searches text as a text of its own (its first unit is the beginning for ^ and \b) and sets found
// to the first match, or clears it (found.empty()) when there is none. Returns the message when
// the engine gives up on the text, found then cleared, else empty.
std::string find_first_text_match(const TEXT_REGEX& regex, std::u16string_view text, TEXT_MATCH& found);

// Whether the whole text matches; a text the engine gives up on does not.
bool matches_whole_text(const TEXT_REGEX& regex, std::u16string_view text);

}  // namespace qelt
