#pragma once

// The SpeedTree wind manager: steps every SpeedTree wind once per frame and
// turns a tree's wind into its shader properties.
//
// Global winds are the winds of the loaded wind assets; the directional wind
// zones steer them all. A tree that spherical zones reach gets a private local
// wind, steered by the global vector plus the zones' vectors at its bounds and
// dropped once it has settled back on the global wind. Main thread only.

#include <vector>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Trees/SpeedTreeWind.h"

class MemoryPool;
class ShaderPropertySheet;
class SpeedTreeWindAsset;

/// A tree's private wind; blocks of the pool below.
struct SpeedTreeLocalWind
{
    /// The tree's world bounds as last passed to GetWind.
    AABB m_Bounds;
    SpeedTreeWind m_Wind;
    /// Its tree asked for it since the last Update.
    bool m_Used;

    /// Fixed blocks of one local wind, in bubbles of s_PoolSize winds.
    static MemoryPool* s_PoolAllocator;
    enum { s_PoolSize = 20 };
};

class SpeedTreeWindManager
{
public:
    struct GlobalWindEntry
    {
        SpeedTreeWind* wind; ///< owned by its asset
        bool used;           ///< some tree asked for it since the last Update
    };

    /// The properties of a prepared sheet, in their order; the global-only set keeps four of them.
    enum WindProperty
    {
        kWindEnabled,
        kWindVector,
        kWindGlobal,
        kWindBranch,
        kWindBranchTwitch,
        kWindBranchWhip,
        kWindBranchAnchor,
        kWindBranchAdherences,
        kWindTurbulences,
        kWindLeaf1Ripple,
        kWindLeaf1Tumble,
        kWindLeaf1Twitch,
        kWindLeaf2Ripple,
        kWindLeaf2Tumble,
        kWindLeaf2Twitch,
        kWindFrondRipple,
        kWindPropertyCount
    };
    /// The value bytes of a prepared sheet: one float, then four floats per vector.
    enum
    {
        kFullSetValueBytes = 4 + 16 * (kWindPropertyCount - 1),
        kGlobalOnlySetValueBytes = 4 + 16 * 3
    };
    static_assert(kFullSetValueBytes == 244 && kGlobalOnlySetValueBytes == 52, "prepared sheet layouts");

    SpeedTreeWindManager();
    ~SpeedTreeWindManager();

    /// The one manager (created on first use when the run-time start-up has not made it).
    static SpeedTreeWindManager& GetInstance();
    /// The manager, or null while it does not exist (before start-up, after clean-up).
    static SpeedTreeWindManager* GetInstancePtr();

    /// Finds or makes the tree's wind and advances its times once per tick; null when it has none.
    SpeedTreeWind* TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind, const AABB& bounds,
                            const SpeedTreeWindAsset& asset);
    /// The wind-choosing part of TickWind.
    SpeedTreeWind* GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind, const SpeedTreeWindAsset& asset);
    /// GetWind for the wind an asset holds.
    SpeedTreeWind* GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind, const SpeedTreeWind& assetWind);
    SpeedTreeWind* TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind, const AABB& bounds,
                            const SpeedTreeWind& assetWind);
    /// Destroys a tree's local wind; null does nothing.
    void DeleteLocalWind(SpeedTreeLocalWind* localWind);

    /// Adds a wind once (stepping it disabled at the manager's time); a second call does nothing.
    void RegisterGlobalWind(SpeedTreeWind& wind);
    /// Removes the wind's entry; an unknown wind does nothing.
    void UnregisterGlobalWind(SpeedTreeWind& wind);

    /// Clears the sheet and sets the set's properties to zero, in their order.
    static void PrepareWindProperties(ShaderPropertySheet& sheet, bool globalOnly);
    /// Writes one tree's values (zeros without a wind) into a sheet prepared with the same set, and rehashes it.
    static void FillWindProperties(ShaderPropertySheet& sheet, bool globalOnly, const SpeedTreeWind* wind,
                                   const SpeedTreeWindTimes& times);
    /// The global-only set of a filled full set; the caller rehashes the destination.
    static void FillGlobalWindOnlyPropertiesFrom(ShaderPropertySheet& destination, const ShaderPropertySheet& source);

    /// Advances every wind to time; called by the frame hook.
    void Update(float time);
    /// The sum of the directional zones' vectors, computed once per manager time.
    Vector3f GetCachedGlobalWindVector();

    float GetTime() const { return m_Time; }
    const dynamic_array<GlobalWindEntry>& GetGlobalWinds() const { return m_GlobalWinds; }
    const std::vector<SpeedTreeLocalWind*, stl_allocator<SpeedTreeLocalWind*, kMemTerrain, 16> >& GetLocalWinds() const
    {
        return m_LocalWinds;
    }

    /// The hashes of a prepared, all-zero full set (0) and global-only set (1).
    static uint32_t s_EmptyWindPropertyHash[2];
    /// The property names, interned at start-up.
    static int GetPropertyName(WindProperty property);

private:
    /// The sum of the spherical zones' vectors that reach the box.
    Vector3f ComputeLocalWindVector(const AABB& bounds);
    void RemoveLocalWind(SpeedTreeLocalWind* localWind);

    dynamic_array<GlobalWindEntry> m_GlobalWinds;
    std::vector<SpeedTreeLocalWind*, stl_allocator<SpeedTreeLocalWind*, kMemTerrain, 16> > m_LocalWinds;
    Vector3f m_CachedGlobalWindVector;
    float m_CachedGlobalWindTime;
    float m_Time;
};

/// Creates the pool and the manager, installs the frame hook and computes the empty-set hashes.
void InitializeSpeedTreeWindManager(void* = nullptr);
/// Destroys the manager and the pool (and so every local wind still alive).
void DestroySpeedTreeWindManager(void* = nullptr);
/// Steers a wind towards a wind vector: its direction and length, or strength 0 for a vector of length 1e-6 or less.
void SteerSpeedTreeWind(SpeedTreeWind& wind, const Vector3f& vector);
