#pragma once

// Test-side writers of camera frames: YUYV of chosen (Y, U, V) values and
// JPEG frames encoded with libjpeg from a BGRA picture.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace captest
{
/// A YUYV frame of width × height, every pixel (y, u, v), rows stride bytes apart.
inline std::vector<uint8_t> YuyvFrame(size_t width, size_t height, uint8_t y, uint8_t u, uint8_t v, size_t stride = 0)
{
    if (stride == 0)
        stride = width * 2;
    std::vector<uint8_t> frame(stride * height, 0);
    for (size_t r = 0; r < height; ++r)
        for (size_t x = 0; x + 1 < width; x += 2)
        {
            uint8_t* p = &frame[r * stride + x * 2];
            p[0] = y;
            p[1] = u;
            p[2] = y;
            p[3] = v;
        }
    return frame;
}

/// A baseline JPEG of a width × height picture whose pixel (x, y) is pixel(x, y, bgr).
template <class Pixel>
std::vector<uint8_t> JpegFrame(int width, int height, Pixel pixel, int quality = 95)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = (JDIMENSION)width;
    info.image_height = (JDIMENSION)height;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row((size_t)width * 4);
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < width; ++x)
        {
            pixel(x, (int)info.next_scanline, &row[(size_t)x * 4]);
            row[(size_t)x * 4 + 3] = 255;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> frame(bytes, bytes + size);
    std::free(bytes);
    return frame;
}

/// A JPEG of one flat colour.
inline std::vector<uint8_t> FlatJpeg(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    return JpegFrame(width, height, [=](int, int, uint8_t* bgr) {
        bgr[0] = b;
        bgr[1] = g;
        bgr[2] = r;
    });
}
} // namespace captest
