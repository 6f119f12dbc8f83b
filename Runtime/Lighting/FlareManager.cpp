#include "Runtime/Lighting/FlareManager.h"

#include <alloca.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <type_traits>
#include <xmmintrin.h>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Lighting/LightingVertexColor.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"

LightingCameraHooks gLightingCameraHooks = {nullptr, nullptr, nullptr};

namespace
{
RuntimeStatic<FlareManager> s_FlareManager(kMemRenderer, false, "s_FlareManager");

/// Room for the physics module's 48-byte hit record, which the flare test never reads.
struct alignas(8) FlareRaycastHitStorage
{
    unsigned char bytes[48];
};

void FlareGeometryJobTrampoline(void* data)
{
    FlareManager::RenderGeometryJob(static_cast<FlareManagerGeometryJob*>(data));
}

const uint32_t kFlareVertexChannelMask = 13;
const uint32_t kFlareVertexStride = 24;

MeshVertexFormat* GetFlareVertexFormat()
{
    static MeshVertexFormat* s_Format = nullptr;
    if (s_Format == nullptr)
        s_Format = GetMeshVertexFormatManager().GetDefault(kFlareVertexChannelMask);
    return s_Format;
}

FlareManagerGeometryJob* NewFlareGeometryJob()
{
    void* memory = ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(FlareManagerGeometryJob), 16);
    FlareManagerGeometryJob* job = new (memory) FlareManagerGeometryJob();
    job->header = GeometryJobData{nullptr, nullptr, 0, 0};
    job->elementCount = 0;
    job->quadCount = 0;
    return job;
}

void CloseFlareGeometryJob(GeometryJobInstruction* instructions, int& count, FlareManagerGeometryJob* job,
                           uint32_t fence)
{
    GeometryJobInstruction& instruction = instructions[count++];
    ClearGeometryJobInstruction(instruction);
    instruction.fence = fence;
    instruction.data = &job->header;
    instruction.vertexStride = kFlareVertexStride;
    instruction.vertexCount = 4u * (uint32_t)job->quadCount;
    instruction.indexCount = 0;
}

/// Bytes of a colour as the vertex stores them: quantised, then as StoreLightingVertexColor.
void QuantiseFlareColor(const ColorRGBAf& color, uint8_t out[4])
{
    const uint8_t bytes[4] = {NormalizedFloatToByte(color.r), NormalizedFloatToByte(color.g),
                              NormalizedFloatToByte(color.b), NormalizedFloatToByte(color.a)};
    StoreLightingVertexColor(bytes, out);
}

/// The flare asset of a record's instance ID, or null.
Flare* ResolveFlareAsset(int instanceID)
{
    PPtr<Flare> flare;
    flare.SetInstanceID(instanceID);
    return flare;
}

/// A temporary array on the stack under the job-list limit, else under "TempAlloc".
struct FlareScratch
{
    void* memory = nullptr;
    bool onHeap = false;
    ~FlareScratch()
    {
        if (onHeap)
            ORVEL_FREE(kMemTempAlloc, memory);
    }
};

/// Under this many bytes the job list lives on the stack.
const size_t kFlareJobListStackBytes = 2000;
} // namespace

FlareManager::FlareManager() : m_Material(nullptr), m_TestMaterial(nullptr) {}

Orvel::Material* FlareManager::UpdateMaterial()
{
    if (m_TestMaterial != nullptr)
        return m_TestMaterial;
    // Looked up each time the flares are drawn, not once: the manager can be
    // made before the script mapper holds the shader (a flare set up while its
    // scene loads, before the global managers), and the mapper can name another
    // shader object later (one reloaded or brought by later data), while the
    // old one no longer resolves.
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Flare") : nullptr;
    if (shader == nullptr)
        return nullptr;
    if (m_Material == nullptr)
        m_Material = Orvel::Material::CreateMaterial(shader, 61);
    else if (m_Material->GetShaderPPtr().GetInstanceID() != shader->GetInstanceID())
        m_Material->SetShader(shader);
    return m_Material;
}

void FlareManager::ListUsedFlare(int index)
{
    std::vector<int>& list = m_Flares[(size_t)index].directional ? m_UsedDirectional : m_UsedPoints;
    list.insert(std::lower_bound(list.begin(), list.end(), index), index);
}

void FlareManager::UnlistUsedFlare(int index)
{
    std::vector<int>& list = m_Flares[(size_t)index].directional ? m_UsedDirectional : m_UsedPoints;
    const auto found = std::lower_bound(list.begin(), list.end(), index);
    if (found != list.end() && *found == index)
        list.erase(found);
}

int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = true;
        ListUsedFlare((int)i);
        for (auto& camera : m_Cameras)
            camera.second[i] = 0.0f;
        return (int)i;
    }
    m_Flares.push_back(FlareEntry());
    for (auto& camera : m_Cameras)
        camera.second.push_back(0.0f);
    const int index = (int)m_Flares.size() - 1;
    ListUsedFlare(index);
    return index;
}

void FlareManager::UpdateFlare(int handle, Object* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBAf& color, float fadeSpeed, unsigned int layerMask,
                               unsigned int ignoreLayers)
{
    if (handle < 0 || (size_t)handle >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[handle];
    entry.flare = flare != nullptr ? flare->GetInstanceID() : 0;
    entry.position = position;
    if (entry.directional != directional && entry.used)
    {
        UnlistUsedFlare(handle);
        entry.directional = directional;
        ListUsedFlare(handle);
    }
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layerMask = layerMask;
    entry.ignoreLayers = ignoreLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    if (handle < 0 || (size_t)handle >= m_Flares.size() || !m_Flares[handle].used)
        return;
    UnlistUsedFlare(handle);
    m_Flares[handle].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    std::vector<float>& visibility = m_Cameras[&camera];
    visibility.assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera)
{
    m_Cameras.erase(&camera);
}

namespace
{
/// The time step of a visibility update: the scripts' frame delta time while
/// the world plays, else 1.
float FlareVisibilityTimeStep()
{
    return IsWorldPlaying() && GetTimeManagerPtr() != nullptr ? GetTimeManagerPtr()->GetDeltaTime() : 1.0f;
}

/// delta / length, or delta itself when length is not above 0: the three
/// quotients in one packed division, each lane rounded as a division of its
/// own would round it.
inline Vector3f FlareRayDirection(const Vector3f& delta, float length)
{
    const __m128 d = _mm_setr_ps(delta.x, delta.y, delta.z, 0.0f);
    const __m128 l = _mm_set1_ps(length);
    const __m128 positive = _mm_cmpgt_ps(l, _mm_setzero_ps());
    const __m128 q = _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(d, l)), _mm_andnot_ps(positive, d));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, q);
    return Vector3f(lanes[0], lanes[1], lanes[2]);
}

/// Fades one record's visibility v towards what the camera sees of it: in when
/// it is in view and the ray from the camera is free, else out at half the rate.
/// kDirectional is the record's directional flag.
template <bool kDirectional>
inline void FadeFlareVisibility(const FlareManager::FlareEntry& entry, const Vector3f& viewport, float farClip,
                                const Vector3f& cameraPosition, IRaycast* raycast, float dt, float& v)
{
    float target = 0.0f;
    const bool inDepth = kDirectional || viewport.z < farClip;
    if (inDepth && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f)
    {
        target = 1.0f;
        if (raycast != nullptr)
        {
            Vector3f direction;
            float length;
            if (kDirectional)
            {
                direction = -entry.position;
                length = 10000.0f;
            }
            else
            {
                const Vector3f delta = entry.position - cameraPosition;
                length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
                direction = FlareRayDirection(delta, length);
            }
            FlareRaycastHitStorage hit;
            if (raycast->Raycast(Ray(cameraPosition, direction), length, (int)~entry.ignoreLayers, 0,
                                 *reinterpret_cast<RaycastHit*>(&hit)))
                target = 0.0f;
        }
    }
    const float step = entry.fadeSpeed * dt;
    if (target > v)
    {
        v += step;
        if (v > 1.0f)
            v = 1.0f;
    }
    else if (v > target)
    {
        v -= 0.5f * step;
        if (v < 0.0f)
            v = 0.0f;
    }
}

/// Visibility work done on the calling thread before the rest goes to jobs.
/// Waking a worker costs several microseconds; a frame's flares with cheap casts
/// are done in less, and only casts that cost more than this are worth spreading.
const std::chrono::nanoseconds kFlareInlineBudget(20000);

/// The clock is read after this many records, then after twice as many, up to
/// every kFlareClockMaxInterval records: slow casts are noticed after a few,
/// fast ones pay for a handful of clock reads per frame.
const int kFlareClockFirstInterval = 8;
const int kFlareClockMaxInterval = 256;

/// Each scheduled job runs this many microseconds' worth of records when the
/// casts have shown their cost, so that a worker's wake-up is repaid.
const double kFlareJobMicroseconds = 20.0;

/// A run of consecutive job datas that one scheduled job works through in order.
struct FlareJobRun
{
    FlareManagerUpdateData** datas;
    int count;
};

void FlareVisibilityRun(void* data)
{
    const FlareJobRun& run = *static_cast<const FlareJobRun*>(data);
    for (int i = 0; i < run.count; ++i)
        FlareManager::UpdateFunction(run.datas[i]);
}

typedef Vector3f (*FlareProjection)(const Camera&, const Vector3f&);

/// Where every record is without a projection hook: outside the view.
Vector3f NoFlareProjection(const Camera&, const Vector3f&)
{
    return Vector3f(-1.0f, -1.0f, 0.0f);
}

/// The record's viewport position: of camera + position for a directional record.
inline Vector3f FlareViewportPosition(FlareProjection project, const Camera& camera, const LightingCameraView& view,
                                      const FlareManager::FlareEntry& entry)
{
    if (project == nullptr)
        return Vector3f(-1.0f, -1.0f, 0.0f);
    // As on the calling thread: a point source's position is not copied.
    if (!entry.directional)
        return project(camera, entry.position);
    const Vector3f world = view.position + entry.position;
    return project(camera, world);
}
} // namespace

void FlareManager::Update()
{
    LightingCameraView view;
    if (gLightingCameraHooks.currentCamera == nullptr || !gLightingCameraHooks.currentCamera(view) || view.camera == nullptr)
        return;
    auto found = m_Cameras.find(view.camera);
    if (found == m_Cameras.end())
        return;
    std::vector<float>& visibility = found->second;
    const Camera& camera = *view.camera;

    // Records are first faded right here, each projected and cast in turn, as
    // long as that stays within the budget: the point sources, then the
    // directional ones, each list in the records' order. Which thread fades a
    // record, and when, does not change its value: each record is faded once,
    // from its own data. The records, the lists, the camera's values and the
    // hooks stay as they are while the update runs (all of them change on
    // this thread only): read once.
    const float dt = FlareVisibilityTimeStep();
    IRaycast* raycast = GetRaycastInterface();
    const FlareProjection project = gLightingCameraHooks.worldToViewportPoint != nullptr
                                        ? gLightingCameraHooks.worldToViewportPoint
                                        : &NoFlareProjection;
    const Vector3f cameraPosition = view.position;
    const float farClip = view.farClip;
    const FlareEntry* const flares = m_Flares.data();
    float* const values = visibility.data();
    const auto start = std::chrono::steady_clock::now();
    std::chrono::nanoseconds spent(0);
    int doneInline = 0;
    int nextCheck = kFlareClockFirstInterval;
    bool overBudget = false;
    // Fades the list's records from the first until the budget is spent;
    // answers how many it faded.
    const auto fadeInline = [&](const std::vector<int>& list, auto directional) -> size_t {
        constexpr bool kDirectional = decltype(directional)::value;
        const int* const indices = list.data();
        const size_t count = list.size();
        for (size_t n = 0; n < count; ++n)
        {
            if (doneInline == nextCheck)
            {
                spent = std::chrono::steady_clock::now() - start;
                if (spent > kFlareInlineBudget)
                {
                    overBudget = true;
                    return n;
                }
                nextCheck += std::min(nextCheck, kFlareClockMaxInterval);
            }
            const int i = indices[n];
            const FlareEntry& entry = flares[i];
            // A point source's position goes to the projection where it lies:
            // a copy on the stack, stored eight bytes at a time and read back
            // float by float by the hook, made every call wait for its stores
            // (a fifth of the update).
            Vector3f viewport;
            if (kDirectional)
            {
                const Vector3f world = cameraPosition + entry.position;
                viewport = project(camera, world);
            }
            else
                viewport = project(camera, entry.position);
            FadeFlareVisibility<kDirectional>(entry, viewport, farClip, cameraPosition, raycast, dt, values[i]);
            ++doneInline;
        }
        return count;
    };
    const size_t pointsInline = fadeInline(m_UsedPoints, std::false_type());
    const size_t directionalInline = overBudget ? 0 : fadeInline(m_UsedDirectional, std::true_type());
    if (!overBudget)
        return;

    // The rest in jobs of at most 10 records, projected here so that the jobs
    // touch no camera state, and handed to the workers in runs sized by what
    // the records done so far cost.
    const size_t left = m_UsedPoints.size() - pointsInline + m_UsedDirectional.size() - directionalInline;
    const size_t maxDatas = (left + FlareManagerUpdateData::kMaxRecords - 1) / FlareManagerUpdateData::kMaxRecords;
    const size_t listBytes = maxDatas * (sizeof(Job) + sizeof(FlareJobRun) + sizeof(FlareManagerUpdateData*));
    const bool onHeap = listBytes >= kFlareJobListStackBytes;
    void* scratch = onHeap ? ORVEL_MALLOC_ALIGNED(kMemTempAlloc, listBytes, 16) : alloca(listBytes);
    Job* jobs = static_cast<Job*>(scratch);
    FlareJobRun* runs = reinterpret_cast<FlareJobRun*>(jobs + maxDatas);
    FlareManagerUpdateData** datas = reinterpret_cast<FlareManagerUpdateData**>(runs + maxDatas);
    int dataCount = 0;
    FlareManagerUpdateData* current = nullptr;
    const auto addToJobs = [&](const std::vector<int>& list, size_t first) {
        for (size_t n = first; n < list.size(); ++n)
        {
            const int i = list[n];
            FlareEntry& entry = m_Flares[(size_t)i];
            if (current != nullptr && current->count == FlareManagerUpdateData::kMaxRecords)
            {
                datas[dataCount++] = current;
                current = nullptr;
            }
            if (current == nullptr)
            {
                void* memory = ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(FlareManagerUpdateData), 16);
                current = new (memory) FlareManagerUpdateData();
                current->count = 0;
                current->farClip = view.farClip;
                current->cameraPosition = view.position;
            }
            const int slot = current->count++;
            current->entries[slot] = &entry;
            current->visibility[slot] = &visibility[(size_t)i];
            current->viewportPositions[slot] = FlareViewportPosition(project, camera, view, entry);
        }
    };
    addToJobs(m_UsedPoints, pointsInline);
    addToJobs(m_UsedDirectional, directionalInline);
    if (current != nullptr)
        datas[dataCount++] = current;

    const double microsecondsPerData =
        (double)spent.count() / 1000.0 / (double)doneInline * (double)FlareManagerUpdateData::kMaxRecords;
    int perJob = (int)(kFlareJobMicroseconds / microsecondsPerData) + 1;
    perJob = std::max(1, std::min(perJob, dataCount));
    int jobCount = 0;
    for (int first = 0; first < dataCount; first += perJob)
    {
        runs[jobCount] = FlareJobRun{datas + first, std::min(perJob, dataCount - first)};
        jobs[jobCount] = Job{&FlareVisibilityRun, &runs[jobCount]};
        ++jobCount;
    }
    if (jobCount > 0)
    {
        JobFence fence;
        ScheduleDifferentJobsConcurrent(fence, jobs, jobCount, kJobPriorityNormal);
        CompleteFenceInternal(fence);
    }
    if (onHeap)
        ORVEL_FREE(kMemTempAlloc, scratch);
}

void FlareManager::UpdateFunction(FlareManagerUpdateData* data)
{
    const float dt = FlareVisibilityTimeStep();
    IRaycast* raycast = GetRaycastInterface();
    for (int i = 0; i < data->count; ++i)
    {
        const FlareEntry& entry = *data->entries[i];
        if (entry.directional)
            FadeFlareVisibility<true>(entry, data->viewportPositions[i], data->farClip, data->cameraPosition, raycast,
                                      dt, *data->visibility[i]);
        else
            FadeFlareVisibility<false>(entry, data->viewportPositions[i], data->farClip, data->cameraPosition,
                                       raycast, dt, *data->visibility[i]);
    }
    data->~FlareManagerUpdateData();
    ORVEL_FREE(kMemTempJobAlloc, data);
}

void FlareManager::RenderFlares()
{
    Orvel::Material* material = UpdateMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr)
        return;
    const int subShader = shader->GetActiveSubShaderIndex();
    LightingCameraView view;
    if (gLightingCameraHooks.currentCamera == nullptr || !gLightingCameraHooks.currentCamera(view) || view.camera == nullptr)
        return;
    Update();
    auto found = m_Cameras.find(view.camera);
    if (found == m_Cameras.end())
        return;
    const std::vector<float>& visibility = found->second;
    const Matrix4x4f& W = view.worldToCamera;

    GfxDevice& device = GetGfxDevice();
    const UniqueSmallID fence = device.CreateGeometryJobFence();
    const size_t records = m_Flares.size();
    // At most one job per record plus one per further 64 elements of a long flare: the
    // instruction list grows with the elements, the drawn list with the records.
    size_t instructionCapacity = 0;
    for (const FlareEntry& entry : m_Flares)
    {
        if (!entry.used)
            continue;
        const Flare* flare = ResolveFlareAsset(entry.flare);
        instructionCapacity += flare != nullptr ? flare->m_Elements.size() / FlareManagerGeometryJob::kMaxElements + 1 : 0;
    }
    if (records == 0 || instructionCapacity == 0)
        return;
    const size_t instructionBytes = instructionCapacity * sizeof(GeometryJobInstruction) + 15;
    const size_t drawnBytes = records * sizeof(int) + 15;
    FlareScratch instructionBlock, drawnBlock;
    instructionBlock.onHeap = instructionBytes >= kFlareJobListStackBytes;
    instructionBlock.memory = instructionBlock.onHeap ? ORVEL_MALLOC_ALIGNED(kMemTempAlloc, instructionBytes, 16)
                                                      : alloca(instructionBytes);
    drawnBlock.onHeap = drawnBytes >= kFlareJobListStackBytes;
    drawnBlock.memory =
        drawnBlock.onHeap ? ORVEL_MALLOC_ALIGNED(kMemTempAlloc, drawnBytes, 16) : alloca(drawnBytes);
    GeometryJobInstruction* instructions =
        reinterpret_cast<GeometryJobInstruction*>(((uintptr_t)instructionBlock.memory + 15) & ~(uintptr_t)15);
    int* drawn = reinterpret_cast<int*>(((uintptr_t)drawnBlock.memory + 15) & ~(uintptr_t)15);
    int instructionCount = 0, drawnCount = 0;

    RenderSettings* settings = GetRenderSettingsPtr();
    FlareManagerGeometryJob* job = nullptr;
    for (size_t i = 0; i < records; ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        const float v = visibility[i];
        if (!entry.used || !(v > 0.0f))
            continue;
        const Flare* flare = ResolveFlareAsset(entry.flare);
        if (flare == nullptr)
            continue;
        Texture* texture = flare->m_FlareTexture;
        if (texture == nullptr)
            continue;
        const Vector3f p = entry.directional ? W.MultiplyVector3(-entry.position * (2.0f * view.nearClip))
                                             : W.MultiplyPoint3(entry.position);
        float b = v * entry.brightness;
        if (flare->m_UseFog && settings != nullptr)
            b *= 1.0f - settings->CalcFogFactor(p.z);
        const Vector2f halfTexel(texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f);
        if (job == nullptr)
            job = NewFlareGeometryJob();
        else if (job->elementCount > 0 &&
                 job->elementCount + (int)flare->m_Elements.size() > FlareManagerGeometryJob::kMaxElements)
        {
            CloseFlareGeometryJob(instructions, instructionCount, job, fence);
            job = NewFlareGeometryJob();
        }
        // A flare longer than a job goes on over the next jobs in element order.
        for (const Flare::FlareElement& element : flare->m_Elements)
        {
            if (job->elementCount == FlareManagerGeometryJob::kMaxElements)
            {
                CloseFlareGeometryJob(instructions, instructionCount, job, fence);
                job = NewFlareGeometryJob();
            }
            const int e = job->elementCount++;
            job->elements[e] = element;
            job->brightness[e] = b;
            job->lightColor[e] = entry.color;
            job->textureLayout[e] = flare->m_TextureLayout;
            job->viewPosition[e] = p;
            job->halfTexel[e] = halfTexel;
            job->quadCount++;
        }
        drawn[drawnCount++] = (int)i;
    }
    if (job != nullptr && job->elementCount > 0)
        CloseFlareGeometryJob(instructions, instructionCount, job, fence);
    else if (job != nullptr)
    {
        job->~FlareManagerGeometryJob();
        ORVEL_FREE(kMemTempJobAlloc, job);
    }
    if (instructionCount == 0)
        return;

    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobsInternal(&FlareGeometryJobTrampoline, instructions, (uint32_t)instructionCount,
                                                  kPrimitiveQuads, &chunk);
    device.PutGeometryJobFence(fence);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);

    static const Lumora::FastPropertyName kSLPropFlareTexture("_FlareTexture");
    MeshVertexFormat* format = GetFlareVertexFormat();
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(kFlareVertexChannelMask) : nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    const ChannelAssigns* channels = nullptr;
    uint32_t batchFirst = 0, batchCount = 0;
    const Texture* previous = nullptr;
    auto drawBatch = [&]() {
        if (batchCount == 0 || channels == nullptr)
            return;
        DynamicVBO::DrawParams params;
        params.stride = kFlareVertexStride;
        params.firstVertex = batchFirst * kFlareVertexStride;
        params.vertexCount = batchCount;
        params.firstIndex = 0;
        params.indexCount = batchCount / 4 * 6;
        vbo.DrawChunk(chunk, *channels, kFlareVertexChannelMask, declaration, &params);
    };
    for (int d = 0; d < drawnCount; ++d)
    {
        const Flare* flare = ResolveFlareAsset(m_Flares[drawn[d]].flare);
        Texture* texture = flare->m_FlareTexture;
        const uint32_t vertices = 4u * (uint32_t)flare->m_Elements.size();
        if (texture == previous)
        {
            batchCount += vertices;
            continue;
        }
        drawBatch();
        batchFirst += batchCount;
        g_SharedPassContext->properties.SetTexture(kSLPropFlareTexture.index, texture);
        channels = material->SetPassSlow(0, *g_SharedPassContext, subShader);
        batchCount = vertices;
        previous = texture;
    }
    drawBatch();

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void FlareManager::RenderGeometryJob(FlareManagerGeometryJob* job)
{
    FlareVertex* out = static_cast<FlareVertex*>(job->header.vertexData);
    for (int i = 0; out != nullptr && i < job->elementCount; ++i)
    {
        const Flare::FlareElement& e = job->elements[i];
        const float b = job->brightness[i];
        const Vector3f& p = job->viewPosition[i];
        const float len = std::sqrt(p.x * p.x + p.y * p.y);
        const Vector2f d = len > 9.99999975e-06f ? Vector2f(p.x / len, p.y / len) : Vector2f(1.0f, 0.0f);
        const Vector2f& half = job->halfTexel[i];
        const FlareImageRect uv = ComputeFlareImageRect(job->textureLayout[i], (int)e.m_ImageIndex, half.x, half.y);
        const float r = e.m_Size * p.z * (e.m_Zoom ? b * 0.01f : 0.01f);
        float a, c;
        if (e.m_Rotate)
        {
            const float m = r * 1.4f;
            a = d.x * m;
            c = d.y * m;
        }
        else
            a = c = r;
        const float f = LinearToGammaSpace(b);
        ColorRGBAf col;
        if (e.m_UseLightColor)
        {
            const ColorRGBAf& lc = job->lightColor[i];
            col = ColorRGBAf(e.m_Color.r * lc.r, e.m_Color.g * lc.g, e.m_Color.b * lc.b, e.m_Color.a * lc.a);
            if (e.m_Fade)
                col = ColorRGBAf(col.r * f, col.g * f, col.b * f, col.a * f);
        }
        else
            col = ColorRGBAf(e.m_Color.r * f, e.m_Color.g * f, e.m_Color.b * f, e.m_Color.a * f);
        uint8_t bytes[4];
        QuantiseFlareColor(col, bytes);
        const float t = e.m_Position;
        const float cx = (1.0f - t) * p.x, cy = (1.0f - t) * p.y, cz = p.z;
        const Vector3f positions[4] = {Vector3f(cx - a, cy - c, cz), Vector3f(cx + c, cy - a, cz),
                                       Vector3f(cx + a, cy + c, cz), Vector3f(cx - c, cy + a, cz)};
        const Vector2f uvs[4] = {Vector2f(uv.xMax, 1.0f - uv.yMin), Vector2f(uv.xMin, 1.0f - uv.yMin),
                                 Vector2f(uv.xMin, 1.0f - uv.yMax), Vector2f(uv.xMax, 1.0f - uv.yMax)};
        for (int k = 0; k < 4; ++k)
        {
            FlareVertex& vertex = out[4 * i + k];
            vertex.position = positions[k];
            for (int ch = 0; ch < 4; ++ch)
                vertex.color[ch] = bytes[ch];
            vertex.uv = uvs[k];
        }
    }
    job->~FlareManagerGeometryJob();
    ORVEL_FREE(kMemTempJobAlloc, job);
}

FlareManager& GetFlareManager()
{
    return *s_FlareManager.Get();
}
