/*
 * Draws the registered halos as view-aligned fans in one dynamic triangle-strip draw. Components
 * add, update and delete records by handle; RenderRenderable then takes each record to view space,
 * drops those too close or on a hidden layer, and copies the rest into batches that geometry jobs
 * expand into vertices. A batch is freed by the job that consumes it, while the instruction list
 * is released by RenderRenderable. The manager and the halo material are file-wide statics, and
 * the material is loaded on first need.
 */
#include "Runtime/Lighting/HaloManager.h"

#include <alloca.h>
#include <algorithm>
#include <new>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/Lighting/LightingCameraHooks.h"
#include "Runtime/Lighting/LightingVertexColor.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
HaloManager* s_Manager = nullptr;
Orvel::Material* s_HaloMaterial = nullptr;

const uint32_t kHaloVertexChannelMask = 13;
// Three position floats, two uv floats and four colour bytes: 12 + 8 + 4 = 24. A change to
// HaloVertex has to be matched here and in the channel mask.
const uint32_t kHaloVertexStride = 24;
const size_t kHaloJobListStackBytes = 2000;

MeshVertexFormat* GetHaloVertexFormat()
{
    static MeshVertexFormat* s_Format = nullptr;
    if (s_Format == nullptr)
        s_Format = GetMeshVertexFormatManager().GetDefault(kHaloVertexChannelMask);
    return s_Format;
}

void HaloGeometryJobTrampoline(void* data)
{
    HaloManager::RenderGeometryJob(static_cast<HaloManagerGeometryJob*>(data));
}

void CloseHaloGeometryJob(GeometryJobInstruction& instruction, HaloManagerGeometryJob* job, uint32_t fence)
{
    ClearGeometryJobInstruction(instruction);
    instruction.fence = fence;
    // The trampoline casts this pointer back to the whole job, so header has to stay the job's
    // first member.
    instruction.data = &job->header;
    instruction.vertexStride = kHaloVertexStride;
    instruction.vertexCount = (uint32_t)HaloManagerGeometryJob::kVerticesPerHalo * (uint32_t)job->count;
    instruction.indexCount = 0;
}
} // namespace

int HaloManager::AddHalo()
{
    Halo halo;
    // The last record holds the highest handle, so one more is unique among the live records.
    // Handles can return: with 1, 2 and 3 live, deleting 3 makes the next halo 3 again, so an
    // owner must forget its handle once it deletes the record.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size,
                             unsigned int layerMask, Object*)
{
    for (Halo& halo : m_Halos)
    {
        if (halo.handle != handle)
            continue;
        halo.position = position;
        halo.color = color;
        halo.size = size;
        halo.layerMask = layerMask;
        return;
    }
}

void HaloManager::DeleteHalo(int handle, Object*)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    // Erasing in place keeps the records in ascending handle order, which AddHalo relies on. An
    // unknown handle changes nothing.
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

void HaloManager::RenderRenderable(bool replacementShader, ShaderPassContext& context)
{
    if (m_Halos.empty() || replacementShader)
        return;
    LoadHaloMaterial();
    Shader* shader = s_HaloMaterial != nullptr ? s_HaloMaterial->GetShader() : nullptr;
    if (shader == nullptr)
        return;
    const int subShader = shader->GetActiveSubShaderIndex();
    LightingCameraView view;
    if (gLightingCameraHooks.currentCamera == nullptr || !gLightingCameraHooks.currentCamera(view) ||
        view.camera == nullptr)
        return;
    const Matrix4x4f& W = view.worldToCamera;

    GfxDevice& device = GetGfxDevice();
    const UniqueSmallID fence = device.CreateGeometryJobFence();
    // Rounds up so that a last, partly filled batch has an instruction slot too. Culling can only
    // lower the number used.
    const size_t jobCapacity = (m_Halos.size() + HaloManagerGeometryJob::kMaxHalos - 1) / HaloManagerGeometryJob::kMaxHalos;
    // The 15 spare bytes leave room to move the start up to a 16-byte boundary. Lists below 2000
    // bytes live on the stack, larger ones in temporary memory, and the unaligned block pointer is
    // kept for the free.
    const size_t bytes = jobCapacity * sizeof(GeometryJobInstruction) + 15;
    const bool onHeap = bytes >= kHaloJobListStackBytes;
    void* block = onHeap ? ORVEL_MALLOC_ALIGNED(kMemTempAlloc, bytes, 16) : alloca(bytes);
    GeometryJobInstruction* instructions =
        reinterpret_cast<GeometryJobInstruction*>(((uintptr_t)block + 15) & ~(uintptr_t)15);
    int jobCount = 0;
    uint32_t totalVertices = 0;
    HaloManagerGeometryJob* job = nullptr;
    for (Halo& halo : m_Halos)
    {
        halo.viewPosition = W.MultiplyPoint3(halo.position);
        // View space looks down negative z, so this drops halos behind the camera or nearer than
        // one radius: with size 5, z = -4 is skipped and z = -6 is kept.
        if (halo.viewPosition.z > -halo.size || (halo.layerMask & view.cullingMask) == 0)
            continue;
        if (job == nullptr)
        {
            void* memory = ORVEL_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(HaloManagerGeometryJob), 16);
            job = new (memory) HaloManagerGeometryJob();
            job->header = GeometryJobData{nullptr, nullptr, 0, 0};
            job->count = 0;
        }
        // The job gets its own copy, view position included, so later changes to m_Halos do not
        // reach it.
        job->halos[job->count++] = halo;
        if (job->count == HaloManagerGeometryJob::kMaxHalos)
        {
            CloseHaloGeometryJob(instructions[jobCount++], job, fence);
            totalVertices += instructions[jobCount - 1].vertexCount;
            job = nullptr;
        }
    }
    // The loop closes full batches only; the remainder is closed here.
    if (job != nullptr)
    {
        CloseHaloGeometryJob(instructions[jobCount++], job, fence);
        totalVertices += instructions[jobCount - 1].vertexCount;
    }
    if (jobCount > 0)
    {
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobsInternal(&HaloGeometryJobTrampoline, instructions, (uint32_t)jobCount,
                                                      kPrimitiveTriangleStrip, &chunk);
        device.PutGeometryJobFence(fence);

        const Matrix4x4f savedView = device.GetViewMatrix();
        const Matrix4x4f savedWorld = device.GetWorldMatrix();
        Matrix4x4f identity;
        identity.SetIdentity();
        // The vertices are already in view space, so the view transform must not be applied a
        // second time.
        device.SetViewMatrix(identity);
        const ChannelAssigns* channels = s_HaloMaterial->SetPassSlow(0, context, subShader);
        MeshVertexFormat* format = GetHaloVertexFormat();
        VertexDeclaration* declaration =
            format != nullptr ? format->GetVertexDeclaration(kHaloVertexChannelMask) : nullptr;
        // Without channels the draw is skipped, but the saved matrices are still restored below.
        if (channels != nullptr)
        {
            DynamicVBO::DrawParams params;
            params.stride = kHaloVertexStride;
            params.firstVertex = 0;
            params.vertexCount = totalVertices;
            params.firstIndex = 0;
            params.indexCount = 0;
            device.GetDynamicVBO().DrawChunk(chunk, *channels, kHaloVertexChannelMask, declaration, &params);
        }
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(savedWorld);
    }
    if (onHeap)
        ORVEL_FREE(kMemTempAlloc, block);
}

void HaloManager::RenderGeometryJob(HaloManagerGeometryJob* job)
{
    HaloVertex* out = static_cast<HaloVertex*>(job->header.vertexData);
    // With no vertex memory nothing is written, yet the job is still destroyed and freed at the
    // end.
    for (int i = 0; out != nullptr && i < job->count; ++i)
    {
        const Halo& halo = job->halos[i];
        const Vector3f& p = halo.viewPosition;
        const float s = halo.size;
        uint8_t bytes[4] = {halo.color.r, halo.color.g, halo.color.b, halo.color.a};
        // Fade in from one radius in front of the camera to two.
        if (p.z > -2.0f * s)
        {
            // Maps the distance to a factor k out of 256: at z = -s, x is 0.5 and k is 1, which
            // turns 255 into 0; at -1.5s, k is 129 and gives 128; at -2s, k reaches 256 and the
            // colour is unchanged, so there is no jump where the fade ends.
            float x = p.z * -255.0f / s + -255.0f + 0.5f;
            // The cast truncates towards zero, so negative values are shifted first to round down
            // instead.
            if (x < 0.0f)
                x = x - 0.99999994f;
            const int k = (int)x + 1;
            for (uint8_t& byte : bytes)
                byte = (uint8_t)(((int)byte * k) / 256);
        }
        uint8_t color[4];
        StoreLightingVertexColor(bytes, color);

        // The centre sits a third of the size nearer the camera than the rim, making a shallow
        // cone: z = -10 with size 3 gives about -9.
        const Vector3f centre(p.x, p.y, p.z + 0.333f * s);
        struct Point
        {
            float x, y, u, v;
        };
        const Point L{p.x - s, p.y, 0.0f, 0.5f}, BL{p.x - s, p.y - s, 0.0f, 0.0f}, B{p.x, p.y - s, 0.5f, 0.0f},
            BR{p.x + s, p.y - s, 1.0f, 0.0f}, R{p.x + s, p.y, 1.0f, 0.5f}, TR{p.x + s, p.y + s, 1.0f, 1.0f},
            T{p.x, p.y + s, 0.5f, 1.0f}, TL{p.x - s, p.y + s, 0.0f, 1.0f};
        // C, C, L, C, BL, C, B, C, BR, C, R, C, TR, C, T, C, TL, C, L, C, C.
        const Point* rim[8] = {&L, &BL, &B, &BR, &R, &TR, &T, &TL};
        HaloVertex* v = out + HaloManagerGeometryJob::kVerticesPerHalo * i;
        auto writeCentre = [&](HaloVertex& vertex) {
            vertex.position = centre;
            vertex.uv = Vector2f(0.5f, 0.5f);
            for (int c = 0; c < 4; ++c)
                vertex.color[c] = color[c];
        };
        auto writeRim = [&](HaloVertex& vertex, const Point& point) {
            vertex.position = Vector3f(point.x, point.y, p.z);
            vertex.uv = Vector2f(point.u, point.v);
            for (int c = 0; c < 4; ++c)
                vertex.color[c] = color[c];
        };
        // Writes 1 + 9 × 2 + 2 = 21 vertices, which kVerticesPerHalo has to equal because it
        // spaces the halos in the buffer. The repeated centres at both ends form zero-area
        // triangles, so consecutive halos share one strip without visible joins.
        int n = 0;
        writeCentre(v[n++]);
        // Nine steps over eight rim points: the last returns to L and closes the fan.
        for (int r = 0; r < 9; ++r)
        {
            writeCentre(v[n++]);
            writeRim(v[n++], *rim[r % 8]);
        }
        writeCentre(v[n++]);
        writeCentre(v[n++]);
    }
    // The job was built with placement new, so its destructor is called by hand before the memory
    // goes back to the allocator that RenderRenderable took it from.
    job->~HaloManagerGeometryJob();
    ORVEL_FREE(kMemTempJobAlloc, job);
}

void LoadHaloMaterial()
{
    if (s_HaloMaterial != nullptr)
        return;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Halo") : nullptr;
    // When the shader is not found the pointer stays null, so the next call tries again.
    if (shader != nullptr)
        s_HaloMaterial = Orvel::Material::CreateMaterial(shader, 61);
}

Orvel::Material* GetHaloMaterial()
{
    return s_HaloMaterial;
}

void SetHaloMaterialForTests(Orvel::Material* material)
{
    s_HaloMaterial = material;
}

void InitializeHaloManager()
{
    if (s_Manager == nullptr)
        s_Manager = ORVEL_NEW_ALIGNED(HaloManager, kMemDefault, 16)();
}

void CleanupHaloManager()
{
    ORVEL_DELETE(s_Manager, kMemDefault);
    // Clearing the pointer lets GetHaloManager report null, which halo components check for, and
    // allows a later initialisation to create a new manager.
    s_Manager = nullptr;
}

HaloManager* GetHaloManager()
{
    return s_Manager;
}
