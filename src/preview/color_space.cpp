/*
 * Converts colours between RGB and HSL and writes RGB as hex text. RGB is the hub: convert_to goes
 * through it, so a colour space needs only its two RGB conversions to reach the others. RGB
 * channels run from 0 to 255, hue is in degrees, and saturation and lightness are percentages.
 */
#include "preview/color_space.h"

#include "preview/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qelt::ColorSpace {

void IColorSpace::convert_to(IColorSpace& target) const {
    CRGB rgb;
    to_rgb(rgb);
    target.init_from_rgb(rgb);
}

CRGB::CRGB(std::string_view text) {
    std::uint32_t packed = 0;
    // Parses leading hex digits: "FF8000" gives 255, 128 and 0. If none can be read, the channels
    // keep their initial values.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), packed, 16);
    if (error != std::errc()) return;
    r = (packed >> 16) & 0xff;
    g = (packed >> 8) & 0xff;
    b = packed & 0xff;
}

void CRGB::init_from_rgb(const CRGB& rgb) {
    r = rgb.r;
    g = rgb.g;
    b = rgb.b;
}

void CRGB::to_rgb(CRGB& rgb) const { rgb.init_from_rgb(*this); }

void CHSL::init_from_rgb(const CRGB& rgb) {
    const double red = rgb.r / 255;
    const double green = rgb.g / 255;
    const double blue = rgb.b / 255;
    const double max = std::max({red, green, blue});
    const double min = std::min({red, green, blue});
    const double lightness = (max + min) / 2;
    const double d = max - min;
    l = lightness * 100;
    // Greys have no hue, and the divisions below would divide by zero.
    if (d == 0) {
        h = 0;
        s = 0;
        return;
    }
    const double saturation = lightness < 0.5 ? d / (max + min) : d / (1 - std::fabs(2 * lightness - 1));
    double sixths = 0;
    if (red == max)
        sixths = (green - blue) / d;
    else if (green == max)
        sixths = (blue - red) / d + 2;
    else
        sixths = (red - green) / d + 4;
    // Adding 360 keeps the hue from going negative: -1 sixth is -60 degrees and becomes 300.
    h = std::fmod(sixths * 60 + 360, 360);
    s = saturation * 100;
}

void CHSL::to_rgb(CRGB& rgb) const {
    if (s == 0) {
        rgb = CRGB(l * 2.55, l * 2.55, l * 2.55);
        return;
    }
    const double saturation = s / 100;
    const double lightness = l / 100;
    const double q = lightness < 0.5 ? (saturation + 1) * lightness : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    const double turn = h / 360;
    // Red and blue sit a third of a turn either side of green on the same curve.
    rgb = CRGB(hue_to_rgb(p, q, turn + 1.0 / 3) * 255, hue_to_rgb(p, q, turn) * 255,
               hue_to_rgb(p, q, turn - 1.0 / 3) * 255);
}

double hue_to_rgb(double p, double q, double t) {
    // One step of wrapping is enough for a hue within one turn, shifted by a third.
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (6 * t < 1) return p + (q - p) * 6 * t;
    if (2 * t < 1) return q;
    if (3 * t < 2) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// The same curve as hue_to_rgb, with the hue counted in sixths of a turn from 0 to 6.
double hue_sextant_to_rgb(double p, double q, double h) {
    if (h < 0) h += 6;
    if (h >= 6) h -= 6;
    if (h < 1) return p + (q - p) * h;
    if (h < 3) return q;
    if (h < 4) return p + (q - p) * (4 - h);
    return p;
}

unsigned channel_byte(double value) {
    // Beyond these bounds the truncation to int would be undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return 0;
    // Keeps the low eight bits instead of clamping: 255.9 gives 255, 256 gives 0 and -1 gives 255.
    return static_cast<unsigned>(static_cast<std::int32_t>(value)) & 0xffu;
}

}  // namespace qelt::ColorSpace

namespace qelt {

std::string format_rgb_hex(const ColorSpace::CRGB& rgb) {
    const std::uint32_t packed = (ColorSpace::channel_byte(rgb.r) << 16) | (ColorSpace::channel_byte(rgb.g) << 8) |
                                 ColorSpace::channel_byte(rgb.b);
    std::string hex;
    append_hex(hex, packed);
    // The packed value fits in 24 bits, so six digits suffice; 0x00FF00 has four significant
    // digits and gets two zeros in front.
    return std::string(6 - hex.size(), '0') + hex;
}

}  // namespace qelt
