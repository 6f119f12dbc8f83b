/*
 * Ties the outputs of a kit CPU system to regions of a shared atlas and builds the engine textures
 * that hold GI results. AllocateSolutionSpace asks the runtime manager for an output's memory and
 * AttachOutput puts an updater and a texture over it; UpdateGpuTexture later runs the updaters of
 * the pending outputs and flags the atlas. The atlas is shared and not owned: its users count is
 * the only hold on it, and m_CountedInAtlas records which slots must give theirs back. The two
 * BuildSystemTexture functions stand apart from the class and return a finished texture or null.
 */
#include "Runtime/GI/AtlasedSystem.h"

#include "Runtime/GI/DynamicOutputTextures.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/OrvelGPUTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

AtlasedSystem::AtlasedSystem() : Enlighten::CpuSystem(0), m_Atlas(nullptr)
{
    for (int i = 0; i < Enlighten::OutputTextureType_Count; ++i)
    {
        m_UpdatePending[i] = false;
        m_CountedInAtlas[i] = false;
    }
}

AtlasedSystem::~AtlasedSystem()
{
    for (int i = 0; i < Enlighten::OutputTextureType_Count; ++i)
    {
        // The count is given back while the slot still holds its texture, because a filled slot is
        // part of the test; the pointer is cleared only afterwards.
        if (m_Atlas != nullptr && m_GpuTextures[i] != nullptr && m_CountedInAtlas[i])
            m_Atlas->users.fetch_sub(1, std::memory_order_seq_cst);
        m_UpdatePending[i] = false;
        if (m_GpuTextures[i] != nullptr)
        {
            m_GpuTextures[i]->Release();
            m_GpuTextures[i] = nullptr;
        }
    }
}

bool AtlasedSystem::AllocateSolutionSpace(Enlighten::IGpuTextureAllocator*, Enlighten::OutputTextureType type, Enlighten::TextureFormat format)
{
    // The unsigned cast turns a negative type into a huge value, so one comparison rejects both
    // ends of the range.
    if ((unsigned)type >= Enlighten::OutputTextureType_Count)
        return false;
    // These values stand when there is no manager: the output is still attached, with pitch 0 and
    // a null pointer.
    int pitch = 0;
    void* pointer = nullptr;
    DynamicOutputTextures* atlas = m_Atlas;
    if (EnlightenRuntimeManager::IsAvailable())
    {
        EnlightenRuntimeManager& manager = EnlightenRuntimeManager::Get();
        const int width = (int)Enlighten::GetOutputWidth(m_Core);
        const int height = (int)Enlighten::GetOutputHeight(m_Core);
        pitch = manager.GetSystemTexturePitch(GetSystemGuid(), type);
        pointer = manager.GetSystemTexturePointer(GetSystemGuid(), atlas, type, width, height);
    }
    return AttachOutput(type, format, pitch, pointer, atlas);
}

bool AtlasedSystem::AttachOutput(Enlighten::OutputTextureType type, Enlighten::TextureFormat format, int pitch, void* pointer,
                                 DynamicOutputTextures* atlas)
{
    if ((unsigned)type >= Enlighten::OutputTextureType_Count)
        return false;
    const int width = (int)Enlighten::GetOutputWidth(m_Core);
    const int height = (int)Enlighten::GetOutputHeight(m_Core);
    // An output allocated again gives back what its earlier texture held.
    if (m_GpuTextures[type] != nullptr)
    {
        // Must run before m_Atlas is replaced below, since the old count belongs to the old atlas.
        if (m_Atlas != nullptr && m_CountedInAtlas[type])
            m_Atlas->users.fetch_sub(1, std::memory_order_seq_cst);
        m_GpuTextures[type]->Release();
        m_GpuTextures[type] = nullptr;
    }
    m_Atlas = atlas;
    m_CountedInAtlas[type] = atlas != nullptr;
    OrvelGPUTextureUpdater* updater = OrvelGPUTextureUpdater::Create(format, pitch, pointer, width, height, GetActiveColorSpace(), 5, type);
    m_GpuTextures[type] = OrvelGPUTexture::Create(updater);
    // A texture that was created holds the updater and is reached through GetUpdater; without one,
    // the updater has to be released here.
    if (m_GpuTextures[type] == nullptr)
        OrvelGPUTextureUpdater::Release(updater);
    return m_GpuTextures[type] != nullptr;
}

OrvelGPUTextureUpdater* AtlasedSystem::GetOrvelGPUTextureUpdater(Enlighten::OutputTextureType type) const
{
    Enlighten::IGpuTexture* texture = GetGpuTexture(type);
    // The cast relies on AttachOutput, which fills the slots with textures over an
    // OrvelGPUTextureUpdater.
    return texture != nullptr ? static_cast<OrvelGPUTextureUpdater*>(texture->GetUpdater()) : nullptr;
}

// A system without an input lighting buffer counts as static.
bool AtlasedSystem::IsLightingBufferStatic() const
{
    const Enlighten::InputLightingBuffer* buffer = GetInputLightingBuffer();
    return buffer == nullptr || buffer->IsStatic();
}

// Handles only the slots marked since the last call. The mark is cleared even when a slot has no
// texture, so it is not tried again until it is marked anew.
void AtlasedSystem::UpdateGpuTexture()
{
    for (int i = 0; i < Enlighten::OutputTextureType_Count; ++i)
    {
        if (!m_UpdatePending[i])
            continue;
        if (m_GpuTextures[i] != nullptr)
            if (Enlighten::IGpuTextureUpdater* updater = m_GpuTextures[i]->GetUpdater())
                updater->Update();
        m_UpdatePending[i] = false;
        // Set after the updater has run, so the flag stands for data already written. Outputs are
        // mapped to the atlas's own texture types, which index the flags.
        if (m_Atlas != nullptr)
            m_Atlas->updated[GetDynamicTextureType((Enlighten::OutputTextureType)i)] = true;
    }
}

Texture2D* BuildSystemTexture(int width, int height, TextureFormat format, TextureUsageMode usageMode, const char* name)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad((AwakeFromLoadMode)4);
    texture->SetHideFlags(61);
    // From here on the object exists, so a failure has to destroy it and not merely return null.
    if (!texture->InitTexture(width, height, format, 0, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    texture->SetUsageMode(usageMode);
    // Comes before the pixels are written, so that the zeroing touches this texture's own data.
    // The upload follows last and sends the zeroed pixels.
    texture->UnshareTextureData();
    if (uint8_t* pixels = texture->GetRawImageData())
        memset(pixels, 0, texture->GetRawImageDataSize());
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

Cubemap* BuildSystemTexture(int size, TextureFormat format, TextureUsageMode usageMode, bool mipMaps)
{
    if (size <= 0)
        return nullptr;
    Cubemap* cubemap = static_cast<Cubemap*>(Object::Produce(Cubemap::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (cubemap == nullptr)
        return nullptr;
    cubemap->Reset();
    cubemap->AwakeFromLoad((AwakeFromLoadMode)4);
    cubemap->SetHideFlags(61);
    // The last argument asks for six images, one per face, all of size × size.
    if (!cubemap->InitTexture(size, size, format, mipMaps ? Texture2D::kMipmapMask : 0, 6))
    {
        DestroySingleObject(cubemap);
        return nullptr;
    }
    cubemap->SetName("Orvel GI cubemap");
    cubemap->SetUsageMode(usageMode);
    cubemap->SetFilterMode(2);
    cubemap->UnshareTextureData();
    // Without raw data the zeroing is skipped, but the upload call and the return still follow.
    if (uint8_t* pixels = cubemap->GetRawImageData())
        memset(pixels, 0, cubemap->GetRawImageDataSize());
    cubemap->UpdateImageDataDontTouchMipmap();
    return cubemap;
}
