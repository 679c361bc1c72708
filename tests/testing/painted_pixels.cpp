/*
 * Decodes a PNG through cairo and counts the pixels whose alpha is not zero.
 */
#include "testing/painted_pixels.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace qelt::testing {

int painted_pixels(const std::filesystem::path& png) {
    using SURFACE = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
    const SURFACE surface(cairo_image_surface_create_from_png(png.c_str()), &cairo_surface_destroy);
    // Cairo reports a failed load through an error surface rather than null, so the status
    // decides.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return 0;
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    int painted = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface.get()); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface.get()); ++x) {
            std::uint32_t word = 0;
            // Rows are stride bytes apart, which can exceed 4 * width. Alpha is the top byte of
            // the native-endian word: 0x80400000 counts, 0x00000000 does not.
            std::copy_n(data + y * stride + 4 * x, 4, reinterpret_cast<unsigned char*>(&word));
            if (word >> 24 != 0) ++painted;
        }
    }
    return painted;
}

}  // namespace qelt::testing
