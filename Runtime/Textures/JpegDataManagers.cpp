/*
 * Supplies libjpeg with its input and output hooks. Compressed input is pulled through the user
 * context's read function into a fixed buffer, and compressed output goes into the caller's
 * buffer. Both records come from libjpeg's permanent pool and hang on info->src and info->dest, so
 * they last as long as the codec object and need no freeing here.
 */
#include "Runtime/Textures/JpegDataManagers.h"

#include <cstring>

#include <jerror.h>

namespace
{
// ---------------------------------------------------------------- source

struct UserSource
{
    jpeg_source_mgr pub;
    ImageDecoder::UserContext* context;
    // The slack behind the read size takes the two end-of-image bytes after a short read, at most
    // 65535 + 2 bytes.
    JOCTET buffer[kJpegSourceBufferSize + 8];
};

// Empty because jpeg_user_src has already filled the buffer; a reset here would drop those bytes.
void InitSource(j_decompress_ptr)
{
}

void TermSource(j_decompress_ptr)
{
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    UserSource* source = (UserSource*)info->src;
    size_t count = 0;
    if (source->context != nullptr && source->context->read != nullptr)
        count = source->context->read(source->context->user, source->buffer, kJpegSourceBufferSize);
    if (count > (size_t)kJpegSourceBufferSize)
        count = kJpegSourceBufferSize;
    // A short read counts as the end of the data, so the read function must fill the whole request
    // until its last bytes.
    if (count < (size_t)kJpegSourceBufferSize)
    {
        // Out of data: finish with an end-of-image code, so the decoder never suspends.
        source->buffer[count++] = 0xFF;
        source->buffer[count++] = JPEG_EOI;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    // Ends even past the end of the data, since a fill yields at least two bytes. With 30 bytes
    // buffered, a skip of 100 refills and then steps over 70.
    while (count > (long)source->bytes_in_buffer)
    {
        count -= (long)source->bytes_in_buffer;
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= (size_t)count;
}

// ---------------------------------------------------------------- destination

struct MemoryDestination
{
    jpeg_destination_mgr pub;
    unsigned char* buffer;
    int bufferSize;
    int pending;
    int* accumulated;
    int overflows;
    void* user;
    void (*flush)(void* user, void* bytes, int count);
};

void InitDestination(j_compress_ptr info)
{
    MemoryDestination* dest = (MemoryDestination*)info->dest;
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = (size_t)dest->bufferSize;
    dest->pending = 0;
    dest->overflows = 0;
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    MemoryDestination* dest = (MemoryDestination*)info->dest;
    // libjpeg calls this once no free byte is left and expects the full buffer to be taken, hence
    // bufferSize as the count. Without flush the buffer must therefore be larger than the output.
    if (dest->flush != nullptr)
        dest->flush(dest->user, dest->buffer, dest->bufferSize);
    else
    {
        // The buffer would be overwritten: fail instead of losing data.
        ++dest->overflows;
        ERREXIT(info, JERR_FILE_WRITE);
    }
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = (size_t)dest->bufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    MemoryDestination* dest = (MemoryDestination*)info->dest;
    // With a 4096-byte buffer and 1000 bytes free, 3096 are pending. They are not passed to flush:
    // the caller takes them from the buffer.
    dest->pending = dest->bufferSize - (int)dest->pub.free_in_buffer;
    if (dest->accumulated != nullptr)
        *dest->accumulated += dest->pending;
}
} // namespace

void jpeg_user_src(jpeg_decompress_struct* info, ImageDecoder::UserContext* context)
{
    // A record that is already there is cast and reused, so it must have been installed by this
    // function.
    if (info->src == nullptr)
        info->src = (jpeg_source_mgr*)(*info->mem->alloc_large)((j_common_ptr)info, JPOOL_PERMANENT,
                                                                sizeof(UserSource));
    UserSource* source = (UserSource*)info->src;
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->context = context;
    // Must come last, as it reads through the context stored above.
    FillInputBuffer(info);
}

void jpeg_memory_dest(jpeg_compress_struct* info, unsigned char* buffer, int bufferSize, int* accumulated,
                      void* user, void (*flush)(void* user, void* bytes, int count))
{
    if (info->dest == nullptr)
        info->dest = (jpeg_destination_mgr*)(*info->mem->alloc_small)((j_common_ptr)info, JPOOL_PERMANENT,
                                                                      sizeof(MemoryDestination));
    MemoryDestination* dest = (MemoryDestination*)info->dest;
    dest->pub.init_destination = InitDestination;
    dest->pub.empty_output_buffer = EmptyOutputBuffer;
    dest->pub.term_destination = TermDestination;
    dest->buffer = buffer;
    dest->bufferSize = bufferSize;
    dest->pending = 0;
    dest->accumulated = accumulated;
    dest->overflows = 0;
    dest->user = user;
    dest->flush = flush;
}

void jpeg_memory_dest(jpeg_compress_struct* info, unsigned char* buffer, int bufferSize, int* accumulated)
{
    jpeg_memory_dest(info, buffer, bufferSize, accumulated, nullptr, nullptr);
}

int jpeg_memory_dest_pending(jpeg_compress_struct* info)
{
    return info->dest != nullptr ? ((MemoryDestination*)info->dest)->pending : 0;
}

int jpeg_memory_dest_overflows(jpeg_compress_struct* info)
{
    return info->dest != nullptr ? ((MemoryDestination*)info->dest)->overflows : 0;
}
