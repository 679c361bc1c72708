/*
 * Checks the conversion of EMF metafiles to PNG and of WMF metafiles to SVG. Both functions
 * replace the bytes they are given and return an error text, empty on success. The results are
 * decoded through cairo, the SVG after the rsvg-convert program has drawn it, and judged by size
 * and by a few pixels. Input comes from picture files in the test data and from a minimal metafile
 * built in memory.
 */
#include "preview/image_conversion.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "preview/wmf_to_svg.h"
#include "testing/temp_dir.h"

namespace qelt {
namespace {

std::vector<std::uint8_t> fixture(const char* name) {
    const std::string bytes = testing::read_file_bytes(testing::test_data_dir() / "preview" / name);
    return {bytes.begin(), bytes.end()};
}

// The reading position over bytes owned by the caller, who must keep them alive while cairo reads.
struct PNG_READER {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

// Cairo wants exactly the requested number of bytes, so a short remainder is an error and not a
// partial read. The subtraction cannot wrap, because the position moves only after this check and
// so never passes the size.
cairo_status_t read_png_bytes(void* closure, unsigned char* data, unsigned int length) {
    auto& reader = *static_cast<PNG_READER*>(closure);
    if (reader.bytes->size() - reader.at < length) return CAIRO_STATUS_READ_ERROR;
    std::copy_n(reader.bytes->begin() + static_cast<std::ptrdiff_t>(reader.at), length, data);
    reader.at += length;
    return CAIRO_STATUS_SUCCESS;
}

using SURFACE = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The stream is read completely during the call, so the reader and the bytes may go afterwards.
// Cairo reports bad data through the status of the surface it returns, not through a null pointer,
// so callers check that status before using the pixels.
SURFACE decode_png(const std::vector<std::uint8_t>& png) {
    PNG_READER reader{&png};
    return SURFACE(cairo_image_surface_create_from_png_stream(read_png_bytes, &reader), &cairo_surface_destroy);
}

// The pixel as 0xRRGGBB (the surface holds premultiplied ARGB words).
std::uint32_t pixel(cairo_surface_t* surface, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    std::uint32_t word = 0;
    // Cairo stores each pixel as a 32-bit word in the machine's byte order, so copying the four
    // bytes into a word gives the right value on either order. Rows are a stride apart, which may
    // be more than four times the width. The mask drops alpha, so only opaque pixels give their
    // plain colour.
    std::copy_n(row + 4 * x, 4, reinterpret_cast<unsigned char*>(&word));
    return word & 0xFFFFFF;
}

TEST(ImageConversion, LibreOfficeMetafileBecomesAPngOfItsFrame) {
    std::vector<std::uint8_t> picture = fixture("picture.emf");
    ASSERT_FALSE(picture.empty());
    ASSERT_EQ(convert_image_to_png(picture), "");
    ASSERT_GE(picture.size(), 8u);
    EXPECT_EQ(std::string(picture.begin(), picture.begin() + 8), "\x89PNG\r\n\x1a\n");
    const SURFACE surface = decode_png(picture);
    ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    // Cairo asks for a flush before the pixel memory is read directly.
    cairo_surface_flush(surface.get());
    // The frame is 49.93 mm by 23.47 mm: 188 by 88 pixels at 96 pixels an inch.
    EXPECT_EQ(cairo_image_surface_get_width(surface.get()), 188);
    // Fractions of a pixel are dropped: 23.47 / 25.4 * 96 is 88.7 and gives 88.
    EXPECT_EQ(cairo_image_surface_get_height(surface.get()), 88);
    EXPECT_EQ(pixel(surface.get(), 60, 35), 0xFF8000u);  // the rectangle's fill
    EXPECT_EQ(pixel(surface.get(), 5, 35), 0x0000FFu);   // its outline
}

// An EMF of a header record with that frame (hundredths of a millimetre) and an end record.
std::vector<std::uint8_t> empty_metafile(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    std::vector<std::uint8_t> bytes;
    // Writes the lowest byte first, as the format requires, whatever the byte order of the
    // machine.
    const auto u32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // The header is 22 values of 4 bytes, which makes the 88 given here as its size; these six,
    // the four of the frame and the twelve after it must keep adding up to that.
    for (const std::uint32_t value : {1u, 88u, 0u, 0u, 100u, 100u})
        u32(value);
    for (const std::int32_t value : {left, top, right, bottom})
        u32(static_cast<std::uint32_t>(value));
    // The 108 is the whole length, 88 for the header and 20 for the end record, and the 2 counts
    // the records. Adding a record means changing both.
    for (const std::uint32_t value : {0x464D4520u, 0x10000u, 108u, 2u, 1u, 0u, 0u, 0u, 1920u, 1080u, 508u, 286u})
        u32(value);
    // Five values make the 20 bytes that the record states both as its second value and as its
    // last.
    for (const std::uint32_t value : {14u, 20u, 0u, 16u, 20u})
        u32(value);
    return bytes;
}

// For sizes below the input's only; a larger size would append zeros. A size of 60 ends inside the
// 88-byte header.
std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(ImageConversion, SizesAndRefusals) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> input;
        std::string error;
        int width, height;
    };
    // A frame of 2540 hundredths of a millimetre is one inch, so 96 pixels. The large frame would
    // be 96000 by 48000 pixels and is brought down to 4096 on its longer side, which leaves 2048
    // for the other.
    const Case cases[] = {
        {"a frame of one inch square", empty_metafile(0, 0, 2540, 2540), "", 96, 96},
        {"a frame beyond the largest side keeps its aspect ratio", empty_metafile(0, 0, 2540000, 1270000), "", 4096,
         2048},
        {"an empty frame", empty_metafile(100, 100, 100, 2000), "Error load image.", 0, 0},
        {"an inverted frame", empty_metafile(0, 2000, 2000, 0), "Error load image.", 0, 0},
        {"nothing", {}, "Error load image.", 0, 0},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, "Error load image.", 0, 0},
        {"a metafile cut inside its header", cut(empty_metafile(0, 0, 2540, 2540), 60), "Error load image.", 0, 0},
        // Found by fuzzing: its text makes the SVG library abort the process that draws it.
        {"a metafile that makes the drawing library abort", fixture("svg_renderer_abort.emf"), "Error load image.", 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The conversion works in place, so it gets a copy and the row keeps the original for the
        // comparison below.
        std::vector<std::uint8_t> picture = c.input;
        EXPECT_EQ(convert_image_to_png(picture), c.error);
        if (!c.error.empty()) {
            // After a failure the caller still holds the unchanged input.
            EXPECT_EQ(picture, c.input);
            continue;
        }
        const SURFACE surface = decode_png(picture);
        ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(surface.get()), c.width);
        EXPECT_EQ(cairo_image_surface_get_height(surface.get()), c.height);
    }
}

TEST(ImageConversion, LibreOfficeWindowsMetafileRendersAsSvg) {
    std::vector<std::uint8_t> picture = fixture("picture.wmf");
    ASSERT_FALSE(picture.empty());
    ASSERT_EQ(convert_wmf_to_svg(picture), "");
    const testing::TempDir folder;
    testing::write_file_bytes(folder / "picture.svg", std::string(picture.begin(), picture.end()));
    const std::string command = "rsvg-convert -o '" + (folder / "picture.png").string() + "' '" +
                                (folder / "picture.svg").string() + "'";
    // Needs rsvg-convert on the search path; a missing program gives a non-zero result and fails
    // the test here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string png = testing::read_file_bytes(folder / "picture.png");
    const SURFACE surface = decode_png({png.begin(), png.end()});
    ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(surface.get());
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
    // The rectangle's fill lies a third across and a third down.
    EXPECT_EQ(pixel(surface.get(), width / 3, height / 3), 0xFF8000u);
}

}  // namespace
}  // namespace qelt
