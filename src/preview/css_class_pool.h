#pragma once
// The CSS classes of one slide preview page: one class name per distinct declaration text, and the
// registries of bullet glyphs and numbering counters from which the page's style element makes
// its rules. Equal style texts anywhere on the page share one class.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qelt {

struct XML_NODE;

class CCssClassPool {
public:
    // The automatic-numbering counter of one shape, made on its first numbered paragraph.
    struct NumberingEntry {
        int number = 0;
        std::int32_t start = 1;
        bool upper_alpha = false;
    };

    // The class whose text is exactly `text` (the first by name when several are), else a new
    // class "_css_" + (class count + 1).
    std::string get_class_name(std::string_view text);
    // Enters a class under a name chosen by the caller (a shadow class); a name already entered
    // keeps its text.
    void add_class(std::string_view name, std::string_view text);
    // "bullet_" and the number of the bullet style text, numbered from 1 as texts are first seen.
    std::string get_bullet_class(std::string_view style_text);
    // "num_style_" and the number of the shape's counter. The counter is made from the first
    // numbered paragraph's defining level element ("startAt" and "type" of its "a:buAutoNum");
    // later paragraphs of the shape share it whatever their own numbering says. The shape is
    // known by its element.
    std::string get_numbering_class(const XML_NODE* shape, const XML_NODE* defining_element);

    const std::map<std::string, std::string, std::less<>>& classes() const { return classes_; }
    const std::map<std::string, int, std::less<>>& bullet_styles() const { return bullet_styles_; }
    // In the order the counters were made, which is their numbers' order.
    const std::vector<NumberingEntry>& numbering_styles() const { return numbering_; }

private:
    void index_text(const std::string& name, const std::string& text);

    std::map<std::string, std::string, std::less<>> classes_;
    // Declaration text → the name that comes first among the classes of that text, so a lookup
    // gives what a walk through the classes in name order would.
    std::unordered_map<std::string, std::string> names_by_text_;
    std::map<std::string, int, std::less<>> bullet_styles_;
    std::vector<NumberingEntry> numbering_;
    std::unordered_map<const XML_NODE*, int> numbering_by_shape_;
};

// The text of the page's style element made from the pool once every slide is written: the
// classes in name order, the counter resets and counter rules of the numbering, the bullet rules.
std::string write_class_pool_styles(const CCssClassPool& pool);

}  // namespace qelt
