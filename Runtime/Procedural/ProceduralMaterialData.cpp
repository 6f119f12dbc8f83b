/*
 * Carries one material's generation state through a texture generation and owns the memory it
 * shares or feeds to the kit. CopyFromMaterial takes the snapshot, ProcessTextures pushes input
 * values and wanted outputs to the kit handle and starts it, and SyncMaterial hands the settings
 * back to the texture objects. ApplyTextureInput supplies pixels for an image input when the kit
 * asks for them. Linked substances, archive data and raw output buffers are reference counted, so
 * copies share them, while image pixels belong to one TextureInput and are never copied. Output
 * UIDs hold two halves: the high 32 bits are the package UID, the low 32 bits the UID the linked
 * handle knows.
 */
#include "Runtime/Procedural/ProceduralMaterialData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/TextureFormats/Image.h"

// Takes ownership of the buffer, which must come from the kMemSubstance allocator because the
// destructor frees it there.
SubstanceRawTextureShared::SubstanceRawTextureShared(void* buffer)
    : ThreadSharedObject(kMemSubstance)
    , m_Buffer(buffer)
{
}

SubstanceRawTextureShared::~SubstanceRawTextureShared()
{
    if (m_Buffer != nullptr)
        ORVEL_FREE(kMemSubstance, m_Buffer);
}

// ---------------------------------------------------------------------------
// SubstanceData

SubstanceData* SubstanceData::Create()
{
    // The 32-byte alignment is why this does not use plain new. The allocation option makes a
    // shortage come back as null, so callers must check the result.
    void* memory = malloc_internal(sizeof(SubstanceData), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                                   __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    SubstanceData* data = new (memory) SubstanceData();
    data->Init();
    return data;
}

// Meant for a fresh record only: it overwrites the pointers without freeing what they held. The
// count starts at 0, so the first holder must call AddRef, as SetSubstanceData does.
void SubstanceData::Init()
{
    buffer = nullptr;
    handle = nullptr;
    refCount.store(0);
    materialsLoading.store(0);
    bufferNotOwned = false;
    workingLevel = kProceduralCacheTiny;
    configuredSize = kProceduralCacheNone;
}

void SubstanceData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // With several threads releasing at once, just one of them sees the 1 and goes on to destroy
    // the record.
    if (refCount.fetch_sub(1) != 1)
        return;
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
    {
        // The system is told while the record and its handle are still intact, before either is
        // released.
        system->NotifySubstanceDataDestroyed(this);
        if (handle != nullptr)
            system->ReleaseSubstanceHandle(handle);
    }
    else if (handle != nullptr)
    {
        // Without a system, as when it is already gone, the handle is released directly with the
        // kit.
        substanceHandleRelease(handle);
    }
    handle = nullptr;
    if (!bufferNotOwned && buffer != nullptr)
        ORVEL_FREE(kMemSubstance, buffer);
    buffer = nullptr;
    // The record was built with placement new on its own allocation, so the destructor is called
    // by hand and the memory is freed separately.
    this->~SubstanceData();
    ORVEL_FREE(kMemSubstance, this);
}

// The working level is one step above the configured size: a configured Tiny (128 MiB) works at
// Medium (256 MiB), and Heavy goes to NoLimit. kProceduralCacheNone and unknown values fall to
// Tiny.
void SubstanceData::SetProceduralMemoryBudget(ProceduralCacheSize size)
{
    configuredSize = size;
    switch (size)
    {
        case kProceduralCacheTiny: workingLevel = kProceduralCacheMedium; break;
        case kProceduralCacheMedium: workingLevel = kProceduralCacheHeavy; break;
        case kProceduralCacheHeavy:
        case kProceduralCacheNoLimit: workingLevel = kProceduralCacheNoLimit; break;
        default: workingLevel = kProceduralCacheTiny; break;
    }
}

// ---------------------------------------------------------------------------
// TextureInput

TextureInput::TextureInput()
    : textureID(0)
    , inputParameters{}
    , image(nullptr)
    , buffer(nullptr)
{
}

// Delegating to the default constructor sets both pointers to null first; CopyFrom begins by
// freeing them and would otherwise free garbage.
TextureInput::TextureInput(const TextureInput& other)
    : TextureInput()
{
    CopyFrom(other);
}

TextureInput& TextureInput::operator=(const TextureInput& other)
{
    // CopyFrom frees the target's pixels before it reads the source, so a self-assignment without
    // this test would lose them.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

TextureInput::~TextureInput()
{
    Clean();
}

Image* TextureInput::GetImage()
{
    if (image == nullptr)
        image = ORVEL_NEW(Image, kMemSubstance)();
    return image;
}

void TextureInput::ClearImage()
{
    if (image != nullptr)
        ORVEL_DELETE(image, kMemSubstance);
    image = nullptr;
}

// Ownership passes to this object, so the buffer must come from kMemSubstance. Passing the current
// buffer again changes nothing. The pointer in inputParameters is not updated here; the caller
// sets it.
void TextureInput::SetBuffer(void* newBuffer)
{
    if (buffer != nullptr && buffer != newBuffer)
        ORVEL_FREE(kMemSubstance, buffer);
    buffer = newBuffer;
}

void TextureInput::Clean()
{
    ClearImage();
    SetBuffer(nullptr);
}

// The copy has no image, so the next ApplyTextureInput on it fails the reuse test and builds its
// own pixels and record.
void TextureInput::CopyFrom(const TextureInput& other)
{
    Clean();
    textureID = other.textureID;
    inputParameters = other.inputParameters;
}

// Expects the colour image as extracted, with 3 or 4 bytes per pixel. 16-bit results go to the
// buffer, which must already be large enough; 8-bit grey replaces the image itself. Plain 8-bit
// colour needs no work because the kit's record points straight at the image.
void TextureInput::CheckFor16bOrGrayscaleConversion(bool grayscale, bool sixteenBit, int bytesPerPixel)
{
    if (image == nullptr || (!grayscale && !sixteenBit))
        return;
    const int width = image->GetWidth();
    const int height = image->GetHeight();
    const int sourcePixelBytes = image->GetFormat() == kTexFormatRGBA32 ? 4 : 3;
    if (sixteenBit)
    {
        if (buffer == nullptr)
            return;
        uint16_t* out = static_cast<uint16_t*>(buffer);
        // A colour pixel of 8 bytes gives (8 + 1) / 2 = 4 samples and one of 6 bytes gives 3,
        // which matches the channels of the RGBA32 or RGB24 source.
        const int samples = grayscale ? 1 : (bytesPerPixel + 1) / 2;
        for (int y = 0; y < height; ++y)
        {
            // Source rows are looked up one by one, while the output is written without gaps
            // between rows.
            const uint8_t* row = image->GetRowPtr(y);
            for (int x = 0; x < width; ++x)
            {
                const uint8_t* pixel = row + x * sourcePixelBytes;
                // The average is scaled by 256 before the division, which keeps its fraction: 10,
                // 20 and 31 give 61 * 256 / 3 = 5205. Colour samples use 257 instead, which maps 0
                // to 0 and 255 to 65535.
                if (grayscale)
                    *out++ = (uint16_t)(((pixel[0] + pixel[1] + pixel[2]) * 256) / 3);
                else
                    for (int c = 0; c < samples; ++c)
                        *out++ = (uint16_t)(pixel[c] * 257);
            }
        }
        return;
    }
    Image* grey = ORVEL_NEW(Image, kMemSubstance)(width, height, kTexFormatAlpha8);
    for (int y = 0; y < height; ++y)
    {
        const uint8_t* row = image->GetRowPtr(y);
        uint8_t* out = grey->GetRowPtr(y);
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* pixel = row + x * sourcePixelBytes;
            out[x] = (uint8_t)((pixel[0] + pixel[1] + pixel[2]) / 3);
        }
    }
    // The colour image can go only now that its last row has been read. The kit's record pointed
    // at its pixels, so it must be moved to the grey image before the kit uses it.
    ClearImage();
    image = grey;
    inputParameters.mTexture.buffer = grey->GetImageData();
}

// ---------------------------------------------------------------------------
// ProceduralMaterialData

bool IsSubstanceSupported()
{
    return true;
}

// The names match exactly, case included. ApplyInputs leaves these inputs out when
// kProceduralConstSizeAndSeed is set.
bool IsSubstanceSizeOrSeedInput(const SubstanceInput& input)
{
    return input.name == "$outputsize" || input.name == "$randomseed";
}

ProceduralMaterialData::ProceduralMaterialData()
    : m_MaterialID(0)
    , m_SubstanceData(nullptr)
    , m_ArchiveData(nullptr)
    , m_Flags(0)
    , m_LoadingBehavior(1)
{
}

// The default constructor runs first so that the setters used by CopyFromData find null pointers
// and not garbage to release.
ProceduralMaterialData::ProceduralMaterialData(const ProceduralMaterialData& other)
    : ProceduralMaterialData()
{
    CopyFromData(other);
}

ProceduralMaterialData& ProceduralMaterialData::operator=(const ProceduralMaterialData& other)
{
    CopyFromData(other);
    return *this;
}

// Clean drops the substance and archive references but leaves the raw output buffers, whose
// references are given back here.
ProceduralMaterialData::~ProceduralMaterialData()
{
    Clean();
    for (auto& entry : m_RawTextureData)
        entry.second->Release();
    m_RawTextureData.clear();
}

void ProceduralMaterialData::CopyFromData(const ProceduralMaterialData& other)
{
    if (this == &other)
        return;
    m_MaterialID = other.m_MaterialID;
    SetSubstanceData(other.m_SubstanceData);
    m_Flags = other.m_Flags;
    m_Inputs = other.m_Inputs;
    m_TextureInputs = other.m_TextureInputs;
    m_Textures = other.m_Textures;
    m_PrototypeName = other.m_PrototypeName;
    m_LoadingBehavior = other.m_LoadingBehavior;
    m_Hash = other.m_Hash;
    SetArchiveData(other.m_ArchiveData);
    // References are taken on the source's buffers before this object's own are released. A buffer
    // held by both maps thus never drops to zero in between.
    for (auto& entry : other.m_RawTextureData)
        entry.second->AddRef();
    for (auto& entry : m_RawTextureData)
        entry.second->Release();
    m_RawTextureData = other.m_RawTextureData;
}

// The new reference is taken before the old one is dropped. Setting the same record again at a
// count of 1 goes 1, 2, 1; the other order would reach 0 and destroy it. SetArchiveData keeps the
// same order.
void ProceduralMaterialData::SetSubstanceData(SubstanceData* substanceData)
{
    if (substanceData != nullptr)
        substanceData->AddRef();
    if (m_SubstanceData != nullptr)
        m_SubstanceData->Release();
    m_SubstanceData = substanceData;
}

void ProceduralMaterialData::SetArchiveData(SubstanceArchiveData* archiveData)
{
    if (archiveData != nullptr)
        archiveData->AddRef();
    if (m_ArchiveData != nullptr)
        m_ArchiveData->Release();
    m_ArchiveData = archiveData;
}

void ProceduralMaterialData::Clean()
{
    SetSubstanceData(nullptr);
    SetArchiveData(nullptr);
}

// Recomputes m_HasData for the snapshot, since ApplyOutputs queues each referenced texture that
// lacks data. A texture whose ID is not in the material's list keeps the value copied from the
// material.
void ProceduralMaterialData::CopyFromMaterial(ProceduralMaterial* material)
{
    CopyFromData(material->GetData());
    const std::vector<ProceduralMaterial::TextureReference>& textures = material->GetTextures();
    for (ProceduralTextureData& texture : m_Textures)
    {
        const int id = texture.m_ProceduralTexture.GetInstanceID();
        if (id == 0)
        {
            texture.m_HasData = false;
            continue;
        }
        for (const ProceduralMaterial::TextureReference& reference : textures)
        {
            if (reference.GetInstanceID() == id)
            {
                // The cast resolves the reference to the object, so an ID whose object no longer
                // exists counts as having no data.
                texture.m_HasData = (ProceduralTexture*)reference != nullptr;
                break;
            }
        }
    }
}

// Works through the texture references of this data, not the material passed in. Outputs without a
// texture, or whose texture no longer exists, are skipped.
void ProceduralMaterialData::SyncMaterial(ProceduralMaterial*)
{
    for (ProceduralTextureData& data : m_Textures)
    {
        if (data.m_ProceduralTexture.GetInstanceID() == 0)
            continue;
        ProceduralTexture* texture = data.m_ProceduralTexture;
        if (texture == nullptr)
            continue;
        // The width is read after this call, so m_HasData reflects the state the texture has once
        // synchronised.
        texture->OnSyncMaterial(data);
        data.m_HasData = texture->GetDataWidth() != 0;
    }
}

void ProceduralMaterialData::ReportError(const char* text, unsigned code) const
{
    if (SubstanceSystem* system = GetSubstanceSystemPtr())
        system->SubstanceThreadErrorMessage(text, m_MaterialID, code);
    else
        DebugStringToFile(Format("%s Material(%d) Error Code (%u)", text, m_MaterialID, code).c_str(), 0, __FILE__,
                          __LINE__, kLogModeError);
}

// Runs the value pass over inputs and outputs, then the hint pass over both. The order matters:
// the value pass picks inputs by flags that the hint pass clears. The result is also true for a
// broken material and when PreProcess has settled everything, although the kit is not started
// then.
bool ProceduralMaterialData::ProcessTextures(std::map<int, SubstanceTexture_>& results)
{
    if (HasFlag(kProceduralBroken))
        return true;
    std::set<unsigned> cachedOutputs;
    if (PreProcess(cachedOutputs))
    {
        // Only the push request is cleared on this path; kSubstanceInputModified stays set, so a
        // later ApplyInputs still sends those values.
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~(uint32_t)kSubstanceInputNeedsPush;
        return true;
    }
    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (system != nullptr && m_SubstanceData != nullptr)
        system->UpdateMemoryBudget(m_SubstanceData);

    bool changed = false;
    std::set<unsigned> modified;
    ApplyInputs(changed, false, modified);
    // A readable material asks for all its outputs, whichever inputs changed, except those that
    // PreProcess reported as cached.
    if (HasFlag(kProceduralReadable))
        for (const ProceduralTextureData& texture : m_Textures)
            modified.insert((unsigned)(texture.m_SubstanceTextureUID >> 32));
    ApplyOutputs(changed, false, modified, cachedOutputs);
    ApplyInputs(changed, true, modified);
    ApplyOutputs(changed, true, modified, cachedOutputs);

    SubstanceHandle_* handle = GetHandle();
    if (HasFlag(kProceduralReadable) || changed)
    {
        const unsigned result = substanceHandleStart(handle, 0);
        if (result != 0)
            ReportError("Failed to start substance computation", result);
        substanceHandleFlush(handle);
        PostProcess(results, cachedOutputs);
        return true;
    }
    // Input values may have been pushed even though nothing is started, so the handle is flushed
    // on this path too.
    substanceHandleFlush(handle);
    return false;
}

// The value pass sends values and collects the package UIDs of the outputs they alter. The hint
// pass sends no values: it announces inputs that are modified or cached, sets changed and clears
// the flags.
void ProceduralMaterialData::ApplyInputs(bool& changed, bool hintPass, std::set<unsigned>& modifiedOutputs)
{
    SubstanceHandle_* handle = GetHandle();
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        const bool isImage = input.internalType == kSubstanceInputImage;
        // The nth image input uses the nth entry of m_TextureInputs. Counting happens before any
        // skip, so a skipped input cannot shift the entries of those after it.
        const size_t thisImage = imageIndex;
        if (isImage)
            ++imageIndex;
        if (HasFlag(kProceduralConstSizeAndSeed) && IsSubstanceSizeOrSeedInput(input))
            continue;

        if (hintPass)
        {
            if ((input.flags & (kSubstanceInputModified | kSubstanceInputCached)) != 0)
            {
                if ((input.flags & kSubstanceInputNoHint) == 0)
                {
                    if (substanceHandlePushSetInput(handle, Substance_IOType_Hint, input.internalIndex,
                                                    (unsigned)input.internalType, nullptr, 0) != 0)
                        ReportError("Failed to apply substance input as hint", 0);
                }
                // A cached input sets this on each run, even with an unchanged value. ApplyOutputs
                // resets it when no output is wanted, so that alone does not start a generation.
                changed = true;
                input.flags &= ~(uint32_t)kSubstanceInputModified;
            }
            if ((input.flags & kSubstanceInputNeedsPush) != 0)
            {
                changed = true;
                input.flags &= ~(uint32_t)kSubstanceInputNeedsPush;
            }
            continue;
        }

        // Other inputs are sent only when flagged, but an image input is sent on each run,
        // whatever its flags.
        if (!isImage && (input.flags & (kSubstanceInputModified | kSubstanceInputNeedsPush)) == 0)
            continue;
        const void* value = nullptr;
        // Declared outside the branches because value may point at it until the push below.
        int32_t integers[4];
        if (input.internalType >= kSubstanceInputFloat1 && input.internalType <= kSubstanceInputFloat4)
        {
            value = input.value.scalar;
        }
        else if (input.internalType == kSubstanceInputInteger
                 || (input.internalType >= kSubstanceInputInteger2 && input.internalType <= kSubstanceInputInteger4))
        {
            // Values are stored as floats, and the cast drops the fraction: 2.9 becomes 2 and -2.9
            // becomes -2.
            for (int i = 0; i < 4; ++i)
                integers[i] = (int32_t)input.value.scalar[i];
            value = integers;
        }
        else if (isImage)
        {
            if (thisImage >= m_TextureInputs.size())
            {
                ReportError("Failed to apply substance input image", 0);
                continue;
            }
            value = &m_TextureInputs[thisImage].inputParameters;
        }
        else
        {
            ReportError("Unsupported substance input type", 0);
            continue;
        }
        if (substanceHandlePushSetInput(handle, Substance_IOType_SetValue, input.internalIndex, (unsigned)input.internalType,
                                        value, 0) != 0)
            ReportError("Failed to apply substance input", 0);
        modifiedOutputs.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

// Selects the outputs that are altered or lack data, have a texture and are not cached. Both
// passes build the same list; the first queues it and the second gives it as a hint.
void ProceduralMaterialData::ApplyOutputs(bool& changed, bool hintPass, std::set<unsigned>& modifiedOutputs,
                                          const std::set<unsigned>& cachedOutputs)
{
    if (!hintPass)
    {
        for (const ProceduralTextureData& texture : m_Textures)
        {
            if (texture.m_ProceduralTexture.GetInstanceID() != 0 && !texture.m_HasData)
            {
                modifiedOutputs.insert((unsigned)(texture.m_SubstanceTextureUID >> 32));
                changed = true;
            }
        }
    }
    const unsigned flags = hintPass ? Substance_OutOpt_Hint : Substance_OutOpt_Queue;
    SubstanceSystem* system = GetSubstanceSystemPtr();
    // The table is rebuilt from scratch on each pass, keyed by the low half of the UID, so it
    // describes just the outputs pushed here.
    if (system != nullptr)
        system->GetOutputTextureData().clear();
    std::vector<unsigned> outputs;
    for (const ProceduralTextureData& texture : m_Textures)
    {
        if (texture.m_ProceduralTexture.GetInstanceID() == 0)
            continue;
        // A UID of 0x0000000700000009 is package output 7 and linked output 9. The altered and
        // cached sets hold the 7; the kit is given the 9.
        const unsigned packageUID = (unsigned)(texture.m_SubstanceTextureUID >> 32);
        if (modifiedOutputs.count(packageUID) == 0 || cachedOutputs.count(packageUID) != 0)
            continue;
        const unsigned shuffledUID = (unsigned)texture.m_SubstanceTextureUID;
        if (system != nullptr)
            system->GetOutputTextureData()[shuffledUID] = texture;
        outputs.push_back(shuffledUID);
    }
    if (outputs.empty())
    {
        // Nothing is left to compute, so the run is called off. If an input alters only output 7
        // and 7 is cached, the list is empty and changed goes back to false. Clearing the set
        // makes the hint pass end here too, after ApplyInputs may have set changed again.
        modifiedOutputs.clear();
        changed = false;
        return;
    }
    const unsigned result = substanceHandlePushOutputs(GetHandle(), flags, outputs.data(), (unsigned)outputs.size(), 0);
    if (result != 0)
        ReportError("Failed to apply substance texture outputs", result);
}

namespace
{
/// Bytes per pixel of an image format the kit may ask for; 0 when refused.
int SubstanceImageInputPixelBytes(unsigned format)
{
    // Adding 16 to a format doubles its size: 0 takes 4 bytes and 16 takes 8, 12 takes 1 and 28
    // takes 2.
    switch (format)
    {
        case 0: return 4;
        case 16: return 8;
        case 8: return 3;
        case 24: return 6;
        case 12: return 1;
        case 28: return 2;
        default: return 0;
    }
}
} // namespace

// Finds the input by kit index, prepares storage in the requested format, then fills it. Storage
// is kept between requests when nothing about it changed, but the pixels are written anew each
// time.
void ProceduralMaterialData::ApplyTextureInput(int inputIndex, const SubstanceTextureInput_& request)
{
    size_t imageIndex = 0;
    const SubstanceInput* found = nullptr;
    for (const SubstanceInput& input : m_Inputs)
    {
        // The test comes before the count, so on a match imageIndex is the number of image inputs
        // ahead of this one, which is its place in m_TextureInputs.
        if ((int)input.internalIndex == inputIndex)
        {
            found = &input;
            break;
        }
        if (input.internalType == kSubstanceInputImage)
            ++imageIndex;
    }
    if (found == nullptr || imageIndex >= m_TextureInputs.size())
    {
        ReportError("Failed to push Substance texture input : unexpected error", 0);
        return;
    }
    const unsigned format = request.pixelFormat;
    const int pixelBytes = SubstanceImageInputPixelBytes(format);
    // An unsupported format is refused before the stored image or record is touched.
    if (pixelBytes == 0)
    {
        DebugStringToFile(Format("Failed to push Substance texture input : unsupported format %d for input %s", (int)format,
                                 found->name.c_str())
                              .c_str(),
                          0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    // Format 28 is 16 + 8 + 4, so it is both 16-bit and grey. Its pixels are first extracted as
    // RGB24 and then reduced to one 2-byte sample.
    const bool sixteenBit = (format & 0x10) != 0;
    const bool grayscale = (format & 0x4) != 0 && (format & 0x8) != 0;
    const TextureFormat imageFormat = (format == 0 || format == 16) ? kTexFormatRGBA32 : kTexFormatRGB24;

    TextureInput& textureInput = m_TextureInputs[imageIndex];
    const SubstanceTextureInput_& current = textureInput.inputParameters;
    // The kit's format is compared as well as the image's: formats 0 and 16 both use an RGBA32
    // image, but only 16 needs a buffer. An 8-bit grey input whose image was converted to Alpha8
    // fails the test, so the next extraction gets a colour image again.
    const bool reuse = textureInput.HasImage() && textureInput.image->GetFormat() == imageFormat
        && current.level0Width == request.level0Width && current.level0Height == request.level0Height
        && current.pixelFormat == request.pixelFormat;
    if (!reuse)
    {
        textureInput.inputParameters = request;
        SubstanceTexture_& texture = textureInput.inputParameters.mTexture;
        texture.level0Width = (uint16_t)request.level0Width;
        texture.level0Height = (uint16_t)request.level0Height;
        texture.pixelFormat = (uint8_t)format;
        texture.channelsOrder = 0;
        texture.mipmapCount = request.mipmapCount;
        Image* image = textureInput.GetImage();
        image->SetImage((int)request.level0Width, (int)request.level0Height, imageFormat, true);
        // The old buffer may have the wrong size, and 8-bit formats use none.
        textureInput.SetBuffer(nullptr);
        if (sixteenBit)
        {
            // The size_t casts keep the product from overflowing an int: 16384 * 16384 * 8 is
            // 2147483648, one more than a 32-bit int can hold.
            const size_t bytes = (size_t)request.level0Width * (size_t)pixelBytes * (size_t)request.level0Height;
            void* buffer = malloc_internal(bytes, 16, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                                           __LINE__);
            if (buffer == nullptr)
            {
                ReportError("Could not allocate memory for textureInput.buffer (ApplyTextureInput)", 0);
                return;
            }
            textureInput.SetBuffer(buffer);
            texture.buffer = buffer;
        }
        else
        {
            // Taken after SetImage, which can give the image new memory.
            texture.buffer = image->GetImageData();
        }
    }

    SubstanceSystem* system = GetSubstanceSystemPtr();
    if (textureInput.textureID != 0 && system != nullptr)
    {
        system->ExtractTexture(m_MaterialID, textureInput.textureID, textureInput.image);
        textureInput.CheckFor16bOrGrayscaleConversion(grayscale, sixteenBit, pixelBytes);
    }
    else if (textureInput.image != nullptr)
    {
        // With no texture assigned, the kit gets zeroed pixels. The 16-bit buffer is cleared
        // separately because no conversion runs on this path.
        textureInput.image->ClearImage(ColorRGBA32(0, 0, 0, 0));
        if (textureInput.buffer != nullptr)
            std::memset(textureInput.buffer, 0,
                        (size_t)request.level0Width * (size_t)pixelBytes * (size_t)request.level0Height);
    }
    if (system != nullptr)
        system->AddMaterialWithImageInput(GetHandle(), m_MaterialID);
}

// Stores its own reference and leaves the caller's alone. Null removes the entry, so this method
// never puts a null in the map. The new reference comes first, so storing the buffer already held
// under uid does not free it.
void ProceduralMaterialData::SetTextureRawData(unsigned uid, SubstanceRawTextureShared* raw)
{
    if (raw != nullptr)
        raw->AddRef();
    auto found = m_RawTextureData.find(uid);
    if (found != m_RawTextureData.end())
    {
        found->second->Release();
        m_RawTextureData.erase(found);
    }
    if (raw != nullptr)
        m_RawTextureData[uid] = raw;
}

// The pointer is lent without a reference; a caller that keeps it past the entry's removal or
// replacement must call AddRef.
SubstanceRawTextureShared* ProceduralMaterialData::GetTextureRawData(unsigned uid) const
{
    auto found = m_RawTextureData.find(uid);
    return found != m_RawTextureData.end() ? found->second : nullptr;
}

bool ProceduralMaterialData::RemoveTextureRawData(unsigned uid)
{
    auto found = m_RawTextureData.find(uid);
    if (found == m_RawTextureData.end())
        return false;
    found->second->Release();
    m_RawTextureData.erase(found);
    return true;
}

// Without an image the reuse test in ApplyTextureInput fails, so the next request allocates again
// and refreshes the kit's record.
void ProceduralMaterialData::ReleaseTextureInputs()
{
    for (TextureInput& input : m_TextureInputs)
        input.ClearImage();
}

SubstanceArchive* ProceduralMaterialData::GetSubstancePackage() const
{
    if (m_ArchiveData == nullptr)
        return nullptr;
    return m_ArchiveData->m_Archive;
}

const char* ProceduralMaterialData::GetSubstancePackageName() const
{
    SubstanceArchive* archive = GetSubstancePackage();
    // Null means there is no archive data or no archive behind it, so callers must test before
    // using the name.
    return archive != nullptr ? archive->GetName() : nullptr;
}
