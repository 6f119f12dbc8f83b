#pragma once

// PNG and JPEG encoding of images held in memory. Image rows are stored
// bottom-up, so the encoders write the last row in memory first. Nothing here
// keeps global state: every function may run on any thread.

#include <string>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/TextureFormats/TextureFormat.h"

class ImageReference;

/// The write function of the buffer encoders: (user pointer, bytes, count).
typedef void (*ImageWriteFunc)(void* user, unsigned char* bytes, unsigned long count);

/// Encodes RGB24 (colour type 2) or four-byte RGBA (colour type 6) pixels at
/// zlib level 1; false on a library error.
bool ConvertBufferToPNGBuffer(const unsigned char* pixels, unsigned int width, unsigned int height,
                              unsigned int rowBytes, TextureFormat format, void* user, ImageWriteFunc write);
/// Encodes RGB24 pixels at quality; false on a library error.
bool ConvertBufferToJPGBuffer(const unsigned char* pixels, unsigned int width, unsigned int height,
                              unsigned int rowBytes, int quality, void* user, ImageWriteFunc write);

/// Appends count bytes to the dynamic_array<unsigned char, 1> that user points at.
void WriteToBufferFunc(void* user, unsigned char* bytes, unsigned long count);

/// Appends the PNG of image (RGBA32 for formats with alpha, else RGB24); true when the array is not empty.
bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<unsigned char, 1>& output);
/// Appends the JPEG of image (always as RGB24); true when the array is not empty.
bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<unsigned char, 1>& output, int quality);
/// Writes the PNG of image to path; false when encoding or writing fails.
bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path);
