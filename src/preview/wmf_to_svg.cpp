/*
 * Turns a Windows Metafile into SVG in two passes over the same records. wmf_parse checks the
 * headers, cuts the input into records, decodes the object a creating record makes and plays the
 * window records, so the final origin and extent are known before any output. WmfSvgWriter then
 * empties the object table and plays the records again through wmf_apply_record, drawing shapes
 * and text with the pen, brush and font selected at that point. Records and raw object data are
 * views into the caller's bytes, which convert_wmf_to_svg overwrites only after the SVG text is
 * complete.
 */
#include "preview/wmf_to_svg.h"

#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>

#include "office/xml_text.h"
#include "preview/number_text.h"
#include "textcore/charset_conversion.h"

namespace qelt {

namespace {

// The placeable header is an optional 22-byte prefix in front of the standard header, recognised
// by this key.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderBytes = 22;
constexpr std::size_t kHeaderBytes = 18;
// A font record's fields before its face name; the name takes the rest of the record.
constexpr std::size_t kFontFixedBytes = 18;

// Function numbers as stored in the records. A number not listed here is still read and stepped
// over by its record's size.
enum WMF_FUNCTION : std::uint16_t {
    META_EOF = 0x0000,
    META_SETBKMODE = 0x0102,
    META_SETPOLYFILLMODE = 0x0106,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_OFFSETWINDOWORG = 0x020F,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_POLYPOLYGON = 0x0538,
    META_CREATEREGION = 0x06FF,
    META_EXTTEXTOUT = 0x0A32,
};

// Little-endian reads from a byte range; a read that does not fit gives none.
class CWmfBytes {
public:
    CWmfBytes() = default;
    CWmfBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }
    // Comparing count with the room left, instead of offset + count with the size, keeps a very
    // large count from wrapping round to a small sum.
    bool holds(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }

    std::optional<std::uint16_t> u16(std::size_t offset) const {
        if (!holds(offset, 2)) return std::nullopt;
        return static_cast<std::uint16_t>(data_[offset] | data_[offset + 1] << 8);
    }
    // The same two bytes read as two's complement, so 0xFFFF gives -1.
    std::optional<std::int16_t> i16(std::size_t offset) const {
        const auto value = u16(offset);
        if (!value) return std::nullopt;
        return static_cast<std::int16_t>(*value);
    }
    std::optional<std::uint32_t> u32(std::size_t offset) const {
        const auto low = u16(offset);
        const auto high = u16(offset + 2);
        if (!low || !high) return std::nullopt;
        return static_cast<std::uint32_t>(*low) | static_cast<std::uint32_t>(*high) << 16;
    }
    std::optional<std::uint8_t> u8(std::size_t offset) const {
        if (!holds(offset, 1)) return std::nullopt;
        return data_[offset];
    }
    // An offset equal to the size gives an empty view, as does one past the end, so later reads
    // from it give none.
    CWmfBytes slice(std::size_t offset) const {
        return offset <= size_ ? CWmfBytes(data_ + offset, size_ - offset) : CWmfBytes();
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

struct WmfPen {
    std::uint16_t style = 0;
    std::uint16_t width = 0;
    // Red in the low byte, then green, then blue, which is the order css_color reads.
    std::uint32_t color = 0;
};

struct WmfBrush {
    std::uint16_t style = 0;
    std::uint32_t color = 0;
    std::uint16_t hatch = 0;
};

// Pattern brushes occupy a table slot and can be selected, which keeps later slot numbers right,
// but fill_style looks for a WmfBrush and so gets nothing from them.
struct WmfPatternBrush {
    CWmfBytes bitmap;
};

struct WmfDibPatternBrush {
    std::uint32_t style_and_usage = 0;
    CWmfBytes dib;
};

struct WmfFont {
    std::int16_t height = 0;
    std::int16_t width = 0;
    std::int16_t escapement = 0;
    std::int16_t orientation = 0;
    std::int16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strike_out = 0;
    std::uint8_t char_set = 0;
    std::uint8_t pitch_and_family = 0;
    std::string face_name;  // UTF-8
};

struct WmfPalette {
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    CWmfBytes entries;
};

struct WmfRegion {
    std::uint16_t words[4] = {};
};

// The kinds in the order of their alternatives: pen, the three brushes, font, palette, region.
using WmfObject = std::variant<WmfPen, WmfBrush, WmfPatternBrush, WmfDibPatternBrush, WmfFont, WmfPalette, WmfRegion>;

// One record of the file. The object is decoded once while parsing and kept here, so that both
// passes can put a copy of it into the table.
struct WmfRecord {
    std::uint16_t function = 0;
    CWmfBytes parameters;
    std::optional<WmfObject> object;
};

// The state both passes share. The window values are 32 bits wide although records carry 16,
// because offsets add up over several records.
struct WmfReader {
    CWmfBytes input;
    std::vector<std::optional<WmfObject>> objects;
    std::vector<WmfRecord> records;
    std::int32_t origin_x = 0, origin_y = 0, extent_x = 0, extent_y = 0;
    // Indices into objects, at most one per kind. The three brush kinds share one selection, so
    // selecting any of them replaces the last.
    std::optional<std::size_t> pen, brush, font, palette, region;

    void clear_selections() { pen = brush = font = palette = region = std::nullopt; }
};

// The name ends at its first zero byte, or at the end of the record when there is none, so a
// missing terminator cannot lead the scan outside.
std::string face_name_of(CWmfBytes name) {
    std::size_t length = 0;
    while (length < name.size() && name.data()[length] != 0)
        ++length;
    std::string text;
    convert_to_utf8(text, std::string_view(reinterpret_cast<const char*>(name.data()), length), "CP1252", 1);
    return text;
}

std::optional<WmfFont> read_font(CWmfBytes parameters) {
    // This one check covers the fixed reads below, which is why they are dereferenced without a
    // test.
    if (!parameters.holds(0, kFontFixedBytes)) return std::nullopt;
    WmfFont font;
    font.height = *parameters.i16(0);
    font.width = *parameters.i16(2);
    font.escapement = *parameters.i16(4);
    font.orientation = *parameters.i16(6);
    font.weight = *parameters.i16(8);
    font.italic = *parameters.u8(10);
    font.underline = *parameters.u8(11);
    font.strike_out = *parameters.u8(12);
    font.char_set = *parameters.u8(13);
    // Offsets 14 to 16 hold precision and quality settings that the SVG does not use.
    font.pitch_and_family = *parameters.u8(17);
    font.face_name = face_name_of(parameters.slice(kFontFixedBytes));
    return font;
}

// The object a creating record makes; none for other records and for records too short to hold
// their object, whose reads stay inside the record.
std::optional<WmfObject> read_object(std::uint16_t function, CWmfBytes parameters) {
    switch (function) {
    case META_CREATEPENINDIRECT: {
        const auto style = parameters.u16(0);
        const auto width = parameters.u16(2);
        // The width is stored as a point; its y half at offset 4 is skipped, so the colour starts
        // at 6.
        const auto color = parameters.u32(6);
        if (!style || !width || !color) return std::nullopt;
        return WmfPen{*style, *width, *color};
    }
    case META_CREATEBRUSHINDIRECT: {
        const auto style = parameters.u16(0);
        const auto color = parameters.u32(2);
        const auto hatch = parameters.u16(6);
        if (!style || !color || !hatch) return std::nullopt;
        return WmfBrush{*style, *color, *hatch};
    }
    case META_CREATEPATTERNBRUSH: return WmfPatternBrush{parameters};
    case META_DIBCREATEPATTERNBRUSH: {
        const auto style = parameters.u32(0);
        if (!style) return std::nullopt;
        return WmfDibPatternBrush{*style, parameters.slice(4)};
    }
    case META_CREATEFONTINDIRECT:
        if (auto font = read_font(parameters)) return std::move(*font);
        return std::nullopt;
    case META_CREATEPALETTE: {
        // Asks for the two leading words and at least one 4-byte entry after them.
        if (!parameters.holds(4, 4)) return std::nullopt;
        return WmfPalette{*parameters.u16(0), *parameters.u16(2), parameters.slice(4)};
    }
    case META_CREATEREGION: {
        if (!parameters.holds(0, 8)) return std::nullopt;
        WmfRegion region;
        for (int i = 0; i < 4; ++i)
            region.words[i] = *parameters.u16(2 * i);
        return region;
    }
    default: return std::nullopt;
    }
}

void select_object(WmfReader& reader, std::size_t index) {
    // An index outside the table or an empty slot leaves the previous selection in force.
    if (index >= reader.objects.size() || !reader.objects[index]) return;
    // The case numbers are the positions of the alternatives in WmfObject, so reordering that
    // variant means changing them too.
    switch (reader.objects[index]->index()) {
    case 0: reader.pen = index; break;
    case 1:
    case 2:
    case 3: reader.brush = index; break;
    case 4: reader.font = index; break;
    case 5: reader.palette = index; break;
    default: reader.region = index; break;
    }
}

// Plays a record's effect on the object table, the selections and the window.
bool wmf_apply_record(WmfReader& reader, const WmfRecord& record) {
    const CWmfBytes& p = record.parameters;
    if (record.object) {
        // A new object takes the lowest free slot, and later records refer to it by that number.
        // With slots 0 and 2 in use it becomes object 1. When the table is full the object is
        // dropped and the record still succeeds.
        for (std::optional<WmfObject>& slot : reader.objects) {
            if (slot) continue;
            // Copied, not moved, because the drawing pass applies the same record again.
            slot = *record.object;
            break;
        }
        return true;
    }
    switch (record.function) {
    case META_SELECTOBJECT:
        if (const auto index = p.u16(0)) select_object(reader, *index);
        return true;
    case META_DELETEOBJECT: {
        const auto index = p.u16(0);
        // The only effect that can fail: an index outside the table makes wmf_parse reject the
        // whole file. Deleting a slot that is already empty is accepted.
        if (!index || *index >= reader.objects.size()) return false;
        reader.objects[*index].reset();
        // A selection never outlives its object: a later object in the slot is not selected.
        for (std::optional<std::size_t>* selection :
             {&reader.pen, &reader.brush, &reader.font, &reader.palette, &reader.region})
            if (*selection == *index) selection->reset();
        return true;
    }
    case META_SETWINDOWORG:
    case META_SETWINDOWEXT:
    case META_OFFSETWINDOWORG: {
        // These records store y before x.
        const auto y = p.i16(0);
        const auto x = p.i16(2);
        if (!y || !x) return true;
        if (record.function == META_SETWINDOWORG) {
            reader.origin_x = *x;
            reader.origin_y = *y;
        } else if (record.function == META_SETWINDOWEXT) {
            reader.extent_x = *x;
            reader.extent_y = *y;
        } else {
            reader.origin_x += *x;
            reader.origin_y += *y;
        }
        return true;
    }
    case META_SCALEWINDOWEXT: {
        const auto y_denominator = p.i16(0);
        const auto y_numerator = p.i16(2);
        const auto x_denominator = p.i16(4);
        const auto x_numerator = p.i16(6);
        // x_numerator is the last of the four values, so if it was read the others were too. A
        // zero denominator leaves the extent as it is.
        if (!x_numerator || *y_denominator == 0 || *x_denominator == 0) return true;
        // The product is formed in double, as it can exceed 32 bits, and the result is cut toward
        // zero: an extent of 1001 scaled by 1/2 becomes 500.
        reader.extent_x = static_cast<std::int32_t>(static_cast<double>(*x_numerator) * reader.extent_x / *x_denominator);
        reader.extent_y = static_cast<std::int32_t>(static_cast<double>(reader.extent_y) * *y_numerator / *y_denominator);
        return true;
    }
    default: return true;
    }
}

// The reading pass: headers, records and their objects, and the window they set.
bool wmf_parse(WmfReader& reader) {
    const CWmfBytes& input = reader.input;
    std::size_t at = 0;
    // Input too short for the key compares unequal and is then turned down by the header check
    // below.
    if (input.u32(0) == kPlaceableKey) at = kPlaceableHeaderBytes;
    const auto type = input.u16(at);
    const auto header_words = input.u16(at + 2);
    const auto object_count = input.u16(at + 10);
    // Only type 1 with a header of 9 words, the 18 bytes of kHeaderBytes, is accepted.
    if (!type || !header_words || !object_count || !input.holds(at, kHeaderBytes) || *type != 1 || *header_words != 9)
        return false;
    at += kHeaderBytes;
    // The header fixes the number of slots; the table does not grow afterwards.
    reader.objects.assign(*object_count, std::nullopt);
    reader.records.clear();
    for (;;) {
        const auto size_words = input.u32(at);
        const auto function = input.u16(at + 4);
        // Running out of input before the end record is a failure, so a truncated file gives no
        // partial picture.
        if (!size_words || !function) return false;
        // Tested before the size, so the end record's own size does not matter.
        if (*function == META_EOF) return true;
        if (*size_words < 3) return false;
        // The size counts 16-bit words and includes the three that hold the size and the function.
        // A size of 5 leaves (5 - 3) * 2 = 4 parameter bytes, and the next record starts 10 bytes
        // on. Sizes under 3 were refused above because the subtraction would wrap; 64 bits keep
        // the doubling from overflowing.
        const std::uint64_t length = (std::uint64_t{*size_words} - 3) * 2;
        if (!input.holds(at + 6, length)) return false;
        WmfRecord record;
        record.function = *function;
        record.parameters = CWmfBytes(input.data() + at + 6, static_cast<std::size_t>(length));
        record.object = read_object(*function, record.parameters);
        // Applied while reading so that the window values are final, and bad deletions found,
        // before the writer starts.
        if (!wmf_apply_record(reader, record)) return false;
        reader.records.push_back(std::move(record));
        at += 6 + static_cast<std::size_t>(length);
    }
}

// Takes the bytes from the lowest up and ignores the fourth: 0x000080FF gives FF, 80, 00 and so
// "#FF8000".
std::string css_color(std::uint32_t color) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (const int shift : {0, 8, 16}) {
        const unsigned byte = (color >> shift) & 0xFF;
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

// Maps a font's character set number to the encoding of its text. Null for a number not listed,
// which makes write_text use kSystemCodePage.
const char* code_page_of(std::uint8_t char_set) {
    switch (char_set) {
    case 0:
    case 2:
    case 255: return "CP1252";
    case 128: return "CP932";
    case 129: return "CP949";
    case 130: return "JOHAB";
    case 134: return "CP936";
    case 136: return "CP950";
    case 161: return "CP1253";
    case 162: return "CP1254";
    case 163: return "CP1258";
    case 177: return "CP1255";
    case 178: return "CP1256";
    case 186: return "CP1257";
    case 204: return "CP1251";
    case 222: return "CP874";
    case 238: return "CP1250";
    default: return nullptr;
    }
}

// The system's "ANSI" code page of the original setting.
constexpr const char* kSystemCodePage = "GB18030";

struct WmfPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class WmfSvgWriter {
public:
    explicit WmfSvgWriter(WmfReader& reader) : reader_(reader) {}

    // Expects a reader that wmf_parse has filled. The opening tag is written first, while the
    // window still holds the first pass's final values; replaying the records changes them again,
    // for instance by adding each offset a second time, but nothing reads them after that.
    std::string write_document() {
        std::string svg = "<svg";
        // Without a full extent the size and viewBox are left out, since a zero width or height
        // would show nothing.
        if (reader_.extent_x != 0 && reader_.extent_y != 0) {
            svg += " width='" + decimal_text(reader_.extent_x) + "px' height='" + decimal_text(reader_.extent_y) +
                   "px' viewBox='" + decimal_text(reader_.origin_x) + " " + decimal_text(reader_.origin_y) + " " +
                   decimal_text(reader_.extent_x) + " " + decimal_text(reader_.extent_y) + "'";
        }
        svg += " xmlns='http://www.w3.org/2000/svg'>\n";
        // The table must start empty but keep its length, so that the replayed creations land in
        // the same slots as in the first pass.
        for (std::optional<WmfObject>& slot : reader_.objects)
            slot.reset();
        reader_.clear_selections();
        body_.clear();
        for (const WmfRecord& record : reader_.records)
            render_record(record);
        // Hatch patterns are collected while the records are drawn, so this text is known only
        // after the loop, though it goes before the body.
        if (!defs_.empty()) svg += "<defs>\n" + defs_ + "</defs>\n\n";
        return svg + body_ + "</svg>\n";
    }

private:
    // The selected object if it is of the wanted kind; null when nothing is selected or the
    // selection is another kind, such as a pattern brush where a WmfBrush is asked for.
    template <typename Kind>
    const Kind* selected(const std::optional<std::size_t>& slot) const {
        if (!slot || *slot >= reader_.objects.size() || !reader_.objects[*slot]) return nullptr;
        return std::get_if<Kind>(&*reader_.objects[*slot]);
    }

    // Drawing state that only the SVG needs, such as colours and the current position, is kept in
    // the writer; objects and selections go through wmf_apply_record. A record too short for its
    // values is passed over without stopping the picture.
    void render_record(const WmfRecord& record) {
        const CWmfBytes& p = record.parameters;
        switch (record.function) {
        case META_SETBKMODE:
            if (const auto mode = p.u16(0)) background_mode_ = *mode;
            break;
        case META_SETPOLYFILLMODE:
            // Mode 1 is the alternate rule, which SVG calls evenodd.
            if (const auto mode = p.u16(0)) fill_rule_ = *mode == 1 ? "evenodd" : "nonzero";
            break;
        case META_SETBKCOLOR:
            if (const auto color = p.u32(0)) background_color_ = css_color(*color);
            break;
        case META_MOVETO:
            if (const auto point = point_at(p, 0, true)) position_ = *point;
            break;
        case META_LINETO:
            if (const auto point = point_at(p, 0, true)) write_line(*point);
            break;
        case META_POLYGON:
            if (auto points = point_list(p)) write_path({std::move(*points)});
            break;
        case META_POLYLINE:
            if (auto points = point_list(p)) write_polyline(*points);
            break;
        case META_POLYPOLYGON: render_poly_polygon(p); break;
        case META_EXTTEXTOUT: render_text(p); break;
        default: break;
        }
        // Creations, selections and deletions take effect here, so the next drawing record finds
        // the table as it stood at that point of the first pass. The result can be ignored, as
        // wmf_parse would have failed on the same record.
        wmf_apply_record(reader_, record);
    }

    // Single positions (move, line, text) are stored y first, the points of polygon and polyline
    // lists x first.
    static std::optional<WmfPoint> point_at(const CWmfBytes& p, std::size_t offset, bool y_first) {
        const auto first = p.i16(offset);
        const auto second = p.i16(offset + 2);
        if (!first || !second) return std::nullopt;
        return y_first ? WmfPoint{*second, *first} : WmfPoint{*first, *second};
    }

    // A count and that many (x, y) points, when the parameters hold them all.
    static std::optional<std::vector<WmfPoint>> point_list(const CWmfBytes& p) {
        const auto count = p.u16(0);
        // Each point takes 4 bytes after the 2-byte count: three points need 14 bytes. A list that
        // does not fit is rejected whole.
        if (!count || !p.holds(2, std::size_t{*count} * 4)) return std::nullopt;
        std::vector<WmfPoint> points;
        points.reserve(*count);
        for (std::size_t i = 0; i < *count; ++i)
            points.push_back(*point_at(p, 2 + 4 * i, false));
        return points;
    }

    // The layout is a count, that many polygon sizes, then the points of all polygons in one run.
    // For sizes 3 and 4 the sizes lie at offsets 2 and 4, the first polygon starts at 6 and the
    // second at 6 + 3 * 4 = 18.
    void render_poly_polygon(const CWmfBytes& p) {
        const auto count = p.u16(0);
        if (!count) return;
        std::vector<std::uint16_t> sizes;
        std::size_t at = 2;
        for (std::size_t i = 0; i < *count; ++i, at += 2) {
            const auto size = p.u16(at);
            if (!size) break;
            sizes.push_back(*size);
        }
        // With nothing after the sizes no path is written at all.
        if (!p.holds(at, 1)) return;
        std::vector<std::vector<WmfPoint>> polygons;
        for (const std::uint16_t size : sizes) {
            // A polygon that does not fit ends the list, but those read before it are still drawn.
            if (!p.holds(at, std::size_t{size} * 4)) break;
            std::vector<WmfPoint>& polygon = polygons.emplace_back();
            for (std::size_t i = 0; i < size; ++i, at += 4)
                polygon.push_back(*point_at(p, at, false));
        }
        write_path(polygons);
    }

    void render_text(const CWmfBytes& p) {
        const auto point = point_at(p, 0, true);
        const auto count = p.u16(4);
        const auto options = p.u16(6);
        if (!point || !count || !options) return;
        // Either of these option bits means that an 8-byte rectangle stands between the options
        // and the text, which moves the text from offset 8 to 16.
        const std::size_t text_at = (*options & 6) != 0 ? 16 : 8;
        if (!p.holds(text_at, std::size_t{*count})) return;
        write_text(std::string_view(reinterpret_cast<const char*>(p.data() + text_at), std::size_t{*count}),
                   *point);
    }

    void write_line(WmfPoint to) {
        body_ += "<line x1='" + decimal_text(position_.x) + "' y1='" + decimal_text(position_.y) + "' x2='" +
                 decimal_text(to.x) + "' y2='" + decimal_text(to.y) + "'";
        if (const auto stroke = stroke_style()) body_ += " style='" + *stroke + "'";
        body_ += "/>\n";
        // The end becomes the current position, so successive line records join up without a move
        // between them.
        position_ = to;
    }

    // All polygons go into one path so that the fill rule works across them: an inner outline can
    // cut a hole in an outer one, which separate paths could not do.
    void write_path(const std::vector<std::vector<WmfPoint>>& polygons) {
        const std::optional<std::string> stroke = stroke_style();
        // Called once per path, because for a hatched brush it also adds a pattern to the
        // definitions.
        const std::optional<std::string> fill = fill_style();
        body_ += "<g";
        if (stroke || fill) body_ += " style='" + stroke.value_or("") + (fill ? " " + *fill : std::string()) + "'";
        body_ += ">\n<path d='";
        bool first = true;
        for (const std::vector<WmfPoint>& polygon : polygons) {
            if (polygon.empty()) continue;
            if (!first) body_ += ' ';
            first = false;
            // Coordinate pairs after the first one following M are implied line-tos, so (0,0),
            // (10,0), (10,10) becomes "M 0 0 10 0 10 10Z", with Z closing the outline.
            body_ += 'M';
            for (const WmfPoint& point : polygon)
                body_ += " " + decimal_text(point.x) + " " + decimal_text(point.y);
            body_ += 'Z';
        }
        body_ += "'/>\n</g>\n";
    }

    void write_polyline(const std::vector<WmfPoint>& points) {
        body_ += "<polyline points='";
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i != 0) body_ += ',';
            body_ += decimal_text(points[i].x) + " " + decimal_text(points[i].y);
        }
        // fill: none is needed because SVG would otherwise fill the area between the open line and
        // its ends.
        body_ += "' style='" + stroke_style().value_or("") + " fill: none; stroke-linecap: round;'/>\n";
    }

    // The bytes are decoded by the selected font's character set, or by kSystemCodePage when no
    // font is selected or its set has no code page here.
    void write_text(std::string_view bytes, WmfPoint at) {
        const WmfFont* font = selected<WmfFont>(reader_.font);
        const char* code_page = font != nullptr ? code_page_of(font->char_set) : nullptr;
        std::string text;
        convert_to_utf8(text, bytes, code_page != nullptr ? code_page : kSystemCodePage, 1);
        body_ += "<text x='" + decimal_text(at.x) + "' y='" + decimal_text(at.y) + "'" + font_style() + ">" +
                 xml_escape(text) + "</text>\n";
    }

    std::optional<std::string> stroke_style() const {
        const WmfPen* pen = selected<WmfPen>(reader_.pen);
        // No pen selected gives no value, and the caller writes no stroke; pen style 5 is an
        // explicit "none".
        if (pen == nullptr) return std::nullopt;
        if (pen->style == 5) return "stroke: none;";
        std::string style = "stroke: " + css_color(pen->color) + "; stroke-width: " + decimal_text(pen->width) + ";";
        // Styles 1 to 4 are the dashed and dotted ones. The whole value is compared, so anything
        // else is drawn solid.
        switch (pen->style) {
        case 1: style += "stroke-dasharray: 18, 6;"; break;
        case 2: style += "stroke-dasharray: 3, 3;"; break;
        case 3: style += "stroke-dasharray: 9, 3, 3, 3;"; break;
        case 4: style += "stroke-dasharray: 9, 3, 3, 3, 3;"; break;
        default: break;
        }
        return style;
    }

    // Not const, since a hatched brush adds its pattern as a side effect. Gives no value when no
    // plain brush is selected.
    std::optional<std::string> fill_style() {
        const WmfBrush* brush = selected<WmfBrush>(reader_.brush);
        if (brush == nullptr) return std::nullopt;
        if (brush->style == 1) return "fill: none;";
        std::string style;
        if (brush->style == 0) {
            style = "fill: " + css_color(brush->color) + ";";
        } else if (brush->style == 2) {
            // A brush used for two paths gets two patterns with their own ids, because each takes
            // in the background mode and colour in force when its path is drawn.
            const std::string id = "brush" + decimal_text(++pattern_counter_);
            write_hatch_pattern(id, *brush);
            style = "fill: url(#" + id + ");";
        }
        return style + "fill-rule: " + fill_rule_ + ";";
    }

    // Defines an 8 by 8 tile that repeats in picture units. The line constants stop inside their
    // style attribute, and the colour text appended to each closes it.
    void write_hatch_pattern(const std::string& id, const WmfBrush& brush) {
        static constexpr const char* horizontal = "<line x1='0' y1='4' x2='8' y2='4' style='stroke: ";
        static constexpr const char* vertical = "<line x1='4' y1='0' x2='4' y2='8' style='stroke: ";
        static constexpr const char* forward = "<line x1='0' y1='0' x2='8' y2='8' style='stroke: ";
        static constexpr const char* backward = "<line x1='0' y1='8' x2='8' y2='0' style='stroke: ";
        defs_ += "<pattern id='" + id + "' patternUnits='userSpaceOnUse' x='0' y='0' width='8' height='8'>\n";
        // Mode 2 is the opaque background: the tile gets a filled square, written first so that
        // the lines lie on top. In other modes, or before a mode is set, the gaps stay
        // transparent.
        if (background_mode_ == 2)
            defs_ += "<rect x='0' y='0' width='8' height='8' style='fill: " +
                     (background_color_.empty() ? std::string("none") : background_color_) + "'/>\n";
        const std::string color = css_color(brush.color) + ";'/>\n";
        std::vector<const char*> lines;
        // Hatches 4 and 5 are crosses made of two of the simple lines. An unknown number leaves
        // the tile without lines.
        switch (brush.hatch) {
        case 0: lines = {horizontal}; break;
        case 1: lines = {vertical}; break;
        case 2: lines = {forward}; break;
        case 3: lines = {backward}; break;
        case 4: lines = {horizontal, vertical}; break;
        case 5: lines = {forward, backward}; break;
        default: break;
        }
        for (const char* line : lines)
            defs_ += line + color;
        defs_ += "</pattern>\n";
    }

    std::string font_style() const {
        const WmfFont* font = selected<WmfFont>(reader_.font);
        if (font == nullptr) return {};
        std::string style;
        if (font->italic != 0) style += "font-style: italic;";
        // 0 means no preference and 400 is normal, so neither needs a property.
        if (font->weight != 0 && font->weight != 400) {
            // Held to 100..900 and rounded down to a full hundred: 50 becomes 100, and 750 becomes
            // 700, which is written as bold.
            const int weight = font->weight < 100 ? 100 : font->weight > 900 ? 900 : font->weight / 100 * 100;
            style += weight == 700 ? std::string("font-weight: bold;") : "font-weight: " + decimal_text(weight) + ";";
        }
        // The sign of the height tells which measure of the font is meant; only the size is used,
        // so -16 and 16 both give 16px.
        if (font->height != 0) style += "font-size: " + decimal_text(std::abs(int{font->height})) + "px;";
        std::string_view face = font->face_name;
        // A leading @ marks the vertical variant of a font in Windows and is not part of the
        // family name.
        if (face.starts_with('@')) face.remove_prefix(1);
        std::string family = xml_escape(face);
        static constexpr const char* generic[] = {nullptr, "serif", "sans-serif", "monospace", "cursive", "fantasy"};
        // The high four bits hold the family class, used as a fallback after the face: Arial with
        // 0x22 gives "Arial,sans-serif". Entry 0 of the table is null and is kept out by the range
        // check below.
        const int kind = (font->pitch_and_family & 0xF0) >> 4;
        if (kind >= 1 && kind <= 5) family += (face.empty() ? "" : ",") + std::string(generic[kind]);
        if (!family.empty()) style += "font-family: " + family + ";";
        if (font->underline != 0 || font->strike_out != 0)
            style += std::string("text-decoration:") + (font->underline != 0 ? " underline" : "") +
                     (font->strike_out != 0 ? " overline" : "") + ";";
        return style.empty() ? std::string() : " style='" + style + "'";
    }

    // Refers to the caller's reader, which must outlive the writer and whose table, selections and
    // window it changes.
    WmfReader& reader_;
    std::string fill_rule_ = "nonzero";
    std::optional<std::uint16_t> background_mode_;
    std::string background_color_;
    // Starts at 0,0, so a line record before any move is drawn from there.
    WmfPoint position_;
    std::string defs_;
    std::int64_t pattern_counter_ = 0;
    std::string body_;
};

}  // namespace

std::string convert_wmf_to_svg(std::vector<std::uint8_t>& picture) {
    WmfReader reader;
    reader.input = CWmfBytes(picture.data(), picture.size());
    if (!wmf_parse(reader)) return std::string(kIncorrectWmf);
    // The text must be finished before the assignment below, which replaces the bytes that the
    // reader's records point into.
    const std::string svg = WmfSvgWriter(reader).write_document();
    picture.assign(svg.begin(), svg.end());
    return {};
}

}  // namespace qelt
