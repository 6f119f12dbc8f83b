#include "Runtime/Textures/ImageDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Textures/JpegDataManagers.h"

// The functions here that call setjmp hold no objects with destructors: a
// library error jumps back over every frame in between.

// ---------------------------------------------------------------- base

ImageDecoder::ImageDecoder()
    : m_Error(false), m_Width(0), m_Height(0), m_MemoryData(nullptr), m_MemoryRemaining(0), m_DataSize(0),
      m_MaxPixelCount(0)
{
    m_Context.user = nullptr;
    m_Context.read = nullptr;
}

void ImageDecoder::SetData(const unsigned char* data, unsigned int size)
{
    if (data == nullptr)
    {
        SetError();
        return;
    }
    m_MemoryData = data;
    m_MemoryRemaining = size;
    m_DataSize = size;
    SetReadFunc(this, &ImageDecoder::MemoryReadFunc);
}

void ImageDecoder::SetReadFunc(void* user, ReadFunc read)
{
    m_Context.user = user;
    m_Context.read = read;
    InitDecoder();
}

unsigned long ImageDecoder::MemoryReadFunc(void* user, unsigned char* destination, unsigned long count)
{
    ImageDecoder* decoder = (ImageDecoder*)user;
    const unsigned long n = count < decoder->m_MemoryRemaining ? count : decoder->m_MemoryRemaining;
    if (n != 0)
        memcpy(destination, decoder->m_MemoryData, n);
    decoder->m_MemoryData += n;
    decoder->m_MemoryRemaining -= n;
    return n;
}

void ImageDecoder::SetError()
{
    m_Error = true;
    m_Width = 0;
    m_Height = 0;
}

bool ImageDecoder::AcceptsImageSize(const char* kind, uint64_t minimumDataBytes)
{
    if (m_DataSize != 0 && m_DataSize < minimumDataBytes)
    {
        m_Refusal = Format("The %s header asks for %u x %u pixels, more than its %llu bytes of data can hold", kind,
                           m_Width, m_Height, (unsigned long long)m_DataSize);
        return false;
    }
    const uint64_t pixels = (uint64_t)m_Width * (uint64_t)m_Height;
    if (m_MaxPixelCount != 0 && pixels > m_MaxPixelCount)
    {
        m_Refusal = Format("The %s image is %u x %u pixels, more than the %llu pixels this load accepts", kind,
                           m_Width, m_Height, (unsigned long long)m_MaxPixelCount);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- PNG

namespace
{
void PngDiscardWarning(png_structp, png_const_charp)
{
}

void LibpngReadFuncWrapper(png_structp png, png_bytep destination, size_t count)
{
    ImageDecoder::UserContext* context = (ImageDecoder::UserContext*)png_get_io_ptr(png);
    const unsigned long got = context->read(context->user, destination, count);
    if (got < count)
        png_error(png, "Read Error");
}

/// Reads the header; may jump out through the library's error path.
void ReadPngHeader(png_structp png, png_infop info, ImageDecoder::UserContext* context, unsigned& width,
                   unsigned& height)
{
    png_set_read_fn(png, context, LibpngReadFuncWrapper);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
}

/// The least bytes of any PNG file of the header's size: the rows as stored,
/// each with its filter byte (interlacing only adds to them), deflated at
/// deflate's best, 1032 bytes to one (a 258-byte match in two bits).
uint64_t MinimumPngBytes(png_structp png, png_infop info, unsigned height)
{
    const uint64_t rows = (uint64_t)height * (1 + (uint64_t)png_get_rowbytes(png, info));
    return rows / 1032;
}

/// Sets the transformations for format; false for a format the decoder cannot produce.
bool SetPngTransforms(png_structp png, png_infop info, TextureFormat format, bool computeCrc)
{
    const int colorType = png_get_color_type(png, info);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
        case kTexFormatBGRA32:
            png_set_bgr(png);
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        case kTexFormatARGB32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            png_set_swap_alpha(png);
            break;
        case kTexFormatRGBA32:
            if (!hasAlpha)
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            break;
        default:
            return false;
    }
    png_set_strip_16(png);
    png_set_packing(png);
    if (!computeCrc)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    double fileGamma;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    return true;
}

/// Reads every pass of rows into the row pointers; may jump out.
void ReadPngRows(png_structp png, png_infop info, png_bytep* rows, unsigned height)
{
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    png_read_end(png, info);
}
} // namespace

void PngDecoder::Fail()
{
    Cleanup();
    SetError();
}

void PngDecoder::Cleanup()
{
    if (m_Png != nullptr)
    {
        png_infopp info = m_Info != nullptr ? &m_Info : nullptr;
        png_destroy_read_struct(&m_Png, info, nullptr);
    }
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::InitDecoder()
{
    m_Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngDiscardWarning);
    if (m_Png != nullptr)
        m_Info = png_create_info_struct(m_Png);
    if (m_Png == nullptr || m_Info == nullptr)
    {
        Fail();
        return;
    }
    if (setjmp(png_jmpbuf(m_Png)))
    {
        Fail();
        return;
    }
    ReadPngHeader(m_Png, m_Info, &m_Context, m_Width, m_Height);
    if (!AcceptsImageSize("PNG", MinimumPngBytes(m_Png, m_Info, m_Height)))
        Fail();
}

void PngDecoder::DecodePixelsImpl(unsigned char* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Error || m_Png == nullptr)
        return;
    const unsigned height = m_Height;
    png_bytep* rows = (png_bytep*)ORVEL_MALLOC(kMemTempAlloc, sizeof(png_bytep) * (height ? height : 1));
    for (unsigned i = 0; i < height; ++i)
        rows[i] = destination + (ptrdiff_t)(flip ? height - 1 - i : i) * rowBytes;

    if (setjmp(png_jmpbuf(m_Png)))
    {
        ORVEL_FREE(kMemTempAlloc, rows);
        Fail();
        return;
    }
    if (!SetPngTransforms(m_Png, m_Info, format, m_ComputeCrc))
    {
        ORVEL_FREE(kMemTempAlloc, rows);
        Fail();
        return;
    }
    ReadPngRows(m_Png, m_Info, rows, height);
    // The running CRC lives inside the library's read record, which the shared
    // library does not expose.
    m_Crc = 0;
    ORVEL_FREE(kMemTempAlloc, rows);
}

// ---------------------------------------------------------------- JPEG

struct JpegDecoder::ErrorRecord
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JpegDecoder::ErrorExit(jpeg_common_struct* info)
{
    (*info->err->output_message)(info);
    ErrorRecord* record = (ErrorRecord*)info->err;
    longjmp(record->jump, 1);
}

void JpegDecoder::Cleanup()
{
    if (m_Decompress != nullptr)
    {
        jpeg_destroy_decompress(m_Decompress);
        delete m_Decompress;
    }
    delete m_ErrorRecord;
    m_Decompress = nullptr;
    m_ErrorRecord = nullptr;
}

void JpegDecoder::Fail()
{
    Cleanup();
    SetError();
}

namespace
{
/// Creates the decompressor and reads the header; may jump out.
bool ReadJpegHeader(jpeg_decompress_struct* info, ImageDecoder::UserContext* context)
{
    jpeg_create_decompress(info);
    jpeg_user_src(info, context);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK && info->image_height != 0;
}

/// Blocks of the largest component an arithmetic-coded file may code per byte
/// of data. The adaptive coder has no least cost per block: a flat image of
/// 16000 x 16000 fits in 183 bytes. A bound of our own: one byte for every 256
/// blocks (a 32nd of a bit per block, where Huffman coding must spend a whole
/// bit), far below what any photograph or drawing codes to; a 183-byte file
/// then holds at most 3 megapixels instead of the loader's 256.
const uint64_t kArithmeticBlocksPerByte = 256;

/// The least bytes of any JPEG file of the header's frame. Huffman coding
/// spends a bit at least on the DC term of every 8 x 8 block of every
/// component (every scan that codes DC terms codes all blocks of its
/// components); arithmetic coding can spend much less, and is held to the
/// bound above.
uint64_t MinimumJpegBytes(const jpeg_decompress_struct& info)
{
    uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks = std::max(blocks, (uint64_t)info.comp_info[i].width_in_blocks * info.comp_info[i].height_in_blocks);
    return info.arith_code ? blocks / kArithmeticBlocksPerByte : blocks / 8;
}

bool JpegColorSpace(TextureFormat format, J_COLOR_SPACE& space)
{
    switch (format)
    {
        case kTexFormatRGB24: space = JCS_RGB; return true;
        case kTexFormatRGBA32: space = JCS_EXT_RGBA; return true;
        case kTexFormatARGB32: space = JCS_EXT_ARGB; return true;
        case kTexFormatBGR24: space = JCS_EXT_BGR; return true;
        case kTexFormatBGRA32: space = JCS_EXT_BGRA; return true;
        default: return false;
    }
}

/// Decompresses every scanline; may jump out. False when decompression does not start.
bool ReadJpegRows(jpeg_decompress_struct* info, unsigned char* destination, int rowBytes, bool flip,
                  unsigned headerHeight)
{
    if (!jpeg_start_decompress(info))
        return false;
    while (info->output_scanline < info->output_height)
    {
        const unsigned line = info->output_scanline;
        if (line >= headerHeight)
            break;
        JSAMPROW row = destination + (ptrdiff_t)(flip ? headerHeight - 1 - line : line) * rowBytes;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}
} // namespace

void JpegDecoder::InitDecoder()
{
    m_Decompress = new jpeg_decompress_struct;
    m_ErrorRecord = new ErrorRecord;
    memset(m_Decompress, 0, sizeof(*m_Decompress));
    memset(m_ErrorRecord, 0, sizeof(*m_ErrorRecord));
    m_Decompress->err = jpeg_std_error(&m_ErrorRecord->manager);
    m_ErrorRecord->manager.error_exit = &JpegDecoder::ErrorExit;
    if (setjmp(m_ErrorRecord->jump))
    {
        Fail();
        return;
    }
    if (!ReadJpegHeader(m_Decompress, &m_Context))
    {
        Fail();
        return;
    }
    m_Width = m_Decompress->image_width;
    m_Height = m_Decompress->image_height;
    if (!AcceptsImageSize("JPEG", MinimumJpegBytes(*m_Decompress)))
        Fail();
}

void JpegDecoder::DecodePixelsImpl(unsigned char* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Error || m_Decompress == nullptr)
        return;
    if (setjmp(m_ErrorRecord->jump))
    {
        Fail();
        return;
    }
    J_COLOR_SPACE space;
    if (!JpegColorSpace(format, space))
    {
        Fail();
        return;
    }
    m_Decompress->out_color_space = space;
    if (!ReadJpegRows(m_Decompress, destination, rowBytes, flip, m_Height))
    {
        Fail();
        return;
    }
    Cleanup();
}
