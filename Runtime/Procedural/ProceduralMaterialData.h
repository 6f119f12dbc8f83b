#pragma once

// The generation state of a procedural material as it travels between the
// main thread and the procedural-texture thread: a value copy of the inputs,
// the image inputs, the output textures and the linked substance. Also the
// linked substance shared by every material linked into it, and the holder of
// a raw output buffer.

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceInput.h"

class Image;
class ProceduralMaterial;
class SubstanceArchive;
class SubstanceArchiveData;

/// The kit memory budget steps of a linked substance.
enum ProceduralCacheSize : int32_t
{
    kProceduralCacheTiny = 0,     ///< 128 MiB
    kProceduralCacheMedium = 1,   ///< 256 MiB
    kProceduralCacheHeavy = 2,    ///< 512 MiB
    kProceduralCacheNoLimit = 3,
    kProceduralCacheNone = 4      ///< one byte: the kit keeps nothing
};

/// How many processors the kit may use.
enum ProceduralProcessorUsage : int32_t
{
    kProceduralProcessorUsageOne = 1,
    kProceduralProcessorUsageHalf = 2,
    kProceduralProcessorUsageAll = 3
};

/// One raw output buffer of the kit, shared by reference; the last reference
/// frees the buffer.
class SubstanceRawTextureShared : public ThreadSharedObject
{
public:
    explicit SubstanceRawTextureShared(void* buffer = nullptr);
    void* m_Buffer;

protected:
    ~SubstanceRawTextureShared() override;
};

/// A linked substance: the linked bytes, the kit handle made from them, and
/// the materials linked into it (made with Create, 32-byte aligned).
struct SubstanceData
{
    void* buffer;
    SubstanceHandle_* handle;
    std::atomic<int> refCount;
    std::atomic<int> materialsLoading;
    bool bufferNotOwned;
    ProceduralCacheSize workingLevel;
    ProceduralCacheSize configuredSize;

    /// A new record, Init done and no reference yet; null when memory is short.
    static SubstanceData* Create();

    void Init();
    void AddRef() { refCount.fetch_add(1); }
    /// The last reference releases the kit handle, the buffer (when owned) and the record.
    void Release();
    void SetProceduralMemoryBudget(ProceduralCacheSize size);
    void OnMaterialBeginLoading() { materialsLoading.fetch_add(1); }
    void OnMaterialFinishedLoading() { materialsLoading.fetch_sub(1); }
    bool AreMaterialsLoading() const { return materialsLoading.load() > 0; }
};

/// The image fed to one image input: the texture it comes from, the kit's
/// record, and the pixels (8 bit in the image; 16-bit formats in the buffer).
struct TextureInput
{
    int textureID;
    SubstanceTextureInput_ inputParameters;
    Image* image;
    void* buffer;

    TextureInput();
    /// Copies the texture ID and the kit record only.
    TextureInput(const TextureInput& other);
    TextureInput& operator=(const TextureInput& other);
    ~TextureInput();

    bool HasImage() const { return image != nullptr; }
    /// The image, made empty when there is none.
    Image* GetImage();
    void ClearImage();
    void* GetBuffer() const { return buffer; }
    /// Frees the current buffer and keeps this one.
    void SetBuffer(void* newBuffer);
    void Clean();
    void CopyFrom(const TextureInput& other);
    /// Converts the 8-bit image into the format the kit asked for.
    void CheckFor16bOrGrayscaleConversion(bool grayscale, bool sixteenBit, int bytesPerPixel);
};

class ProceduralMaterialData
{
public:
    ProceduralMaterialData();
    ProceduralMaterialData(const ProceduralMaterialData& other);
    ProceduralMaterialData& operator=(const ProceduralMaterialData& other);
    ~ProceduralMaterialData();

    void CopyFromData(const ProceduralMaterialData& other);
    /// Drops the substance and archive references.
    void Clean();
    void SetArchiveData(SubstanceArchiveData* archiveData);
    void SetSubstanceData(SubstanceData* substanceData);

    /// Main thread: the material's state, with whether each texture exists.
    void CopyFromMaterial(ProceduralMaterial* material);
    /// Main thread, after a generation: hands the texture settings back.
    void SyncMaterial(ProceduralMaterial* material);

    /// Procedural-texture thread: one generation; false when nothing was to be generated.
    bool ProcessTextures(std::map<int, SubstanceTexture_>& results);
    void ApplyInputs(bool& changed, bool hintPass, std::set<unsigned>& modifiedOutputs);
    void ApplyOutputs(bool& changed, bool hintPass, std::set<unsigned>& modifiedOutputs, const std::set<unsigned>& cachedOutputs);
    /// From the kit's image callback: fills the image input at the kit's index.
    void ApplyTextureInput(int inputIndex, const SubstanceTextureInput_& request);

    void SetTextureRawData(unsigned uid, SubstanceRawTextureShared* raw);
    SubstanceRawTextureShared* GetTextureRawData(unsigned uid) const;
    bool RemoveTextureRawData(unsigned uid);
    /// Frees the image of every image input (IDs, records and buffers stay).
    void ReleaseTextureInputs();

    SubstanceArchive* GetSubstancePackage() const;
    const char* GetSubstancePackageName() const;

    // The generated-texture cache (only loading behaviours 4 and 5 use it).
    OrvelStr GetCacheFolder() const;
    /// "<package UID>.cache".
    OrvelStr GetCacheFilename(const ProceduralTextureData& texture) const;
    bool IsCachedDataAvailable() const;
    bool ReadCachedTexture(OrvelStr& pathOut, std::map<int, SubstanceTexture_>& results, const OrvelStr& folder,
                           const ProceduralTextureData& texture, bool checkOnly) const;
    bool WriteCachedTexture(OrvelStr& pathOut, const OrvelStr& folder, const ProceduralTextureData& texture,
                            const SubstanceTexture_& pixels) const;
    bool PreProcess(std::set<unsigned>& cachedOutputs);
    void PostProcess(const std::map<int, SubstanceTexture_>& results, const std::set<unsigned>& cachedOutputs);

    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    SubstanceHandle_* GetHandle() const { return m_SubstanceData != nullptr ? m_SubstanceData->handle : nullptr; }

    int m_MaterialID;
    SubstanceData* m_SubstanceData;
    SubstanceArchiveData* m_ArchiveData;
    OrvelStr m_PrototypeName;
    uint32_t m_Flags;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<TextureInput> m_TextureInputs;
    std::vector<ProceduralTextureData> m_Textures;
    std::map<uint32_t, SubstanceRawTextureShared*> m_RawTextureData;
    Hash128 m_Hash;
    int m_LoadingBehavior;

private:
    void ReportError(const char* text, unsigned code) const;
};

/// A reference to the object of an instance ID.
template<class T>
PPtr<T> SubstancePPtr(int instanceID)
{
    PPtr<T> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

/// Whether this platform runs procedural materials: always.
bool IsSubstanceSupported();
/// Whether an input is one of the two that linking may make constant.
bool IsSubstanceSizeOrSeedInput(const SubstanceInput& input);
