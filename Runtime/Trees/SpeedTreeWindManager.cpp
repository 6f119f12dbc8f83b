// The SpeedTree wind manager: global and local winds, their steering by the
// wind zones, and the wind shader properties of a tree.

#include "Runtime/Trees/SpeedTreeWindManager.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/MemoryPool.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Trees/SpeedTreeWindAsset.h"
#include "Runtime/Trees/WindZone.h"

// Supplies each tree with a wind and turns that wind into shader property values. While trees are
// handled, GetWind and TickWind pick a shared global wind or a tree's own local one and mark it as
// used; the next Update steers and advances the marked winds, clears the marks and only then moves
// the manager's clock. That clock is also the key of the cached global vector and of each tree's
// time stamp, so both count as current while their stamp equals it exactly. The fill functions
// copy a wind's shader table by position into sheets that PrepareWindProperties has laid out.
MemoryPool* SpeedTreeLocalWind::s_PoolAllocator = nullptr;
// Hashes of the two all-zero sets, by which FillWindProperties recognises a sheet that is already
// neutral: index 0 is the full set, index 1 the global-only set.
uint32_t SpeedTreeWindManager::s_EmptyWindPropertyHash[2] = {0, 0};

namespace
{
SpeedTreeWindManager* s_SpeedTreeWindManager = nullptr;

// The order is a contract: the first name is a single float, and the fifteen after it follow the
// vectors of the wind's shader table, because the full fill copies that table as one block.
const char* const kSpeedTreeWindPropertyNames[SpeedTreeWindManager::kWindPropertyCount] = {
    "_WindEnabled", "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranch", "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip", "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple"};

/// The interned names, in the order above (-1 until the manager starts; a name
/// interned before the name registry starts is filled in when it does).
Lumora::FastPropertyName s_SpeedTreeWindPropertyIDs[SpeedTreeWindManager::kWindPropertyCount];

/// The global-only set: enabled, vector, global, adherences.
const SpeedTreeWindManager::WindProperty kSpeedTreeGlobalOnlySet[4] = {
    SpeedTreeWindManager::kWindEnabled, SpeedTreeWindManager::kWindVector, SpeedTreeWindManager::kWindGlobal,
    SpeedTreeWindManager::kWindBranchAdherences};

/// Where each oscillation time goes in a prepared full set: a float index into the values.
const int kSpeedTreeTimeSlots[SpeedTreeWind::kOscillationComponents] = {
    1 + 4 * 1 + 0,  // global sway: "_ST_WindGlobal" x
    1 + 4 * 2 + 0,  // branch level 1: "_ST_WindBranch" x
    1 + 4 * 2 + 2,  // branch level 2: "_ST_WindBranch" z
    1 + 4 * 8 + 0,  // leaf 1 ripple
    1 + 4 * 9 + 0,  // leaf 1 tumble
    1 + 4 * 10 + 2, // leaf 1 twitch
    1 + 4 * 11 + 0, // leaf 2 ripple
    1 + 4 * 12 + 0, // leaf 2 tumble
    1 + 4 * 13 + 2, // leaf 2 twitch
    1 + 4 * 14 + 0  // frond ripple
};

void SpeedTreeWindUpdateHook()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (s_SpeedTreeWindManager == nullptr || time == nullptr)
        return;
    // The clock is narrowed to float here, and all later stamp comparisons are exact comparisons
    // of that float.
    s_SpeedTreeWindManager->Update((float)time->GetCurTime());
}

void InternSpeedTreeWindPropertyNames()
{
    // Names that already have an index are skipped, so starting the manager again after a shutdown
    // keeps the same indices.
    for (int i = 0; i < SpeedTreeWindManager::kWindPropertyCount; ++i)
        if (!s_SpeedTreeWindPropertyIDs[i].IsValid())
            s_SpeedTreeWindPropertyIDs[i].Init(kSpeedTreeWindPropertyNames[i]);
}

RegisterRuntimeInitializeAndCleanup s_SpeedTreeWindManagerCallbacks(&InitializeSpeedTreeWindManager,
                                                                    &DestroySpeedTreeWindManager, 1);

bool SpeedTreeLocalWindLess(const SpeedTreeLocalWind* a, const SpeedTreeLocalWind* b)
{
    // std::less gives a total order even for pointers into different allocations, which the
    // built-in operator does not promise; the sorted list of local winds depends on it.
    return std::less<const SpeedTreeLocalWind*>()(a, b);
}
} // namespace

void InitializeSpeedTreeWindManager(void*)
{
    // GetInstance may have built the manager before the registered start-up callback runs, so a
    // second call must change nothing.
    if (s_SpeedTreeWindManager != nullptr)
        return;
    // The names are interned here rather than by a static constructor, so that
    // the first property indices a fresh process hands out stay as they were.
    InternSpeedTreeWindPropertyNames();
    SpeedTreeLocalWind::s_PoolAllocator =
        ORVEL_NEW(MemoryPool, kMemPoolAlloc)(false, "SpeedTreeLocalWind", (int)sizeof(SpeedTreeLocalWind),
                                             (int)(SpeedTreeLocalWind::s_PoolSize * sizeof(SpeedTreeLocalWind)),
                                             kMemTerrain);
    s_SpeedTreeWindManager = ORVEL_NEW(SpeedTreeWindManager, kMemTerrain)();
    gPlayerLoopCallbacks.WindUpdate = &SpeedTreeWindUpdateHook;

    // One sheet serves for both hashes because PrepareWindProperties clears it first. The names
    // must be interned by now, since preparing looks up their indices.
    ShaderPropertySheet sheet(kMemDefault);
    SpeedTreeWindManager::PrepareWindProperties(sheet, false);
    SpeedTreeWindManager::s_EmptyWindPropertyHash[0] = sheet.ComputeHash();
    SpeedTreeWindManager::PrepareWindProperties(sheet, true);
    SpeedTreeWindManager::s_EmptyWindPropertyHash[1] = sheet.ComputeHash();
}

void DestroySpeedTreeWindManager(void*)
{
    // The hook is taken out first, and only if it is still this one, so that a callback installed
    // by someone else survives.
    if (gPlayerLoopCallbacks.WindUpdate == &SpeedTreeWindUpdateHook)
        gPlayerLoopCallbacks.WindUpdate = nullptr;
    if (s_SpeedTreeWindManager != nullptr)
        ORVEL_DELETE(s_SpeedTreeWindManager, kMemTerrain);
    s_SpeedTreeWindManager = nullptr;
    if (SpeedTreeLocalWind::s_PoolAllocator != nullptr)
        ORVEL_DELETE(SpeedTreeLocalWind::s_PoolAllocator, kMemPoolAlloc);
    SpeedTreeLocalWind::s_PoolAllocator = nullptr;
}

// Splits a wind vector into the unit direction and the strength that the wind expects: (3, 0, 4)
// becomes direction (0.6, 0, 0.8) with strength 5. A vector of almost no length has no direction,
// so the wind keeps its target direction and merely eases to strength 0, which also avoids a
// division by zero.
void SteerSpeedTreeWind(SpeedTreeWind& wind, const Vector3f& vector)
{
    const float length = Magnitude(vector);
    if (length <= 1e-6f)
        wind.SetDirectionAndStrength(Vector4f(wind.m_vTargetDirection, 0.0f));
    else
        wind.SetDirectionAndStrength(Vector4f(vector / length, length));
}

int SpeedTreeWindManager::GetPropertyName(WindProperty property)
{
    return s_SpeedTreeWindPropertyIDs[property].index;
}

// The cache stamp and the clock both start at 0, so the zero vector counts as current until an
// Update moves the clock away from 0.
SpeedTreeWindManager::SpeedTreeWindManager()
    : m_GlobalWinds(kMemTerrain)
    , m_CachedGlobalWindVector(0.0f, 0.0f, 0.0f)
    , m_CachedGlobalWindTime(0.0f)
    , m_Time(0.0f)
{
}

SpeedTreeWindManager::~SpeedTreeWindManager()
{
    // The local winds are blocks of the pool, which releases them.
}

// Creates the manager on demand, unlike GetInstancePtr, which returns null when there is none and
// so suits clean-up code that must not bring the manager back.
SpeedTreeWindManager& SpeedTreeWindManager::GetInstance()
{
    if (s_SpeedTreeWindManager == nullptr)
        InitializeSpeedTreeWindManager();
    return *s_SpeedTreeWindManager;
}

SpeedTreeWindManager* SpeedTreeWindManager::GetInstancePtr()
{
    return s_SpeedTreeWindManager;
}

// Sums the directional zones once per clock value. A zone changed while the clock stands still is
// not noticed until the clock moves.
Vector3f SpeedTreeWindManager::GetCachedGlobalWindVector()
{
    if (m_CachedGlobalWindTime == m_Time)
        return m_CachedGlobalWindVector;
    Vector3f sum(0.0f, 0.0f, 0.0f);
    // The sum is shared by all trees, so no tree's bounds enter it; the zones are asked with an
    // empty box at the origin.
    const AABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
    for (WindManager::WindZoneList::iterator it = zones.begin(); it != zones.end(); ++it)
    {
        const WindZone& zone = *it->GetData();
        Vector4f v;
        // Each zone adds its direction times its strength: (1, 0, 0) at 2 and (0, 0, 1) at 1 give
        // (2, 0, 1). A zone that returns false adds nothing.
        if (zone.GetMode() == WindZone::Directional && zone.ComputeWindVector(box, v))
            sum = sum + Vector3f(v.x, v.y, v.z) * v.w;
    }
    m_CachedGlobalWindVector = sum;
    m_CachedGlobalWindTime = m_Time;
    return sum;
}

// Sums the spherical zones alone, so adding the global vector counts no zone twice. The result
// depends on the bounds and is not cached: each call walks the whole zone list.
Vector3f SpeedTreeWindManager::ComputeLocalWindVector(const AABB& bounds)
{
    Vector3f sum(0.0f, 0.0f, 0.0f);
    WindManager::WindZoneList& zones = WindManager::GetInstance().GetList();
    for (WindManager::WindZoneList::iterator it = zones.begin(); it != zones.end(); ++it)
    {
        const WindZone& zone = *it->GetData();
        Vector4f v;
        if (zone.GetMode() == WindZone::Spherical && zone.ComputeWindVector(bounds, v))
            sum = sum + Vector3f(v.x, v.y, v.z) * v.w;
    }
    return sum;
}

SpeedTreeWind* SpeedTreeWindManager::GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind,
                                             const SpeedTreeWindAsset& asset)
{
    return GetWind(bounds, localWind, asset.GetWind());
}

// Returns the tree's local wind if it has or now needs one, otherwise the registered global wind,
// or null when nothing blows. localWind is the caller's slot: it is filled when a local wind is
// created here and set to null when that wind is dropped. A caller that goes away earlier hands
// the wind back through DeleteLocalWind.
SpeedTreeWind* SpeedTreeWindManager::GetWind(const AABB& bounds, SpeedTreeLocalWind*& localWind,
                                             const SpeedTreeWind& assetWind)
{
    DebugAssertMainThread();
    const Vector3f global = GetCachedGlobalWindVector();
    const bool noGlobalWind = global.x == 0.0f && global.y == 0.0f && global.z == 0.0f;

    GlobalWindEntry* entry = nullptr;
    for (GlobalWindEntry& candidate : m_GlobalWinds)
    {
        // The match is by address, so only the registered object itself is found; a copy of it, or
        // an unregistered wind, leaves entry null.
        if (candidate.wind != &assetWind)
            continue;
        // A wind at rest is left unmarked and costs no step. The test of the global vector is what
        // wakes it: once a directional zone blows, the wind is marked although its target is still
        // 0, and the next Update steers it.
        const bool idle = candidate.wind->m_fTargetStrength == 0.0f && !candidate.wind->InTransition() && noGlobalWind;
        if (!idle)
        {
            candidate.used = true;
            entry = &candidate;
        }
        break;
    }

    const Vector3f local = ComputeLocalWindVector(bounds);
    if (localWind == nullptr && !(local.x == 0.0f && local.y == 0.0f && local.z == 0.0f) &&
        SpeedTreeLocalWind::s_PoolAllocator != nullptr)
    {
        void* block = SpeedTreeLocalWind::s_PoolAllocator->Allocate(sizeof(SpeedTreeLocalWind));
        if (block != nullptr)
        {
            std::memset(block, 0, sizeof(SpeedTreeLocalWind));
            SpeedTreeLocalWind* created = new (block) SpeedTreeLocalWind();
            localWind = created;
            if (entry != nullptr)
            {
                // Copying the running state as well lets the tree go on from the direction,
                // strength and oscillation it had in the global wind, without a visible jump.
                created->m_Wind = *entry->wind;
            }
            else
            {
                // With no active global wind there is no motion to continue, so only the settings
                // are taken. The Advance builds a shader table for the current frame, since the
                // next Update comes later.
                created->m_Wind.CopySettingsFrom(&assetWind);
                created->m_Wind.Advance(true, m_Time);
            }
            // Steering only sets targets, so the new wind eases towards the sum from the next
            // Update on. It also keeps the check further down from seeing a wind that already
            // matches the global one.
            SteerSpeedTreeWind(created->m_Wind, local + global);
            // The list stays sorted by address and free of duplicates, which RemoveLocalWind needs
            // for its binary search.
            auto position = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), created, SpeedTreeLocalWindLess);
            if (position == m_LocalWinds.end() || *position != created)
                m_LocalWinds.insert(position, created);
        }
    }

    // Reached without a local wind when no spherical zone touches the tree or when no block could
    // be had; the tree then uses the shared wind.
    if (localWind == nullptr)
        return entry != nullptr ? entry->wind : nullptr;

    SpeedTreeLocalWind* wind = localWind;
    // Update computes the local vector from these bounds, so a moving tree must pass its current
    // ones on each call.
    wind->m_Bounds = bounds;
    const Vector3f target = wind->m_Wind.m_vTargetDirection * wind->m_Wind.m_fTargetStrength;
    // Both conditions are needed. With a global vector of (1, 0, 0), a target of (2, 0, 0) means a
    // zone still acts; a target of (1, 0, 0) in mid-transition would make the tree jump if it
    // switched now.
    if (!wind->m_Wind.InTransition() && SqrMagnitude(target - global) <= Vector3f::epsilon * Vector3f::epsilon)
    {
        // Settled back on the global wind: the tree shares it again.
        RemoveLocalWind(wind);
        localWind = nullptr;
        return entry != nullptr ? entry->wind : nullptr;
    }
    wind->m_Used = true;
    return &wind->m_Wind;
}

SpeedTreeWind* SpeedTreeWindManager::TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind,
                                              const AABB& bounds, const SpeedTreeWindAsset& asset)
{
    return TickWind(times, localWind, bounds, asset.GetWind());
}

SpeedTreeWind* SpeedTreeWindManager::TickWind(SpeedTreeWindTimes& times, SpeedTreeLocalWind*& localWind,
                                              const AABB& bounds, const SpeedTreeWind& assetWind)
{
    SpeedTreeWind* wind = GetWind(bounds, localWind, assetWind);
    if (wind == nullptr)
    {
        times = SpeedTreeWindTimes();
        return nullptr;
    }
    // A tree ticked several times at one clock value advances once. The increments added are those
    // of the last step alone, so a tree that was skipped for a while resumes its phase instead of
    // leaping ahead.
    if (times.m_TickStamp != m_Time)
    {
        times.m_TickStamp = m_Time;
        wind->ComputeOscillationTimes(times.m_Times);
    }
    return wind;
}

// Takes the wind out of the list, runs its destructor by hand because it was built by placement
// new, and returns the block to the pool. The caller's pointer is dangling afterwards and must be
// cleared by the caller.
void SpeedTreeWindManager::RemoveLocalWind(SpeedTreeLocalWind* localWind)
{
    auto position = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), localWind, SpeedTreeLocalWindLess);
    if (position != m_LocalWinds.end() && *position == localWind)
        m_LocalWinds.erase(position);
    localWind->~SpeedTreeLocalWind();
    if (SpeedTreeLocalWind::s_PoolAllocator != nullptr)
        SpeedTreeLocalWind::s_PoolAllocator->Deallocate(localWind);
}

void SpeedTreeWindManager::DeleteLocalWind(SpeedTreeLocalWind* localWind)
{
    DebugAssertMainThread();
    if (localWind != nullptr)
        RemoveLocalWind(localWind);
}

void SpeedTreeWindManager::RegisterGlobalWind(SpeedTreeWind& wind)
{
    DebugAssertMainThread();
    for (const GlobalWindEntry& entry : m_GlobalWinds)
        if (entry.wind == &wind)
            return;
    // Writes the neutral table and records the present time, so that the first real step is not
    // measured from an old one. The list keeps only the address: the wind must neither move nor
    // die before it is unregistered.
    wind.Advance(false, m_Time);
    m_GlobalWinds.push_back(GlobalWindEntry{&wind, false});
}

void SpeedTreeWindManager::UnregisterGlobalWind(SpeedTreeWind& wind)
{
    DebugAssertMainThread();
    for (size_t i = 0; i < m_GlobalWinds.size(); ++i)
    {
        if (m_GlobalWinds[i].wind == &wind)
        {
            m_GlobalWinds.erase(m_GlobalWinds.begin() + i);
            return;
        }
    }
}

void SpeedTreeWindManager::Update(float time)
{
    DebugAssertMainThread();
    // The clock still holds the previous time here, so this is the same vector that trees have
    // been given since the last Update, if any asked.
    const Vector3f global = GetCachedGlobalWindVector();
    for (GlobalWindEntry& entry : m_GlobalWinds)
    {
        if (entry.used)
        {
            SteerSpeedTreeWind(*entry.wind, global);
            entry.wind->Advance(true, time);
            // The mark lasts for one step: a wind that no tree requests before the next Update is
            // not advanced there.
            entry.used = false;
        }
        else
        {
            // Moving the time along keeps the next step short; a wind unused for ten seconds would
            // otherwise take them all in one step on its return.
            entry.wind->AdvanceWithoutUpdate(time);
        }
    }
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (local->m_Used)
        {
            SteerSpeedTreeWind(local->m_Wind, ComputeLocalWindVector(local->m_Bounds) + global);
            local->m_Wind.Advance(true, time);
            local->m_Used = false;
        }
        else
        {
            local->m_Wind.AdvanceWithoutUpdate(time);
        }
    }
    // Set last, because this one assignment makes the cached vector and the trees' time stamps out
    // of date.
    m_Time = time;
}

// The order of the calls fixes where the fills write: the enabled float at 0, then four floats for
// each vector. "_ST_WindGlobal", the second vector, therefore starts at float 5 in both sets,
// while the adherences start at 25 in the full set and at 9 in the global-only one.
void SpeedTreeWindManager::PrepareWindProperties(ShaderPropertySheet& sheet, bool globalOnly)
{
    sheet.Clear();
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (globalOnly)
    {
        sheet.ReservePropertyCount(4);
        sheet.SetFloat(GetPropertyName(kWindEnabled), 0.0f, false);
        for (int i = 1; i < 4; ++i)
            sheet.SetVector(GetPropertyName(kSpeedTreeGlobalOnlySet[i]), zero, false);
        return;
    }
    sheet.ReservePropertyCount(kWindPropertyCount);
    sheet.SetFloat(GetPropertyName(kWindEnabled), 0.0f, false);
    for (int i = kWindVector; i < kWindPropertyCount; ++i)
        sheet.SetVector(GetPropertyName((WindProperty)i), zero, false);
}

void SpeedTreeWindManager::FillWindProperties(ShaderPropertySheet& sheet, bool globalOnly, const SpeedTreeWind* wind,
                                              const SpeedTreeWindTimes& times)
{
    const size_t bytes = globalOnly ? kGlobalOnlySetValueBytes : kFullSetValueBytes;
    dynamic_array<uint8_t, 4>& storage = sheet.GetValues();
    // The fills write by position: a sheet not prepared with this set is left alone.
    if (storage.size() < bytes)
        return;
    float* values = reinterpret_cast<float*>(storage.data());
    if (wind == nullptr)
    {
        // A sheet whose hash is that of the neutral set already holds zeros, so clearing and
        // hashing it again is saved.
        if (sheet.GetHash() == s_EmptyWindPropertyHash[globalOnly ? 1 : 0])
            return;
        std::memset(values, 0, bytes);
        sheet.ComputeHash();
        return;
    }
    const float* table = wind->GetShaderTable();
    values[0] = 1.0f;
    if (globalOnly)
    {
        // Vectors 0, 1 and 6 of the table are the wind vector, the global values and the branch
        // adherences, packed here into floats 1 to 12.
        std::memcpy(values + 1, table + 4 * 0, 4 * sizeof(float));
        std::memcpy(values + 5, table + 4 * 1, 4 * sizeof(float));
        std::memcpy(values + 9, table + 4 * 6, 4 * sizeof(float));
        // Float 5 is the global sway time. This set carries it as 0, so times plays no part in it.
        values[5] = 0.0f;
    }
    else
    {
        std::memcpy(values + 1, table, SpeedTreeWind::kShaderTableFloats * sizeof(float));
        // Must follow the block copy, which brings in the shared wind's own times; the tree's
        // times replace them so that trees sharing a wind keep separate phases.
        for (int k = 0; k < SpeedTreeWind::kOscillationComponents; ++k)
            values[kSpeedTreeTimeSlots[k]] = times.m_Times[k];
    }
    // The values were written straight into the storage, so the hash has to be renewed for the
    // neutral check above to hold on the next fill.
    sheet.ComputeHash();
}

void SpeedTreeWindManager::FillGlobalWindOnlyPropertiesFrom(ShaderPropertySheet& destination,
                                                            const ShaderPropertySheet& source)
{
    // Preparing clears the destination before the source is read, so the two must be different
    // sheets. If the source holds no full set, the destination stays neutral with the wind
    // disabled.
    PrepareWindProperties(destination, true);
    if (source.GetValues().size() < (size_t)kFullSetValueBytes)
        return;
    const float* from = reinterpret_cast<const float*>(source.GetValues().data());
    float* to = reinterpret_cast<float*>(destination.GetValues().data());
    to[0] = from[0];
    // Picks the same three vectors out of the full layout: the adherences, for instance, move from
    // floats 25 to 28 to floats 9 to 12.
    std::memcpy(to + 1, from + 1 + 4 * 0, 4 * sizeof(float));
    std::memcpy(to + 5, from + 1 + 4 * 1, 4 * sizeof(float));
    std::memcpy(to + 9, from + 1 + 4 * 6, 4 * sizeof(float));
    to[5] = 0.0f;
}
