// YUYV through integer BT.601 coefficients; Motion-JPEG through libjpeg
// (Debian's libjpeg-turbo), straight into BGRA with its colour-space
// extension. Cameras often leave the Huffman tables out of their frames:
// libjpeg-turbo then takes the standard ones.

#include "Platform/AVFoundation/FrameConversion.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
// After jpeglib.h: the message codes of the decoder's warnings.
#include <jerror.h>

namespace avf
{
namespace
{
inline uint8_t Clamp8(int value)
{
    return (uint8_t)(value < 0 ? 0 : (value > 255 ? 255 : value));
}

inline void StoreBGRA(uint8_t* out, int c, int d, int e)
{
    out[0] = Clamp8((298 * c + 516 * d + 128) >> 8);
    out[1] = Clamp8((298 * c - 100 * d - 208 * e + 128) >> 8);
    out[2] = Clamp8((298 * c + 409 * e + 128) >> 8);
    out[3] = 255;
}

struct JpegError
{
    jpeg_error_mgr manager;
    jmp_buf escape;
    bool cut;  // the data ended before the picture did
};

void JpegFail(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->escape, 1);
}

/// Warnings are not printed; a frame cut short is noted (the decoder fills
/// the rest with grey and goes on).
void JpegWarning(j_common_ptr info, int level)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    if (level < 0 && (error->manager.msg_code == JWRN_JPEG_EOF || error->manager.msg_code == JWRN_HIT_MARKER))
        error->cut = true;
}
} // namespace

bool ConvertYUYVToBGRA(const uint8_t* src, size_t srcBytes, size_t srcStride, size_t width, size_t height, uint8_t* dst,
                       size_t dstStride)
{
    if (src == nullptr || dst == nullptr || width == 0 || height == 0 || (width & 1) != 0 || srcStride < width * 2 ||
        dstStride < width * 4)
        return false;
    // The last row needs only its own pixels, not a whole stride.
    if (srcBytes < (height - 1) * srcStride + width * 2)
        return false;
    for (size_t r = 0; r < height; ++r)
    {
        const uint8_t* in = src + r * srcStride;
        uint8_t* out = dst + r * dstStride;
        for (size_t x = 0; x < width; x += 2, in += 4, out += 8)
        {
            const int d = in[1] - 128, e = in[3] - 128;
            StoreBGRA(out, in[0] - 16, d, e);
            StoreBGRA(out + 4, in[2] - 16, d, e);
        }
    }
    return true;
}

bool DecodeMJPEGToBGRA(const uint8_t* src, size_t srcBytes, size_t width, size_t height, uint8_t* dst, size_t dstStride)
{
    if (src == nullptr || dst == nullptr || srcBytes < 4 || width == 0 || height == 0 || dstStride < width * 4)
        return false;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegFail;
    error.manager.emit_message = JpegWarning;
    error.cut = false;
    // Everything the decoder made is let go on either way out.
    if (setjmp(error.escape))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, src, (unsigned long)srcBytes);
    bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (ok)
    {
        info.out_color_space = JCS_EXT_BGRA;
        info.dct_method = JDCT_ISLOW;
        ok = jpeg_start_decompress(&info) && info.output_width == width && info.output_height == height &&
             info.output_components == 4;
    }
    if (ok)
    {
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = dst + (size_t)info.output_scanline * dstStride;
            if (jpeg_read_scanlines(&info, &row, 1) != 1)
            {
                ok = false;
                break;
            }
        }
        // A frame that ended early was filled with grey by the decoder: refused.
        ok = ok && !error.cut;
        if (ok)
            jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return ok;
}
} // namespace avf
