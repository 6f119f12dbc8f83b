/*
 * Keeps the instruction list of a canvas and the handles pointing into it consistent, and computes
 * the rectangles used for overlap tests. Adding, removing and clearing first wait for jobs that
 * may be reading the list; the DoSync writers do not wait, so their callers must have called
 * CompleteReaders. Removal leaves holes instead of shifting entries, which keeps the indices in
 * the other handles valid. Bounds and transform have to be stored before DoSyncWorldRect derives
 * the canvas box, the rectangles and the flat flag from them.
 */
#include "Runtime/UI/UIInstruction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/Canvas.h"

namespace
{
void ReleaseMesh(UI::UIInstruction& instruction)
{
    if (instruction.meshData != nullptr)
        instruction.meshData->Release();
    // Nulling the pointer makes a repeated release of the same instruction harmless.
    instruction.meshData = nullptr;
}

/// Detaches the handles that still point at data and releases every mesh reference.
void DetachAndRelease(UI::CanvasData& data)
{
    // Readers must finish first, since a running job may still use the meshes released below.
    data.CompleteReaders();
    for (UI::CanvasHandle* handle : data.handles)
    {
        // A handle attached to another canvas's data is left alone, as its indices belong to that
        // list.
        if (handle != nullptr && handle->canvasData == &data)
            handle->Detach();
    }
    for (UI::UIInstruction& instruction : data.instructions)
        ReleaseMesh(instruction);
    data.potentialVertexCount = 0;
    data.potentialIndexCount = 0;
}
}

UI::UIInstruction::UIInstruction()
    : subMeshCount(0), textureID(0), meshData(nullptr), transform(), localBounds(), canvasBounds(),
      color(1.0f, 1.0f, 1.0f, 1.0f), inheritedAlpha(1.0f), clipRect(0.0f, 0.0f, 0.0f, 0.0f), isAlpha8Texture(false),
      clipEnabled(false), isNestedCanvas(false), isFlat(true), shouldCull(false)
{
    std::memset(materials, 0, sizeof(materials));
    std::memset(static_cast<void*>(subMeshes), 0, sizeof(subMeshes));
    // Equal corners mean that RectHasArea is false until DoSyncWorldRect has run.
    std::memset(rectMin, 0, sizeof(rectMin));
    std::memset(rectMax, 0, sizeof(rectMax));
}

void UI::CanvasData::CompleteReaders()
{
    if (readFence != nullptr && !readFence->IsEmpty())
        CompleteFenceInternal(*readFence);
}

UI::SubBatch::SubBatch() : properties(nullptr), range(), reserved(0)
{
    std::memset(&range, 0, sizeof(range));
    range.topology = (GfxPrimitiveType)-1;
}

void UI::SubBatch::Destroy()
{
    if (properties != nullptr)
        properties->Release();
    properties = nullptr;
}

void UI::Batches::Destroy()
{
    // The jobs may still be writing to the buffers deleted below, so they have to finish first.
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    for (SubBatch& subBatch : subBatches)
        subBatch.Destroy();
    // Without a graphics device the handles cannot be given back, but the fields are reset all the
    // same.
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (geometryJobID != 0)
            device.PutGeometryJobFence(geometryJobID);
        if (vertexBuffer != nullptr)
            device.DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            device.DeleteBuffer(indexBuffer);
    }
    batches.clear_dealloc();
    subBatches.clear_dealloc();
    usedSubBatchCount = 0;
    vertexDeclaration = nullptr;
    geometryJobID = 0;
    vertexBuffer = nullptr;
    indexBuffer = nullptr;
}

void UI::AddCanvasRendererToCanvas(CanvasHandle* handle, CanvasData& data)
{
    // A handle still attached elsewhere (its renderer moved to another canvas
    // that gathered first) leaves its old list first: that list must not keep a
    // pointer to a handle whose renderer may be destroyed before it regathers.
    if (handle->canvasData != nullptr)
        RemoveCanvasRendererFromCanvas(handle, *handle->canvasData);
    // Appending can move the array's storage, so no job may be reading it at this moment.
    data.CompleteReaders();
    // Each index is the size before its push_back, the slot about to be filled. The two are stored
    // separately and need not be equal.
    handle->handleIndex = (int32_t)data.handles.size();
    handle->instructionIndex = (int32_t)data.instructions.size();
    handle->canvasData = &data;
    data.instructions.push_back(UIInstruction());
    data.handles.push_back(handle);
    data.dirtyFlags |= CanvasData::kBatchesDirty | CanvasData::kOrderDirty;
}

// An attached handle must belong to this data, because its indices are applied to data's arrays
// without a check.
void UI::RemoveCanvasRendererFromCanvas(CanvasHandle* handle, CanvasData& data)
{
    if (handle->canvasData != nullptr)
    {
        data.CompleteReaders();
        // The instruction stays in the array as a hole; only its mesh reference goes.
        ReleaseMesh(data.instructions[handle->instructionIndex]);
        data.handles[handle->handleIndex] = nullptr;
        handle->Detach();
    }
    data.dirtyFlags |= CanvasData::kBatchesDirty | CanvasData::kOrderDirty;
}

void UI::ClearCanvasData(CanvasData& data)
{
    // Handles have to be detached before the arrays are emptied, or they would keep indices into
    // slots that no longer exist.
    DetachAndRelease(data);
    data.handles.clear();
    data.instructions.clear();
}

void UI::DestroyCanvasData(CanvasData& data)
{
    DetachAndRelease(data);
    data.handles.clear_dealloc();
    data.instructions.clear_dealloc();
}

void UI::MarkParentCanvasDirtyAsNeeded(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    // If the direct parent's list is empty and the grandparent's is not, both are marked and the
    // walk ends there, leaving canvases further up untouched.
    for (Canvas* parent = canvas->GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        CanvasData& data = parent->GetCanvasData();
        data.dirtyFlags |= CanvasData::kOrderDirty;
        if (!data.instructions.empty())
            break;
    }
}

// ---------------------------------------------------------------------------
// Writers

void UI::DoSyncMaterials(UIInstruction& instruction, const int32_t* materials, int materialCount, int subMeshCount,
                         TextureID textureID, bool isAlpha8Texture)
{
    // At most kMaxUISubMeshes materials are kept; slots past count hold their old values.
    const int count = std::min(materialCount, (int)kMaxUISubMeshes);
    for (int i = 0; i < count; ++i)
        instruction.materials[i] = materials[i];
    // Both this method and DoSyncVertexPtr set subMeshCount to the smaller of the two counts, so
    // each needs the other's current count: 3 materials and 2 sub-meshes give 2.
    instruction.subMeshCount = std::min(count, subMeshCount);
    instruction.textureID = textureID;
    instruction.isAlpha8Texture = isAlpha8Texture;
}

void UI::DoSyncVertexPtr(UIInstruction& instruction, const SubMesh* subMeshes, int subMeshCount,
                         SharedMeshData* meshData, int materialCount)
{
    // The new reference is taken before the old one is dropped: if both are the same mesh,
    // releasing first could destroy it.
    if (meshData != nullptr)
        meshData->AddRef();
    ReleaseMesh(instruction);
    instruction.meshData = meshData;
    const int count = std::min(subMeshCount, (int)kMaxUISubMeshes);
    for (int i = 0; i < count; ++i)
        instruction.subMeshes[i] = subMeshes[i];
    instruction.subMeshCount = std::min(count, materialCount);
}

void UI::DoSyncBounds(UIInstruction& instruction, const MinMaxAABB& bounds)
{
    instruction.localBounds = bounds;
}

void UI::DoSyncTransform(UIInstruction& instruction, const Matrix4x4f& transform)
{
    instruction.transform = transform;
}

void UI::CalculateCanvasBounds(const MinMaxAABB& local, const Matrix4x4f& transform, MinMaxAABB& result)
{
    result.Init();
    if (!local.IsValid())
        return;
    Vector3f corners[8];
    local.CalculateVertices(corners);
    // All eight corners are needed because rotation can make any of them the outermost: a square
    // from -1 to 1 turned by 45 degrees reaches about 1.414.
    for (const Vector3f& corner : corners)
        result.Encapsulate(transform.MultiplyPoint3(corner));
}

// Negating the far sides turns an overlap test into four less-than comparisons of the same form.
// The box from (10, 20) to (110, 50) gives rectMin (10, 20, -110, -50) and rectMax (110, 50, -10,
// -20).
void UI::CalculateRectMinMax(float minX, float minY, float maxX, float maxY, float rectMin[4], float rectMax[4])
{
    rectMin[0] = minX;
    rectMin[1] = minY;
    rectMin[2] = -maxX;
    rectMin[3] = -maxY;
    rectMax[0] = maxX;
    rectMax[1] = maxY;
    rectMax[2] = -minX;
    rectMax[3] = -minY;
}

void UI::DoSyncWorldRect(UIInstruction& instruction)
{
    CalculateCanvasBounds(instruction.localBounds, instruction.transform, instruction.canvasBounds);
    const MinMaxAABB& box = instruction.canvasBounds;
    CalculateRectMinMax(box.m_Min.x, box.m_Min.y, box.m_Max.x, box.m_Max.y, instruction.rectMin, instruction.rectMax);
    // Flat means lying in the canvas plane, not merely parallel to it: an element whose corners
    // all have z = 5 is not flat and acts as a barrier in sorting.
    instruction.isFlat = std::fabs(box.m_Min.z) <= 0.001f && std::fabs(box.m_Max.z) <= 0.001f;
}

void UI::DoSyncClipping(UIInstruction& instruction, bool enabled, const Rectf& clipRect)
{
    // The rectangle is stored even when clipping is off; BreaksBatch ignores it in that case.
    instruction.clipEnabled = enabled;
    instruction.clipRect = clipRect;
}

void UI::DoSyncColor(UIInstruction& instruction, const ColorRGBAf& color)
{
    instruction.color = color;
}

void UI::DoSyncInheritedAlpha(UIInstruction& instruction, float alpha)
{
    // Kept apart from color rather than multiplied in, so either can be updated without knowing
    // the other.
    instruction.inheritedAlpha = alpha;
}

void UI::DoSyncCulling(UIInstruction& instruction, bool shouldCull)
{
    instruction.shouldCull = shouldCull;
}

bool UI::RectsOverlap(const float aRectMin[4], const float bRectMax[4])
{
    // Touching edges do not overlap: for a from x = 0 to 10 and b from 10 to 20, the third
    // comparison is -10 < -10, which fails.
    return aRectMin[0] < bRectMax[0] && aRectMin[1] < bRectMax[1] && aRectMin[2] < bRectMax[2] &&
           aRectMin[3] < bRectMax[3];
}

bool UI::RectHasArea(const float rectMin[4], const float rectMax[4])
{
    // Strict comparisons reject boxes of zero width or height as well as inverted ones.
    return rectMax[0] > rectMin[0] && rectMax[1] > rectMin[1];
}
