#pragma once

// The serialized forms of a sprite's render data and of its vertices
// ("SpriteVertex" version 2: the position only; files of version 1 also stored
// the texture coordinate, which the type-tree reader still takes).

#include <type_traits>

#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

class ProxyTransfer;

/// Flow style: small vectors stay on one line in text forms.
constexpr TransferMetaFlags kSpriteFlowStyle = (TransferMetaFlags)0x200000;

template<>
struct SerializeTraits<SpriteVertex>
{
    typedef SpriteVertex value_type;
    static const char* GetTypeString(const void* = nullptr) { return "SpriteVertex"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Memory holds the texture coordinate too, the stream only the position.
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(data.pos, "pos", kSpriteFlowStyle);
        // Only the type-tree reader knows the stored version.
        if (transfer.IsOldVersion(1))
            transfer.Transfer(data.uv, "uv", kSpriteFlowStyle);
    }
};

template<class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Copy on write: a render job holding the old geometry keeps it as it is.
    if constexpr (!std::is_same<TransferFunction, ProxyTransfer>::value)
        UnshareData();
    SharedSpriteRenderData& geometry = GetSharedData();
    transfer.Transfer(geometry.vertices, "vertices");
    transfer.Transfer(geometry.indices, "indices");
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", kSpriteFlowStyle);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", kSpriteFlowStyle);
}
