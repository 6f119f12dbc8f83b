#pragma once

// Camera frames as the capture layer hands them out: 32-bit BGRA, top row
// first. V4L2 cameras give packed YUYV (4:2:2, ITU-R BT.601 with studio
// range) or Motion-JPEG frames; a frame whose bytes do not make a whole
// picture of the size asked for is refused, never read past its end.

#include <cstddef>
#include <cstdint>

namespace avf
{
/// Converts a YUYV frame of width × height (rows srcStride bytes apart) into
/// BGRA rows dstStride bytes apart; false, with dst untouched, when the
/// sizes are zero or odd-width rows, or srcBytes holds fewer rows than height.
bool ConvertYUYVToBGRA(const uint8_t* src, size_t srcBytes, size_t srcStride, size_t width, size_t height, uint8_t* dst,
                       size_t dstStride);

/// Decodes a (Motion-)JPEG frame of exactly width × height into BGRA rows
/// dstStride bytes apart; false when it does not decode, or is of another
/// size (dst may then hold part of a picture).
bool DecodeMJPEGToBGRA(const uint8_t* src, size_t srcBytes, size_t width, size_t height, uint8_t* dst, size_t dstStride);
} // namespace avf
