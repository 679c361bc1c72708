#pragma once
// The two colour spaces the DrawingML colour modifiers work in: RGB channels on 0–255 and hue,
// saturation and lightness (degrees, percent, percent). Each converts to and from RGB.

#include <string>
#include <string_view>

namespace qelt::ColorSpace {

struct CRGB;

struct IColorSpace {
    virtual ~IColorSpace() = default;
    virtual void init_from_rgb(const CRGB& rgb) = 0;
    virtual void to_rgb(CRGB& rgb) const = 0;
    // Through RGB: this colour written into `target`.
    void convert_to(IColorSpace& target) const;
};

struct CRGB : IColorSpace {
    CRGB() = default;
    CRGB(double red, double green, double blue) : r(red), g(green), b(blue) {}
    // The leading hexadecimal digits of the text as one packed value, red in bits 16–23; a text
    // that starts with no digit or overflows 32 bits gives black. Callers hand it colour texts
    // already checked to be six digits.
    explicit CRGB(std::string_view text);

    void init_from_rgb(const CRGB& rgb) override;
    void to_rgb(CRGB& rgb) const override;

    double r = 0;
    double g = 0;
    double b = 0;
};

struct CHSL : IColorSpace {
    void init_from_rgb(const CRGB& rgb) override;
    void to_rgb(CRGB& rgb) const override;

    double h = 0;  // 0 up to 360
    double s = 0;  // 0–100
    double l = 0;  // 0–100
};

// The channel function of the HSL conversion, t a fraction of the full turn.
double hue_to_rgb(double p, double q, double t);
// The same with the hue in sixths of a turn.
double hue_sextant_to_rgb(double p, double q, double h);

// A channel value as a byte: truncated toward zero, low eight bits kept. Values that no 32-bit
// integer holds (not finite, out of range) give 0.
unsigned channel_byte(double value);

}  // namespace qelt::ColorSpace

namespace qelt {

// Six lower-case hexadecimal digits of the three channel bytes, red first.
std::string format_rgb_hex(const ColorSpace::CRGB& rgb);

}  // namespace qelt
