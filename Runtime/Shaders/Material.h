#pragma once

// Materials. So far: the per-pass recording cache a material keeps (four
// recordings per pass, by keyword set, least recently used evicted) and the
// pass-cache reset that shaders call, which still only counts its calls until
// materials link themselves into the list of caching materials.

#include <cstdint>

#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

struct GfxDisplayList;
class ChannelAssigns;

/// What render nodes keep of a material while they are drawn: shared and
/// reference-counted, so that a node outlives changes to its material.
class SharedMaterialData : public ThreadSharedObject
{
public:
    explicit SharedMaterialData(MemLabelIdentifier label) : ThreadSharedObject(label) {}
};

namespace Orvel
{
/// Materials (class 21).
class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    Material(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Material() override;

    static void InitializeClass();
    /// Destroys the default material.
    static void CleanupClass();

    /// Takes one reference on the material's shared rendering data; the caller releases it.
    SharedMaterialData* AcquireSharedMaterialData();
    /// The material's value for a shader tag, -1 when it has none.
    int GetOverrideTag(int tagID) const;
    /// The material drawn where a renderer's material is missing (made on first use).
    static Material* GetDefault();

    /// One recording of a pass: the display list, the channel assignments the
    /// pass gave when it was recorded, and the keyword set it was recorded for.
    struct CachedShaderEntry
    {
        GfxDisplayList* m_DisplayList = nullptr;
        ChannelAssigns* m_ChannelAssigns = nullptr;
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

    /// Empties the pass cache of every material (none cache passes yet).
    static void ResetAllMaterialsCachedPasses();
    /// The number of calls so far.
    static int GetResetAllMaterialsCachedPassesCount();

private:
    SharedMaterialData* m_SharedMaterialData;
};
}
