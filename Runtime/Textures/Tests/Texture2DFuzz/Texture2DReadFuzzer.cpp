// Fuzz entry of the 2D texture reader. The first byte picks the reader (the
// streamed form, the streamed form in the other byte order, or the form a type
// tree describes, the tree being that of a texture written here); the rest is
// the texture's serialized bytes. A texture read whole is then uploaded to a
// recording device. Properties: no crash, hang or read past the input.

#include <cstdint>
#include <cstring>

#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Tests/Texture2DFuzz/Texture2DFuzzSupport.h"

namespace
{
const TypeTree& ReferenceTree()
{
    static TypeTree* tree = nullptr;
    if (tree == nullptr)
    {
        tree = new TypeTree();
        Texture2D* texture = texturefuzz::NewTexture();
        GenerateTypeTree(*texture, tree);
        texturefuzz::DeleteTexture(texture);
    }
    return *tree;
}

template<class Reader>
void ReadStreamedTexture(dynamic_array<uint8_t>& bytes, Texture2D& texture)
{
    MemoryCacheReader source(bytes);
    Reader transfer;
    transfer.GetCachedReader().InitRead(source, 0, bytes.size());
    texture.Transfer(transfer);
    transfer.GetCachedReader().End();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = [] {
        FuzzEntrySupport::InitializeFuzzEntry();
        texturefuzz::StartObjectModel();
        return true;
    }();
    (void)initialized;
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);

    Texture2D* texture = texturefuzz::NewTexture();
    switch (data[0] % texturefuzz::kReaderCount)
    {
    case texturefuzz::kStreamed:
        ReadStreamedTexture<StreamedBinaryRead<false> >(bytes, *texture);
        break;
    case texturefuzz::kStreamedSwapped:
        ReadStreamedTexture<StreamedBinaryRead<true> >(bytes, *texture);
        break;
    default:
    {
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        CachedReader& reader =
            transfer.Init(ReferenceTree().Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
        reader.InitRead(source, 0, bytes.size());
        TransferObjectRoot(*texture, transfer);
        reader.End();
        break;
    }
    }
    // Only small textures go on to the device, so that an input cannot ask for
    // gigabytes of scaled copies.
    if (texture->GetDataWidth() <= 256 && texture->GetDataHeight() <= 256 && texture->GetSharedTextureData() != nullptr &&
        texture->GetSharedTextureData()->m_ImageCount <= 6)
        texture->AwakeFromLoad(kDefaultAwakeFromLoad);
    texturefuzz::DeleteTexture(texture);
    return 0;
}
