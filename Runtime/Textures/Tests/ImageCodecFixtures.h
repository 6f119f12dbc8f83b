#pragma once

// PNG and JPEG files made and read with libpng and libjpeg directly, for the
// codec tests, the decoder fuzz seeds and the codec benchmarks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace codecfixtures
{
struct PngLayout
{
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlace = false;
    std::vector<png_color> palette;
    std::vector<uint8_t> trns;
    /// Rows as the file stores them, first row first, packed at the bit depth.
    std::vector<uint8_t> pixels;
};

inline void AppendBytes(png_structp png, png_bytep bytes, size_t count)
{
    std::vector<uint8_t>* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
    out->insert(out->end(), bytes, bytes + count);
}

inline void NoFlush(png_structp)
{
}

inline std::vector<uint8_t> WritePng(const PngLayout& layout)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), (int)layout.palette.size());
    if (!layout.trns.empty())
        png_set_tRNS(png, info, layout.trns.data(), (int)layout.trns.size(), nullptr);
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(layout.height);
    for (int y = 0; y < layout.height; ++y)
        rows[y] = (png_bytep)layout.pixels.data() + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

/// An 8-bit RGB PNG of the given pixels (top row first).
inline std::vector<uint8_t> WriteRgbPng(int width, int height, const std::vector<uint8_t>& rgb)
{
    PngLayout layout;
    layout.width = width;
    layout.height = height;
    layout.pixels = rgb;
    return WritePng(layout);
}

/// A PNG that is all header: the signature, the IHDR of a width x height
/// 8-bit RGB image, then an IDAT holding dataBytes zero bytes and IEND (the
/// data chunks' checksums are not right; the header's is).
inline std::vector<uint8_t> WritePngHeader(uint32_t width, uint32_t height, size_t dataBytes = 8)
{
    // The signature and IHDR of a 1 x 1 image, given the size asked for.
    std::vector<uint8_t> out = WriteRgbPng(1, 1, {0, 0, 0});
    out.resize(8 + 25);
    const uint8_t size[8] = {(uint8_t)(width >> 24),  (uint8_t)(width >> 16),  (uint8_t)(width >> 8),  (uint8_t)width,
                             (uint8_t)(height >> 24), (uint8_t)(height >> 16), (uint8_t)(height >> 8), (uint8_t)height};
    memcpy(out.data() + 16, size, 8);
    const uint32_t crc = (uint32_t)crc32(0, out.data() + 12, 17);
    const uint8_t crcBytes[4] = {(uint8_t)(crc >> 24), (uint8_t)(crc >> 16), (uint8_t)(crc >> 8), (uint8_t)crc};
    memcpy(out.data() + 29, crcBytes, 4);
    auto chunk = [&out](const char* type, size_t length) {
        const uint8_t header[8] = {(uint8_t)(length >> 24), (uint8_t)(length >> 16), (uint8_t)(length >> 8),
                                   (uint8_t)length, (uint8_t)type[0], (uint8_t)type[1], (uint8_t)type[2],
                                   (uint8_t)type[3]};
        out.insert(out.end(), header, header + 8);
        out.insert(out.end(), length + 4, 0);
    };
    chunk("IDAT", dataBytes);
    chunk("IEND", 0);
    return out;
}

struct DecodedPng
{
    int width = 0;
    int height = 0;
    int colorType = -1;
    /// RGBA rows, first file row first.
    std::vector<uint8_t> rgba;

    /// The red, green and blue of the pixel at x, y counted from the bottom row.
    std::vector<int> RgbFromBottom(int x, int y) const
    {
        const uint8_t* p = &rgba[((size_t)(height - 1 - y) * width + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    }
};

inline DecodedPng ReadPng(const std::vector<uint8_t>& bytes)
{
    DecodedPng result;
    if (bytes.size() >= 26)
        result.colorType = bytes[25];
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return result;
    image.format = PNG_FORMAT_RGBA;
    result.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr))
    {
        result.rgba.clear();
        return result;
    }
    result.width = (int)image.width;
    result.height = (int)image.height;
    return result;
}

/// The PNG file at path, decoded (width 0 when it cannot be read).
inline DecodedPng ReadPngFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[65536];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + count);
        fclose(file);
    }
    return ReadPng(bytes);
}

/// A baseline JPEG of RGB pixels (top row first); with arithmetic, the
/// sequential arithmetic-coded form instead.
inline std::vector<uint8_t> WriteJpeg(int width, int height, const std::vector<uint8_t>& rgb, int quality = 95,
                                      bool arithmetic = false)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < height; ++y)
    {
        JSAMPROW row = (JSAMPROW)rgb.data() + (size_t)y * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

/// jpeg with the image size in its frame header changed to width x height
/// (the coded data is left as it is).
inline std::vector<uint8_t> WithJpegFrameSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height)
{
    // Segments from the one after the start-of-image marker: FF, the marker, a big-endian length.
    for (size_t i = 2; i + 9 < jpeg.size() && jpeg[i] == 0xFF;)
    {
        const uint8_t marker = jpeg[i + 1];
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        {
            jpeg[i + 5] = (uint8_t)(height >> 8), jpeg[i + 6] = (uint8_t)height;
            jpeg[i + 7] = (uint8_t)(width >> 8), jpeg[i + 8] = (uint8_t)width;
            break;
        }
        i += 2 + ((size_t)jpeg[i + 2] << 8 | jpeg[i + 3]);
    }
    return jpeg;
}

struct DecodedJpeg
{
    int width = 0;
    int height = 0;
    int components = 0;
    /// RGB rows, first file row first.
    std::vector<uint8_t> rgb;
};

inline DecodedJpeg ReadJpeg(const std::vector<uint8_t>& bytes)
{
    DecodedJpeg result;
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    result.components = info.num_components;
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    result.width = (int)info.output_width;
    result.height = (int)info.output_height;
    result.rgb.resize((size_t)result.width * result.height * 3);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = result.rgb.data() + (size_t)info.output_scanline * result.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return result;
}

/// Smooth RGB content that survives JPEG well: a gradient.
inline std::vector<uint8_t> Gradient(int width, int height)
{
    std::vector<uint8_t> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &rgb[((size_t)y * width + x) * 3];
            p[0] = (uint8_t)(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = (uint8_t)(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = 128;
        }
    }
    return rgb;
}
}
