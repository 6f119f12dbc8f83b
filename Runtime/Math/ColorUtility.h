#pragma once

#include <string>

#include "Runtime/Math/Color.h"

/// The largest value an RGBM-encoded channel can hold (the encoding's multiplier).
typedef int RGBMRanges;

/// Reads "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" (hexadecimal digits) or one of the
/// HTML colour names (ASCII case ignored). On failure color is opaque white.
bool TryParseHtmlColor(const std::string& text, ColorRGBA32& color);

/// Encodes a high-range colour as r, g, b scaled by a shared multiplier in a (range is
/// the largest encodable value); alpha is ignored.
ColorRGBA32 EncodeRGBM(const ColorRGBAf& color, RGBMRanges range);
/// The colour of an RGBM-encoded value, alpha 1.
ColorRGBAf DecodeRGBM(const ColorRGBA32& color, RGBMRanges range);
/// One channel of a packed pixel (selected by mask and shift) times multiplier / 510,
/// at most 255, shifted back into place.
unsigned DecodeRGBMChannel(unsigned pixel, unsigned multiplier, unsigned mask, unsigned char shift);
