#pragma once

// Materials (class 21): a shader paired with saved property values, keywords,
// a render-queue override and tag overrides. The runtime half that renderers
// read (resolved shader, property sheet, keyword set, hashes) is a reference-
// counted SharedMaterialData, copied before it is changed while another holder
// has it. Each material also keeps, per pass, up to four recorded display
// lists by keyword set, so that a repeated pass setup replays a recording.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/LinkedList.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/OrvelPropertySheet.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

struct GfxDisplayList;
class ChannelAssigns;
class Shader;
class Texture;
class GarbageCollectorThreadState;
struct ShaderPassContext;
namespace Lumora
{
class Pass;
}

/// The runtime half of a material. Holders take references; a material
/// changes it in place only while it holds the only one.
class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        kDisplayListsDirty = 1, ///< recorded display lists no longer match the properties
        kPropertiesBuilt = 2,   ///< m_Properties was built from the shader and the saved values
        kHashesDirty = 4        ///< the two hashes must be recomputed
    };

    SharedMaterialData();
    /// A private copy of other (reference count 1).
    explicit SharedMaterialData(const SharedMaterialData& other);

    bool GetFlag(Flags flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(Flags flag, bool on) { m_Flags = on ? (uint8_t)(m_Flags | flag) : (uint8_t)(m_Flags & ~flag); }
    uint8_t GetFlags() const { return m_Flags; }

    Shader* m_ResolvedShader;
    ShaderPropertySheet m_Properties;
    ShaderKeywordSet m_ShaderKeywordSet;
    uint32_t m_ShadowCasterHash;
    uint32_t m_StateKeyHash;
    uint8_t m_Flags;

protected:
    ~SharedMaterialData() override {}
};

namespace Orvel
{
class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    /// One recording of a pass: the display list, the channel assignments the
    /// pass gave when it was recorded, and the keyword set it was recorded for.
    struct CachedShaderEntry
    {
        GfxDisplayList* m_DisplayList = nullptr;
        const ChannelAssigns* m_ChannelAssigns = nullptr;
        ShaderKeywordSet m_KeywordSet;

        /// Drops the display list's reference and clears the list and result pointers.
        void Release();
    };

    /// The recordings of one pass of one material.
    class CachedShaderPass
    {
    public:
        enum { kSlotCount = 4, kInUse = 0x80, kSlotMask = 0x7F };

        CachedShaderPass() { ResetMRUIndices(); }
        ~CachedShaderPass() { ReleaseAll(); }
        CachedShaderPass(const CachedShaderPass&) = delete;
        CachedShaderPass& operator=(const CachedShaderPass&) = delete;

        /// The slot recorded for keywords, made the most recent; null when none.
        CachedShaderEntry* FindEntry(const ShaderKeywordSet& keywords);
        /// Stores entry in the least recently used slot (taking over its list
        /// reference) and makes it the most recent.
        void InsertEntry(const CachedShaderEntry& entry);
        /// Recency order (3, 2, 1, 0), every position unused.
        void ResetMRUIndices();
        /// Releases the four slots, then resets the recency order.
        void ReleaseAll();

        const CachedShaderEntry& GetSlot(int slot) const { return m_Slots[slot]; }
        uint8_t GetMRUIndex(int position) const { return m_MRUIndices[position]; }

    private:
        CachedShaderEntry m_Slots[kSlotCount];
        uint8_t m_MRUIndices[kSlotCount];
    };

    typedef std::map<int, int> OverrideTagMap;

    Material(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Material() override;

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override;

    // Creation and copies. The trailing flag of the creators has no effect.
    static Material* CreateMaterial(Shader* shader, int hideFlags, bool unused = false);
    static Material* CreateMaterial(Material& source, int hideFlags, bool unused = false);
    static Material* CreateMaterialFromString(const char* source, int hideFlags, bool unused = false);
    /// The material without a shader, made on the first call.
    static Material* GetDefault();
    /// The material of the "Standard" shader (else the default shader), made on the first call.
    static Material* GetDefaultDiffuseMaterial();
    void CopySettingsFromOther(Material& other);
    void CopyPropertiesFromMaterial(Material& other);
    void ApplyMaterialPropertyDrawers() {}

    // Shader and queue.
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    /// The resolved shader, else the default shader.
    Shader* GetShader() const;
    void SetShader(Shader* shader);
    bool ShaderHasErrors() const;
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }
    int GetPassCount() const;
    uint32_t GetGlobalIlluminationFlags() const { return m_LightmapFlags; }
    void SetGlobalIlluminationFlags(uint32_t flags) { m_LightmapFlags = flags; }
    int GetOwnerInstanceID() const { return m_OwnerInstanceID; }

    // The runtime half.
    /// Brings the runtime half up to date and adds a reference the caller releases.
    SharedMaterialData* AcquireSharedMaterialData();
    /// The runtime half, created empty when missing; never copied.
    SharedMaterialData& GetSharedMaterialData();
    /// The runtime half or null, as it is.
    SharedMaterialData* GetSharedMaterialDataIfExists() const { return m_SharedMaterialData; }
    void UnshareMaterialData();
    ShaderPropertySheet& GetWritableProperties();
    /// The runtime properties, built when needed (read only).
    const ShaderPropertySheet& GetProperties();
    void BuildProperties();
    void ClearProperties();
    void BuildShaderKeywordSet();
    void UpdateHashes();
    void UpdateHashesOnPropertyChange(int name);
    void AddDefaultShaderPropertiesToSavedProperties();
    void ResetWithShader(Shader* shader);

    // Properties.
    void SetColor(int name, const ColorRGBAf& color);
    void SetColorIndexed(int name, int component, float value);
    ColorRGBAf GetColor(int name);
    void SetFloat(int name, float value);
    float GetFloat(int name);
    void SetMatrix(int name, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix(int name);
    void SetTexture(int name, Texture* texture);
    Texture* GetTexture(int name) const;
    void SetTextureScaleAndOffset(int name, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleAndOffsetIndexed(int name, int component, float value);
    Vector4f GetTextureScaleAndOffset(int name);
    void SetComputeBuffer(int name, ComputeBufferID buffer);
    bool HasProperty(int name);

    // Keywords.
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    bool IsKeywordEnabled(const char* name);
    void SetShaderKeywords(const ShaderKeywordSet& keywords);
    void SetShaderKeywords(const OrvelStr& text);
    void GetShaderKeywordNames(std::vector<std::string>& names);
    void SetShaderKeywordNames(const std::vector<std::string>& names);
    const OrvelStr& GetShaderKeywords() const { return m_ShaderKeywords; }
    const ShaderKeywordSet& GetShaderKeywordSet() { return GetSharedMaterialData().m_ShaderKeywordSet; }
    void DidModifyShaderKeywordSet();

    // Tags.
    int GetTag(int tag, bool currentSubShaderOnly) const;
    std::string GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const;
    int GetOverrideTag(int tag) const;
    void SetOverrideTag(const std::string& tag, const std::string& value);
    void SetOverrideTag(int tag, int value);
    const OverrideTagMap& GetOverrideTags() const { return m_OverrideTags; }

    uint32_t ComputeCRC();
    void MarkDependencies(GarbageCollectorThreadState& state);

    OrvelPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OrvelPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // Pass setup and the pass cache.
    /// Applies pass (or replays its recording) with the material's properties
    /// and the context's keywords ORed with the material's; the channel
    /// assignments to draw with.
    const ChannelAssigns* SetPassFast(Lumora::Pass* pass, ShaderPassContext& context, Shader* shader, int passIndex,
                                      bool useCache = true);
    /// SetPassFast with a pass of the material's shader; null when the
    /// sub-shader or pass index names none.
    const ChannelAssigns* SetPassSlow(int passIndex, ShaderPassContext& context, int subShaderIndex = 0,
                                      bool useCache = true);
    void InvalidateDisplayLists();
    void AddToAllCachedMaterials();
    bool IsInCachedMaterialsList() const { return m_CachedMaterialsNode.IsInList(); }
    const dynamic_array<Lumora::Pass*>& GetCachedPassKeys() const { return m_CachedPassKeys; }
    const dynamic_array<CachedShaderPass*>& GetCachedPasses() const { return m_CachedPasses; }

    /// Empties the pass cache of every material in the list and the list; the
    /// pass keys of every material go too (the passes they name may be gone).
    static void ResetAllMaterialsCachedPasses();
    /// The number of ResetAllMaterialsCachedPasses calls so far.
    static int GetResetAllMaterialsCachedPassesCount();
    /// The number of materials in the list.
    static int GetAllCachedMaterialsCount();
    static void ReleaseAllMaterialsPropertySheets();
    /// The owner's private copy of material (null: the default diffuse material).
    static Material* GetInstantiatedMaterial(Material* material, Object& owner, bool allowInEditMode);

private:
    Shader* ResolveShader() const;
    void ThreadedCleanup();
    /// Releases every pass cache and forgets its key.
    void DropCachedPasses();
    void ReleaseSharedMaterialData();

    PPtr<Shader> m_Shader;
    dynamic_array<Lumora::Pass*> m_CachedPassKeys;
    /// One cache per key; held by pointer since a cache is not copyable.
    dynamic_array<CachedShaderPass*> m_CachedPasses;
    /// The ResetAllMaterialsCachedPasses count when the keys were made: keys
    /// of an earlier count may name passes freed since.
    int m_CachedPassesResetCount;
    ListNode<Material> m_CachedMaterialsNode;
    int m_CustomRenderQueue;
    int m_OwnerInstanceID;
    OrvelPropertySheet m_SavedProperties;
    OrvelStr m_ShaderKeywords;
    uint32_t m_LightmapFlags;
    SharedMaterialData* m_SharedMaterialData;
    OverrideTagMap m_OverrideTags;
};

/// Hook through which procedural materials copy themselves: the procedural
/// material class installs it while it is initialised (it lives above
/// materials); null otherwise, and a procedural source is then copied as a
/// plain material.
typedef Material* (*ProceduralMaterialCloneFunction)(Material& source);
extern ProceduralMaterialCloneFunction g_ProceduralMaterialClone;
}

/// Unshares and flags the hashes stale on every loaded material of shader that has a runtime half.
void InvalidateStateHashesOnMaterialsWithShader(Shader* shader);
