/*
 * Picks a level of detail for the registered groups per camera by comparing a scaled view distance
 * with switch distances stored in entries, and keeps each choice as a bit mask with a fade. A
 * camera's mask and fade arrays share their indices with the entries, so adding, removing and
 * clearing must change both sides together. CalculateLODDataArray finds or makes the camera's
 * arrays and recalculates them when they are stale; CalculateLODFade then turns a stored result
 * into one renderer's value. Animated fades use the previous mask and fade as their state, so the
 * arrays must survive between calls.
 */
#include "Runtime/Graphics/LODGroupManager.h"

#include <cmath>
#include <new>

#include "Platform/Linux/GetTimeSinceStartup.h"
#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/UniqueIDGenerator.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Objects/ClassTraits.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/SettingsHooks.h"
#include "Runtime/RenderRecords/CullingTypes.h"

namespace
{
LODGroupManager* gLODGroupManager = nullptr;
UniqueIDGenerator gLODGroupManagerIDPool(kMemRenderer);
/// One more than the highest manager ID handed out: the size of a collected manager array.
size_t gManagerSlotCount = 0;
double (*gClockForTests)() = nullptr;

// Widened from float, this is slightly above 0.001, so a gap of exactly 0.001 s does not yet cause
// a recalculation.
const double kRecomputeInterval = (double)0.001f;

double Now()
{
    return gClockForTests != nullptr ? gClockForTests() : GetTimeSinceStartup();
}

bool IsAnimatedCode(LODFadeData data)
{
    return data.code == kLODFadeAnimated || data.code == kLODFadeAnimatedBothWays;
}

int BitCount(uint32_t value)
{
    return __builtin_popcount(value);
}

/// Whether the group's last LOD is a billboard: exactly one renderer reference that resolves to one.
bool LastLODIsBillboard(const LODGroup& group)
{
    if (group.GetLODCount() == 0)
        return false;
    const LODGroup::LOD& last = group.GetLOD(group.GetLODCount() - 1);
    if (last.renderers.size() != 1 || last.renderers[0].renderer.GetInstanceID() == 0)
        return false;
    PPtr<Object> reference;
    reference.SetInstanceID(last.renderers[0].renderer.GetInstanceID());
    Object* object = reference;
    return object != nullptr && object->IsDerivedFrom(ClassTraits_BillboardRenderer::kClassID);
}

void InitializeLODGroupManager(void*)
{
    if (gLODGroupManager == nullptr)
        gLODGroupManager = ORVEL_NEW(LODGroupManager, kMemRenderer)();
}

void CleanupLODGroupManager(void*)
{
    // The manager must go before the pool is cleaned up, because its destructor hands its ID back
    // to the pool.
    if (gLODGroupManager != nullptr)
        ORVEL_DELETE(gLODGroupManager, kMemRenderer);
    gLODGroupManager = nullptr;
    gLODGroupManagerIDPool.Cleanup();
}

RegisterRuntimeInitializeAndCleanup gLODGroupManagerRegistration(&InitializeLODGroupManager, &CleanupLODGroupManager,
                                                                 0);
}

LODGroupManager* GetLODGroupManagerPtr()
{
    return gLODGroupManager;
}

LODGroupManager& GetLODGroupManager()
{
    return *gLODGroupManager;
}

CameraLODData::CameraLODData(const Camera* key)
    : camera(key), lastUsedTime(0.0), masks(kMemRenderer), fades(kMemRenderer)
{
}

// The pointers lead straight into the camera's arrays and hold only until those are resized or
// deleted. The time moves only when the result is true, so frequent calls cannot keep postponing
// the next recalculation.
bool CameraLODData::Extract(LODDataArray& out, double now)
{
    out.masks = masks.data();
    out.fades = fades.data();
    out.count = masks.size();
    if (now - lastUsedTime > kRecomputeInterval)
    {
        lastUsedTime = now;
        return true;
    }
    return false;
}

void CameraLODData::AddAtBack()
{
    masks.push_back(0);
    fades.push_back(kLODFadeDisabledValue);
}

// Repeats the swap that RemoveLODGroup does on the entries, so mask i and fade i still belong to
// entry i.
void CameraLODData::RemoveAtIndex(size_t index)
{
    masks[index] = masks.back();
    fades[index] = fades.back();
    masks.pop_back();
    fades.pop_back();
}

void CameraLODData::Reserve(size_t count)
{
    masks.reserve(count);
    fades.reserve(count);
}

void CameraLODData::Clear()
{
    // Shrinking to one element leaves the reserved slot 0 with its mask of 0.
    masks.resize_uninitialized(1);
    fades.resize_uninitialized(1);
}

LODGroupManager::LODGroupManager() : m_Entries(kMemRenderer), m_Cameras(kMemRenderer)
{
    // Pool indices are the manager ID plus one, and the destructor adds that one back. The slot
    // count never shrinks, so an ID in use is a valid index into a collected array.
    managerID = (int)gLODGroupManagerIDPool.CreatePureIndex() - 1;
    if ((size_t)managerID + 1 > gManagerSlotCount)
        gManagerSlotCount = (size_t)managerID + 1;
    // The reserved entry has a null group, so the first registered group gets index 1.
    m_Entries.push_back(LODSelectionData{});
}

LODGroupManager::~LODGroupManager()
{
    for (CameraLODData* data : m_Cameras)
        ORVEL_DELETE(data, kMemRenderer);
    m_Cameras.clear_dealloc();
    gLODGroupManagerIDPool.DestroyPureIndex((uint32_t)(managerID + 1));
}

int LODGroupManager::AddLODGroup(LODGroup& group, const Vector3f& worldReferencePoint, float worldSize)
{
    const int index = (int)m_Entries.size();
    m_Entries.push_back(LODSelectionData{});
    UpdateLODGroupParameters(index, group, worldReferencePoint, worldSize);
    // Existing cameras get mask 0 for the new entry. An animated LOD therefore shows at once the
    // first time, as there is no neighbouring LOD to fade from.
    for (CameraLODData* data : m_Cameras)
        data->AddAtBack();
    m_Entries[(size_t)index].forceLODMask = 0;
    return index;
}

void LODGroupManager::UpdateLODGroupParameters(int index, LODGroup& group, const Vector3f& worldReferencePoint,
                                               float worldSize)
{
    LODSelectionData& entry = m_Entries[(size_t)index];
    const int lodCount = group.GetLODCount() < LODSelectionData::kMaxLODs ? group.GetLODCount()
                                                                          : (int)LODSelectionData::kMaxLODs;
    entry.worldReferencePoint = worldReferencePoint;
    entry.worldSize = worldSize;
    entry.lodGroup = &group;
    entry.lodCount = (uint32_t)lodCount;
    entry.maxDistance = 0.0f;

    // firstCrossFade is the first LOD that may cross-fade; in SpeedTree mode the ones before it
    // report a percentage. Four LODs ending in a billboard give 2: LODs 0 and 1 use percentages, 2
    // and 3 cross-fade. Without the billboard only LOD 3 does.
    const int fadeMode = group.GetFadeMode();
    int firstCrossFade = 0;
    if (fadeMode == LODGroup::kFadeModeSpeedTree && lodCount > 0)
    {
        firstCrossFade = lodCount - 1;
        if (LastLODIsBillboard(group))
            firstCrossFade = lodCount > 1 ? lodCount - 2 : 0;
    }
    bool animated = group.GetAnimateCrossFading();
    // An animated fade-out past the last LOD needs mask bit lodCount. With eight LODs that would
    // be bit 8, which a byte cannot hold.
    if (animated && lodCount == LODSelectionData::kMaxLODs)
    {
        DebugStringToFile(Format("Animated Cross-fading is disabled for LODGroups with %d LODs.", 8).c_str(), 0,
                          __FILE__, __LINE__, 512, group.GetInstanceID());
        animated = false;
    }

    for (int i = 0; i < lodCount; ++i)
    {
        const LODGroup::LOD& lod = group.GetLOD(i);
        // The scaled distance at which the LOD ends: a group of size 1 with a height of 0.25 gives
        // 4. CalculateLODMasks puts the field of view and the bias into the compared distance, so
        // entries need no refill when those change.
        entry.lodDistances[i] = worldSize / lod.screenRelativeHeight;
        entry.lodFadeData[i].code = 0;
        if (std::fabs(worldSize) > 0.000001f)
        {
            if (fadeMode == LODGroup::kFadeModeNone || i < firstCrossFade)
            {
                if (fadeMode == LODGroup::kFadeModeSpeedTree && i < firstCrossFade)
                    entry.lodFadeData[i].code = kLODFadePercentage;
            }
            else if (animated)
            {
                // The first cross-fading LOD does not fade from a nearer one. For LOD 0 the nearer
                // bit would be 0, which is also the mask of a culled or new entry.
                entry.lodFadeData[i].code = i > firstCrossFade ? kLODFadeAnimatedBothWays : kLODFadeAnimated;
            }
            else if (lod.fadeTransitionWidth > 0.00001f)
            {
                const float h = lod.screenRelativeHeight;
                const float p = i == 0 ? 1.0f : group.GetLOD(i - 1).screenRelativeHeight;
                // The length of the fade zone before the switch distance. With size 1, heights 0.5
                // and 0.25 and width 0.5, LOD 1 starts fading at height 0.375, so this is 4 -
                // 2.667 = 1.333. A positive float has no sign bit and so cannot be mistaken for
                // one of the fade codes.
                entry.lodFadeData[i].distance =
                    entry.lodDistances[i] - worldSize / (h + lod.fadeTransitionWidth * (p - h));
            }
        }
        // Takes the largest distance instead of the last, so it holds even when the heights are
        // not in descending order.
        if (entry.lodDistances[i] > entry.maxDistance)
            entry.maxDistance = entry.lodDistances[i];
    }
}

void LODGroupManager::RemoveLODGroup(int index)
{
    const size_t last = m_Entries.size() - 1;
    // The last group learns its new index before its entry is copied down. When the removed entry
    // is itself the last, the index it is told is the one it already has.
    if (m_Entries[last].lodGroup != nullptr)
        m_Entries[last].lodGroup->NotifyLODGroupManagerIndexChange(index);
    m_Entries[(size_t)index] = m_Entries[last];
    m_Entries.pop_back();
    for (CameraLODData* data : m_Cameras)
        data->RemoveAtIndex((size_t)index);
}

void LODGroupManager::ReserveInternalArrays(size_t count)
{
    m_Entries.reserve(count);
    for (CameraLODData* data : m_Cameras)
        data->Reserve(count);
}

void LODGroupManager::ClearInternalArrays()
{
    m_Entries.resize_uninitialized(1);
    for (CameraLODData* data : m_Cameras)
        data->Clear();
}

void LODGroupManager::ClearAllForceLODMask()
{
    for (LODSelectionData& entry : m_Entries)
        entry.forceLODMask = 0;
}

void LODGroupManager::CollectAllLODGroupManagers(const Camera* camera, dynamic_array<LODGroupManager*>& managers,
                                                 bool globalOnly)
{
    managers.resize_initialized(gManagerSlotCount > 0 ? gManagerSlotCount : 1, nullptr);
    // Resizing fills only added elements, so slots left from an earlier use of the array are
    // cleared here.
    for (LODGroupManager*& manager : managers)
        manager = nullptr;
    managers[0] = GetLODGroupManagerPtr();
    if (!globalOnly)
        if (ITerrainManager* terrain = GetITerrainManager())
            terrain->CollectLODGroupManagers(camera, managers.data(), managers.size());
}

LODDataArray LODGroupManager::CalculateLODDataArray(const CullingParameters& parameters, const Camera* camera,
                                                    float deltaTime)
{
    CameraLODData* data = nullptr;
    for (CameraLODData* candidate : m_Cameras)
        if (candidate->camera == camera)
            data = candidate;
    if (data == nullptr)
    {
        data = ORVEL_NEW(CameraLODData, kMemRenderer)(camera);
        // Sized to the current entries, including entry 0; from here on the add and remove calls
        // keep the lengths equal.
        data->masks.resize_initialized(m_Entries.size(), 0);
        data->fades.resize_initialized(m_Entries.size(), kLODFadeDisabledValue);
        m_Cameras.push_back(data);
    }
    m_LastServedCamera = camera;
    LODDataArray result;
    // Extract has already put the array pointers into the result, and the masks are recalculated
    // in place, so the result shows the new values.
    if (data->Extract(result, Now()))
        CalculateLODMasks(parameters, deltaTime, data->masks.data(), data->fades.data());
    return result;
}

void LODGroupManager::GarbageCollectCameraLODData()
{
    const double now = Now();
    for (size_t i = 0; i < m_Cameras.size();)
    {
        CameraLODData* data = m_Cameras[i];
        // Dropping the data also drops the previous masks, so when the camera returns its animated
        // LODs appear without a fade.
        if (data->camera != m_LastServedCamera && data->HasNotBeenUsedFor(crossFadeAnimationDuration, now))
        {
            ORVEL_DELETE(data, kMemRenderer);
            // The last element takes the freed place and i stays put, so the moved one is tested
            // as well.
            m_Cameras[i] = m_Cameras.back();
            m_Cameras.pop_back();
        }
        else
        {
            ++i;
        }
    }
}

void LODGroupManager::DestroyCameraLODData(const Camera* camera)
{
    for (size_t i = 0; i < m_Cameras.size(); ++i)
    {
        if (m_Cameras[i]->camera != camera)
            continue;
        ORVEL_DELETE(m_Cameras[i], kMemRenderer);
        m_Cameras[i] = m_Cameras.back();
        m_Cameras.pop_back();
        if (m_LastServedCamera == camera)
            m_LastServedCamera = nullptr;
        return;
    }
}

void LODGroupManager::CalculateLODMasks(const CullingParameters& parameters, float deltaTime, uint8_t* masks,
                                        float* fades)
{
    float s;
    if (parameters.isOrthographic)
        s = parameters.orthoSize;
    else
    {
        const float halfAngle = parameters.lodFieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f;
        s = (float)std::tan((double)halfAngle);
    }
    // Doubling gives the view height at distance 1, or the whole height when orthographic. A bias
    // of 2 halves the compared distance, so finer LODs last twice as far.
    s = (s + s) / lodBias;
    fades[0] = kLODFadeDisabledValue;
    // Levels above 7 are capped to keep the shift within the byte. For 8 and more the bit goes
    // unused, as no entry has more than eight LODs.
    const uint8_t startBit = maximumLODLevel > 7 ? (uint8_t)0x80 : (uint8_t)(1u << maximumLODLevel);
    // The share of a full fade that passes in this step: 0.125 s with a duration of 0.5 s gives
    // 0.25.
    const float fadeStep = deltaTime / crossFadeAnimationDuration;
    const float s2 = s * s;
    for (size_t i = 1; i < m_Entries.size(); ++i)
    {
        const LODSelectionData& entry = m_Entries[i];
        float x = s;
        if (!parameters.isOrthographic)
        {
            const Vector3f d = entry.worldReferencePoint - parameters.lodPosition;
            // Equals the distance times s. With a 60 degree field of view and bias 1, s is about
            // 1.155, so a group 10 units away compares as 11.55. Orthographic views keep s for all
            // entries, wherever they stand.
            x = std::sqrt((d.x * d.x + d.y * d.y + d.z * d.z) * s2);
        }
        CalculateLODMask(entry, x, maximumLODLevel, startBit, fadeStep, masks[i], fades[i]);
    }
}

namespace
{
/// The fade-out past the last animated LOD.
void CalculateAnimatedCrossFadeCulled(uint32_t lodCount, float fadeStep, uint8_t& mask, float& fade)
{
    // With three LODs, last is binary 100 and past is 1000. The past bit names no LOD, yet it
    // records that the group was culled, so CalculateAnimatedCrossFade can fade the last LOD back
    // in; a mask of 0 would make it appear at once.
    const uint8_t past = (uint8_t)(1u << lodCount);
    const uint8_t last = (uint8_t)(past >> 1);
    if (fadeStep <= 0.0f)
    {
        mask = past;
        fade = kLODFadeDisabledValue;
    }
    else if (mask == last)
    {
        mask = (uint8_t)(last | past);
        fade = 1.0f;
    }
    else if (mask == (uint8_t)(last | past))
    {
        fade -= fadeStep;
        if (fade <= 0.0f)
        {
            mask = past;
            fade = 0.0f;
        }
    }
    else
    {
        mask = past;
        fade = kLODFadeDisabledValue;
    }
}

// Moves one step towards the LOD in bit, taking the state from the previous mask. The fade is the
// weight of the nearer LOD of a pair: it falls from 1 when coming from the nearer side and rises
// from 0 when coming from the farther side. With steps of 0.25 a fade ends on the fourth call
// after the one that starts it.
void CalculateAnimatedCrossFade(LODFadeData data, uint8_t bit, float fadeStep, uint8_t& mask, float& fade)
{
    const uint8_t nearer = (uint8_t)(bit >> 1);
    const uint8_t farther = (uint8_t)(bit << 1);
    if (data.code == kLODFadeAnimatedBothWays)
    {
        if (mask == nearer)
        {
            mask = (uint8_t)(nearer | bit);
            fade = 1.0f;
            return;
        }
        if (mask == (uint8_t)(nearer | bit))
        {
            fade -= fadeStep;
            if (fade <= 0.0f)
            {
                mask = bit;
                fade = 0.0f;
            }
            return;
        }
    }
    if (mask == farther)
    {
        mask = (uint8_t)(bit | farther);
        fade = 0.0f;
    }
    else if (mask == (uint8_t)(bit | farther))
    {
        // This also handles a change of direction: if the view turns back halfway, the same pair
        // is still in the mask and the fade runs back from its current value without a jump.
        fade += fadeStep;
        if (fade >= 1.0f)
        {
            mask = bit;
            fade = 0.0f;
        }
    }
    else
    {
        // After a jump over more than one LOD, or with no earlier result, the LOD is shown
        // straight away.
        mask = bit;
        fade = kLODFadeDisabledValue;
    }
}
}

void LODGroupManager::CalculateLODMask(const LODSelectionData& entry, float x, uint32_t maximumLOD, uint8_t startBit,
                                       float fadeStep, uint8_t& mask, float& fade) const
{
    // A forced mask overrides distance, maximum level and fades.
    if (entry.forceLODMask != 0)
    {
        mask = (uint8_t)(entry.forceLODMask & 0xFF);
        fade = kLODFadeDisabledValue;
        return;
    }
    // LODs below maximumLOD are skipped, so a near group starts at that level. A group that has no
    // LOD left, or lies past its largest distance, goes on to the culling part below.
    if (entry.lodCount > maximumLOD && !(x > entry.maxDistance))
    {
        uint8_t bit = startBit;
        for (uint32_t i = maximumLOD; i < entry.lodCount; ++i, bit = (uint8_t)(bit << 1))
        {
            const float d = entry.lodDistances[i];
            if (!(x < d))
                continue;
            const LODFadeData f = entry.lodFadeData[i];
            if (f.code != kLODFadePercentage && !IsAnimatedCode(f) && f.distance > 0.0f)
            {
                // Inside the zone both neighbours are drawn. With d = 4 and a zone of 1.333, x = 3
                // gives a fade of 0.75, which reaches 0 at the switch distance. For a last LOD
                // below bit 7 the second bit names no LOD, so it fades to nothing.
                if (f.distance > d - x)
                {
                    mask = (uint8_t)(bit | (bit << 1));
                    fade = (d - x) / f.distance;
                }
                else
                {
                    mask = bit;
                    fade = kLODFadeDisabledValue;
                }
            }
            else if (f.code == kLODFadePercentage)
            {
                // LOD 0 begins at the world size, the distance for height 1. For an LOD from 2 to
                // 4, x = 3 gives 0.5. Closer than the start the value is negative, and
                // CalculateLODFade turns that into 0.
                const float p = i == 0 ? entry.worldSize : entry.lodDistances[i - 1];
                mask = bit;
                fade = (x - p) / (d - p);
            }
            else if (IsAnimatedCode(f) && fadeStep > 0.0f)
            {
                CalculateAnimatedCrossFade(f, bit, fadeStep, mask, fade);
            }
            else
            {
                mask = bit;
                fade = kLODFadeDisabledValue;
            }
            return;
        }
        mask = 0;
        fade = kLODFadeDisabledValue;
        return;
    }
    // The count is tested first because the index lodCount - 1 needs at least one LOD.
    if (entry.lodCount == 0 || !IsAnimatedCode(entry.lodFadeData[entry.lodCount - 1]))
    {
        mask = 0;
        fade = kLODFadeDisabledValue;
        return;
    }
    CalculateAnimatedCrossFadeCulled(entry.lodCount, fadeStep, mask, fade);
}

float LODGroupManager::CalculateLODFade(unsigned entryIndex, unsigned rendererLODMask, const uint8_t* masks,
                                        const float* fades)
{
    if (rendererLODMask == 0 || masks == nullptr)
        return kLODFadeDisabledValue;
    const uint32_t m = masks[entryIndex];
    const float f = fades[entryIndex];
    const int bits = BitCount(m);
    // A single LOD returns its percentage negated, so 0.5 becomes -0.5 and the sign sets it apart
    // from the positive cross-fade values.
    if (bits == 1)
        return f < 0.0f ? 0.0f : -f;
    // A renderer that belongs to both LODs of the pair is drawn throughout and needs no fade.
    if (bits == 2 && (rendererLODMask & m) != m)
    {
        // Isolates the lowest set bit, the nearer LOD. Its renderers get f and those of the
        // farther LOD 1 - f, such as 0.3 and 0.7.
        const uint32_t lower = m & (0u - m);
        const float t = (rendererLODMask & lower) != 0 ? f : 1.0f - f;
        // Keeps the value off 0, 0.5 and 1, so a running cross-fade never equals the disabled
        // value.
        if (t <= 0.5f)
            return t < 0.0001f ? 0.0001f : (t > 0.4999f ? 0.4999f : t);
        return t < 0.5001f ? 0.5001f : (t > 0.9999f ? 0.9999f : t);
    }
    return kLODFadeDisabledValue;
}

void LODGroupManager::SetCrossFadeAnimationDuration(float seconds)
{
    // The duration divides the time step in CalculateLODMasks, so it must stay above 0.
    if (std::isnan(seconds) || seconds <= 0.0f)
        return;
    crossFadeAnimationDuration = seconds;
}

void LODGroupManager::SetClockForTests(double (*clock)())
{
    gClockForTests = clock;
}

namespace
{
// The quality settings' LOD bias and maximum level, kept by the LOD manager when there is one.
void ApplyLODSettings(float lodBias, uint32_t maximumLODLevel)
{
    // Settings that arrive while no manager exists are dropped.
    if (LODGroupManager* lod = GetLODGroupManagerPtr())
    {
        lod->lodBias = lodBias;
        lod->maximumLODLevel = maximumLODLevel;
    }
}

// The comma expression installs the hook during static initialisation; the constant exists only to
// run it.
[[maybe_unused]] const bool gLODSettingsHookInstalled = (gSettingsHooks.applyLODSettings = &ApplyLODSettings, true);
}
