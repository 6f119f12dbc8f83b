/*
 * Holds one output texture of a procedural material and moves its pixels to the graphics device.
 * Three sources feed the device texture: a one-pixel placeholder, baked pixels from the asset, and
 * results generated at run time. Each upload path ends by registering the texture and recording
 * its generation state, and DeleteUploadedTexture undoes both. m_TextureParameters remembers what
 * was uploaded last, so that a generated result of the same shape can update the texture in place.
 * Readable raw textures also keep a copy in memory for GetPixels32.
 */
#include "Runtime/Procedural/ProceduralTexture.h"

#include <cstring>
#include <string>

#include "Platform/Substance/Substance.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureUpload.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/TextureFormats/Image.h"

namespace
{
// Device upload flags of procedural textures.
const unsigned kProceduralUploadSameSize = 0;
const unsigned kProceduralUploadPlaceholder = 1;
const unsigned kProceduralUploadNew = 2;

void WarnProceduralPixels(const char* format, const std::string& name)
{
    // The format must contain "%s", because replace throws when the position was not found. Only
    // the first occurrence is replaced.
    std::string message(format);
    const size_t at = message.find("%s");
    message.replace(at, 2, name);
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning);
}
} // namespace

// Any value other than the two compressed ones, raw included, maps to uncompressed RGBA32.
TextureFormat GetSubstanceTextureFormat(int outputFormat)
{
    if (outputFormat == kSubstanceOutputCompressed)
        return kTexFormatDXT5;
    if (outputFormat == kSubstanceOutputCompressedNoAlpha)
        return kTexFormatDXT1;
    return kTexFormatRGBA32;
}

ProceduralTextureData::ProceduralTextureData()
    : Type(0)
    , m_RuntimeFlags(0)
    , AlphaSource(0)
    , m_PreviousShuffledUID(0)
    , m_RuntimeFormat((TextureFormat)0)
    , Format(0)
    , AlphaSourceIsGrayscale(true)
    , m_AlphaSourceIsInverted(false)
    , m_Mipmaps(0)
    , m_SubstanceTextureUID(0)
    , m_AlphaSourceUID(0)
    , m_GenerationState(0)
    , m_HasData(false)
    , m_UsageMode((TextureUsageMode)0)
{
}

void ProceduralTextureData::CopyFromTexture(const ProceduralTexture* texture)
{
    if (texture == nullptr)
    {
        // The runtime format survives the reset that a missing texture causes, so it is saved
        // before the whole struct is overwritten.
        const TextureFormat runtimeFormat = m_RuntimeFormat;
        *this = ProceduralTextureData();
        m_RuntimeFormat = runtimeFormat;
        return;
    }
    *this = texture->GetProceduralData();
    // The usage mode and data width belong to the texture itself, so they are filled in after the
    // struct copy, which would otherwise overwrite them.
    m_UsageMode = texture->GetUsageMode();
    m_HasData = texture->GetDataWidth() != 0;
}

ProceduralTexture::ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Owner(nullptr)
    , m_ClonedTextureID(0)
{
}

ProceduralTexture::~ProceduralTexture()
{
}

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ProceduralTextureData& data = m_ProceduralTextureData;
    // A remap pass deals only with object references, and the material is the only one added by
    // this class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    }
    else
    {
        transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
        transfer.Transfer(data.m_SubstanceTextureUID, "m_SubstanceTextureUID");
        transfer.Transfer(data.Type, "Type");
        transfer.Transfer(data.AlphaSource, "AlphaSource");
        transfer.Transfer(data.m_AlphaSourceUID, "m_AlphaSourceUID");
        transfer.Transfer(data.AlphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
        transfer.Transfer(data.m_AlphaSourceIsInverted, "m_AlphaSourceIsInverted");
        // The two bools before this leave the stream off a four-byte boundary. Order, names and
        // alignment together form the stored layout, so changing any of them breaks the reading of
        // existing data.
        transfer.Align();
        transfer.Transfer(data.m_Mipmaps, "m_Mipmaps");
        transfer.Transfer(data.Format, "Format");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData");
        transfer.Align();
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        // Enums travel through an int32 so that their stored size does not depend on the enum
        // type. The usage mode is stored under the name "m_LightmapFormat", which has to stay for
        // existing data to load.
        int32_t usageMode = (int32_t)m_UsageMode;
        transfer.Transfer(usageMode, "m_LightmapFormat");
        m_UsageMode = (TextureUsageMode)usageMode;
        int32_t colorSpace = (int32_t)m_ColorSpace;
        transfer.Transfer(colorSpace, "m_ColorSpace");
        m_ColorSpace = (TextureColorSpace)colorSpace;
    }
    // Only formats 0 to 3 are accepted. The unsigned cast turns a negative value into a large one,
    // so -1 also ends up as kSubstanceOutputCompressed.
    if ((uint32_t)data.Format >= 4)
        data.Format = kSubstanceOutputCompressed;
}

// ---------------------------------------------------------------- uploads

TextureColorSpace ProceduralTexture::GetUploadColorSpace() const
{
    return GetActiveTextureColorSpace();
}

// Sets the flag that DeleteUploadedTexture checks. An upload that skipped this step would never
// have its texture deleted.
void ProceduralTexture::RegisterUploaded()
{
    AddToTextureIDMap(m_TexID, this);
    m_ProceduralTextureData.m_RuntimeFlags |= kProceduralTextureUploaded;
}

void ProceduralTexture::DeleteUploadedTexture()
{
    ProceduralTextureData& data = m_ProceduralTextureData;
    // Without the flag there is nothing to delete, so repeated calls do nothing.
    if ((data.m_RuntimeFlags & kProceduralTextureUploaded) == 0)
        return;
    if (GetApiGfxDevicePtr() != nullptr)
        GetGfxDevice().DeleteTexture(m_TexID);
    // The state is reset even when no device exists, so the texture reads as not uploaded and
    // AwakeFromLoad can upload it again.
    data.m_RuntimeFlags &= ~(uint32_t)kProceduralTextureUploaded;
    data.m_GenerationState = kProceduralTextureNothing;
}

void ProceduralTexture::UploadWaitingTexture()
{
    // Removes the previous upload first. This also resets the generation state, so the placeholder
    // state must be set after the upload and not before.
    DeleteUploadedTexture();
    if (GetApiGfxDevicePtr() == nullptr)
        return;
    static const uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
    GetGfxDevice().UploadTexture2D(m_TexID, GetDimension(), kPlaceholderPixel, 4, 1, 1, kTexFormatARGB32, 1,
                                   kProceduralUploadPlaceholder, m_UsageMode, (TextureColorSpace)0);
    RegisterUploaded();
    m_ProceduralTextureData.m_GenerationState = kProceduralTexturePlaceholder;
    m_TextureSettings.Apply(m_TexID, GetDimension(), false, (TextureColorSpace)0, GetShadowSamplingMode());
}

void ProceduralTexture::UploadBakedTexture()
{
    DeleteUploadedTexture();
    const TextureParameters& baked = m_BakedParameters;
    // Baked pixels shorter than their levels would be read past their end:
    // show the placeholder instead.
    const bool crunched = IsCrunchedTextureFormat(baked.textureFormat);
    // The byte size of crunched data does not follow from its dimensions, so the check leaves
    // those formats out. For the others, a 4 by 4 RGBA32 image with one level needs 64 bytes. A
    // mip count of 0 is checked as 1.
    if (!crunched
        && (baked.width <= 0 || baked.height <= 0 || !IsValidTextureFormat(baked.textureFormat)
            || (uint64_t)m_BakedData.size()
                < (uint64_t)(uint32_t)CalculateMipMapOffset(baked.width, baked.height, baked.textureFormat,
                                                            std::max(baked.mipLevels, 1))))
    {
        UploadWaitingTexture();
        return;
    }
    // Without a device the method stops before the pixels are released, so they remain available
    // for a later upload.
    if (GetApiGfxDevicePtr() == nullptr)
        return;
    m_TexelSizeX = 1.0f / (float)baked.width;
    m_TexelSizeY = 1.0f / (float)baked.height;
    const TextureColorSpace colorSpace = GetUploadColorSpace();
    UploadTexture2DData(m_TexID, m_BakedData.data(), m_BakedData.size(), baked.width, baked.height,
                        baked.mipLevels, baked.textureFormat, kProceduralUploadNew, m_UsageMode, colorSpace,
                        GetMasterTextureLimit(), GetUncheckedGfxDevice());
    RegisterUploaded();
    m_ProceduralTextureData.m_GenerationState = kProceduralTextureBaked;
    m_TextureSettings.Apply(m_TexID, GetDimension(), baked.mipLevels != 1, colorSpace, GetShadowSamplingMode());
    // Records what is on the device now, so UploadSubstanceTexture can tell whether a generated
    // result has the same shape.
    m_TextureParameters = m_BakedParameters;
    // The copy in memory is released once the device has the pixels. UploadToGfxDevice therefore
    // has to read them from disk when they are needed again.
    m_BakedData.resize(0);
}

void ProceduralTexture::FixNormalUsageAndFormatAtRuntime()
{
    ProceduralTextureData& data = m_ProceduralTextureData;
    const TextureFormat format = GetSubstanceTextureFormat(data.Format);
    const bool normalMap = data.m_UsageMode == (TextureUsageMode)3 || data.m_UsageMode == (TextureUsageMode)4;
    // Normal maps are raised from DXT1 to DXT5, whose alpha channel can carry one of the normal's
    // components. Other textures keep the format chosen for their output.
    data.m_RuntimeFormat = (format == kTexFormatDXT1 && normalMap) ? kTexFormatDXT5 : format;
    data.m_UsageMode = m_UsageMode;
}

void ProceduralTexture::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_ProceduralTextureData.m_ProceduralTexture = this;
    // The result of the cast is discarded on purpose: the conversion is made for its effect of
    // resolving the material reference. It is skipped when bit 0x2 of the mode is set.
    if (((int)mode & 0x2) == 0)
        (void)(ProceduralMaterial*)m_SubstanceMaterial;
    // Baked pixels take precedence over the placeholder, which is uploaded only if nothing is on
    // the device yet.
    if (m_BakedParameters.width != 0 && !m_BakedData.empty())
    {
        if (m_ProceduralTextureData.m_GenerationState < 2)
            UploadBakedTexture();
    }
    else if (m_ProceduralTextureData.m_GenerationState == kProceduralTextureNothing)
    {
        UploadWaitingTexture();
    }
    FixNormalUsageAndFormatAtRuntime();
}

void ProceduralTexture::UploadToGfxDevice()
{
    // A baked width of 0 means there are no baked pixels to return to, so nothing is uploaded.
    if (m_BakedParameters.width == 0)
        return;
    if (!m_BakedData.empty())
    {
        UploadBakedTexture();
        return;
    }
    // The parameters are known but the pixels are gone, as after an earlier UploadBakedTexture, so
    // the object is read from disk again.
    GetPersistentManager().ReloadFromDisk(*this);
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    DeleteUploadedTexture();
}

void ProceduralTexture::RemoveTexture()
{
    DeleteUploadedTexture();
}

// The device texture is deleted before the base class cleans up.
void ProceduralTexture::MainThreadCleanup()
{
    DeleteUploadedTexture();
    Super::MainThreadCleanup();
}

// Takes one generated result and makes it the content of this texture. The mip count in result may
// be filled in on the way.
void ProceduralTexture::UploadSubstanceTexture(SubstanceTexture_& result)
{
    // A count of 0 stands for the full chain down to one pixel, so 256 by 256 gives 9 levels.
    if (result.mipmapCount == 0)
        result.mipmapCount = (uint8_t)CalculateMipMapCount3D(result.level0Width, result.level0Height, 1);
    ProceduralTextureData& data = m_ProceduralTextureData;
    TextureParameters next;
    next.width = result.level0Width;
    next.height = result.level0Height;
    next.mipLevels = result.mipmapCount;
    next.textureFormat = data.m_RuntimeFormat;
    unsigned flags = kProceduralUploadSameSize;
    // A different size, mip count or format cannot reuse the old device texture, so that is
    // deleted and a new one requested. After Invalidate this is the path taken, since the
    // remembered format matches no real one.
    if (!(next == m_TextureParameters))
    {
        flags = kProceduralUploadNew;
        DeleteUploadedTexture();
    }
    // An empty result uploads nothing. If its shape differed, the old texture has already been
    // deleted above and the state is back to kProceduralTextureNothing.
    if (next.width == 0 || next.height == 0 || result.buffer == nullptr)
        return;
    const int size = CalculateMipMapOffset(next.width, next.height, next.textureFormat, next.mipLevels);
    // The size of one texel in texture coordinates, so a width of 512 gives 1/512.
    m_TexelSizeX = 1.0f / (float)next.width;
    m_TexelSizeY = 1.0f / (float)next.height;
    const TextureColorSpace colorSpace = GetUploadColorSpace();
    if (GetApiGfxDevicePtr() != nullptr)
    {
        UploadTexture2DData(m_TexID, (const uint8_t*)result.buffer, (size_t)size, next.width, next.height,
                            next.mipLevels, next.textureFormat, flags, m_UsageMode, colorSpace,
                            GetMasterTextureLimit(), GetUncheckedGfxDevice());
    }
    RegisterUploaded();
    m_TextureParameters = next;

    const bool rawFormat = next.textureFormat == kTexFormatRGBA32 || next.textureFormat == kTexFormatARGB32;
    // Keeps the largest level in memory for GetPixels32, but only for four-byte formats and only
    // if the owning material is readable. Compressed results could not be returned as plain
    // pixels.
    if (m_Owner != nullptr && rawFormat && (m_Owner->GetFlags() & kProceduralReadable) != 0)
    {
        // Widening before the multiplication keeps large sizes from overflowing int. A 64 by 32
        // texture takes 8192 bytes.
        const size_t bytes = (size_t)next.width * (size_t)next.height * 4;
        m_BakedData.resize(bytes);
        std::memcpy(m_BakedData.data(), result.buffer, bytes);
        m_BakedParameters = next;
    }
    // On a clone's first result, the owner is given the source's texture ID along with this
    // texture so it can switch its properties over. Doing this after the upload means it switches
    // to a texture with real content. Clearing the flag limits it to one time.
    if ((data.m_RuntimeFlags & kProceduralTextureCloneNotInPlace) != 0 && m_Owner != nullptr)
    {
        m_Owner->ReplaceTextureProperties(m_ClonedTextureID, this);
        data.m_RuntimeFlags &= ~(uint32_t)kProceduralTextureCloneNotInPlace;
    }
    m_TextureSettings.Apply(m_TexID, GetDimension(), next.mipLevels != 1, colorSpace, GetShadowSamplingMode());
    data.m_GenerationState = kProceduralTextureGenerated;
}

// ---------------------------------------------------------------- pixels

bool ProceduralTexture::GetPixels32(int, int, int blockWidth, int blockHeight, ColorRGBA32* colors) const
{
    // The offset and mip arguments are ignored: the copy covers the whole largest level. The first
    // two checks log a warning that names the setting to change, while the later ones just return
    // false.
    if (m_ProceduralTextureData.Format != kSubstanceOutputRaw)
    {
        WarnProceduralPixels("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.",
                             m_Owner != nullptr ? m_Owner->GetName() : GetName());
        return false;
    }
    // A texture without an owner has no readable flag to ask, so it goes on to the data checks.
    if (m_Owner != nullptr && (m_Owner->GetFlags() & kProceduralReadable) == 0)
    {
        WarnProceduralPixels("The isReadable property of Substance %s should be set to true in order to use "
                             "GetPixels32 on its texture outputs.",
                             m_Owner->GetName());
        return false;
    }
    const TextureParameters& baked = m_BakedParameters;
    if (m_BakedData.empty() || (baked.textureFormat != kTexFormatRGBA32 && baked.textureFormat != kTexFormatARGB32))
        return false;
    // A stale larger copy would overflow a destination sized for the data now on the device.
    if (colors == nullptr || blockWidth <= 0 || blockHeight <= 0
        || (int64_t)blockWidth * blockHeight < (int64_t)baked.width * baked.height
        || (uint64_t)m_BakedData.size() < (uint64_t)baked.width * baked.height * 4)
        return false;
    // ImageReference wants a writable pointer, hence the cast. The image is used only as the
    // source of the blit.
    const ImageReference source(baked.width, baked.height,
                                GetRowBytesFromWidthAndFormat(baked.width, baked.textureFormat),
                                baked.textureFormat, const_cast<uint8_t*>(m_BakedData.data()));
    // Rows are packed to the baked width, even if the caller's block is wider. The blit also
    // reorders the channels when the stored pixels are ARGB32.
    ImageReference destination(baked.width, baked.height, baked.width * 4, kTexFormatRGBA32, colors);
    destination.BlitImage(source, ImageReference::kBlitCopy);
    return true;
}

bool ProceduralTexture::ExtractImageImpl(ImageReference* image, int blitMode, bool, int) const
{
    if (image == nullptr)
        return false;
    // An RGBA32 target is filled directly. Any other format goes through a temporary RGBA32 image,
    // which is then converted with the caller's blit mode.
    const bool direct = image->GetFormat() == kTexFormatRGBA32;
    Image temporary;
    if (!direct && m_BakedParameters.width > 0 && m_BakedParameters.height > 0)
        temporary.SetImage(m_BakedParameters.width, m_BakedParameters.height, kTexFormatRGBA32, true);
    ImageReference& target = direct ? *image : temporary;
    // Without baked dimensions the temporary was not allocated, and the extraction ends here.
    if (target.GetImageData() == nullptr)
        return false;
    if (!GetPixels32(0, 0, target.GetWidth(), target.GetHeight(), (ColorRGBA32*)target.GetImageData()))
    {
        ErrorStringObject("Texture data not accessible.", GetInstanceID());
        return false;
    }
    if (!direct)
        image->BlitImage(temporary, (ImageReference::BlitMode)blitMode);
    return true;
}

// ---------------------------------------------------------------- materials

void ProceduralTexture::OnSyncMaterial(const ProceduralTextureData& data)
{
    // The incoming data describes the output, while the runtime flags and generation state
    // describe what this object has on the device. Those two are saved and restored, because
    // losing the uploaded flag would keep DeleteUploadedTexture from ever freeing the texture.
    const uint32_t runtimeFlags = m_ProceduralTextureData.m_RuntimeFlags;
    const int32_t state = m_ProceduralTextureData.m_GenerationState;
    m_ProceduralTextureData = data;
    m_ProceduralTextureData.m_RuntimeFlags = runtimeFlags;
    m_ProceduralTextureData.m_GenerationState = state;
    m_ProceduralTextureData.m_HasData = GetDataWidth() != 0;
}

void ProceduralTexture::SetOwner(ProceduralMaterial* owner)
{
    // The first owner stays. A cloned material that shares this texture calls this too and must
    // not become its owner.
    if (m_Owner == nullptr)
        m_Owner = owner;
}

void ProceduralTexture::Invalidate()
{
    // Makes the remembered parameters match no real result, so the next upload is treated as new.
    // The device texture itself stays untouched.
    m_TextureParameters.width = 0;
    m_TextureParameters.height = 0;
    m_TextureParameters.textureFormat = kTexFormatTotalCount;
}

// Creates a copy with its own device texture for a cloned material. No pixels are copied: the new
// object shows the placeholder until its first generated result arrives.
ProceduralTexture* ProceduralTexture::Clone(ProceduralMaterial* owner)
{
    ProceduralTexture* clone = static_cast<ProceduralTexture*>(
        Object::Produce(ClassTraits_ProceduralTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    clone->Reset();
    // Waking the empty object uploads the placeholder and so gives it a texture of its own. This
    // has to come before the copying below, which overwrites the generation state that
    // AwakeFromLoad tests.
    clone->AwakeFromLoad((AwakeFromLoadMode)4);
    clone->m_SubstanceMaterial = owner;
    clone->m_Owner = owner;
    const uint32_t flags = m_ProceduralTextureData.m_RuntimeFlags;
    clone->m_ProceduralTextureData.CopyFromTexture(this);
    // The struct copy brought along the source's back pointer, so it has to be pointed at the
    // clone again.
    clone->m_ProceduralTextureData.m_ProceduralTexture = clone;
    // Remembers which texture the material still shows, so UploadSubstanceTexture can replace that
    // one later.
    clone->m_ClonedTextureID = m_TexID;
    clone->SetName(GetName());
    // Starts from the source's flags without the two bits in 0xC and adds the one that triggers
    // the property switch on the first upload.
    clone->m_ProceduralTextureData.m_RuntimeFlags = (flags & ~0xCu) | kProceduralTextureCloneNotInPlace;
    // The usage mode and color space live outside the copied struct and are carried over
    // separately.
    clone->SetUsageMode(m_UsageMode);
    clone->SetStoredColorSpace(m_ColorSpace);
    return clone;
}

IMPLEMENT_OBJECT_CLASS(ProceduralTexture, ProceduralTexture)
IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)
