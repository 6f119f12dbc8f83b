#pragma once

// The JPEG source that pulls bytes through a decoder's read function and the
// JPEG destination that writes into a memory buffer, flushing it through a
// callback when it fills.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "Runtime/Textures/ImageDecoder.h"

/// Bytes the source reads per fill.
const int kJpegSourceBufferSize = 65536;

/// Installs (or reuses) the source record on info and fills its buffer at once.
void jpeg_user_src(jpeg_decompress_struct* info, ImageDecoder::UserContext* context);

/// Installs (or reuses) the memory destination. When the buffer fills, flush
/// gets (user, buffer, bufferSize); without flush an overflow fails the
/// compression through the error exit. At the end the pending byte count is
/// added to *accumulated when given.
void jpeg_memory_dest(jpeg_compress_struct* info, unsigned char* buffer, int bufferSize, int* accumulated,
                      void* user, void (*flush)(void* user, void* bytes, int count));
void jpeg_memory_dest(jpeg_compress_struct* info, unsigned char* buffer, int bufferSize, int* accumulated);

/// The bytes written since the destination last flushed (valid after jpeg_finish_compress).
int jpeg_memory_dest_pending(jpeg_compress_struct* info);
/// The overflows counted by a destination without flush callback.
int jpeg_memory_dest_overflows(jpeg_compress_struct* info);
