/*
 * Keeps the pixels of a 2D texture in a reference-counted store and brings them to the device.
 * Pixels arrive through InitTexture, through Transfer or from a resource file, and leave either
 * through UploadTexture or through an instruction queued for the streaming upload. If the device
 * cannot take the size as it is, two versions are made: a scaled one under the main texture ID and
 * a padded one under a second ID. Stores can be shared between textures, so code that writes
 * pixels calls UnshareTextureData first. A texture that is not readable drops its store after an
 * upload and is read from disk again when the device needs it.
 */
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <type_traits>

#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormatSupport.h"
#include "Runtime/GfxDevice/TextureUpload.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/TextureFormats/DXTCompression.h"

namespace
{
// Gives the upload queue the fence stored by CreateFileTextureUploadInstruction, or null for an
// object that is no 2D texture. The pointer leads into the texture and is valid as long as the
// texture lives.
const AsyncFence* Texture2DAsyncFence(Object& object)
{
    if (!object.IsDerivedFrom(ClassTraits_Texture2D::kClassID))
        return nullptr;
    return &static_cast<Texture2D&>(object).GetAsyncFence();
}

// The upload queue asks 2D textures for their fences; installed before main.
const bool s_AsyncFenceInstalled = (AsyncUploadManager::SetObjectAsyncFenceFunc(&Texture2DAsyncFence), true);

/// The current quality level's upload buffer size in megabytes, or the upload
/// queue's default before quality settings are loaded.
int AsyncUploadBufferSizeMB()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetQualitySettingsCount() == 0)
        return AsyncUploadManager::kDefaultBufferSizeMB;
    return quality->GetCurrent().asyncUploadBufferSize;
}
}

namespace
{
// Type-tree meta flags of the serialized fields.
const TransferMetaFlags kSizeFieldFlags = (TransferMetaFlags)16;
const TransferMetaFlags kFormatFieldFlags = kHiddenFieldFlag;

const int kMaxTextureDimension = 16384;
// In this mode no scaled version is made; the padded pixels go under the main ID and no second
// device texture is uploaded.
const int kUsageModeAlwaysPadded = 6;

// Device upload flags.
enum
{
    kUploadFlagFull = 1,
    kUploadFlagNew = 2,
    kUploadFlagPlain2D = 4,
    kUploadFlagReadable = 16
};

int MipCountOfGLSize(int width, int height, bool hasMipMap)
{
    return hasMipMap ? CalculateMipMapCount3D(width, height, 1) : 1;
}

/// The bytes of one image and its count as a store would hold them; false
/// when a value is negative or the total does not fit 32 bits.
bool ValidStoreSize(int width, int height, int imageSize, int imageCount, TextureFormat format)
{
    // Negative values are refused first, since the casts below would turn them into huge numbers.
    if (width < 0 || height < 0 || imageSize < 0 || imageCount < 0)
        return false;
    // Computed in 64 bits so the product cannot wrap. Room for one more pixel is counted in: 65536
    // bytes times 32768 images is 2147483648, already one above INT_MAX, and is refused.
    const uint64_t total = (uint64_t)imageSize * (uint64_t)imageCount + (uint64_t)GetBytesForOnePixel(format);
    return total <= (uint64_t)INT_MAX;
}
}

bool Texture2D::s_ScreenReadAllowed = true;

// A format of -1 means none has been set. The second ID is reserved now if a device exists,
// although it is used only when an unscaled copy is uploaded; 0 means there is no ID.
Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_IsReadable(true)
    , m_ReadAllowed(true)
    , m_IsUnreloadable(false)
    , m_TexData(nullptr)
    , m_TextureDimension(kTexDimNone)
    , m_Width(0)
    , m_Height(0)
    , m_TextureFormat(-1)
    , m_GLWidth(0)
    , m_GLHeight(0)
    , m_InitFlags(0)
    , m_PowerOfTwo(true)
    , m_TextureUploaded(false)
    , m_UnscaledTextureUploaded(false)
    , m_UnscaledTexID(GetApiGfxDevicePtr() != nullptr ? GetRealGfxDevice().CreateTextureID() : 0)
{
}

Texture2D::~Texture2D()
{
    // Drops this texture's reference to the store; textures that share it keep theirs.
    DestroyTexture();
}

// Falls back to the main ID until an unscaled copy exists. Code that is about to create that copy
// must therefore set the flag before it asks for the ID.
TextureID Texture2D::GetUnscaledTextureID() const
{
    return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID;
}

bool Texture2D::IsNPOTAllowed() const
{
    return IsNPOTTextureAllowed(HasMipMap());
}

// The store's format wins over the field, since it describes the pixels actually held. Without
// either the answer is ARGB32.
TextureFormat Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->m_Format;
    return m_TextureFormat == -1 ? kTexFormatARGB32 : (TextureFormat)m_TextureFormat;
}

size_t Texture2D::GetRuntimeMemorySize() const
{
    // Counts the object alone, not the pixel store.
    return sizeof(Texture2D);
}

void Texture2D::Reset()
{
    Super::Reset();
    m_TextureSettings.Reset();
}

// ---------------------------------------------------------------------------
// The pixel store

void Texture2D::DropTextureData()
{
    // Gives up one reference; the store itself lives on while another texture or caller holds it.
    // Calling this without a store is harmless.
    if (m_TexData != nullptr)
    {
        m_TexData->Release();
        m_TexData = nullptr;
    }
}

// Overwrites m_TexData without releasing it, so the old store has to be dropped first. With
// allocate false the store describes its size and format but is made without storage.
void Texture2D::MakeStore(int width, int height, TextureFormat format, int imageSize, int imageCount, int mipCount,
                          bool initialize, bool allocate)
{
    // A texture from the cache label keeps its pixels under that label too; others use the general
    // texture label.
    const MemLabelIdentifier label = GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
    m_TexData = ORVEL_NEW(SharedTextureData, label)(label, width, height, format, imageSize, imageCount, mipCount,
                                                    initialize, allocate);
}

// Copy on write: a store with other owners is cloned and this texture moves to the clone, so the
// others never see its changes. A sole owner keeps its store, and no copy is made.
void Texture2D::UnshareTextureData()
{
    if (m_TexData == nullptr || m_TexData->GetRefCount() == 1)
        return;
    SharedTextureData* copy = m_TexData->Clone(kMemTexture);
    m_TexData->Release();
    m_TexData = copy;
}

void Texture2D::ShareTextureData(const Texture2D& other)
{
    // Dropping the store first would leave this texture nothing to copy from itself.
    if (&other == this)
        return;
    // If both already hold the same store, it survives this release because the other texture
    // still has its reference.
    DropTextureData();
    m_TexData = other.m_TexData;
    if (m_TexData != nullptr)
        m_TexData->AddRef();
    // Size, format and mip data follow the store they describe. The device IDs, the upload flags
    // and the sampler settings are not taken over, so this texture still needs an upload of its
    // own.
    m_TextureDimension = other.m_TextureDimension;
    m_Width = other.m_Width;
    m_Height = other.m_Height;
    m_TextureFormat = other.m_TextureFormat;
    m_GLWidth = other.m_GLWidth;
    m_GLHeight = other.m_GLHeight;
    m_InitFlags = other.m_InitFlags;
    m_MipCount = other.m_MipCount;
    m_TexelSizeX = other.m_TexelSizeX;
    m_TexelSizeY = other.m_TexelSizeY;
    m_PowerOfTwo = other.m_PowerOfTwo;
}

// The caller receives a reference of its own and has to Release it; null means there are no
// pixels. While it is held, UnshareTextureData sees a second owner and clones the store before a
// write.
SharedTextureData* Texture2D::AcquireSharedTextureData()
{
    if (m_TexData != nullptr)
        m_TexData->AddRef();
    return m_TexData;
}

bool Texture2D::GetImageReferenceInternal(ImageReference* image, int imageIndex, int mipLevel) const
{
    return m_TexData != nullptr && m_TexData->GetImageReference(image, imageIndex, mipLevel);
}

bool Texture2D::GetWriteImageReference(ImageReference* image, int imageIndex, int mipLevel)
{
    if (m_TexData == nullptr)
        return false;
    // Done before the reference is taken. The other way round the caller would write into the
    // shared store, and the change would show in the other textures.
    UnshareTextureData();
    return m_TexData->GetImageReference(image, imageIndex, mipLevel);
}

// Counts the full chain of the data size, which can differ from m_MipCount, the count the texture
// was made with.
int Texture2D::CountDataMipmaps() const
{
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// Both GL sizes must be above zero. For a GL width of 256 the texel size is 1/256, or 0.00390625.
void Texture2D::SetTexelSizeFromGLSize()
{
    m_TexelSizeX = 1.0f / (float)m_GLWidth;
    m_TexelSizeY = 1.0f / (float)m_GLHeight;
}

// Reads the data size and, through HasMipMap, the mip count, so both must be set before the call.
void Texture2D::UpdatePOTStatus()
{
    m_PowerOfTwo =
        IsPowerOfTwoOrZeroTextureSize(GetDataWidth()) && IsPowerOfTwoOrZeroTextureSize(GetDataHeight());
    // With support level 1, a texture of other than power-of-two size and without mips is switched
    // to clamping. This replaces the stored wrap mode, not just what the device is told.
    if (!m_PowerOfTwo && !HasMipMap() && GetGraphicsCaps().npotSupport == 1)
        m_TextureSettings.m_WrapMode = 1;
}

// ---------------------------------------------------------------------------
// Initialisation

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                            intptr_t nativeTexture)
{
    // As unsigned a negative size becomes huge, -1 turning into 4294967295, so one comparison
    // catches both ends. 16384 itself is allowed.
    if ((unsigned)width > (unsigned)kMaxTextureDimension || (unsigned)height > (unsigned)kMaxTextureDimension)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // -1 asks for the full chain if the mipmap flag is set and for one level otherwise. The chain
    // is counted from the allowed size, which is the size the device copy will have.
    if (mipCount == -1)
    {
        mipCount = 1;
        if (flags & kMipmapMask)
            mipCount = CalculateMipMapCount3D(GetNextAllowedTextureSize(width, true, format),
                                              GetNextAllowedTextureSize(height, true, format), 1);
    }
    // Stays 0 for crunched formats, whose byte count does not follow from width and height.
    int imageSize = 0;
    if (!IsCrunchedTextureFormat(format))
        imageSize = (flags & kMipmapMask) ? CalculateImageMipMapSize(width, height, format)
                                          : CalculateImageSize(width, height, format);
    // Multiplied in 64 bits, with a negative count taken as 0 here and refused on the next line.
    const uint64_t total = (uint64_t)(uint32_t)imageSize * (uint64_t)(uint32_t)std::max(imageCount, 0);
    // Refusals come before InitTextureInternal, so the texture keeps its former pixels and size.
    if (imageCount < 0 || total > UINT32_MAX || total + (uint64_t)GetBytesForOnePixel(format) > UINT32_MAX)
        return false;
    if (nativeTexture != 0)
    {
        // The native texture is tied to the main ID. The flag set below keeps InitTextureInternal
        // from making a pixel store for it.
        GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        flags |= kNativeTexture;
    }
    InitTextureInternal(width, height, format, imageSize, flags, imageCount, mipCount);
    return true;
}

void Texture2D::InitTextureInternal(int width, int height, TextureFormat format, int imageSize, int flags,
                                    int imageCount, int mipCount)
{
    // With kKeepDeviceCopies just the pixels go. The device textures and their upload flags stay,
    // so the next unforced upload updates them instead of creating new ones.
    if (flags & kKeepDeviceCopies)
        DropTextureData();
    else
        DestroyTexture();

    m_TextureDimension = kTexDim2D;
    m_InitFlags = flags;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    const bool mips = (flags & kMipmapMask) != 0;
    // The nearest size the device accepts, which depends on mips and format. It may differ from
    // the data size, and UploadTexture then makes scaled and padded versions.
    m_GLWidth = GetNextAllowedTextureSize(width, mips, format);
    m_GLHeight = GetNextAllowedTextureSize(height, mips, format);
    const int maxMips = CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1);
    // A count outside the range becomes 1 and is not cut to the maximum: where three levels fit, a
    // request for four gives one.
    m_MipCount = (mipCount >= 1 && mipCount <= maxMips) ? mipCount : 1;

    // The caller's choice not to initialise the storage is passed on, so it has to write the
    // pixels before it reads them.
    if ((flags & kNativeTexture) == 0)
        MakeStore(width, height, format, imageSize, imageCount, m_MipCount, (flags & kDontInitializeStorage) == 0,
                  true);
    // Both calls depend on the fields set above: the first divides by the GL sizes, the second
    // asks for the mip count.
    SetTexelSizeFromGLSize();
    UpdatePOTStatus();
}

void Texture2D::UpdateImageData()
{
    // The lower levels are rebuilt before the upload so that they match the changed top level.
    RebuildMipMap();
    UploadTexture(false);
}

// For callers that filled the lower levels themselves; rebuilding would overwrite them.
void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture(false);
}

// Recomputes the lower levels of every image in place from its top level. Compressed formats are
// refused with an error, and a texture without mips or pixels is left alone.
void Texture2D::RebuildMipMap()
{
    if (!HasMipMap() || m_TexData == nullptr)
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    UnshareTextureData();
    for (int image = 0; image < m_TexData->m_ImageCount; ++image)
    {
        // Images lie one after another, m_ImageSize bytes apart: with 1000 bytes per image, image
        // 2 starts at byte 2000.
        const size_t offset = (size_t)image * (size_t)m_TexData->m_ImageSize;
        // A store can hold fewer bytes than its counts describe, for example one made without
        // storage. The loop ends before CreateMipMap would write past the end.
        if (offset + (size_t)m_TexData->m_ImageSize > m_TexData->m_Data.size())
            break;
        CreateMipMap(m_TexData->m_Data.data() + offset, m_TexData->m_Width, m_TexData->m_Height, 1,
                     m_TexData->m_Format);
    }
}

// ---------------------------------------------------------------------------
// Extraction

bool Texture2D::ExtractImageImpl(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const
{
    return ExtractImageInternal(image, blitMode, pickSourceMip, imageIndex);
}

bool Texture2D::ExtractImageInternal(ImageReference* image, int blitMode, bool pickSourceMip, int imageIndex) const
{
    // Happens for a native texture or after an upload has dropped the pixels of a texture that is
    // not readable.
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return TextureOp<SharedTextureData>::ExtractImage(m_TexData, image, (ImageReference::BlitMode)blitMode, pickSourceMip, imageIndex);
}

// Copies one image, without decoding it, from the mip level chosen for the wanted size. The
// destination must have room for one image of width by height in the store's format.
void Texture2D::ExtractCompressedImageInternal(uint8_t* destination, int width, int height, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture data can not be accessed", GetInstanceID());
        return;
    }
    SharedTextureData target(kMemTempAlloc, width, height, m_TexData->m_Format,
                             CalculateImageSize(width, height, m_TexData->m_Format), 1, 1, destination);
    // The destination describes one image; the source image is picked by index.
    const int level = std::clamp(SourceMipLevelForBlit(m_TexData->m_Width, m_TexData->m_Height, width, height), 0,
                                 std::max(m_TexData->m_MipCount - 1, 0));
    // Mip sizes halve per level but never fall below 1: a 16 by 4 image at level 3 is 2 by 1, as 4
    // >> 3 would give 0.
    const int srcWidth = std::max(m_TexData->m_Width >> level, 1);
    const int srcHeight = std::max(m_TexData->m_Height >> level, 1);
    // Skips the whole images before the wanted one and then the larger levels within it.
    const size_t offset = (size_t)imageIndex * (size_t)m_TexData->m_ImageSize +
                          (size_t)CalculateMipMapOffset(m_TexData->m_Width, m_TexData->m_Height, m_TexData->m_Format,
                                                        level);
    // A level that reaches past the stored bytes is not copied, and the destination stays as it
    // was.
    if (offset + (size_t)CalculateImageSize(srcWidth, srcHeight, m_TexData->m_Format) > m_TexData->m_Data.size())
        return;
    BlitCopyCompressedImage(m_TexData->m_Format, m_TexData->m_Data.data() + offset, srcWidth, srcHeight, destination,
                            width, height, true);
}

void Texture2D::ExtractMipLevel(SharedTextureData* destination, int imageIndex, int mipLevel, bool compressedCopy,
                                bool scale)
{
    TextureOp<SharedTextureData>::ExtractMipLevel(m_TexData, destination, imageIndex, mipLevel, compressedCopy, scale);
}

// ---------------------------------------------------------------------------
// Serialization

void Texture2D::ConvertTextureEndianessRead(TextureFormat format, uint8_t* bytes, size_t byteCount)
{
    // Swaps within the unit a format is stored in: two bytes for the 16-bit formats, four for a
    // float channel. Other formats are left as they are.
    switch (format)
    {
    case kTexFormatARGB4444:
    case kTexFormatRGB565:
    case kTexFormatRGBA4444:
        // An incomplete unit at the end is left alone: of five bytes the first two pairs are
        // swapped and the fifth stays.
        for (size_t i = 0; i + 1 < byteCount; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        break;
    case kTexFormatARGBFloat:
        // Reverses one float at a time, so bytes 0 1 2 3 become 3 2 1 0; an ARGB pixel takes four
        // rounds.
        for (size_t i = 0; i + 3 < byteCount; i += 4)
        {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
        break;
    default:
        break;
    }
}

namespace
{
/// Whether the bytes from the reader's place to the end of what it may read
/// number at least byteCount.
template<class TransferFunction>
bool FileHolds(TransferFunction& transfer, uint64_t byteCount)
{
    // The first test keeps the cast from cutting off high bits where size_t has 32 bits.
    return byteCount <= SIZE_MAX && transfer.GetCachedReader().FitsInReadableRange((size_t)byteCount);
}

/// Whether the resource file that info names holds byteCount bytes from its
/// offset on: its stored size says so and the file is that long.
bool ResourceHolds(const StreamingInfo& info, uint64_t byteCount)
{
    if (info.path.empty() || info.size < byteCount || !FileSystemIsMounted())
        return false;
    // The end of the range is computed in 64 bits. An offset of 4096 with 1024 bytes needs a file
    // of at least 5120 bytes.
    return GetFileLength(GetFileSystem()->ToAbsolute(info.path.c_str())) >= (uint64_t)info.offset + byteCount;
}

// The byte order is fixed at compile time for swapping readers; SafeBinaryRead can tell it only at
// run time.
template<class TransferFunction>
bool ReadsOtherByteOrder(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsSwapping())
        return true;
    else if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        return transfer.ConvertEndianess();
    else
        return false;
}
}

// One body reads and writes, so the order of the Transfer calls is the stored layout and must stay
// the same in both directions. Writing takes its values from the store; reading rebuilds the store
// from them and checks the sizes before allocating.
template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    UnshareTextureData();
    // Such a pass is concerned with object references alone and leaves the texture's fields and
    // pixels untouched.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);

        int width = 0, height = 0, completeImageSize = 0, textureFormat = 0, mipCount = 1, imageCount = 0;
        // Set when the store's size is known but the bytes that fill it are
        // not: they live in the resource file, whose size is stored last.
        bool allocateAfterStreamInfo = false;
        if constexpr (!TransferFunction::IsReading())
        {
            // Without a store the defaults are written: sizes and image count of 0 and a mip count
            // of 1.
            if (m_TexData != nullptr)
            {
                width = m_TexData->m_Width;
                height = m_TexData->m_Height;
                completeImageSize = m_TexData->m_ImageSize;
                textureFormat = m_TexData->m_Format;
                mipCount = m_TexData->m_MipCount;
                imageCount = m_TexData->m_ImageCount;
            }
        }

        transfer.Transfer(width, "m_Width", kSizeFieldFlags);
        transfer.Transfer(height, "m_Height", kSizeFieldFlags);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", kSizeFieldFlags);
        transfer.Transfer(textureFormat, "m_TextureFormat", kFormatFieldFlags);
        // Version 1 stored a yes or no for mips, so the count is derived from the allowed size.
        // Version 2 stores the count itself.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            mipCount = 1;
            if (mipMap)
                mipCount = CalculateMipMapCount3D(GetNextAllowedTextureSize(width, true, (TextureFormat)textureFormat),
                                                  GetNextAllowedTextureSize(height, true, (TextureFormat)textureFormat),
                                                  1);
        }
        else
        {
            transfer.Transfer(mipCount, "m_MipCount", kSizeFieldFlags);
        }
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kSizeFieldFlags);
        // Brings the stream back to its alignment after the two single-byte flags, before the next
        // integer.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", kSizeFieldFlags);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kFormatFieldFlags);
        if constexpr (TransferFunction::IsReading())
        {
            // GetDimension hands the value on as a TextureDimension, which holds no other.
            if (m_TextureDimension < kTexDimNone || m_TextureDimension > kTexDimAny)
            {
                ErrorStringObject("Texture has invalid dimension " + std::to_string(m_TextureDimension) +
                                      "; it is read as 2D",
                                  GetInstanceID());
                m_TextureDimension = kTexDim2D;
            }
        }
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        // Enums go through an int of their own, so that the stored field is a plain integer in
        // both directions.
        int usageMode = (int)m_UsageMode;
        transfer.Transfer(usageMode, "m_LightmapFormat");
        m_UsageMode = (TextureUsageMode)usageMode;
        int colorSpace = (int)m_ColorSpace;
        transfer.Transfer(colorSpace, "m_ColorSpace");
        m_ColorSpace = (TextureColorSpace)colorSpace;

        unsigned imageDataSize = 0;
        if constexpr (!TransferFunction::IsReading())
        {
            // The smaller of the bytes held and the bytes described, so a store without storage
            // writes a size of 0.
            if (m_TexData != nullptr)
                imageDataSize = (unsigned)std::min<size_t>(m_TexData->m_Data.size(),
                                                           (size_t)m_TexData->m_ImageSize * m_TexData->m_ImageCount);
        }
        transfer.TransferTypeless(&imageDataSize, "image data", kFormatFieldFlags);

        if constexpr (TransferFunction::IsReading())
        {
            // The header values are taken over even if the store is refused below; the texture
            // then has a size but no pixels.
            m_Width = width;
            m_Height = height;
            m_TextureFormat = textureFormat;
            const bool mips = mipCount >= 2;
            m_GLWidth = GetNextAllowedTextureSize(width, mips, (TextureFormat)textureFormat);
            m_GLHeight = GetNextAllowedTextureSize(height, mips, (TextureFormat)textureFormat);
            m_MipCount = mipCount;

            // The former pixels and device textures go first, since MakeStore does not release an
            // old store.
            DestroyTexture();

            bool valid = ValidStoreSize(width, height, completeImageSize, imageCount, (TextureFormat)textureFormat);
            if (valid)
            {
                const bool reservedForBuiltin = imageDataSize == 0 && (transfer.GetFlags() & kBuiltinResourceFile) != 0;
                // Storage is needed if pixel bytes follow, if the texture is readable, or for the
                // built-in case. Otherwise the store is made without it and still carries the
                // sizes that the streaming upload reads.
                bool allocate = imageDataSize != 0 || m_IsReadable || reservedForBuiltin;
                // The pixels come from the bytes that follow or, without them,
                // from the resource file: storage neither can fill is refused
                // before it is allocated (the built-in resources are the
                // player's own and keep what they reserve).
                const uint64_t storeBytes = (uint64_t)completeImageSize * (uint64_t)imageCount;
                if (allocate && !reservedForBuiltin && !FileHolds(transfer, storeBytes))
                {
                    // Inline pixels that the stream cannot hold make the texture invalid. Without
                    // inline pixels the choice waits until the resource file is known, and a store
                    // without storage stands in.
                    if (imageDataSize != 0)
                    {
                        valid = false;
                    }
                    else
                    {
                        allocateAfterStreamInfo = true;
                        allocate = false;
                    }
                }
                if (valid)
                    MakeStore(width, height, (TextureFormat)textureFormat, completeImageSize, imageCount, mipCount,
                              true, allocate);
            }
            if (!valid)
                ErrorStringObject("Texture has invalid size or image data", GetInstanceID());
            // Guards the division: a width or height of 0 would give an infinite texel size.
            if (m_GLWidth > 0 && m_GLHeight > 0)
                SetTexelSizeFromGLSize();
            UpdatePOTStatus();

            // The bytes that can really be filled, 0 for a missing store or one without storage.
            const size_t capacity =
                m_TexData != nullptr ? std::min<size_t>(m_TexData->m_Data.size(),
                                                        (size_t)completeImageSize * (size_t)imageCount)
                                     : 0;
            if (m_TexData == nullptr)
            {
                // Refused: the pixels are stepped over.
                transfer.TransferTypelessData(imageDataSize, nullptr);
                imageDataSize = 0;
            }
            else if (imageDataSize <= capacity)
            {
                transfer.TransferTypelessData(imageDataSize, m_TexData != nullptr ? m_TexData->m_Data.data() : nullptr);
            }
            else
            {
                // More bytes than the store holds: keep what fits, step over the rest.
                dynamic_array<uint8_t> all(kMemTempAlloc);
                // The whole block is read into a temporary buffer so that the stream ends up
                // behind it; the store then receives the first capacity bytes. With 1200 bytes for
                // a store of 1000, the last 200 are lost.
                all.resize_uninitialized(imageDataSize);
                transfer.TransferTypelessData(imageDataSize, all.data());
                if (capacity != 0)
                    memcpy(m_TexData->m_Data.data(), all.data(), capacity);
                ErrorStringObject("Texture image data is larger than the texture", GetInstanceID());
                imageDataSize = (unsigned)capacity;
            }
            // Swaps just the bytes that were read; imageDataSize was cut above if there were too
            // many.
            if (m_TexData != nullptr && ReadsOtherByteOrder(transfer))
                ConvertTextureEndianessRead(m_TexData->m_Format, m_TexData->m_Data.data(), imageDataSize);
        }
        else
        {
            transfer.TransferTypelessData(imageDataSize, m_TexData != nullptr ? m_TexData->m_Data.data() : nullptr);
        }
        transfer.TransferResourceImage(kResourceImage2, "m_StreamData", m_StreamData,
                                       m_TexData != nullptr ? m_TexData->m_Data.data() : nullptr, imageDataSize);
        // Set on reading alone. It has to wait until here because m_StreamData is filled by the
        // call above.
        if (allocateAfterStreamInfo)
        {
            // The store without storage is replaced by a full one if the resource file is long
            // enough; otherwise the texture is left without a store.
            DropTextureData();
            if (ResourceHolds(m_StreamData, (uint64_t)completeImageSize * (uint64_t)imageCount))
                MakeStore(width, height, (TextureFormat)textureFormat, completeImageSize, imageCount, mipCount, true,
                          true);
            else
                ErrorStringObject("Texture has invalid size or image data", GetInstanceID());
        }
    }
}

// ---------------------------------------------------------------------------
// Upload

SharedTextureData* Texture2D::AllocateScaledOrPaddedData(TextureFormat format)
{
    // Sizes a new store to what the device allows for this format, with mips if the texture has
    // them. Scaled and padded versions may use different formats and can so differ in size. The
    // caller owns the reference.
    const bool mips = HasMipMap();
    const int width = GetNextAllowedTextureSize(GetDataWidth(), mips, format);
    const int height = GetNextAllowedTextureSize(GetDataHeight(), mips, format);
    const int mipCount = mips ? CalculateMipMapCount3D(width, height, 1) : 1;
    const int imageSize = mips ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    const int imageCount = m_TexData != nullptr ? m_TexData->m_ImageCount : 0;
    return ORVEL_NEW(SharedTextureData, kMemTexture)(kMemTexture, width, height, format, imageSize, imageCount,
                                                     mipCount, true, true);
}

// Hands back two stores, each with a reference the caller must release. They may be the same
// object, so the two releases stay separate.
void Texture2D::CreateScaledAndPaddedData(SharedTextureData** scaled, SharedTextureData** padded)
{
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    const TextureFormat format = GetTextureFormat();
    const int multiple = GetTextureSizeAllowedMultiple(format);
    // The pixels can go up unchanged if both sides are multiples the format demands and the size
    // is a power of two or other sizes are allowed. With a multiple of 4, a width of 130 leaves 2
    // and takes the long way.
    if (GetDataWidth() % multiple == 0 && GetDataHeight() % multiple == 0 && (m_PowerOfTwo || IsNPOTAllowed()))
    {
        // One reference for each of the two results; with just one, the caller's second release
        // would take away the texture's own.
        m_TexData->AddRef();
        m_TexData->AddRef();
        *scaled = m_TexData;
        *padded = m_TexData;
        m_TexelSizeX = 1.0f / (float)GetDataWidth();
        m_TexelSizeY = 1.0f / (float)GetDataHeight();
        return;
    }
    const bool modeAlwaysPadded = (int)m_UsageMode == kUsageModeAlwaysPadded;
    SharedTextureData* s = nullptr;
    // Scaling blends pixels, which compressed blocks do not permit, so the scaled version of a
    // compressed texture is RGBA32.
    if (!modeAlwaysPadded)
        s = AllocateScaledOrPaddedData(IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    SharedTextureData* p = AllocateScaledOrPaddedData(format);
    // Limited to the levels that both the texture and the new store have.
    TextureOp<SharedTextureData>::FillScaledAndPadded(m_TexData, s, p, std::min(m_MipCount, p->m_MipCount));
    // The padded version takes the place of the scaled one, to be uploaded under the main ID. The
    // texture's own store fills the second slot with an extra reference, so the caller can release
    // both slots alike.
    if (modeAlwaysPadded)
    {
        s = p;
        p = m_TexData;
        p->AddRef();
    }
    *scaled = s;
    *padded = p;
}

// Sends the pixels to the device, under the second ID as well if the size had to change. With
// forceFullUpload the device textures are treated as new even if they were uploaded before.
void Texture2D::UploadTexture(bool forceFullUpload)
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_TexData->m_Width == 0 || m_TexData->m_Height == 0)
        return;
    // Only a process that never starts the engine's graphics has no device (the
    // data generator, tools and tests that build or load textures; the player
    // has one from start-up to quit, with "-nographics" a client that draws
    // nothing). There the texture keeps its pixels, readable or not, and
    // uploads them when it is next asked to with a device.
    if (!IsGfxDevice())
        return;

    SharedTextureData* scaled = nullptr;
    SharedTextureData* padded = nullptr;
    CreateScaledAndPaddedData(&scaled, &padded);
    const bool modeAlwaysPadded = (int)m_UsageMode == kUsageModeAlwaysPadded;
    if (modeAlwaysPadded)
    {
        // The GL size now follows the padded store, and the texel size must follow it, as it is
        // one over that size.
        m_GLWidth = scaled->m_Width;
        m_GLHeight = scaled->m_Height;
        SetTexelSizeFromGLSize();
    }
    const int mipCount = MipCountOfGLSize(m_GLWidth, m_GLHeight, HasMipMap());
    // The flag for a new texture goes with the first upload or a forced one; later uploads refill
    // the existing device texture.
    unsigned flags = (forceFullUpload || !m_TextureUploaded) ? (kUploadFlagFull | kUploadFlagNew) : kUploadFlagFull;
    if (m_InitFlags & kPlain2DTexture)
        flags |= kUploadFlagPlain2D;
    const unsigned readableFlag = m_IsReadable ? kUploadFlagReadable : 0;
    const TextureColorSpace colorSpace = GetActiveTextureColorSpace();
    GfxDevice& device = GetGfxDevice();

    UploadTexture2DData(m_TexID, scaled->m_Data.data(), (size_t)scaled->m_ImageSize, scaled->m_Width, scaled->m_Height,
                        mipCount, scaled->m_Format, flags | readableFlag, m_UsageMode, colorSpace, gTextureBaseLevel,
                        device);
    // Registered so that FindTextureByID can lead from the device ID back to this texture.
    AddToTextureIDMap(m_TexID, this);
    m_TextureSettings.Apply(device, m_TexID, GetDimension(), scaled->m_MipCount > 1, colorSpace,
                            GetShadowSamplingMode());
    m_TextureUploaded = true;
    // This reference is handed to the device to release, so scaled must not be used below this
    // line.
    device.ReleaseSharedTextureData(scaled);

    // A second device texture is needed only if the store's size differs from the GL size, for
    // example 100 by 60 pixels uploaded as 128 by 64. In the always-padded mode it is never made.
    if (modeAlwaysPadded || (m_TexData->m_Width == m_GLWidth && m_TexData->m_Height == m_GLHeight))
    {
        padded->Release();
    }
    else
    {
        unsigned unscaledFlags =
            (forceFullUpload || !m_UnscaledTextureUploaded) ? (kUploadFlagFull | kUploadFlagNew) : kUploadFlagFull;
        if (m_InitFlags & kPlain2DTexture)
            unscaledFlags |= kUploadFlagPlain2D;
        // Set after the flags were worked out from its old value and before GetUnscaledTextureID
        // is called. Set later, that call would return the main ID and the padded pixels would
        // overwrite the scaled ones.
        m_UnscaledTextureUploaded = true;
        UploadTexture2DData(GetUnscaledTextureID(), padded->m_Data.data(), (size_t)padded->m_ImageSize,
                            padded->m_Width, padded->m_Height, mipCount, padded->m_Format, unscaledFlags, m_UsageMode,
                            colorSpace, gTextureBaseLevel, device);
        AddToTextureIDMap(GetUnscaledTextureID(), this);
        m_TextureSettings.Apply(device, GetUnscaledTextureID(), GetDimension(), padded->m_MipCount > 1, colorSpace,
                                GetShadowSamplingMode());
        device.ReleaseSharedTextureData(padded);
    }
    device.SetTextureName(m_TexID, GetName());
    // The device now has the pixels. If they are needed again, UploadToGfxDevice reloads the
    // texture from disk.
    if (!m_IsReadable)
        DropTextureData();
}

void Texture2D::ApplySettings()
{
    // The base covers the main ID; the unscaled copy is a device texture of its own and needs the
    // same settings.
    Super::ApplySettings();
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), HasMipMap(), GetActiveTextureColorSpace(),
                                GetShadowSamplingMode());
}

// Deletes the device textures but keeps their IDs, so a later upload can use them again. The flags
// are cleared even without a device, which makes the next upload create new textures and a second
// call do nothing.
void Texture2D::DeleteGfxTexture()
{
    GfxDevice* device = GetApiGfxDevicePtr() != nullptr ? &GetGfxDevice() : nullptr;
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(m_TexID);
    if (m_UnscaledTextureUploaded && device != nullptr)
        device->DeleteTexture(m_UnscaledTexID);
    m_TextureUploaded = false;
    m_UnscaledTextureUploaded = false;
}

void Texture2D::DestroyTexture()
{
    DropTextureData();
    DeleteGfxTexture();
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // An unreloadable texture keeps its device copy unless the caller forces the unload.
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    DeleteGfxTexture();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // The pixels were dropped after an earlier upload, so the object is read from disk again. The
    // sampler settings are saved around that, because reading replaces them with the stored ones
    // and would lose changes made at run time.
    if (m_TexData == nullptr && !m_IsReadable)
    {
        const TextureSettings settings = m_TextureSettings;
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(*this);
        m_TextureSettings = settings;
        // The reload may have sent the stored settings to the device, so the restored ones are
        // applied again.
        ApplySettings();
        return;
    }
    // Forced, since the device texture may have been deleted or lost and has to be created anew.
    UploadTexture(true);
}

void Texture2D::ThreadedCleanup()
{
    DestroyTexture();
}

void Texture2D::MainThreadCleanup()
{
    // The device textures are deleted while their IDs are still known; the base then unmaps and
    // frees the main ID.
    DeleteGfxTexture();
    RemoveFromTextureIDMap(m_UnscaledTexID);
    if (m_UnscaledTexID != 0)
    {
        if (GfxDevice* device = GetApiGfxDevicePtr())
            device->FreeTextureID(m_UnscaledTexID);
    }
    // Marks the ID as gone, so a repeated cleanup does not free it twice.
    m_UnscaledTexID = 0;
    Super::MainThreadCleanup();
}

// ---------------------------------------------------------------------------
// Loading roads

void Texture2D::AwakeFromLoadThreaded()
{
    // First half of loading: a streamed texture queues its upload here, and AwakeFromLoad later
    // waits for it.
    Super::AwakeFromLoadThreaded();
    CreateFileTextureUploadInstruction();
}

void Texture2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((int)mode & 0x20)
        return;
    // No resource file means the pixels came with the object, so they are uploaded directly.
    if (m_StreamData.path.empty())
    {
        if (m_TexData != nullptr)
            UploadTexture(false);
        return;
    }
    // Without a device (see UploadTexture) no upload was queued: the store and
    // the stream stay as they were read.
    if (!IsGfxDevice())
        return;
    // The streaming upload does not go through UploadTexture, so the IDs are entered in the map
    // here.
    AddToTextureIDMap(m_TexID, this);
    if (m_TexData != nullptr && (m_TexData->m_Width != m_GLWidth || m_TexData->m_Height != m_GLHeight) &&
        (int)m_UsageMode != kUsageModeAlwaysPadded)
        AddToTextureIDMap(GetUnscaledTextureID(), this);
    // Waits on the fence that CreateFileTextureUploadInstruction stored, so the streamed pixels
    // are on the device before loading goes on.
    GetGfxDevice().SyncAsyncResourceUpload(m_TexID, m_AsyncFence, AsyncUploadBufferSizeMB());
    DropTextureData();
}

// Describes the whole upload in one instruction, so the queue can read the file and fill the
// texture later. Returns false if nothing was queued: without a resource file or without a device.
bool Texture2D::CreateFileTextureUploadInstruction()
{
    // Nothing would ever take the instruction without a device (see UploadTexture).
    if (m_StreamData.path.empty() || !IsGfxDevice())
        return false;
    FileTextureUploadInstruction* instruction = GetAsyncUploadManager().CreateInstruction();
    // Read before m_TextureUploaded is set further down, so a first upload is marked as new.
    unsigned flags = m_TextureUploaded ? kUploadFlagFull : (kUploadFlagFull | kUploadFlagNew);
    if ((m_InitFlags & kPlain2DTexture) && GetClassID() == 28)
        flags |= kUploadFlagPlain2D;

    const TextureFormat format = m_TexData != nullptr ? m_TexData->m_Format : GetTextureFormat();
    instruction->scaledData.Reset();
    instruction->paddedData.Reset();
    instruction->scaledData.format = format;
    instruction->paddedData.format = format;
    instruction->format = format;
    instruction->filePath = GetFileSystem()->ToAbsolute(m_StreamData.path.c_str());
    instruction->textureName = GetName();
    instruction->fileOffset = m_StreamData.offset;
    instruction->readBuffer.clear();
    instruction->copyBuffer.clear();
    instruction->dataWidth = GetDataWidth();
    instruction->dataHeight = GetDataHeight();
    // Same choice as GetActiveTextureColorSpace, but from the cached value, as this runs in the
    // threaded part of loading.
    const TextureColorSpace colorSpace =
        GetCachedActiveColorSpace() == kLinearColorSpace ? m_ColorSpace : kTexColorSpaceLinear;
    // Several small values share one 32-bit word. Each is masked to its width before the shift, so
    // an oversized value cannot spill into its neighbour.
    uint32_t settings = (uint32_t)(CountMipmaps() & kUploadSettingsMipCountMask);
    settings |= ((uint32_t)m_UsageMode & 0xF) << kUploadSettingsUsageShift;
    settings |= ((uint32_t)colorSpace & 0x3) << kUploadSettingsColorSpaceShift;
    settings |= ((uint32_t)GetDimension() & 0xF) << kUploadSettingsDimensionShift;
    if (m_TexData != nullptr && m_TexData->m_MipCount >= 2)
        settings |= kUploadSettingsHasMips;
    instruction->settings = settings;
    instruction->uploadFlags = flags;
    instruction->texture = this;
    instruction->jobState = 0;

    // Has to follow the assignment of settings, since it adds and clears bits in that word, and it
    // needs the format and image data set above.
    UpdateFileTextureUploadInstruction(instruction);

    instruction->settings |= ((uint32_t)m_TextureSettings.m_FilterMode & 0x7) << kUploadSettingsFilterShift;
    instruction->settings |= ((uint32_t)m_TextureSettings.GetAniso() & 0x3F) << kUploadSettingsAnisoShift;
    instruction->mipBias = m_TextureSettings.m_MipBias;
    // Set when the upload is queued, not when it is done, so that a later unload deletes the
    // device texture.
    m_TextureUploaded = true;
    instruction->textureID = m_TexID;
    m_AsyncFence = GetAsyncUploadManager().UploadStreamingTexture(instruction);
    return true;
}

// Makes the same choice of plain, scaled or padded as CreateScaledAndPaddedData, but records sizes
// and flags instead of building pixels. It also updates the texel size, the GL size and the flag
// of the unscaled copy.
void Texture2D::UpdateFileTextureUploadInstruction(FileTextureUploadInstruction* instruction)
{
    // The store supplies sizes here even if it was made without storage for its pixels.
    if (m_TexData != nullptr)
    {
        instruction->readSize = (uint32_t)m_TexData->m_ImageSize;
        instruction->imageCount = (uint32_t)m_TexData->m_ImageCount;
        instruction->width = m_TexData->m_Width;
        instruction->height = m_TexData->m_Height;
    }
    instruction->settings |= ((uint32_t)m_TextureSettings.m_WrapMode & 0x3) << kUploadSettingsWrapShift;

    const TextureFormat format = GetTextureFormat();
    const int multiple = GetTextureSizeAllowedMultiple(format);
    bool scaleAndPad = true;
    // Scaling is needed if a side is not a multiple of what the format demands. If both are, it
    // depends on whether the size is a power of two or other sizes are allowed.
    if (GetDataWidth() % multiple == 0 && GetDataHeight() % multiple == 0)
        scaleAndPad = m_PowerOfTwo ? false : !IsNPOTAllowed();
    const bool modeAlwaysPadded = (int)m_UsageMode == kUsageModeAlwaysPadded;
    if (!scaleAndPad)
    {
        // Clears the bit rather than relying on it being unset, so the function also works on an
        // instruction whose settings were filled before.
        instruction->settings &= ~(uint32_t)kUploadSettingsScaleAndPad;
        m_TexelSizeX = 1.0f / (float)GetDataWidth();
        m_TexelSizeY = 1.0f / (float)GetDataHeight();
    }
    else
    {
        instruction->settings |= kUploadSettingsScaleAndPad;
        const bool mips = (instruction->settings & kUploadSettingsHasMips) != 0;
        // As in the direct upload, a compressed texture is scaled into RGBA32 while the padded
        // version keeps its format. The allowed size is therefore worked out per target.
        const TextureFormat scaledFormat = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
        struct Target
        {
            TextureData* data;
            TextureFormat format;
        } targets[2] = {{&instruction->scaledData, scaledFormat}, {&instruction->paddedData, format}};
        for (Target& target : targets)
        {
            target.data->format = target.format;
            target.data->width = GetNextAllowedTextureSize(GetDataWidth(), mips, target.format);
            target.data->height = GetNextAllowedTextureSize(GetDataHeight(), mips, target.format);
            target.data->imageSize = (uint64_t)(mips ? CalculateImageMipMapSize(target.data->width, target.data->height,
                                                                               target.format)
                                                     : CalculateImageSize(target.data->width, target.data->height,
                                                                          target.format));
            target.data->imageCount = (int)instruction->imageCount;
        }
        if (modeAlwaysPadded)
        {
            // Changed before the mip count below is taken, which is computed from the GL size.
            m_GLWidth = instruction->scaledData.width;
            m_GLHeight = instruction->scaledData.height;
        }
    }

    const int mipCount = MipCountOfGLSize(m_GLWidth, m_GLHeight, HasMipMap());
    instruction->scaledData.mipCount = mipCount;
    instruction->paddedData.mipCount = mipCount;
    // Replaces the count written by the caller, which came from the data, with the one for the GL
    // size. The old bits are cleared first, as OR-ing 4 onto 3 would give 7.
    instruction->settings = (instruction->settings & ~(uint32_t)kUploadSettingsMipCountMask) | (uint32_t)(mipCount & 0xFF);

    // Equal sizes need no second device texture, so the padded upload is switched off.
    if (instruction->width == m_GLWidth && instruction->height == m_GLHeight)
    {
        instruction->settings &= ~(uint32_t)kUploadSettingsUploadPadded;
        if (modeAlwaysPadded)
            SetTexelSizeFromGLSize();
    }
    else if (!modeAlwaysPadded)
    {
        instruction->settings |= kUploadSettingsUploadPadded;
        // Before the next line on purpose: until this flag is set, GetUnscaledTextureID returns
        // the main ID, and both versions would land in one texture.
        m_UnscaledTextureUploaded = true;
        instruction->unscaledTextureID = GetUnscaledTextureID();
    }
    else
    {
        // Always padded: the pixels go under the main ID alone, and the texel size follows the GL
        // size set above.
        instruction->settings &= ~(uint32_t)kUploadSettingsUploadPadded;
        SetTexelSizeFromGLSize();
    }
}

IMPLEMENT_OBJECT_CLASS(Texture2D, Texture2D)
IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
