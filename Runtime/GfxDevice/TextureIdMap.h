#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

/// The global map from a TextureID to the back end's native texture object or
/// name. Lives from device initialisation to device destruction; used by the
/// device's thread only.
class TextureIdMap
{
public:
    struct TextureIDHashFunctor
    {
        size_t operator()(TextureID id) const;
    };

    static void Initialize();
    static void Cleanup();
    static bool IsInitialized();

    /// Inserts or overwrites the entry of id.
    static void UpdateTexture(TextureID id, uint64_t nativeTexture);
    /// Erases the entry of id when present.
    static void RemoveTexture(TextureID id);
    /// The native value of id, or 0 when the map holds none.
    static uint64_t QueryNativeTexture(TextureID id);
    static size_t GetEntryCount();
    static size_t GetBucketCount();
};
