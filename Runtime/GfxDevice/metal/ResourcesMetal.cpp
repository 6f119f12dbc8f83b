// Buffers and textures of the Metal device in their least form: no buffer is
// made and no texture is uploaded yet; textures that render surfaces and native
// plug-ins create are registered under their engine texture IDs.

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

MTLTexture* GfxDeviceMetal::GetRegisteredTexture(TextureID texture) const
{
    auto found = m_Textures.find(texture);
    return found != m_Textures.end() ? found->second : nullptr;
}

void GfxDeviceMetal::AddCreatedTexture(TextureID texture, MTLTexture* metalTexture)
{
    MTLTexture*& slot = m_Textures[texture];
    MTLAssign(slot, metalTexture);
}

void GfxDeviceMetal::RemoveCreatedTexture(TextureID texture)
{
    auto found = m_Textures.find(texture);
    if (found == m_Textures.end())
        return;
    MTLReleaseAndNil(found->second);
    m_Textures.erase(found);
}

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    return nullptr;
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    return nullptr;
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer*, GfxBufferMode, GfxBufferLabel, size_t, const void*, unsigned) {}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer*, size_t, size_t)
{
    return nullptr;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer*, size_t) {}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer*) {}

void GfxDeviceMetal::SetBufferName(GfxBuffer*, const char*) {}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return nullptr;
}

void GfxDeviceMetal::SetTextures(ShaderType, int, const GfxTextureParam*) {}

void GfxDeviceMetal::SetTextureParams(TextureID, TextureDimension, TextureFilterMode, TextureWrapMode, int, float, bool,
                                      TextureColorSpace, ShadowSamplingMode)
{
}

void GfxDeviceMetal::UploadTexture2D(TextureID, TextureDimension, const uint8_t*, int, int, int, TextureFormat, int,
                                     unsigned, TextureUsageMode, TextureColorSpace)
{
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, TextureFormat,
                                            TextureColorSpace)
{
}

void GfxDeviceMetal::UploadTextureCube(TextureID, const uint8_t*, int, int, int, TextureFormat, int, unsigned,
                                       TextureColorSpace)
{
}

void GfxDeviceMetal::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int, unsigned) {}

void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    RemoveCreatedTexture(texture);
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension)
{
    AddCreatedTexture(texture, reinterpret_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    RemoveCreatedTexture(texture);
}

void* GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    return GetRegisteredTexture(texture);
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (MTLTexture* metalTexture = GetRegisteredTexture(texture))
        metalTexture->label = name != nullptr ? name : "";
}
