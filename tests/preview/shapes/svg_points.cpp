/*
 * Reads a run of self-closing SVG elements and collects the coordinates they place on the page.
 * read_svg_points loops over the text: read_element cuts one element into a tag and an attribute
 * map, then read_element_points turns these into points, handing path data to read_path_points.
 * The readers share one habit: they take a string_view by reference and drop what they have
 * consumed from its front. A failure fills the error text and travels up as false, which ends the
 * reading.
 */
#include "preview/shapes/svg_points.h"

#include <cctype>
#include <charconv>
#include <map>
#include <optional>

namespace qelt {

namespace {

using ATTRIBUTES = std::map<std::string, std::string, std::less<>>;

// Commas count like white space, so "1,2" and "1 , 2" read alike. The cast is needed because
// isspace is undefined for a negative char.
void skip_separators(std::string_view& text) {
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.front())) || text.front() == ','))
        text.remove_prefix(1);
}

std::optional<double> read_number(std::string_view& text) {
    skip_separators(text);
    // from_chars accepts a leading minus but no plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) return std::nullopt;
    // Parsing ends at the first character that cannot continue the number, so "10-5" gives 10 and
    // leaves "-5" for the next call.
    text.remove_prefix(static_cast<std::size_t>(result.ptr - text.data()));
    return value;
}

bool read_numbers(std::string_view text, std::vector<double>& numbers) {
    // Skipping in the loop header also drops trailing separators, so "1,2 " ends well instead of
    // failing on an empty rest.
    for (skip_separators(text); !text.empty(); skip_separators(text)) {
        const auto number = read_number(text);
        if (!number) return false;
        numbers.push_back(*number);
    }
    return true;
}

// One self-closing element: "<tag name='value' …/>".
bool read_element(std::string_view& text, std::string& tag, ATTRIBUTES& attributes, std::string& error) {
    // Starts behind the '<' that read_svg_points has already checked.
    std::size_t end = 1;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    tag = std::string(text.substr(1, end - 1));
    text.remove_prefix(end);
    for (;;) {
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        if (text.starts_with("/>")) {
            text.remove_prefix(2);
            return true;
        }
        const std::size_t equals = text.find('=');
        // The size test comes before the quote test, so that text[equals + 1] stays inside the
        // text.
        if (equals == std::string_view::npos || equals + 1 >= text.size() ||
            (text[equals + 1] != '\'' && text[equals + 1] != '"')) {
            error = "unreadable attribute in <" + tag + ">";
            return false;
        }
        const char quote = text[equals + 1];
        const std::size_t close = text.find(quote, equals + 2);
        if (close == std::string_view::npos) {
            error = "unclosed attribute in <" + tag + ">";
            return false;
        }
        // In x='12' equals is 1 and close is 5, so the value has 5 - 1 - 2 = 2 characters. A
        // repeated name keeps the later value.
        attributes[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 2, close - equals - 2));
        text.remove_prefix(close + 1);
    }
}

// A missing or unreadable attribute counts as 0, and text after the number is ignored: "12px"
// gives 12.
double attribute_number(const ATTRIBUTES& attributes, std::string_view name) {
    const auto found = attributes.find(name);
    if (found == attributes.end()) return 0;
    std::string_view text = found->second;
    return read_number(text).value_or(0);
}

// Tells how many numbers one use of the command takes, in either case. -1 marks an unknown letter
// and also the 0 that read_path_points holds before the first command.
int argument_count(char command) {
    switch (std::toupper(static_cast<unsigned char>(command))) {
    case 'M': case 'L': case 'T': return 2;
    case 'H': case 'V': return 1;
    case 'C': return 6;
    case 'S': case 'Q': return 4;
    case 'A': return 7;
    case 'Z': return 0;
    default: return -1;
    }
}

// Adds the points of one command with its arguments; `current` and `start` follow the pen.
void add_path_points(char command, const std::vector<double>& a, SVG_POINT& current, SVG_POINT& start,
                     std::vector<SVG_POINT>& points) {
    const bool relative = std::islower(static_cast<unsigned char>(command));
    // The offsets are taken before the pen moves, so the pairs of one relative curve share an
    // origin: with the pen at (10, 10), c 1 2 3 4 5 6 gives (11, 12), (13, 14) and (15, 16).
    const double ox = relative ? current.x : 0;
    const double oy = relative ? current.y : 0;
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    switch (upper) {
    // A close arrives with an empty argument list, so it must return before anything indexes `a`.
    case 'Z': current = start; return;
    case 'H': current.x = ox + a[0]; break;
    case 'V': current.y = oy + a[0]; break;
    case 'A': current = {ox + a[5], oy + a[6]}; break;
    default:
        for (std::size_t i = 0; i + 1 < a.size(); i += 2) points.push_back({ox + a[i], oy + a[i + 1]});
        // back() needs at least one pair added just now; read_path_points ensures it by reading
        // the full argument count first.
        current = points.back();
        if (upper == 'M') start = current;
        return;
    }
    points.push_back(current);
}

bool read_path_points(std::string_view d, std::vector<SVG_POINT>& points, std::string& error) {
    SVG_POINT current{0, 0}, start{0, 0};
    char command = 0;
    for (skip_separators(d); !d.empty(); skip_separators(d)) {
        if (std::isalpha(static_cast<unsigned char>(d.front()))) {
            command = d.front();
            d.remove_prefix(1);
            if (argument_count(command) < 0) {
                error = std::string("unknown path command ") + command;
                return false;
            }
            if (argument_count(command) == 0) add_path_points(command, {}, current, start, points);
            continue;
        }
        const int count = argument_count(command);
        // Catches numbers before the first command (count -1) and after a close (count 0). With a
        // count of 0 the loop would otherwise go round without consuming text.
        if (count <= 0) {
            error = "number without a command in the path";
            return false;
        }
        std::vector<double> arguments;
        for (int i = 0; i < count; ++i) {
            const auto number = read_number(d);
            if (!number) {
                error = "path command " + std::string(1, command) + " short of numbers";
                return false;
            }
            arguments.push_back(*number);
        }
        add_path_points(command, arguments, current, start, points);
        // Further pairs after a move are lines.
        if (command == 'M') command = 'L';
        // Changing the letter keeps start at the first pair: after "m 5 5 10 0 z" the pen is back
        // at (5, 5), not at (15, 5).
        if (command == 'm') command = 'l';
    }
    return true;
}

bool read_element_points(const std::string& tag, const ATTRIBUTES& attributes, std::vector<SVG_POINT>& points,
                         std::string& error) {
    const auto number = [&](std::string_view name) { return attribute_number(attributes, name); };
    if (tag == "rect") {
        points.push_back({number("x"), number("y")});
        points.push_back({number("x") + number("width"), number("y") + number("height")});
    } else if (tag == "ellipse" || tag == "circle") {
        const double rx = tag == "circle" ? number("r") : number("rx");
        const double ry = tag == "circle" ? number("r") : number("ry");
        // The box is given by two opposite corners: cx 50 with radius 10 spans 40 to 60.
        points.push_back({number("cx") - rx, number("cy") - ry});
        points.push_back({number("cx") + rx, number("cy") + ry});
    } else if (tag == "line") {
        points.push_back({number("x1"), number("y1")});
        points.push_back({number("x2"), number("y2")});
    } else if (tag == "polygon" || tag == "polyline") {
        std::vector<double> numbers;
        const auto found = attributes.find("points");
        // The whole list is read and checked for complete pairs before a point is added.
        if (found == attributes.end() || !read_numbers(found->second, numbers) || numbers.size() % 2 != 0) {
            error = "unreadable points of <" + tag + ">";
            return false;
        }
        for (std::size_t i = 0; i < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1]});
    } else if (tag == "path") {
        const auto found = attributes.find("d");
        if (found == attributes.end()) {
            error = "path without d";
            return false;
        }
        return read_path_points(found->second, points, error);
    } else {
        error = "unknown element <" + tag + ">";
        return false;
    }
    return true;
}

}  // namespace

// Appends to points without clearing it, so after a failure the points of earlier elements are
// still there. The error text is left alone on success.
bool read_svg_points(std::string_view text, std::vector<SVG_POINT>& points, std::string& error) {
    for (;;) {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
        if (text.empty()) return true;
        if (text.front() != '<') {
            error = "text between elements";
            return false;
        }
        std::string tag;
        ATTRIBUTES attributes;
        if (!read_element(text, tag, attributes, error) || !read_element_points(tag, attributes, points, error))
            return false;
    }
}

}  // namespace qelt
