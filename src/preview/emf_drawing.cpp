/*
 * Converts a metafile to PNG in three steps: the header gives the pixel size, emf2svg turns the
 * bytes into SVG text, and librsvg renders that text onto a cairo surface whose PNG encoding
 * replaces the input. The size found first governs both the SVG and the surface. Each step that
 * fails ends the conversion with an error text, and the caller's bytes are replaced only after the
 * last one has succeeded. Library objects are held by owners with matching deleters, so early
 * returns release them.
 */
#include "preview/emf_drawing.h"

#include "preview/image_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

namespace qelt {

namespace {

constexpr std::uint32_t kEmfHeaderType = 1;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kEmfHeaderBytes = 88;
// The frame is in hundredths of a millimetre; pictures are drawn at 96 pixels an inch.
constexpr double kPixelsPerHundredthMillimetre = 96.0 / 2540.0;

// Little-endian, built from the highest byte down: 20 45 4D 46 reads as 0x464D4520. There is no
// bounds check, so callers make sure that four bytes follow the offset.
std::uint32_t read_u32(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[offset + i];
    return value;
}

struct PIXEL_SIZE {
    int width = 0;
    int height = 0;
};

// The frame of an EMF header in pixels, scaled down to fit kMaxConvertedSide; none for input that
// is no EMF or whose frame is empty or inverted.
std::optional<PIXEL_SIZE> emf_frame_size(const std::vector<std::uint8_t>& bytes) {
    // The length test has to come first, because the reads after it reach up to byte 43.
    if (bytes.size() < kEmfHeaderBytes || read_u32(bytes, 0) != kEmfHeaderType || read_u32(bytes, 40) != kEmfSignature)
        return std::nullopt;
    const auto frame = [&](std::size_t offset) { return static_cast<std::int32_t>(read_u32(bytes, offset)); };
    // Subtracting as doubles avoids the overflow that two extreme 32-bit edges would cause. A
    // frame from 0 to 2540 is one inch and gives 96 pixels.
    const double width = (static_cast<double>(frame(32)) - frame(24)) * kPixelsPerHundredthMillimetre;
    const double height = (static_cast<double>(frame(36)) - frame(28)) * kPixelsPerHundredthMillimetre;
    // Frames under one pixel are refused too: 20 units are about 0.76 pixels.
    if (!(width >= 1.0) || !(height >= 1.0)) return std::nullopt;
    // One factor for both sides keeps the proportions, and the cap of 1.0 means small pictures are
    // not enlarged. The lower bound of 1 below keeps the short side of a very thin picture from
    // truncating to 0.
    const double scale = std::min(1.0, kMaxConvertedSide / std::max(width, height));
    return PIXEL_SIZE{std::max(1, static_cast<int>(width * scale)), std::max(1, static_cast<int>(height * scale))};
}

std::optional<std::string> emf_to_svg(std::vector<std::uint8_t>& bytes, PIXEL_SIZE size) {
    // Elements without a namespace prefix: with one, the library closes some elements unprefixed.
    generatorOptions options{};
    options.nameSpace = nullptr;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    options.imgWidth = size.width;
    options.imgHeight = size.height;
    char* svg = nullptr;
    std::size_t svg_length = 0;
    const int result = emf2svg(reinterpret_cast<char*>(bytes.data()), bytes.size(), &svg, &svg_length, &options);
    // Owned before the result is tested, so the buffer is freed on the failure return as well.
    const std::unique_ptr<char, decltype(&std::free)> owned(svg, &std::free);
    if (result == 0 || svg == nullptr || svg_length == 0) return std::nullopt;
    return std::string(svg, svg_length);
}

struct CAIRO_SURFACE_DELETER {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CAIRO_DELETER {
    void operator()(cairo_t* cairo) const { cairo_destroy(cairo); }
};
struct GOBJECT_DELETER {
    void operator()(void* object) const { g_object_unref(object); }
};

// Cairo delivers the PNG in several pieces, in order, so each call appends.
cairo_status_t append_png_bytes(void* closure, const unsigned char* data, unsigned int length) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(closure);
    out.insert(out.end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string draw_emf_as_png(std::vector<std::uint8_t>& picture) {
    const std::optional<PIXEL_SIZE> size = emf_frame_size(picture);
    if (!size) return std::string(kErrorLoadImage);
    const std::optional<std::string> svg = emf_to_svg(picture, *size);
    if (!svg) return std::string(kErrorLoadImage);

    GError* error = nullptr;
    const std::unique_ptr<RsvgHandle, GOBJECT_DELETER> handle(
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg->data()), svg->size(), &error));
    if (error != nullptr) g_error_free(error);
    if (!handle) return std::string(kErrorLoadImage);

    const std::unique_ptr<cairo_surface_t, CAIRO_SURFACE_DELETER> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size->width, size->height));
    // Cairo reports a failed creation through the surface's status, not through a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::string(kErrorCreateStream);
    const std::unique_ptr<cairo_t, CAIRO_DELETER> cairo(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, static_cast<double>(size->width), static_cast<double>(size->height)};
    // GLib expects a null error on entry, and the earlier one may already have been freed.
    error = nullptr;
    const bool drawn = rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error);
    if (error != nullptr) g_error_free(error);
    if (!drawn) return std::string(kErrorLoadImage);

    std::vector<std::uint8_t> png;
    if (cairo_surface_write_to_png_stream(surface.get(), append_png_bytes, &png) != CAIRO_STATUS_SUCCESS)
        return std::string(kErrorSaveStream);
    picture = std::move(png);
    return {};
}

}  // namespace qelt
