// Writes the seed corpus of the 2D texture reader fuzz entry into the folder
// given: small textures of several formats, sizes and flags, each in the
// streamed form of both byte orders (the type-tree reader reads the first).

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/Tests/Texture2DFuzz/Texture2DFuzzSupport.h"

namespace
{
// Serializes the texture as a bare stream without a type tree; kSwap selects the other byte order.
// The fuzz entry reads these bytes back with the matching StreamedBinaryRead.
template<bool kSwap>
dynamic_array<uint8_t> Write(Texture2D& texture)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<kSwap> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
    texture.Transfer(transfer);
    // Ends the cached write; it has to come before the bytes are returned.
    transfer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Writes one input of the fuzz entry: the byte that picks the reader, then the serialized texture.
bool Save(const std::string& path, uint8_t reader, const dynamic_array<uint8_t>& bytes)
{
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool ok = fwrite(&reader, 1, 1, out) == 1 && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the condition, so the file is closed even after a failed write. Its
    // result counts because buffered bytes may fail only when they are flushed.
    return fclose(out) == 0 && ok;
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Comes before the object model and the byte arrays, which allocate through it.
    MemoryManager::StaticInitialize();
    texturefuzz::StartObjectModel();
    const std::string folder = argv[1];
    // The result is not needed: an existing folder will do, and one that cannot be made shows up
    // as a failed Save.
    mkdir(folder.c_str(), 0755);

    struct Seed
    {
        int width, height;
        TextureFormat format;
        int flags;
        bool readable;
        const char* streamPath;
    } seeds[] = {
        {4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, true, nullptr},
        {8, 2, kTexFormatRGB565, 0, true, nullptr},
        {6, 5, kTexFormatARGB32, Texture2D::kMipmapMask, true, nullptr},
        {8, 8, kTexFormatDXT5, Texture2D::kMipmapMask, true, nullptr},
        {3, 3, kTexFormatARGBFloat, 0, true, nullptr},
        {16, 16, kTexFormatRGBA32, Texture2D::kMipmapMask, false, "sharedassets0.resS"},
    };
    // Numbers the files across all textures, three for each: the first gives seed0 to seed2, the
    // sixth seed15 to seed17.
    int index = 0;
    for (const Seed& seed : seeds)
    {
        Texture2D* texture = texturefuzz::NewTexture();
        texture->InitTexture(seed.width, seed.height, seed.format, seed.flags);
        texture->SetName("seed");
        texture->m_IsReadable = seed.readable;
        // This seed covers a texture that names a separate file for its pixel data.
        if (seed.streamPath != nullptr)
        {
            texture->GetStreamData().path = seed.streamPath;
            texture->GetStreamData().size = 1024;
        }
        const dynamic_array<uint8_t> plain = Write<false>(*texture);
        const dynamic_array<uint8_t> swapped = Write<true>(*texture);
        bool ok = Save(folder + "/seed" + std::to_string(index++), texturefuzz::kStreamed, plain);
        ok = ok && Save(folder + "/seed" + std::to_string(index++), texturefuzz::kStreamedSwapped, swapped);
        // The type-tree reader gets the same bytes as the plain streamed one; only the leading
        // byte differs.
        ok = ok && Save(folder + "/seed" + std::to_string(index++), texturefuzz::kTypeTree, plain);
        // Deleted before the result is looked at, so the failure path releases the texture too.
        texturefuzz::DeleteTexture(texture);
        if (!ok)
        {
            fprintf(stderr, "cannot write the seeds into %s\n", folder.c_str());
            return 1;
        }
    }
    // A block-compressed texture whose stored width is INT_MAX: rounding it
    // up to the block size overflowed an int. Written at a width of 12345,
    // whose stored field is then overwritten.
    Texture2D* wide = texturefuzz::NewTexture();
    wide->InitTexture(12345, 4, kTexFormatDXT1, 0);
    wide->SetName("seed");
    dynamic_array<uint8_t> bytes = Write<false>(*wide);
    texturefuzz::DeleteTexture(wide);
    const int32_t stored = 12345, widest = 0x7FFFFFFF;
    // Looks at every byte offset, as the field's position is not known here, and changes only the
    // first match. The search works because the bytes were written unswapped, in the same order as
    // the int in memory.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
    {
        if (memcmp(bytes.data() + at, &stored, 4) == 0)
        {
            memcpy(bytes.data() + at, &widest, 4);
            break;
        }
    }
    if (!Save(folder + "/width-int-max-dxt1", texturefuzz::kStreamed, bytes))
    {
        fprintf(stderr, "cannot write the seeds into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
