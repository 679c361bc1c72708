/*
 * Checks convert_wmf_to_svg by feeding it small metafiles and comparing the complete SVG text.
 * CWmfBuilder writes the header and chained records as little-endian words, and the pen, brush,
 * font and text_out helpers lay out the parameters of the larger records. The converter works in
 * place: it replaces the byte vector with the SVG and returns an empty string, or returns an error
 * text and leaves the bytes alone. Record order matters in the tests, since objects are selected
 * by the slot they got on creation and drawing uses the state set before it.
 */
#include "preview/wmf_to_svg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qelt {
namespace {

// A metafile built record by record: 16-bit words little-endian.
class CWmfBuilder {
public:
    // Writes the header at once, so records can follow directly. The objects argument is the size
    // of the object table and limits the slots that later records may name; tests set it to 1 or 2
    // to reach that limit.
    explicit CWmfBuilder(std::uint16_t objects = 4, bool placeable = false, std::uint16_t type = 1) {
        if (placeable) {
            // The optional prefix is this value and nine zero words, 22 bytes in all. It carries
            // no size, and the expected SVG is the same with and without it.
            u32(0x9AC6CDD7);
            for (int i = 0; i < 9; ++i)
                u16(0);
        }
        u16(type);
        // Header length in words: the fields from the type to the last u16 take 18 bytes, which is
        // 9 words. The two u32 fields stay 0 although files normally store sizes there, and the
        // converter is expected to accept that.
        u16(9);
        u16(0x300);
        u32(0);
        u16(objects);
        u32(0);
        u16(0);
    }

    CWmfBuilder& record(std::uint16_t function, const std::vector<std::uint16_t>& words) {
        // The size counts words and includes itself and the function number: two words for the
        // size, one for the function. A record with the two parameters 500 and 1000 therefore has
        // size 5.
        u32(static_cast<std::uint32_t>(3 + words.size()));
        u16(function);
        for (const std::uint16_t word : words)
            u16(word);
        return *this;
    }
    // A record whose size field is given as it stands.
    CWmfBuilder& raw_record(std::uint32_t size_words, std::uint16_t function, const std::vector<std::uint16_t>& words) {
        // Nothing is computed here, so the size may contradict the words that follow. The refusal
        // cases use this for a size below the 3-word minimum and for one far beyond the end of the
        // file.
        u32(size_words);
        u16(function);
        for (const std::uint16_t word : words)
            u16(word);
        return *this;
    }
    std::vector<std::uint8_t> end() {
        // The end marker is an empty record with function 0, size 3. It is added to the builder
        // itself, so this call comes last in a chain, and a second call would append a second
        // marker. The bytes are returned as a copy, which stays valid after a temporary builder is
        // gone.
        record(0, {});
        return bytes_;
    }
    // Gives the records without the end marker, for the cases in which its absence matters.
    std::vector<std::uint8_t> bytes() const { return bytes_; }

    void u16(std::uint16_t value) {
        // Low byte first. The cast keeps just the low eight bits, so 0x0214 is stored as 14 02.
        bytes_.push_back(static_cast<std::uint8_t>(value));
        bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void u32(std::uint32_t value) {
        // Low word first, which together with u16 makes the whole value little-endian.
        u16(static_cast<std::uint16_t>(value));
        u16(static_cast<std::uint16_t>(value >> 16));
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Window records take the vertical value before the horizontal one: an extent of {500, 1000} is
// 1000 wide and 500 high. Scaling takes four words: vertical denominator and numerator, then
// horizontal denominator and numerator.
constexpr std::uint16_t kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C, kScaleWindowExt = 0x0410;
// Creating records put their object into a free slot of the table; select and delete then name it
// by that slot number, counted from 0.
constexpr std::uint16_t kCreatePen = 0x02FA, kCreateBrush = 0x02FC, kCreateFont = 0x02FB, kSelect = 0x012D,
                        kDelete = 0x01F0, kDibPatternBrush = 0x0142;
// MoveTo and LineTo also take y before x, so {20, 10} ends a line at x 10, y 20. Polygon and
// polyline points are x before y and follow a point count. A poly-polygon starts with the number
// of polygons, then one count for each, then the points of all.
constexpr std::uint16_t kMoveTo = 0x0214, kLineTo = 0x0213, kPolygon = 0x0324, kPolyline = 0x0325,
                        kPolyPolygon = 0x0538, kTextOut = 0x0A32, kSetBkMode = 0x0102, kSetBkColor = 0x0201,
                        kSetPolyFillMode = 0x0106;

// COLORREF 0x00BBGGRR as two words.
std::vector<std::uint16_t> pen(std::uint16_t style, std::uint16_t width, std::uint32_t color) {
    // The width is a point whose second coordinate is 0. The colour is split low word first:
    // 0x102030 has red 0x30 in its lowest byte and comes out as #302010.
    return {style, width, 0, static_cast<std::uint16_t>(color), static_cast<std::uint16_t>(color >> 16)};
}
std::vector<std::uint16_t> brush(std::uint16_t style, std::uint32_t color, std::uint16_t hatch) {
    // The hatch number matters only for style 2; the solid and hollow cases pass 0 or leave it
    // without effect on the output.
    return {style, static_cast<std::uint16_t>(color), static_cast<std::uint16_t>(color >> 16), hatch};
}
// A font record: height, width, escapement, orientation, weight, then italic/underline,
// strike-out/charset, two precision bytes, quality/pitch-and-family, then the face name.
std::vector<std::uint16_t> font(std::int16_t height, std::int16_t weight, std::uint8_t italic, std::uint8_t underline,
                                std::uint8_t strike, std::uint8_t charset, std::uint8_t family, std::string face) {
    // Pairs of byte fields share a word, the first in the low half. The shift binds tighter than
    // the bitwise or, so no parentheses are needed. Negative heights such as -12 keep their bit
    // pattern through the cast.
    std::vector<std::uint16_t> words = {static_cast<std::uint16_t>(height), 0, 0, 0, static_cast<std::uint16_t>(weight),
                                        static_cast<std::uint16_t>(italic | underline << 8),
                                        static_cast<std::uint16_t>(strike | charset << 8), 0,
                                        static_cast<std::uint16_t>(family << 8)};
    // The face name ends with a NUL, and a second one fills the last word if the length is odd:
    // "@Arial" has 6 characters, 7 with the NUL, and is padded to 8 bytes or 4 words.
    face.push_back('\0');
    if (face.size() % 2 != 0) face.push_back('\0');
    for (std::size_t i = 0; i < face.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(face[i]) |
                                                   static_cast<std::uint8_t>(face[i + 1]) << 8));
    return words;
}
std::vector<std::uint16_t> text_out(std::int16_t x, std::int16_t y, std::string text) {
    // The count is taken before the padding below, so "a<b" is stored with count 3 and 4 bytes,
    // and the filler byte does not become part of the text.
    std::vector<std::uint16_t> words = {static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x),
                                        static_cast<std::uint16_t>(text.size()), 0};
    if (text.size() % 2 != 0) text.push_back('\0');
    // The inner casts to uint8_t are needed where char is signed. A byte such as 0xD6 would
    // otherwise be negative, and its sign bits would overwrite the upper half of the word.
    for (std::size_t i = 0; i < text.size(); i += 2)
        words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) |
                                                   static_cast<std::uint8_t>(text[i + 1]) << 8));
    return words;
}

// Opening element for a metafile without a usable window extent: no width, height or viewBox. The
// drawing tests set no window, so they all begin with it.
constexpr char kOpen[] = "<svg xmlns='http://www.w3.org/2000/svg'>\n";

// Takes the bytes by value because the conversion overwrites them, so the caller's table row stays
// as it was. An error text is returned in place of the SVG, and the comparison then shows it in
// the failure message.
std::string converted(std::vector<std::uint8_t> bytes) {
    const std::string error = convert_wmf_to_svg(bytes);
    if (!error.empty()) return error;
    return std::string(bytes.begin(), bytes.end());
}

// Covers the size attributes taken from the window records, and the input that is refused. A
// refusal has to leave the caller's bytes unchanged, so each refused row is also compared with its
// input.
TEST(WmfToSvg, WindowAndRefusals) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string expected;
    };
    // Scaling by {1, 3, 2, 1} turns 1000 by 500 into 1000 * 1/2 = 500 wide and 500 * 3/1 = 1500
    // high. A zero denominator in one direction cancels the record for both, so the width stays
    // 1000 although its own 1/2 would be valid. An extent with a 0 gives no size at all. With a
    // table of 2 objects the slots are 0 and 1, so deleting slot 2 is refused.
    const Case cases[] = {
        {"window origin and extent",
         CWmfBuilder().record(kSetWindowOrg, {0, 0}).record(kSetWindowExt, {500, 1000}).end(),
         "<svg width='1000px' height='500px' viewBox='0 0 1000 500' xmlns='http://www.w3.org/2000/svg'>\n</svg>\n"},
        {"the same with a placeable header",
         CWmfBuilder(4, true).record(kSetWindowOrg, {0, 0}).record(kSetWindowExt, {500, 1000}).end(),
         "<svg width='1000px' height='500px' viewBox='0 0 1000 500' xmlns='http://www.w3.org/2000/svg'>\n</svg>\n"},
        {"an origin of (100, 50)",
         CWmfBuilder().record(kSetWindowOrg, {50, 100}).record(kSetWindowExt, {500, 1000}).end(),
         "<svg width='1000px' height='500px' viewBox='100 50 1000 500' xmlns='http://www.w3.org/2000/svg'>\n</svg>\n"},
        {"no extent", CWmfBuilder().record(kSetWindowOrg, {5, 5}).end(), std::string(kOpen) + "</svg>\n"},
        {"an extent of 0 in one direction", CWmfBuilder().record(kSetWindowExt, {0, 1000}).end(),
         std::string(kOpen) + "</svg>\n"},
        {"scaling by a zero denominator keeps the extent",
         CWmfBuilder().record(kSetWindowExt, {500, 1000}).record(kScaleWindowExt, {0, 1, 2, 1}).end(),
         "<svg width='1000px' height='500px' viewBox='0 0 1000 500' xmlns='http://www.w3.org/2000/svg'>\n</svg>\n"},
        {"scaling by 1/2 and 3/1",
         CWmfBuilder().record(kSetWindowExt, {500, 1000}).record(kScaleWindowExt, {1, 3, 2, 1}).end(),
         "<svg width='500px' height='1500px' viewBox='0 0 500 1500' xmlns='http://www.w3.org/2000/svg'>\n</svg>\n"},
        {"header type 2", CWmfBuilder(4, false, 2).end(), "Incorrect wmf file."},
        {"no end record", CWmfBuilder().record(kSetWindowExt, {500, 1000}).bytes(), "Incorrect wmf file."},
        {"a record shorter than its head", CWmfBuilder().raw_record(2, kMoveTo, {}).end(), "Incorrect wmf file."},
        {"a record longer than the file", CWmfBuilder().raw_record(0x40000000, kMoveTo, {1, 2}).bytes(),
         "Incorrect wmf file."},
        {"deleting outside the object table", CWmfBuilder(2).record(kDelete, {2}).end(), "Incorrect wmf file."},
        {"cut header", {0x01, 0x00, 0x09}, "Incorrect wmf file."},
        {"nothing", {}, "Incorrect wmf file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, since the conversion replaces its argument and the refusal check needs
        // the input for comparison.
        std::vector<std::uint8_t> bytes = c.bytes;
        const std::string error = convert_wmf_to_svg(bytes);
        // The table spells the error text out, so it has to equal kIncorrectWmf. If the two
        // differed, a refused row would take the other branch and fail on the non-empty error.
        if (c.expected == kIncorrectWmf) {
            EXPECT_EQ(error, kIncorrectWmf);
            EXPECT_EQ(bytes, c.bytes);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.expected);
        }
    }
}

// Drawing starts at (0, 0) with nothing selected, and each LineTo moves the current position to
// its end. Creating an object does not select it: in the deleted pen case the line drawn before
// the brush is selected has no style.
TEST(WmfToSvg, Drawings) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        // Holds just the part between the opening element and the closing tag, as the loop below
        // adds both.
        std::string body;  // between the opening svg element and "</svg>\n"
    };
    // Slots are reused: in a table of 1, deleting the pen lets the brush take slot 0. A creating
    // record that is too short takes no slot, so the pen after two of them is still 0. A polygon
    // with count 4 but two points writes nothing, while a poly-polygon keeps the polygons that are
    // complete. Font weights are held within 100 to 900, so 50 becomes 100 and 1000 becomes 900,
    // and a height of 0 leaves out the size. The bytes D6 D0 are 中 in GBK, both for character set
    // 134 and for the unknown set 99.
    const Case cases[] = {
        {"a line without a move starts at (0, 0) and has no style without a pen",
         CWmfBuilder().record(kLineTo, {20, 10}).record(kLineTo, {40, 30}).end(),
         "<line x1='0' y1='0' x2='10' y2='20'/>\n<line x1='10' y1='20' x2='30' y2='40'/>\n"},
        {"pen styles",
         CWmfBuilder()
             .record(kCreatePen, pen(0, 2, 0x0000FF))
             .record(kSelect, {0})
             .record(kMoveTo, {1, 1})
             .record(kLineTo, {2, 2})
             .record(kCreatePen, pen(3, 1, 0x102030))
             .record(kSelect, {1})
             .record(kLineTo, {3, 3})
             .record(kCreatePen, pen(5, 1, 0))
             .record(kSelect, {2})
             .record(kLineTo, {4, 4})
             .end(),
         "<line x1='1' y1='1' x2='2' y2='2' style='stroke: #FF0000; stroke-width: 2;'/>\n"
         "<line x1='2' y1='2' x2='3' y2='3' style='stroke: #302010; stroke-width: 1;stroke-dasharray: 9, 3, 3, 3;'/>\n"
         "<line x1='3' y1='3' x2='4' y2='4' style='stroke: none;'/>\n"},
        {"two polygons with one hatched brush add two patterns",
         CWmfBuilder()
             .record(kSetBkMode, {2})
             .record(kSetBkColor, {0xFFFF, 0x00FF})
             .record(kSetPolyFillMode, {1})
             .record(kCreateBrush, brush(2, 0x00FF00, 4))
             .record(kSelect, {0})
             .record(kPolygon, {3, 0, 0, 10, 0, 0, 10})
             .record(kPolygon, {3, 1, 1, 2, 2, 3, 1})
             .end(),
         "<defs>\n<pattern id='brush1' patternUnits='userSpaceOnUse' x='0' y='0' width='8' height='8'>\n"
         "<rect x='0' y='0' width='8' height='8' style='fill: #FFFFFF'/>\n"
         "<line x1='0' y1='4' x2='8' y2='4' style='stroke: #00FF00;'/>\n"
         "<line x1='4' y1='0' x2='4' y2='8' style='stroke: #00FF00;'/>\n</pattern>\n"
         "<pattern id='brush2' patternUnits='userSpaceOnUse' x='0' y='0' width='8' height='8'>\n"
         "<rect x='0' y='0' width='8' height='8' style='fill: #FFFFFF'/>\n"
         "<line x1='0' y1='4' x2='8' y2='4' style='stroke: #00FF00;'/>\n"
         "<line x1='4' y1='0' x2='4' y2='8' style='stroke: #00FF00;'/>\n</pattern>\n</defs>\n\n"
         "<g style=' fill: url(#brush1);fill-rule: evenodd;'>\n<path d='M 0 0 10 0 0 10Z'/>\n</g>\n"
         "<g style=' fill: url(#brush2);fill-rule: evenodd;'>\n<path d='M 1 1 2 2 3 1Z'/>\n</g>\n"},
        {"solid and hollow brushes with a pen; a polygon too short for its count writes nothing",
         CWmfBuilder()
             .record(kCreatePen, pen(1, 1, 0))
             .record(kSelect, {0})
             .record(kCreateBrush, brush(0, 0x0080FF, 0))
             .record(kSelect, {1})
             .record(kPolygon, {2, 5, 6, 7, 8})
             .record(kCreateBrush, brush(1, 0, 0))
             .record(kSelect, {2})
             .record(kPolygon, {1, 5, 6})
             .record(kPolygon, {4, 1, 2, 3, 4})
             .end(),
         "<g style='stroke: #000000; stroke-width: 1;stroke-dasharray: 18, 6; fill: #FF8000;fill-rule: nonzero;'>\n"
         "<path d='M 5 6 7 8Z'/>\n</g>\n"
         "<g style='stroke: #000000; stroke-width: 1;stroke-dasharray: 18, 6; fill: none;'>\n<path d='M 5 6Z'/>\n"
         "</g>\n"},
        {"a deleted pen leaves no selection; the brush takes its slot",
         CWmfBuilder(1)
             .record(kCreatePen, pen(0, 1, 0))
             .record(kSelect, {0})
             .record(kDelete, {0})
             .record(kCreateBrush, brush(0, 0xFF, 0))
             .record(kLineTo, {1, 1})
             .record(kSelect, {0})
             .record(kPolygon, {1, 2, 2})
             .end(),
         "<line x1='0' y1='0' x2='1' y2='1'/>\n<g style=' fill: #FF0000;fill-rule: nonzero;'>\n<path d='M 2 2Z'/>\n"
         "</g>\n"},
        {"polyline and poly-polygon",
         CWmfBuilder()
             .record(kPolyline, {3, 0, 0, 5, 5, 10, 0})
             .record(kPolyPolygon, {2, 3, 3, 0, 0, 1, 0, 0, 1, 5, 5, 6, 5, 5, 6})
             .record(kPolyPolygon, {2, 3, 3, 0, 0, 1, 0, 0, 1, 5, 5})
             .record(kPolyPolygon, {3, 1, 1})
             .end(),
         "<polyline points='0 0,5 5,10 0' style=' fill: none; stroke-linecap: round;'/>\n"
         "<g>\n<path d='M 0 0 1 0 0 1Z M 5 5 6 5 5 6Z'/>\n</g>\n<g>\n<path d='M 0 0 1 0 0 1Z'/>\n</g>\n"},
        {"a font with every style; the face name loses its '@'",
         CWmfBuilder()
             .record(kCreateFont, font(-12, 700, 1, 1, 1, 0, 0x20, "@Arial"))
             .record(kSelect, {0})
             .record(kTextOut, text_out(5, 6, "a<b"))
             .end(),
         "<text x='5' y='6' style='font-style: italic;font-weight: bold;font-size: 12px;font-family: Arial,sans-serif;"
         "text-decoration: underline overline;'>a&lt;b</text>\n"},
        {"weights, families without a face, and Chinese text in its character set",
         CWmfBuilder()
             .record(kCreateFont, font(0, 1000, 0, 0, 0, 134, 0x10, ""))
             .record(kSelect, {0})
             .record(kTextOut, text_out(0, 0, "\xD6\xD0\xCE\xC4"))
             .record(kCreateFont, font(0, 50, 0, 0, 0, 99, 0x60, "Sym'bol"))
             .record(kSelect, {1})
             .record(kTextOut, text_out(1, 1, "\xD6\xD0"))
             .end(),
         "<text x='0' y='0' style='font-weight: 900;font-family: serif;'>中文</text>\n"
         "<text x='1' y='1' style='font-weight: 100;font-family: Sym&apos;bol;'>中</text>\n"},
        {"text without a font is read in the system code page",
         CWmfBuilder().record(kTextOut, text_out(2, 3, "\xB1\xED")).end(), "<text x='2' y='3'>表</text>\n"},
        {"creating records too short for their object make none",
         CWmfBuilder(2)
             .record(kCreateFont, {12, 0, 0})
             .record(kDibPatternBrush, {1})
             .record(kCreatePen, pen(0, 3, 0))
             .record(kSelect, {0})
             .record(kLineTo, {1, 1})
             .end(),
         "<line x1='0' y1='0' x2='1' y2='1' style='stroke: #000000; stroke-width: 3;'/>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(converted(c.bytes), std::string(kOpen) + c.body + "</svg>\n");
    }
}

// Patterns come up while polygons are drawn, yet they have to stand in one defs block ahead of the
// shapes. Ids count the patterns from 1 in drawing order and are not slot numbers: the brushes are
// in slots 0 and 1, the patterns are brush1 and brush2.
TEST(WmfToSvg, HatchPatternsAreDefinedFirst) {
    // Background mode 2 puts a rectangle behind the hatch lines, and mode 1 leaves it out. No
    // background colour is set here, so the first pattern's rectangle has the fill none. Hatch 5
    // draws both diagonals of the 8 by 8 tile, hatch 0 a single horizontal line at half its
    // height.
    const std::vector<std::uint8_t> bytes = CWmfBuilder()
                                                .record(kSetBkMode, {2})
                                                .record(kCreateBrush, brush(2, 0x0000FF, 5))
                                                .record(kSelect, {0})
                                                .record(kPolygon, {1, 0, 0})
                                                .record(kSetBkMode, {1})
                                                .record(kCreateBrush, brush(2, 0x00FF00, 0))
                                                .record(kSelect, {1})
                                                .record(kPolygon, {1, 0, 0})
                                                .end();
    EXPECT_EQ(converted(bytes),
              std::string(kOpen) +
                  "<defs>\n"
                  "<pattern id='brush1' patternUnits='userSpaceOnUse' x='0' y='0' width='8' height='8'>\n"
                  "<rect x='0' y='0' width='8' height='8' style='fill: none'/>\n"
                  "<line x1='0' y1='0' x2='8' y2='8' style='stroke: #FF0000;'/>\n"
                  "<line x1='0' y1='8' x2='8' y2='0' style='stroke: #FF0000;'/>\n"
                  "</pattern>\n"
                  "<pattern id='brush2' patternUnits='userSpaceOnUse' x='0' y='0' width='8' height='8'>\n"
                  "<line x1='0' y1='4' x2='8' y2='4' style='stroke: #00FF00;'/>\n"
                  "</pattern>\n"
                  "</defs>\n\n"
                  "<g style=' fill: url(#brush1);fill-rule: nonzero;'>\n<path d='M 0 0Z'/>\n</g>\n"
                  "<g style=' fill: url(#brush2);fill-rule: nonzero;'>\n<path d='M 0 0Z'/>\n</g>\n</svg>\n");
}

}  // namespace
}  // namespace qelt
