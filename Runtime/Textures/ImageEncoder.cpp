/*
 * Encodes images as PNG or JPEG through libpng and libjpeg and hands the compressed bytes to a
 * caller's write function as they are produced. The image functions first bring the pixels into a
 * layout the encoder takes, then run the buffer functions with a writer that appends to a byte
 * array; the file function saves that array. Rows go out from the last in memory to the first.
 * Library errors jump back to the buffer functions, which free the library records and return
 * false, by which time part of the output may already have been delivered.
 */
#include "Runtime/Textures/ImageEncoder.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/TextureFormats/Image.h"
#include "Runtime/Textures/JpegDataManagers.h"

// The functions here that call setjmp hold no objects with destructors: a
// library error jumps back over every frame in between.

namespace
{
const int kJpegStagingBufferSize = 65535;

// Both libraries carry a single pointer to their callbacks, so this pairs the caller's pointer
// with its function. It lives on the buffer function's stack, which outlasts the encoding.
struct WriteTarget
{
    void* user;
    ImageWriteFunc write;
};

void PngWriteToMemoryFunc(png_structp png, png_bytep bytes, size_t count)
{
    WriteTarget* target = (WriteTarget*)png_get_io_ptr(png);
    target->write(target->user, bytes, count);
}

// Nothing is held back here, so there is nothing to flush. A null function instead would make
// libpng use its default flush, which treats the pointer as a FILE.
void PngWriteFlushFunc(png_structp)
{
}

/// Writes header, rows (last in memory first) and end; may jump out.
void WritePng(png_structp png, png_infop info, WriteTarget* target, const unsigned char* pixels, unsigned width,
              unsigned height, unsigned rowBytes, TextureFormat format)
{
    png_set_write_fn(png, target, PngWriteToMemoryFunc, PngWriteFlushFunc);
    // The fastest deflate level; PNG is lossless, so this costs file size only.
    png_set_compression_level(png, 1);
    // Every row with the Sub filter: choosing among all five filters per row
    // took about 40% of the encoding of a rendered picture (a screenshot the
    // quit waits for), and the files came out no smaller.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    // Any format but RGB24 is declared as four-channel RGBA, so the pixels must really be RGB24 or
    // RGBA32.
    png_set_IHDR(png, info, width, height, 8, format == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The test comes before the decrement, so the unsigned counter ends cleanly: height 3 writes
    // rows 2, 1, 0, and height 0 writes none.
    for (unsigned row = height; row-- > 0;)
        png_write_row(png, pixels + (size_t)row * rowBytes);
    png_write_end(png, info);
}

struct JpegEncodeError
{
    // Must stay the first member: the error exit casts the library's pointer to the manager back
    // to the whole record.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Must not return to libjpeg; the library's own default would end the process.
void JpegEncodeErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(((JpegEncodeError*)info->err)->jump, 1);
}

void JpgWriteToBufferFunc(void* user, void* bytes, int count)
{
    WriteTarget* target = (WriteTarget*)user;
    target->write(target->user, (unsigned char*)bytes, (unsigned long)count);
}

/// Compresses every row (last in memory first); may jump out.
void WriteJpeg(jpeg_compress_struct* info, const unsigned char* pixels, unsigned width, unsigned height,
               unsigned rowBytes, int quality)
{
    info->image_width = width;
    info->image_height = height;
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so the input fields come first and the quality
    // after it.
    jpeg_set_defaults(info);
    jpeg_set_quality(info, quality, FALSE);
    jpeg_start_compress(info, TRUE);
    for (unsigned row = height; row-- > 0;)
    {
        JSAMPROW line = (JSAMPROW)(pixels + (size_t)row * rowBytes);
        jpeg_write_scanlines(info, &line, 1);
    }
    jpeg_finish_compress(info);
}

/// The pixels of image in format: image itself, or a converted copy in scratch.
const ImageReference& InFormat(const ImageReference& image, TextureFormat format, Image& scratch)
{
    // The result refers to image or scratch, so both must outlive its use.
    if (image.GetFormat() == format)
        return image;
    scratch.SetImage(image.GetWidth(), image.GetHeight(), format, true);
    scratch.BlitImage(image, ImageReference::kBlitCopy);
    return scratch;
}
} // namespace

bool ConvertBufferToPNGBuffer(const unsigned char* pixels, unsigned int width, unsigned int height,
                              unsigned int rowBytes, TextureFormat format, void* user, ImageWriteFunc write)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr)
    {
        // png may be null here, which the library accepts.
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    WriteTarget target = {user, write};
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    WritePng(png, info, &target, pixels, width, height, rowBytes, format);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ConvertBufferToJPGBuffer(const unsigned char* pixels, unsigned int width, unsigned int height,
                              unsigned int rowBytes, int quality, void* user, ImageWriteFunc write)
{
    jpeg_compress_struct* info = new jpeg_compress_struct;
    JpegEncodeError* error = new JpegEncodeError;
    // Zeroed so that the destroy call below also works when creation fails before anything is
    // allocated.
    memset(info, 0, sizeof(*info));
    info->err = jpeg_std_error(&error->manager);
    error->manager.error_exit = JpegEncodeErrorExit;
    unsigned char* staging = (unsigned char*)ORVEL_MALLOC_ALIGNED(kMemMallocFree, kJpegStagingBufferSize, 16);
    WriteTarget target = {user, write};
    // Changed after setjmp, so volatile keeps its value defined after a jump.
    volatile bool ok = false;
    if (setjmp(error->jump) == 0)
    {
        jpeg_create_compress(info);
        jpeg_memory_dest(info, staging, kJpegStagingBufferSize, nullptr, &target, JpgWriteToBufferFunc);
        WriteJpeg(info, pixels, width, height, rowBytes, quality);
        // Finishing can leave a last, partly filled buffer; those bytes are delivered here.
        const int pending = jpeg_memory_dest_pending(info);
        if (pending > 0)
            write(user, staging, (unsigned long)pending);
        ok = true;
    }
    // Success and error both arrive here, so everything is released once.
    jpeg_destroy_compress(info);
    ORVEL_FREE(kMemMallocFree, staging);
    delete error;
    delete info;
    return ok;
}

void WriteToBufferFunc(void* user, unsigned char* bytes, unsigned long count)
{
    dynamic_array<unsigned char, 1>& array = *(dynamic_array<unsigned char, 1>*)user;
    const size_t size = array.size();
    if (size + count > array.capacity())
    {
        // Grows by half, or to the exact need if larger: with capacity 4096 and 4000 bytes held,
        // 200 more reserve 6144, but 5000 more reserve 9000.
        const size_t grown = array.capacity() + array.capacity() / 2;
        array.reserve(size + count > grown ? size + count : grown);
    }
    array.resize_uninitialized(size + count);
    if (count != 0)
        memcpy(array.data() + size, bytes, count);
}

bool ConvertImageToPNGBuffer(const ImageReference& image, dynamic_array<unsigned char, 1>& output)
{
    const TextureFormat format = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    Image scratch;
    const ImageReference& pixels = InFormat(image, format, scratch);
    if (pixels.GetImageData() == nullptr)
        return false;
    // Spares the many small writes at the start repeated growth from an empty array.
    if (output.capacity() < 4096)
        output.reserve(4096);
    const bool encoded = ConvertBufferToPNGBuffer(pixels.GetImageData(), pixels.GetWidth(), pixels.GetHeight(),
                                                  pixels.GetRowBytes(), format, &output, WriteToBufferFunc);
    return encoded && !output.empty();
}

bool ConvertImageToJPGBuffer(const ImageReference& image, dynamic_array<unsigned char, 1>& output, int quality)
{
    Image scratch;
    // RGB24 has no alpha, so any transparency is dropped.
    const ImageReference& pixels = InFormat(image, kTexFormatRGB24, scratch);
    if (pixels.GetImageData() == nullptr)
        return false;
    const bool encoded = ConvertBufferToJPGBuffer(pixels.GetImageData(), pixels.GetWidth(), pixels.GetHeight(),
                                                  pixels.GetRowBytes(), quality, &output, WriteToBufferFunc);
    return encoded && !output.empty();
}

bool ConvertImageToPNGFile(const ImageReference& image, const std::string& path)
{
    dynamic_array<unsigned char, 1> bytes(kMemTempAlloc);
    // The path is touched only once the whole image has been encoded.
    if (!ConvertImageToPNGBuffer(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
