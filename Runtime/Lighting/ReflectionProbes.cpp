/*
 * Turns the registered probes into flat slot arrays and answers reflection queries from them.
 * UpdateSampleData walks the probe list, appends one entry per quad or cube probe and lets
 * UpdateProbe fill it, so a probe's slot number holds only until the next rebuild. GetSample reads
 * the cube slots alone, while GetClosestProbes asks the registered components directly; both
 * resolve the anchor first, rank candidates with the same rule and share one blend formula.
 * Changes to the probe list reach the slots only through a rebuild, and the default sample is
 * refreshed in that same pass.
 */
#include "Runtime/Lighting/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionSample.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/MonoTypes/ScriptingRuntimeHooks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
ReflectionProbes* s_ReflectionProbes = nullptr;

// Yields 0 when the builtin cubemap is absent, so callers get an ID without checking a pointer.
TextureID BlackCubeID()
{
    const Cubemap* black = builtintex::GetBlackCube();
    return black != nullptr ? black->GetTextureID() : 0;
}

TextureID BlackTextureID()
{
    const Texture2D* black = builtintex::GetBlackTexture();
    return black != nullptr ? black->GetTextureID() : 0;
}

/// The decode values of texture (null allowed) with intensity.
Vector4f DecodeValues(const Texture* texture, float intensity)
{
    // Without a texture the intensity has no effect: the values come from usage mode 0 and colour
    // space 0 alone.
    if (texture == nullptr)
        return GetTextureDecodeValues(0, 0);
    // The stored colour space counts only when the project renders in linear space; otherwise 0 is
    // passed whatever the texture says.
    const int colorSpace = GetActiveColorSpace() == kLinearColorSpace ? (int)texture->GetStoredColorSpace() : 0;
    return GetTextureDecodeValuesWithIntensity((int)texture->GetUsageMode(), colorSpace, intensity);
}

void CopyVector(float* out, const Vector4f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

// Writes three floats only, so a fourth element of the target, such as the box projection flag in
// a sample's probePosition, stays as it was.
void CopyVector(float* out, const Vector3f& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

Texture* ResolveTexture(int instanceID)
{
    PPtr<Texture> texture;
    texture.SetInstanceID(instanceID);
    return texture;
}

const Transform* TransformOf(const ReflectionProbe& probe)
{
    const Orvel::GameObject* go = probe.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponentTransform() : nullptr;
}

/// Whether inner lies within or on outer on every face.
bool BoxInside(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.CalculateMin(), innerMax = inner.CalculateMax();
    const Vector3f outerMin = outer.CalculateMin(), outerMax = outer.CalculateMax();
    for (int i = 0; i < 3; ++i)
    {
        if (innerMin[i] < outerMin[i] || innerMax[i] > outerMax[i])
            return false;
    }
    return true;
}

/// The blend factor of entry 0 from the two best probes (w1 = 0 and i1 = -1 without a second).
float CalculateBlend(int usage, bool anchorProbe, float w0, int i0, const AABB& b0, float w1, int i1,
                     const AABB& b1, const AABB& anchorBox)
{
    // Extents are half sizes, hence the factor 8. The floor equals the one in
    // CalculateProbeInfluence, so a flat anchor box touching a probe gives 1e-5 / 1e-5 = 1 rather
    // than a division by zero.
    const Vector3f& e = anchorBox.GetExtent();
    const float volume = std::max(8.0f * e.x * e.y * e.z, 1e-5f);
    if (usage == kUsageSingleProbe || anchorProbe)
        return 1.0f;
    // With a single candidate, only the usage that blends with the default lets the default show
    // through. An anchor box of volume 8 overlapped by 2 gives 0.25, which leaves 0.75 for the
    // default; other usages give the probe full weight.
    if (w1 <= 0.0f)
        return usage == kUsageBlendProbesAndDefault ? std::min(std::max(w0 / volume, 0.0f), 1.0f) : 1.0f;
    // A more important probe takes exactly the share of the anchor box that it covers, and the
    // second probe gets the rest however large its own overlap is.
    if (i0 > i1)
        return w0 / volume;
    if (i1 > i0)
        return 1.0f - w1 / volume;
    // At equal importance a nested probe is treated like the more important one: it rules the part
    // of the anchor box it covers, and the enclosing probe fills the remainder. Identical boxes
    // also end here, in favour of entry 0.
    if (BoxInside(b0, b1))
        return w0 / volume;
    if (BoxInside(b1, b0))
        return 1.0f - w1 / volume;
    // Boxes of equal importance that are not nested share by overlap: w0 = 6 and w1 = 2 give 0.75.
    // The anchor volume plays no part here.
    return w0 / (w0 + w1);
}

/// Grows box to contain other: its minimum corner first, then its maximum corner.
void GrowToContain(float* center, float* extents, const AABB& other)
{
    Vector3f lo(center[0] - extents[0], center[1] - extents[1], center[2] - extents[2]);
    Vector3f hi(center[0] + extents[0], center[1] + extents[1], center[2] + extents[2]);
    for (const Vector3f& p : {other.CalculateMin(), other.CalculateMax()})
    {
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], p[i]);
            hi[i] = std::max(hi[i], p[i]);
        }
    }
    // Back from corners to centre and half size. On one axis, centre 0 and extent 1 grown to reach
    // 3 gives lo = -1 and hi = 3, so centre 1 and extent 2.
    for (int i = 0; i < 3; ++i)
    {
        center[i] = (lo[i] + hi[i]) * 0.5f;
        extents[i] = (hi[i] - lo[i]) * 0.5f;
    }
}

/// The probe on anchor's game object when it is a cube probe holding a slot; else null, and
/// box takes the anchor's position.
ReflectionProbe* ResolveAnchor(const Transform* anchor, AABB& box)
{
    // With no anchor, box keeps the bounds the caller passed in.
    if (anchor == nullptr)
        return nullptr;
    const Orvel::GameObject* go = anchor->GetGameObjectPtr();
    ReflectionProbe* probe = go != nullptr ? go->QueryComponent<ReflectionProbe>() : nullptr;
    // The slot test matters because GetSample uses the returned probe's slot as an index. A quad
    // probe, or a cube probe that has no slot yet, is not an anchor probe and falls through to the
    // position rules below.
    if (probe != nullptr && probe->GetType() == ReflectionProbe::kTypeCube &&
        probe->GetSlotIndex() != ReflectionProbe::kNoSlot)
        return probe;
    // A terrain anchor (class 218) takes the terrain's world bounds through the terrain manager.
    const int kTerrainClassID = 218;
    // If there is no terrain manager, a terrain anchor is handled like any other transform and
    // only moves the box.
    if (go != nullptr)
        if (ITerrainManager* terrains = GetITerrainManager())
            for (int i = 0; i < go->GetComponentCount(); ++i)
                if (go->GetComponentClassIDAtIndex(i) == kTerrainClassID)
                {
                    // The whole box is replaced, size included, and the first terrain component
                    // found decides.
                    box = terrains->GetWorldAABB(go->GetComponentPtrAtIndex(i));
                    return nullptr;
                }
    // Only the centre moves. The size stays that of the object's bounds, so overlap weights still
    // reflect how big the object is.
    box.SetCenterAndExtent(anchor->GetPosition(), box.GetExtent());
    return nullptr;
}
} // namespace

// External entry to ResolveAnchor, installed as a callback by InitializeClass. The box is both
// input and output: it may come back moved or replaced when the result is null.
ReflectionProbe* FindProbeFromAnchor(Transform* anchor, AABB& box)
{
    return ResolveAnchor(anchor, box);
}

void ReflectionProbeBlendInfoToScripting(const ReflectionProbeBlendInfo& info, ScriptingReflectionProbeBlendInfo& result)
{
    result.probe = info.probe != nullptr ? ScriptingRuntime::WrapperFor(info.probe) : nullptr;
    result.weight = info.weight;
}

float CalculateProbeInfluence(const AABB& a, const AABB& b)
{
    const Vector3f aMin = a.CalculateMin(), aMax = a.CalculateMax();
    const Vector3f bMin = b.CalculateMin(), bMax = b.CalculateMax();
    float volume = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        // Strict comparisons let boxes that merely touch count as meeting. Their volume is 0,
        // which the floor at the end raises to 1e-5, so callers testing for a weight above 0 still
        // keep them.
        if (aMin[i] > bMax[i] || bMin[i] > aMax[i])
            return -1.0f;
        // The overlap on each axis is the smaller maximum minus the larger minimum. Boxes spanning
        // 0..2 and 1..4 on every axis overlap by 1 per axis, so the volume is 1.
        volume *= std::min(aMax[i], bMax[i]) - std::max(aMin[i], bMin[i]);
    }
    return std::max(volume, 1e-5f);
}

namespace
{
bool RankBefore(int importanceA, float weightA, const Vector3f& centerA, int importanceB, float weightB,
                const Vector3f& centerB, const Vector3f& anchor)
{
    if (importanceA != importanceB)
        return importanceA > importanceB;
    // Squaring drops the sign, so weights closer than about 0.0032 count as equal and the nearer
    // centre decides. Weights 0.500 and 0.502 tie, while 0.50 and 0.51 do not.
    const float dw = weightA - weightB;
    if (dw * dw > 1e-5f)
        return weightA > weightB;
    return SqrMagnitude(centerA - anchor) < SqrMagnitude(centerB - anchor);
}
} // namespace

// Needs cubeBounds to point at the array that the slots index; centres come from there, so ranking
// for rendering does not touch the components.
bool CompareReflectionProbes::operator()(const RuntimeReflectionProbeBlendInfo& a,
                                         const RuntimeReflectionProbeBlendInfo& b) const
{
    return RankBefore(a.importance, a.weight, (*cubeBounds)[a.slot].GetCenter(), b.importance, b.weight,
                      (*cubeBounds)[b.slot].GetCenter(), anchor.GetCenter());
}

// Reads importance and centre from the probe components, so no entry may hold a null probe;
// cubeBounds is not used.
bool CompareReflectionProbes::operator()(const ReflectionProbeBlendInfo& a, const ReflectionProbeBlendInfo& b) const
{
    return RankBefore(a.probe->GetImportance(), a.weight, a.probe->GetGlobalCenter(), b.probe->GetImportance(),
                      b.weight, b.probe->GetGlobalCenter(), anchor.GetCenter());
}

ReflectionProbes::ReflectionProbes()
    : m_DefaultIntensity(1.0f)
    , m_Camera(nullptr)
    , m_RealtimeQualityFlag(-1)
    , m_SetDefaultTextureCount(0)
{
}

ReflectionProbes::~ReflectionProbes()
{
    // The pool owns its renderers and they are freed under the label they belong to. The probes in
    // m_Probes are only referenced and are not deleted here.
    for (ProbeRenderer* renderer : m_Renderers)
        ORVEL_DELETE(renderer, kMemRenderer);
}

void ReflectionProbes::InitializeClass()
{
    // A repeated call keeps the existing manager with its probes and only installs the anchor
    // callback again.
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = ORVEL_NEW(ReflectionProbes, kMemRenderer)();
    SetFindProbeFromAnchorFunc(&FindProbeFromAnchor);
}

void ReflectionProbes::CleanupClass()
{
    SetFindProbeFromAnchorFunc(nullptr);
    ORVEL_DELETE(s_ReflectionProbes, kMemRenderer);
    s_ReflectionProbes = nullptr;
}

ReflectionProbes* GetReflectionProbes()
{
    return s_ReflectionProbes;
}

void ReflectionProbes::AddProbe(PPtr<ReflectionProbe> reference)
{
    DebugAssertMainThread();
    ReflectionProbe* probe = reference;
    // A second registration of the same probe is ignored, so it cannot take two slots. Being
    // listed does not give a slot; the next UpdateSampleData does.
    if (probe != nullptr && !IsActiveProbe(probe))
        m_Probes.push_back(probe);
}

void ReflectionProbes::RemoveProbe(PPtr<ReflectionProbe> reference)
{
    DebugAssertMainThread();
    ReflectionProbe* probe = reference;
    if (probe == nullptr)
        return;
    // Clearing the slot stops ResolveAnchor from choosing this probe. The entry in the flat arrays
    // stays until the next UpdateSampleData rebuilds them.
    probe->SetSlotIndex(ReflectionProbe::kNoSlot);
    // Its queued jobs are dropped below, so no present step will end its pending render.
    probe->SetPendingRender(false);
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        if (m_Probes[i] == probe)
        {
            // The order of the list is not kept: removing B from A, B, C, D leaves A, D, C. Other
            // probes keep their current slot numbers, which are reassigned only at the next
            // rebuild.
            m_Probes[i] = m_Probes.back();
            m_Probes.pop_back();
            break;
        }
    }

    dynamic_array<ReflectionProbeJob> immediate(kMemDynamicArray);
    for (const ReflectionProbeJob& job : m_ImmediateJobs)
    {
        if (job.probe != probe)
            immediate.push_back(job);
    }
    m_ImmediateJobs = std::move(immediate);

    // The remaining jobs are copied in their old order, so the steps queued for other probes still
    // follow one another as scheduled.
    std::deque<ReflectionProbeJob> timeSliced;
    for (const ReflectionProbeJob& job : m_TimeSlicedJobs)
    {
        if (job.probe != probe)
            timeSliced.push_back(job);
    }
    m_TimeSlicedJobs.swap(timeSliced);
}

bool ReflectionProbes::IsActiveProbe(const ReflectionProbe* probe) const
{
    // Compares addresses only and does not dereference the probe. The search is linear in the
    // number of registered probes.
    return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

void ReflectionProbes::UpdateSampleData()
{
    DebugAssertMainThread();
    const size_t count = m_Probes.size();
    // Each array gets room for all probes, since the split between quads and cubes is known only
    // after the loop; the appends below then need no further growth.
    if (m_CubeBounds.capacity() < count)
        m_CubeBounds.reserve(count);
    if (m_CubeData.capacity() < count)
        m_CubeData.reserve(count);
    if (m_QuadPlanes.capacity() < count)
        m_QuadPlanes.reserve(count);
    if (m_QuadData.capacity() < count)
        m_QuadData.reserve(count);
    m_CubeBounds.resize_uninitialized(0);
    m_CubeData.resize_uninitialized(0);
    m_QuadPlanes.resize_uninitialized(0);
    m_QuadData.resize_uninitialized(0);

    m_DefaultSample = GenerateDefaultSample();

    for (ReflectionProbe* probe : m_Probes)
    {
        uint64_t slot;
        // Slots are numbered per type, so a slot means nothing without the probe's type. A cube, a
        // quad and another cube receive cube slot 0, quad slot 0 and cube slot 1.
        if (probe->GetType() == ReflectionProbe::kTypeQuad)
        {
            slot = m_QuadData.size();
            m_QuadPlanes.push_back(ReflectionProbeQuadPlane());
            m_QuadData.push_back(ReflectionProbeQuadData());
        }
        else if (probe->GetType() == ReflectionProbe::kTypeCube)
        {
            slot = m_CubeData.size();
            m_CubeBounds.push_back(AABB());
            m_CubeData.push_back(ReflectionProbeCubeData());
        }
        else
            continue;
        // The empty entry has to be appended first, because UpdateProbe writes only to slots below
        // the current array size.
        UpdateProbe(*probe, slot);
    }
}

// Shared by the full slot update and the texture override. Type and range are both checked, so a
// slot number beyond the array of the probe's type writes nothing.
void ReflectionProbes::WriteTextureToSlot(ReflectionProbe& probe, uint64_t slot, Texture* texture)
{
    const Vector4f decode = DecodeValues(texture, probe.GetIntensityMultiplier());
    const TextureID id = texture != nullptr ? texture->GetTextureID() : 0;
    if (probe.GetType() == ReflectionProbe::kTypeQuad && slot < m_QuadData.size())
    {
        // A missing texture, or one whose ID is still 0, is replaced by black of the matching
        // dimension: 2D for quads, a cubemap for cubes.
        m_QuadData[slot].textureID = id != 0 ? id : BlackTextureID();
        CopyVector(m_QuadData[slot].hdrDecode, decode);
    }
    else if (probe.GetType() == ReflectionProbe::kTypeCube && slot < m_CubeData.size())
    {
        m_CubeData[slot].textureID = id != 0 ? id : BlackCubeID();
        CopyVector(m_CubeData[slot].hdrDecode, decode);
    }
}

void ReflectionProbes::UpdateProbe(ReflectionProbe& probe, uint64_t slot)
{
    if (slot == ReflectionProbe::kNoSlot)
        return;
    Texture* texture = ResolveTexture(probe.GetTexture());
    probe.SetSlotIndex(slot);
    const Transform* transform = TransformOf(probe);
    if (probe.GetType() == ReflectionProbe::kTypeQuad && slot < m_QuadData.size())
    {
        Matrix4x4f matrix;
        // A probe without a transform is placed at the origin facing +Z with unit scale.
        matrix.SetIdentity();
        Vector3f scale(1.0f, 1.0f, 1.0f);
        if (transform != nullptr)
        {
            matrix = transform->GetLocalToWorldMatrixNoScale();
            scale = transform->GetWorldScaleLossy();
        }
        ReflectionProbeQuadPlane& plane = m_QuadPlanes[slot];
        CopyVector(plane.position, matrix.GetColumn3(3));
        CopyVector(plane.normal, matrix.GetColumn3(2));
        ReflectionProbeQuadData& data = m_QuadData[slot];
        // The matrix has no scale, so its columns are unit axes, and dividing by the scale makes a
        // dot product count in quad widths: at scale 4, an offset of 2 along X gives 0.5. The 0.01
        // floor prevents division by zero and also catches negative scales.
        CopyVector(data.axisX, matrix.GetColumn3(0) / std::max(0.01f, scale.x));
        CopyVector(data.axisY, matrix.GetColumn3(1) / std::max(0.01f, scale.y));
    }
    else if (probe.GetType() == ReflectionProbe::kTypeCube && slot < m_CubeData.size())
    {
        m_CubeBounds[slot] = probe.GetGlobalAABB();
        ReflectionProbeCubeData& data = m_CubeData[slot];
        CopyVector(data.probePosition, probe.GetPosition());
        // Stored as a float because GetSample copies it into the fourth component of the sample's
        // probe position.
        data.boxProjection = probe.GetBoxProjection() ? 1.0f : 0.0f;
        data.importance = probe.GetImportance();
    }
    else
        return;
    WriteTextureToSlot(probe, slot, texture);
}

// The override lasts until the slot is next written, since UpdateProbe puts the probe's own
// texture back.
void ReflectionProbes::ForceProbeToUseTexture(ReflectionProbe& probe, Texture* texture)
{
    if (probe.GetSlotIndex() != ReflectionProbe::kNoSlot)
        WriteTextureToSlot(probe, probe.GetSlotIndex(), texture);
}

void ReflectionProbes::ClearAllRuntimeReflectionSampleData()
{
    // The rebuild must come first: it hands out the slots that the loop needs, and run afterwards
    // it would restore the probes' own textures.
    UpdateSampleData();
    for (ReflectionProbe* probe : m_Probes)
        ForceProbeToUseTexture(*probe, nullptr);
}

void ReflectionProbes::SetDefaultTexture(PPtr<Texture> texture, float intensity)
{
    m_DefaultTexture = texture;
    m_DefaultIntensity = intensity;
    // Counts every call, even one that passes the same texture and intensity again.
    ++m_SetDefaultTextureCount;
    UpdateSampleData();
}

int ReflectionProbes::GetDefaultTexture() const
{
    if (const Texture* texture = m_DefaultTexture)
        return texture->GetInstanceID();
    const Cubemap* black = builtintex::GetBlackCube();
    return black != nullptr ? black->GetInstanceID() : 0;
}

Vector4f ReflectionProbes::CalculateHDRDecodeValuesForDefaultTexture() const
{
    // Goes through GetDefaultTexture, so with no default set the values are those of the black
    // cubemap with the default intensity.
    return DecodeValues(ResolveTexture(GetDefaultTexture()), m_DefaultIntensity);
}

ReflectionSample ReflectionProbes::GenerateDefaultSample() const
{
    ReflectionSample sample;
    const Texture* texture = m_DefaultTexture;
    const TextureID id = texture != nullptr ? texture->GetTextureID() : BlackCubeID();
    const Vector4f decode = DecodeValues(texture, m_DefaultIntensity);
    const float inf = std::numeric_limits<float>::infinity();
    // Both entries get the same cubemap and decode values, so mixing them gives the default
    // whatever the blend factor. The infinite extents leave the default unbounded.
    for (ReflectionProbeSampleData& entry : sample.probe)
    {
        CopyVector(entry.boxExtents, Vector3f(inf, inf, inf));
        entry.cubemap = id;
        CopyVector(entry.hdrDecode, decode);
    }
    return sample;
}

int ReflectionProbes::RealtimeReflectionProbeCount() const
{
    int count = 0;
    for (const ReflectionProbe* probe : m_Probes)
        count += probe->GetMode() == ReflectionProbe::kModeRealtime ? 1 : 0;
    return count;
}

// Resolves the anchor, then hands over to the slot overload. Without an anchor probe the
// importance of 1 is a placeholder, because candidates bring their own.
void ReflectionProbes::GetSample(const AABB& bounds, PPtr<Transform> anchor, int usage, ReflectionSample& sample) const
{
    AABB anchorBox = bounds;
    const ReflectionProbe* probe = ResolveAnchor(anchor, anchorBox);
    if (probe != nullptr)
        GetSample(bounds, anchorBox, probe->GetSlotIndex(), probe->GetImportance(), usage, sample);
    else
        GetSample(bounds, anchorBox, ReflectionProbe::kNoSlot, 1, usage, sample);
}

void ReflectionProbes::GetSample(const AABB&, const AABB& anchorBox, uint64_t slot, int importance, int usage,
                                 ReflectionSample& sample) const
{
    if (m_CubeData.empty())
    {
        sample = m_DefaultSample;
        return;
    }
    dynamic_array<RuntimeReflectionProbeBlendInfo> list(kMemTempAlloc);
    list.reserve(m_CubeData.size());
    // A slot past the end of the cube array is not trusted as an index; the query then ranks by
    // overlap as if no probe had been forced.
    const bool anchorProbe = slot != ReflectionProbe::kNoSlot && slot < m_CubeData.size();
    if (anchorProbe)
    {
        list.push_back(RuntimeReflectionProbeBlendInfo{slot, 1.0f, importance});
        usage = kUsageSingleProbe;
    }
    else
    {
        for (size_t j = 0; j < m_CubeData.size(); ++j)
        {
            const float w = CalculateProbeInfluence(anchorBox, m_CubeBounds[j]);
            if (w > 0.0f)
                list.push_back(RuntimeReflectionProbeBlendInfo{j, w, m_CubeData[j].importance});
        }
        if (list.empty())
        {
            sample = m_DefaultSample;
            return;
        }
        CompareReflectionProbes compare;
        compare.anchor = anchorBox;
        // The runtime comparison dereferences this pointer, so it must be set before sorting.
        compare.cubeBounds = &m_CubeBounds;
        std::sort(list.begin(), list.end(), compare);
    }

    // Copies a slot into a sample entry. The box is a copy, so growing it at the end of the query
    // leaves m_CubeBounds unchanged for other objects.
    auto fill = [&](ReflectionProbeSampleData& entry, uint64_t s) {
        CopyVector(entry.boxCenter, m_CubeBounds[s].GetCenter());
        CopyVector(entry.boxExtents, m_CubeBounds[s].GetExtent());
        const ReflectionProbeCubeData& data = m_CubeData[s];
        entry.cubemap = data.textureID;
        std::copy(data.hdrDecode, data.hdrDecode + 4, entry.hdrDecode);
        std::copy(data.probePosition, data.probePosition + 3, entry.probePosition);
        entry.probePosition[3] = data.boxProjection;
    };
    fill(sample.probe[0], list[0].slot);
    const bool second = list.size() >= 2;
    if (second)
        fill(sample.probe[1], list[1].slot);
    else
        sample.probe[1] = m_DefaultSample.probe[1];

    // Only fills the argument: with a second weight of 0, CalculateBlend returns before it reads
    // the second box or importance.
    const AABB zero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    sample.blend = CalculateBlend(usage, anchorProbe, list[0].weight, list[0].importance, m_CubeBounds[list[0].slot],
                                  second ? list[1].weight : 0.0f, second ? list[1].importance : -1,
                                  second ? m_CubeBounds[list[1].slot] : zero, anchorBox);

    // Runs after the blend, which needs the unchanged boxes. Box-projected entries are enlarged
    // until they hold the whole anchor box, so the object does not stick out of its projection
    // volume; other entries keep their box.
    for (ReflectionProbeSampleData& entry : sample.probe)
    {
        if (entry.probePosition[3] > 0.0f)
            GrowToContain(entry.boxCenter, entry.boxExtents, anchorBox);
    }
}

void ReflectionProbes::GetClosestProbes(const AABB& bounds, Transform* anchor, int usage,
                                        dynamic_array<ReflectionProbeBlendInfo>& result) const
{
    // Returns before the list is cleared, so with this usage the caller's earlier contents remain.
    if (usage == kUsageOff)
        return;
    result.clear_dealloc();
    AABB anchorBox = bounds;
    if (ReflectionProbe* probe = ResolveAnchor(anchor, anchorBox))
    {
        result.push_back(ReflectionProbeBlendInfo{probe, 1.0f});
        return;
    }
    // Works on the registered probes and their current bounds rather than on slots, so quad probes
    // and probes still waiting for a slot can appear here, unlike in GetSample.
    for (ReflectionProbe* probe : m_Probes)
    {
        const float w = CalculateProbeInfluence(anchorBox, probe->GetGlobalAABB());
        if (w > 0.0f)
            result.push_back(ReflectionProbeBlendInfo{probe, w});
    }
    if (result.empty())
        return;
    CompareReflectionProbes compare;
    compare.anchor = anchorBox;
    std::sort(result.begin(), result.end(), compare);
    // The other probes stay in the ranked list with weight 0; they are not removed.
    if (usage == kUsageSingleProbe)
    {
        for (size_t i = 0; i < result.size(); ++i)
            result[i].weight = i == 0 ? 1.0f : 0.0f;
        return;
    }
    const bool second = result.size() >= 2;
    const AABB zero(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    const float blend = CalculateBlend(usage, false, result[0].weight, result[0].probe->GetImportance(),
                                       result[0].probe->GetGlobalAABB(), second ? result[1].weight : 0.0f,
                                       second ? result[1].probe->GetImportance() : -1,
                                       second ? result[1].probe->GetGlobalAABB() : zero, anchorBox);
    // The first two weights add up to 1 and later ones are 0: a blend of 0.75 over three probes
    // gives 0.75, 0.25 and 0. With one probe, a weight below 1 leaves the rest to the default
    // reflection.
    for (size_t i = 0; i < result.size(); ++i)
        result[i].weight = i == 0 ? blend : (i == 1 ? 1.0f - blend : 0.0f);
}
