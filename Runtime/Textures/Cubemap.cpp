#include "Runtime/Textures/Cubemap.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureUpload.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Textures/CubemapFiltering.h"
#include "Runtime/TextureFormats/DXTCompression.h"
#include "Runtime/Textures/PixelAccess.h"

namespace
{
// Device upload flags: 1 a full upload, 2 a new texture.
const unsigned kCubeUploadFull = 1;
const unsigned kCubeUploadNew = 2;

bool IsCrunched(TextureFormat format)
{
    return ((int)format & ~1) == kTexFormatDXT1Crunched;
}

} // namespace

Cubemap::Cubemap(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_SourceTextures(6)
{
}

Cubemap::~Cubemap()
{
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int, int mipCount,
                          intptr_t nativeTexture)
{
    if (!IsPowerOfTwoOrZeroTextureSize(width) || !IsPowerOfTwoOrZeroTextureSize(height))
    {
        ErrorStringObject("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6, mipCount, nativeTexture);
}

void Cubemap::UploadTexture(bool forceFullUpload)
{
    if (m_GLWidth != m_GLHeight || m_TexData == nullptr || m_TexData->m_ImageCount != 6)
    {
        ErrorString("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
        return;
    }
    UnshareTextureData();
    SharedTextureData* store = m_TexData;
    store->AddRef();

    unsigned flags = (forceFullUpload || !m_TextureUploaded) ? (kCubeUploadFull | kCubeUploadNew) : kCubeUploadFull;
    int faceDataSize = store->m_ImageSize;
    uint64_t dataSize = (uint64_t)faceDataSize * 6;
    TextureFormat format = store->m_Format;
    const uint8_t* data = store->m_Data.data();
    uint8_t* unpacked = nullptr;
    if (IsCrunched(format))
    {
        dataSize = store->m_Data.size();
        unpacked = UnpackCrunchedCube(data, dataSize, format, m_MipCount, store->m_Width, store->m_Height);
        if (unpacked == nullptr)
        {
            ErrorStringObject("Decrunching failed.", GetInstanceID());
            GetGfxDevice().ReleaseSharedTextureData(store);
            return;
        }
        data = unpacked;
        faceDataSize = (int)(dataSize / 6);
        flags &= ~kCubeUploadFull;
    }
    const TextureColorSpace colorSpace = GetActiveTextureColorSpace();
    GfxDevice& device = GetGfxDevice();
    device.UploadTextureCube(m_TexID, data, (int)dataSize, faceDataSize, m_GLWidth, format, m_MipCount, flags,
                             colorSpace);
    if (unpacked != nullptr)
        ORVEL_FREE(kMemTempAlloc, unpacked);
    device.ReleaseSharedTextureData(store);

    AddToTextureIDMap(m_TexID, this);
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_TextureUploaded = true;
    device.SetTextureName(m_TexID, GetName());

    if (!m_IsReadable && m_TexData != nullptr)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

void Cubemap::UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction)
{
    if (m_TexData != nullptr)
    {
        instruction->readSize = (uint32_t)m_TexData->m_ImageCount * (uint32_t)m_TexData->m_ImageSize;
        instruction->faceDataSize = (uint32_t)m_TexData->m_ImageSize;
    }
    instruction->imageCount = 1;
    instruction->width = m_GLWidth;
    instruction->height = m_GLHeight;
    m_TextureSettings.m_WrapMode = 1;
    instruction->settings &= ~((uint32_t)3 << kUploadSettingsWrapShift);
    instruction->settings |= (uint32_t)1 << kUploadSettingsWrapShift;
    instruction->settings &= ~(uint32_t)(kUploadSettingsScaleAndPad | kUploadSettingsUploadPadded);
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (m_TexData == nullptr || m_TexData->m_ImageCount != 6)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    UnshareTextureData();
    for (int face = 0; face < 6; ++face)
    {
        const size_t offset = (size_t)face * (size_t)m_TexData->m_ImageSize;
        if (offset + (size_t)m_TexData->m_ImageSize > m_TexData->m_Data.size())
            break;
        CreateMipMap(m_TexData->m_Data.data() + offset, m_TexData->m_Width, m_TexData->m_Width, 1,
                     m_TexData->m_Format);
    }
}

// ---------------------------------------------------------------- edge fix-up

float CubemapFixupToLinear(float x, TextureColorSpace colorSpace)
{
    switch (colorSpace)
    {
        case kTexColorSpaceSRGB:
            if (x <= 0.04045f)
                return x / 12.92f;
            if (x == 1.0f)
                return 1.0f;
            if (x > 1.0f)
                return powf(x, 2.2f);
            return powf((x + 0.055f) / 1.055f, 2.4f);
        case kTexColorSpaceSRGBXenon:
            if (x < 0.0f)
                return 0.0f;
            if (x < 0.25f)
                return x / 4.0f;
            if (x < 0.375f)
                return (x - 0.25f) / 2.0f + 0.0625f;
            if (x < 0.75f)
                return x - 0.375f + 0.125f;
            if (x < 1.0f)
                return 2.0f * (x - 0.75f) + 0.5f;
            if (x == 1.0f)
                return 1.0f;
            return powf(x, 2.2f);
        default:
            return x;
    }
}

float CubemapFixupFromLinear(float x, TextureColorSpace colorSpace)
{
    const float kInverse22 = 0.45454547f;
    switch (colorSpace)
    {
        case kTexColorSpaceSRGB:
            if (x <= 0.0f)
                return 0.0f;
            if (x <= 0.0031308f)
                return 12.92f * x;
            if (x == 1.0f)
                return 1.0f;
            if (x > 1.0f)
                return powf(x, kInverse22);
            return 1.055f * powf(x, 0.41666669f) - 0.055f;
        case kTexColorSpaceSRGBXenon:
            if (x < 0.0f)
                return 0.0f;
            if (x < 0.0625f)
                return 4.0f * x;
            if (x < 0.125f)
                return 2.0f * (x - 0.0625f) + 0.25f;
            if (x < 0.5f)
                return x - 0.125f + 0.375f;
            if (x < 1.0f)
                return (x - 0.5f) / 2.0f + 0.75f;
            if (x == 1.0f)
                return 1.0f;
            return powf(x, kInverse22);
        default:
            return x;
    }
}

void Cubemap::FixupEdges(int width)
{
    UnshareTextureData();
    if (width == 0 || !HasMipMap() || m_TexData == nullptr)
        return;
    int size = GetDataWidth();
    if (size <= 0)
        return;
    float* buffers[6] = {};
    for (int face = 0; face < 6; ++face)
    {
        buffers[face] = (float*)ORVEL_MALLOC_NULL(kMemDefault, (size_t)size * size * 4 * sizeof(float));
        if (buffers[face] == nullptr)
        {
            ErrorStringObject("Unable to allocate enough memory to process 'Fixup Edge Seemless' operation",
                              GetInstanceID());
            for (float* buffer : buffers)
                if (buffer != nullptr)
                    ORVEL_FREE(kMemDefault, buffer);
            return;
        }
    }
    const TextureColorSpace colorSpace = GetStoredColorSpace();
    const TextureWrapMode clamp = (TextureWrapMode)1;
    const int mipCount = CountMipmaps();
    for (int level = 0; level < mipCount; ++level, size = std::max(size / 2, 1))
    {
        CImageSurface cube[6];
        ImageReference views[6];
        bool writable = true;
        for (int face = 0; face < 6 && writable; ++face)
        {
            cube[face].Describe(size, size, 4, buffers[face]);
            writable = GetWriteImageReference(&views[face], face, level);
        }
        if (!writable)
        {
            ErrorStringObject("Can't draw into cubemap", GetInstanceID());
            continue;
        }
        for (int face = 0; face < 6; ++face)
        {
            const ImageReference& view = views[face];
            const int w = std::min(size, view.GetWidth()), h = std::min(size, view.GetHeight());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const ColorRGBAf c = GetImagePixel<ColorRGBAf>(view.GetImageData(), view.GetWidth(),
                                                                   view.GetHeight(), view.GetFormat(), clamp, x, y);
                    float* texel = cube[face].GetSurfaceTexelPtr(x, y);
                    texel[0] = CubemapFixupToLinear(c.r, colorSpace);
                    texel[1] = CubemapFixupToLinear(c.g, colorSpace);
                    texel[2] = CubemapFixupToLinear(c.b, colorSpace);
                    texel[3] = c.a;
                }
        }
        FixupCubeEdges(cube, 2, width);
        for (int face = 0; face < 6; ++face)
        {
            ImageReference& view = views[face];
            const int w = std::min(size, view.GetWidth()), h = std::min(size, view.GetHeight());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const float* texel = cube[face].GetSurfaceTexelPtr(x, y);
                    const ColorRGBAf c(CubemapFixupFromLinear(texel[0], colorSpace),
                                       CubemapFixupFromLinear(texel[1], colorSpace),
                                       CubemapFixupFromLinear(texel[2], colorSpace), texel[3]);
                    SetImagePixel(view, x, y, clamp, c);
                }
        }
    }
    for (float* buffer : buffers)
        ORVEL_FREE(kMemDefault, buffer);
}

// ---------------------------------------------------------------- serialization

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        transfer.Align();
}

IMPLEMENT_OBJECT_CLASS(Cubemap, Cubemap)
IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
