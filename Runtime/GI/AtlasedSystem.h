#pragma once
// The engine's GI system: a kit CPU system whose outputs lie in a region of a
// shared realtime lightmap atlas, written through the engine's texture adapters.

#include <cstdint>

#include "Platform/Enlighten/EnlightenObjects.h"

struct DynamicOutputTextures;
class OrvelGPUTextureUpdater;

class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem();
    // Gives back one of the atlas's users per slot that holds a texture and
    // releases the textures.
    ~AtlasedSystem() override;

    // Puts the output in the system's region of its atlas (the runtime
    // manager's); without a manager or an atlas the output has no memory.
    bool AllocateSolutionSpace(Enlighten::IGpuTextureAllocator* allocator, Enlighten::OutputTextureType type, Enlighten::TextureFormat format) override;
    // Flags the atlas slot of every output the solver marked, after its updater's Update.
    void UpdateGpuTexture() override;

    // Puts an output of the system at the given memory of its atlas: an
    // updater and texture over it in the output's slot. The caller has
    // counted the output as one of the atlas's users.
    bool AttachOutput(Enlighten::OutputTextureType type, Enlighten::TextureFormat format, int pitch, void* pointer, DynamicOutputTextures* atlas);

    OrvelGPUTextureUpdater* GetOrvelGPUTextureUpdater(Enlighten::OutputTextureType type) const;
    bool IsLightingBufferStatic() const;

    DynamicOutputTextures* GetAtlas() const { return m_Atlas; }

private:
    DynamicOutputTextures* m_Atlas;
    // Which slots' textures count as one of the atlas's users.
    bool m_CountedInAtlas[Enlighten::OutputTextureType_Count];
};

class Texture2D;
enum TextureFormat : int32_t;
enum TextureUsageMode : int32_t;

// An engine texture for GI results: hidden and never saved (hide flags 61), no
// mip maps, one image, zeroed pixels in private texture data, uploaded.
Texture2D* BuildSystemTexture(int width, int height, TextureFormat format, TextureUsageMode usageMode, const char* name);
class Cubemap;
// The same for a cubemap of size × size ("Orvel GI cubemap"): six zeroed
// faces, mip maps when asked, trilinear filtering.
Cubemap* BuildSystemTexture(int size, TextureFormat format, TextureUsageMode usageMode, bool mipMaps);
