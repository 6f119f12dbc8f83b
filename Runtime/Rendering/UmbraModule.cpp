/*
 * Puts the occlusion kit behind void pointers: a tome is loaded from bytes, visibility objects are
 * allocated against its counts, portal queries fill them, and their occlusion buffers then decide
 * which renderers, spheres and local lights stay. Queries split over several jobs leave one
 * visibility each, which are merged into the first before its lists and buffer stand for the whole
 * view. The culling passes compact index lists in place, so callers must read the new size
 * afterwards. Kit objects are built in labelled memory, and each allocation has to be released
 * under the label it was made with.
 */
#include "Runtime/Rendering/UmbraModule.h"

#include <new>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Rendering/OcclusionPortal.h"
#include "Runtime/Rendering/SceneSettings.h"
#include "Runtime/Serialize/ObjectFileNote.h"

namespace
{
const char* const kDeprecatedOcclusionData =
    "Loading deprecated Occlusion Culling is not supported. Please rebake the occlusion culling data.";

// Undoes the void pointer the module's interface passes around. Null stays null, which the callers
// below rely on when they test the tome or fall back to a count of 0.
const Umbra::Tome* AsTome(const void* tome)
{
    return static_cast<const Umbra::Tome*>(tome);
}

Umbra::Vector3 ToKit(const Vector3f& v)
{
    return Umbra::Vector3{ { v.x, v.y, v.z } };
}

// Returns raw 16-byte aligned memory without constructing anything. Callers must run placement new
// on the result before using it, and later pass the same label to DeleteKitObject.
template<class T>
T* NewKitObject(int label)
{
    void* memory = ORVEL_MALLOC_ALIGNED(label, sizeof(T), 16);
    return static_cast<T*>(memory);
}

// Counterpart of NewKitObject with placement new: runs the destructor by hand, since the memory
// did not come from plain new, then frees the block. Null is accepted, so optional parts can be
// passed without a test.
template<class T>
void DeleteKitObject(T* object, int label)
{
    if (object == nullptr)
        return;
    object->~T();
    ORVEL_FREE(label, object);
}

/// Records indices in a bit set and tells which were new.
class SeenIndices
{
public:
    // One bit per index, rounded up to whole 32-bit words and cleared. A count of 33 gives two
    // words, so Mark then accepts indices up to 63.
    explicit SeenIndices(size_t count) : m_Bits(kMemTempAlloc) { m_Bits.resize_initialized((count + 31) / 32, 0u); }
    /// True the first time index is marked (indices out of range count as seen).
    bool Mark(int index)
    {
        // The limit is the rounded-up bit count, not the count given to the constructor. The sign
        // is tested first because a negative index cast to size_t would become huge.
        if (index < 0 || (size_t)index >= m_Bits.size() * 32)
            return false;
        // The upper bits pick the word and the low five the bit: index 37 lands in word 1, bit 5.
        uint32_t& word = m_Bits[(size_t)index >> 5];
        const uint32_t bit = 1u << (index & 31);
        if ((word & bit) != 0)
            return false;
        word |= bit;
        return true;
    }

private:
    dynamic_array<uint32_t> m_Bits;
};

/// Appends the indices of lists 1..n-1 that the first list (already in place) lacks.
template<class GetList>
int MergeIndexLists(int* out, int firstSize, int capacity, size_t bitCount, int count, GetList list)
{
    // Marking the first list up front is what keeps its entries from being appended again. With
    // out holding 3, 5 and a second list of 5, 8, only 8 is new, and the result is 3, 5, 8 with
    // size 3.
    SeenIndices seen(bitCount);
    for (int i = 0; i < firstSize; ++i)
        seen.Mark(out[i]);
    int size = firstSize;
    for (int l = 1; l < count; ++l)
    {
        const Umbra::IndexList* other = list(l);
        if (other == nullptr)
            continue;
        for (int i = 0; i < other->getSize(); ++i)
        {
            const int index = other->getPtr()[i];
            // Room is tested before marking, so nothing is written past capacity; once the output
            // is full, further new indices are dropped.
            if (size < capacity && seen.Mark(index))
                out[size++] = index;
        }
    }
    return size;
}

// The one module instance, null outside the span between InitializeUmbraModule and
// CleanupUmbraModule.
UmbraModule* gUmbraModule = nullptr;
}

// Returns null both for absent data and for data the kit rejects; just the second case logs a
// warning. A tome that is returned belongs to the caller, who releases it through
// CleanupUmbraTomeData.
const void* UmbraModule::LoadUmbraTome(const uint8_t* bytes, size_t size, int owner)
{
    if (bytes == nullptr || size == 0)
        return nullptr;
    const Umbra::Tome* tome = Umbra::TomeLoader::loadFromBuffer(bytes, size);
    if (tome->getStatus() != 0)
    {
        // Damaged bytes are refused as an old format is: the warning names the
        // file they were read from, which is the copy to replace or rebake.
        std::string message = kDeprecatedOcclusionData;
        const std::string file = FileNoteOfObject(owner);
        // The note is joined directly to the word before it, so it has to bring its own leading
        // separator. An empty note leaves just the general message.
        if (!file.empty())
            message += " The occlusion data could not be loaded" + file + ".";
        DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 512, 0);
        Umbra::TomeLoader::freeTome(tome);
        return nullptr;
    }
    return tome;
}

void UmbraModule::CleanupUmbraTomeData(const void* tome)
{
    if (tome != nullptr)
        Umbra::TomeLoader::freeTome(AsTome(tome));
}

size_t UmbraModule::GetTomeSize(const void* tome) const
{
    return tome != nullptr ? AsTome(tome)->getSize() : 0;
}

int UmbraModule::GetUmbraObjectCount(const void* tome) const
{
    return tome != nullptr ? AsTome(tome)->getObjectCount() : 0;
}

// A null tome gives -1 rather than 0, because 0 could be a real ID. The index is handed to the kit
// as it is.
int UmbraModule::GetObjectUserID(const void* tome, int index) const
{
    return tome != nullptr ? AsTome(tome)->getObjectUserID(index) : -1;
}

// Allocated under kMemTempAlloc, the label DeleteShadowCuller frees with; the two must change
// together.
void* UmbraModule::CreateShadowCuller()
{
    return new (NewKitObject<Umbra::ShadowCullerExt>(kMemTempAlloc)) Umbra::ShadowCullerExt();
}

void UmbraModule::DeleteShadowCuller(void* culler)
{
    DeleteKitObject(static_cast<Umbra::ShadowCullerExt*>(culler), kMemTempAlloc);
}

void* UmbraModule::GetUmbraVisibilityOutputBuffer(void* visibility) const
{
    return visibility != nullptr ? static_cast<Umbra::Visibility*>(visibility)->getOutputBuffer() : nullptr;
}

// Builds a visibility from five or six allocations: the object list, cluster list, occlusion
// buffer, the visibility itself, the cluster array and, if the caller passes no indices, the
// object array. A caller's own array must hold at least the tome's object count. Both lists start
// empty with the tome's counts as capacity.
void* UmbraModule::AllocateVisibility(const void* tome, int* indices, int label)
{
    const int clusterCount = tome != nullptr ? AsTome(tome)->getClusterCount() : 0;
    const int objectCount = GetUmbraObjectCount(tome);
    // This array uses kMemTempJobAlloc whatever label is given, and FreeVisibility frees it that
    // way. The extra element keeps the request above zero bytes for a null or empty tome.
    if (indices == nullptr)
        indices = static_cast<int*>(ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int) * (size_t)(objectCount + 1), 16));
    int* clusters = static_cast<int*>(ORVEL_MALLOC_ALIGNED(label, sizeof(int) * (size_t)(clusterCount + 1), 16));
    Umbra::IndexList* objectList =
        new (NewKitObject<Umbra::IndexList>(label)) Umbra::IndexList(indices, objectCount, 0);
    Umbra::OcclusionBuffer* buffer = new (NewKitObject<Umbra::OcclusionBuffer>(label)) Umbra::OcclusionBuffer();
    Umbra::Visibility* visibility =
        new (NewKitObject<Umbra::Visibility>(label)) Umbra::Visibility(objectList, buffer);
    Umbra::IndexList* clusterList =
        new (NewKitObject<Umbra::IndexList>(label)) Umbra::IndexList(clusters, clusterCount, 0);
    visibility->setOutputClusters(clusterList);
    return visibility;
}

// Takes apart what AllocateVisibility built, with the same label. Pass freeIndices as true only if
// the index array was allocated there; an array supplied by the caller is not this function's to
// free.
void UmbraModule::FreeVisibility(void* visibilityPointer, bool freeIndices, int label)
{
    Umbra::Visibility* visibility = static_cast<Umbra::Visibility*>(visibilityPointer);
    if (visibility == nullptr)
        return;
    // Both lists are fetched before anything is destroyed, and their arrays are freed before the
    // lists, as the lists hold the only pointers to them here.
    Umbra::IndexList* objects = visibility->getOutputObjects();
    Umbra::IndexList* clusters = visibility->getOutputClusters();
    if (freeIndices && objects != nullptr)
        ORVEL_FREE(kMemTempJobAlloc, objects->getPtr());
    if (clusters != nullptr)
        ORVEL_FREE(label, clusters->getPtr());
    DeleteKitObject(objects, label);
    DeleteKitObject(visibility->getOutputBuffer(), label);
    DeleteKitObject(clusters, label);
    DeleteKitObject(visibility, label);
}

// Changes one gate in a buffer made by SetupPortals. The index is the gate number that
// SetupPortals gave the portal through SetPortalIndex, not its place in the scene's portal array.
void UmbraModule::SetOcclusionPortalEnabled(const void* tome, void* gateState, uint32_t portalIndex, bool open)
{
    if (tome == nullptr || gateState == nullptr)
        return;
    const int gateCount = AsTome(tome)->getGateCount();
    // The comparison is unsigned, so an index of -1 converted to uint32_t is also refused.
    if (portalIndex >= (uint32_t)gateCount)
    {
        DebugStringToFile("Invalid portal index", 0, __FILE__, __LINE__, 1, 0);
        return;
    }
    Umbra::GateStateVector(gateState, gateCount).setState((int)portalIndex, open);
}

// Creates the initial gate states for a scene, or returns null if there are no settings, gates or
// portals; the queries then run without gate states. The caller owns the buffer and releases it
// with DeleteGateState.
void* UmbraModule::SetupPortals(const void* tomePointer)
{
    SceneSettings* settings = GetSceneSettingsPtr();
    const Umbra::Tome* tome = AsTome(tomePointer);
    if (tome == nullptr || settings == nullptr || tome->getGateCount() == 0 ||
        settings->GetPVSPortalsArray().empty())
        return nullptr;
    const size_t size = (size_t)tome->getGateStateSize();
    void* buffer = ORVEL_MALLOC_ALIGNED(kMemCulling, size, 16);
    // Gates skipped in the loop, having no live portal, keep this zeroed state.
    std::memset(buffer, 0, size);
    Umbra::GateStateVector states(buffer, tome->getGateCount());
    const int64_t objectCount = (int64_t)settings->GetPVSObjectsArray().size();
    const dynamic_array<PPtr<OcclusionPortal> >& portals = settings->GetPVSPortalsArray();
    for (int g = 0; g < tome->getGateCount(); ++g)
    {
        // Gate user IDs continue after the static objects: with 100 objects, ID 103 means portal
        // 3. An ID below 100 gives a negative result and is skipped, which is why the subtraction
        // is signed.
        const int64_t portalIndex = (int64_t)tome->getGateUserID(g) - objectCount;
        if (portalIndex < 0 || portalIndex >= (int64_t)portals.size())
            continue;
        Object* object = Object::IDToPointer(portals[(size_t)portalIndex].GetInstanceID());
        OcclusionPortal* portal = dynamic_cast<OcclusionPortal*>(object);
        if (portal == nullptr)
            continue;
        portal->SetPortalIndex(g);
        states.setState(g, portal->CalculatePortalEnabled());
    }
    return buffer;
}

void UmbraModule::DeleteGateState(void* gateState)
{
    if (gateState != nullptr)
        ORVEL_FREE(kMemCulling, gateState);
}

// Shrinks the block to the lights that pass occlusion and stores the new rangeSize. Shadow casters
// come first in the result and the others after them, so the original order is not kept.
void UmbraModule::OcclusionCullLocalLights(const LocalLightCullJobData& jobData, BlockRange& block)
{
    const CullingOutput* output = jobData.cullingParameters->cullingOutput;
    if (output == nullptr || !output->useUmbraOcclusion || output->umbraVisibility == nullptr)
        return;
    const SceneCullingParameters& parameters = *jobData.cullingParameters;
    const Umbra::Visibility& visibility = *static_cast<const Umbra::Visibility*>(output->umbraVisibility);
    const Umbra::OcclusionBuffer& buffer = *visibility.getOutputBuffer();
    // The block's visible lights, which the frustum test left from its start.
    int* lights = jobData.visible->indices + block.startIndex;
    const int count = (int)block.rangeSize;
    // Visible lights that cast shadows stay in the block for the kit's light
    // query; those without shadows wait aside and follow its answer.
    dynamic_array<int> unshadowed(kMemTempAlloc);
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const int light = lights[i];
        // The sphere is tested as its enclosing box: centre (2, 0, 5) with radius 3 becomes (-1,
        // -3, 2) to (5, 3, 8).
        const Vector4f& sphere = jobData.spheres[light];
        const Vector3f centre(sphere.x, sphere.y, sphere.z);
        const Vector3f radius(sphere.w, sphere.w, sphere.w);
        if (!TestAABBVisibility(buffer, centre - radius, centre + radius))
            continue;
        // Compacting in place works because kept never passes i. Shadowless lights need their own
        // array, since the query below rewrites the front of the block.
        if (jobData.shadowFlags[light] != 0)
            lights[kept++] = light;
        else
            unshadowed.push_back(light);
    }
    if (kept > 0)
    {
        const Umbra::Tome* tome = AsTome(parameters.umbraTome);
        Umbra::QueryExt query(tome);
        Umbra::GateStateVector states(parameters.umbraPortalState, tome != nullptr ? tome->getGateCount() : 0);
        query.setGateStates(parameters.umbraPortalState != nullptr ? &states : nullptr);
        query.setDebugRenderer(parameters.umbraQuery);
        static_assert(sizeof(Umbra::Vector4) == sizeof(Vector4f), "the kit reads the light spheres in place");
        kept = query.queryLocalLights(lights, kept, 0, reinterpret_cast<const Umbra::Vector4*>(jobData.spheres),
                                      jobData.sphereCount, visibility.getOutputClusters());
    }
    for (int light : unshadowed)
        lights[kept++] = light;
    block.rangeSize = (size_t)kept;
}

// Writes the surviving caster indices from the start of out.indices and returns their number.
// Static renderers are found by the kit, which divides the work by jobIndex and jobCount; other
// lists are tested box by box over the block. In both cases out.indices needs room for
// block.rangeSize entries.
int UmbraModule::CullShadowCastersWithUmbraThreaded(const SceneCullingParameters& parameters, void* culler,
                                                    int listIndex, const BlockRange& block, int jobIndex, int jobCount,
                                                    IndexList& out)
{
    const Umbra::ShadowCullerExt& shadowCuller = *static_cast<const Umbra::ShadowCullerExt*>(culler);
    if (listIndex == kStaticRenderers)
    {
        Umbra::QueryExt query(AsTome(parameters.umbraTome));
        query.setDebugRenderer(parameters.umbraQuery);
        Umbra::IndexList slice(out.indices, (int)block.rangeSize, 0);
        query.queryStaticShadowCasters(shadowCuller, slice, nullptr, jobIndex, jobCount);
        out.size = slice.getSize();
        return out.size;
    }
    const RendererCullData& list = parameters.renderers[listIndex];
    int kept = 0;
    // The second limit cuts a last block that overruns the list: start 96 and size 32 over 100
    // renderers tests 96 to 99. The stored indices are relative to the list, not the block.
    for (size_t i = block.startIndex; i < block.startIndex + block.rangeSize && i < list.rendererCount; ++i)
    {
        const AABB& bounds = list.bounds[i];
        if (shadowCuller.isAABBActive(ToKit(bounds.CalculateMin()), ToKit(bounds.CalculateMax())))
            out.indices[kept++] = (int)i;
    }
    out.size = kept;
    return kept;
}

// Folds the visibilities of all jobs into the first one and publishes its object list as the
// static visible list. Needs at least one visibility, and the first one's objects must already lie
// in visible.indices, as the merge reads them from there.
void UmbraModule::RemoveDuplicatesFromMultipleIndexLists(CullingOutput& output, const void* tome,
                                                         void* const* visibilities, int count)
{
    Umbra::Visibility* first = static_cast<Umbra::Visibility*>(visibilities[0]);
    IndexList& visible = output.visible[kStaticRenderers];
    visible.size = first->getOutputObjects()->getSize();
    if (count < 2)
        return;
    auto objectsOf = [&](int l) {
        return static_cast<Umbra::Visibility*>(visibilities[l])->getOutputObjects();
    };
    visible.size = MergeIndexLists(visible.indices, visible.size, visible.reservedSize, (size_t)visible.reservedSize,
                                   count, objectsOf);
    // The merge wrote to the array alone, so the kit's list has to be told the new size too.
    first->getOutputObjects()->setSize(visible.size);

    Umbra::IndexList* clusters = first->getOutputClusters();
    auto clustersOf = [&](int l) { return static_cast<Umbra::Visibility*>(visibilities[l])->getOutputClusters(); };
    clusters->setSize(MergeIndexLists(clusters->getPtr(), clusters->getSize(), clusters->getCapacity(),
                                      (size_t)AsTome(tome)->getClusterCount(), count, clustersOf));

    for (int l = 1; l < count; ++l)
        first->getOutputBuffer()->combine(*static_cast<Umbra::Visibility*>(visibilities[l])->getOutputBuffer());
}

// Runs one job's share of the portal query into its visibility. The result is true when the kit
// reports a generic error, not on success.
bool UmbraModule::QueryPortalVisibility(void* visibility, const SceneCullingParameters& parameters, int flags,
                                        int jobIndex, int jobCount)
{
    const Umbra::Tome* tome = AsTome(parameters.umbraTome);
    const Umbra::CameraTransform camera = ExtractUmbraCameraTransformFromCullingParameters(parameters);
    Umbra::QueryExt* query = new (NewKitObject<Umbra::QueryExt>(kMemTempJobAlloc)) Umbra::QueryExt(tome);
    Umbra::GateStateVector states(parameters.umbraPortalState, tome != nullptr ? tome->getGateCount() : 0);
    query->setGateStates(parameters.umbraPortalState != nullptr ? &states : nullptr);
    query->setDebugRenderer(parameters.umbraQuery);
    const Umbra::ErrorCode result =
        query->queryPortalVisibility((uint32_t)flags | 2u, *static_cast<Umbra::Visibility*>(visibility), camera,
                                     0.0f, -1.0f, nullptr, jobIndex, jobCount, 0);
    DeleteKitObject(query, kMemTempJobAlloc);
    return result == Umbra::ERROR_GENERIC_ERROR;
}

int UmbraModule::BuildMaskShadowCuller(void* culler, void* visibility, const SceneCullingParameters& parameters,
                                       const Vector3f& lightDirection, const Vector3f* points, int pointCount)
{
    Umbra::QueryExt query(AsTome(parameters.umbraTome));
    query.setDebugRenderer(parameters.umbraQuery);
    dynamic_array<Umbra::Vector3> kitPoints(kMemTempAlloc);
    for (int i = 0; i < pointCount; ++i)
        kitPoints.push_back(ToKit(points[i]));
    return query.buildMaskShadowCuller(*static_cast<Umbra::ShadowCullerExt*>(culler),
                                       *static_cast<const Umbra::Visibility*>(visibility), ToKit(lightDirection),
                                       kitPoints.data(), pointCount, nullptr, 0, nullptr, 0);
}

// Filters the list in place and keeps its order. The bounds are looked up by the stored index, not
// by position in the list.
void UmbraModule::CullDynamicObjectsUmbra(const AABB* bounds, const void* buffer, IndexList& list)
{
    const Umbra::OcclusionBuffer& occlusion = *static_cast<const Umbra::OcclusionBuffer*>(buffer);
    int kept = 0;
    for (int i = 0; i < list.size; ++i)
    {
        const AABB& box = bounds[list.indices[i]];
        if (TestAABBVisibility(occlusion, box.CalculateMin(), box.CalculateMax()))
            list.indices[kept++] = list.indices[i];
    }
    list.size = kept;
}

// Updates just the mask bits for spheres start to end - 1. With mask 4, a result of 5 becomes 1 if
// the sphere is hidden and clearWhenInvisible is set; without it, a hidden sphere leaves 5 as it
// was.
void UmbraModule::CullBoundingSpheresUmbra(const Vector4f* spheres, const void* buffer, int start, int end,
                                           uint8_t* results, uint8_t mask, bool clearWhenInvisible)
{
    const Umbra::OcclusionBuffer& occlusion = *static_cast<const Umbra::OcclusionBuffer*>(buffer);
    for (int i = start; i < end; ++i)
    {
        const Vector3f centre(spheres[i].x, spheres[i].y, spheres[i].z);
        const Vector3f radius(spheres[i].w, spheres[i].w, spheres[i].w);
        if (TestAABBVisibility(occlusion, centre - radius, centre + radius))
            results[i] |= mask;
        else if (clearWhenInvisible)
            results[i] &= (uint8_t)~mask;
    }
}

Umbra::CameraTransform ExtractUmbraCameraTransformFromCullingParameters(const SceneCullingParameters& parameters)
{
    Umbra::CameraTransform camera;
    camera.set(parameters.worldToClipMatrix.m_Data, ToKit(parameters.position),
               Umbra::CameraTransform::DEPTHRANGE_MINUS_ONE_TO_ONE, Umbra::CameraTransform::MF_COLUMN_MAJOR);
    // The first six planes are left out and the rest move down to 0: with 8 planes, numbers 6 and
    // 7 are sent as user planes 0 and 1.
    if (parameters.cullingPlaneCount > 6)
    {
        Umbra::Vector4 planes[CullingParameters::kMaxCullingPlanes];
        const int count = parameters.cullingPlaneCount - 6;
        for (int i = 0; i < count; ++i)
        {
            const Plane& plane = parameters.cullingPlanes[6 + i];
            planes[i] = Umbra::Vector4{ { plane.normal.x, plane.normal.y, plane.normal.z, plane.distance } };
        }
        camera.setUserClipPlanes(planes, count);
    }
    return camera;
}

bool TestAABBVisibility(const Umbra::OcclusionBuffer& buffer, const Vector3f& min, const Vector3f& max)
{
    return buffer.testAABBVisibility(ToKit(min), ToKit(max), 0) != 0;
}

// Repeated calls keep the existing instance, so the pointer registered through SetIUmbra stays the
// same until cleanup.
void InitializeUmbraModule()
{
    if (gUmbraModule != nullptr)
        return;
    gUmbraModule = new (ORVEL_MALLOC_ALIGNED(kMemCulling, sizeof(UmbraModule), 16)) UmbraModule();
    SetIUmbra(gUmbraModule);
}

void CleanupUmbraModule()
{
    if (gUmbraModule != nullptr)
    {
        gUmbraModule->~UmbraModule();
        ORVEL_FREE(kMemCulling, gUmbraModule);
    }
    gUmbraModule = nullptr;
    SetIUmbra(nullptr);
}

void InitializeModule_Umbra()
{
    InitializeUmbraModule();
}

void CleanupModule_Umbra()
{
    CleanupUmbraModule();
}
