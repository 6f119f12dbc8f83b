#pragma once

// The records through which canvas UI elements reach the screen: one
// instruction per drawable thing of a canvas, the renderer handles pointing
// into the instruction list, and the batches the jobs make from it. All
// coordinates are in canvas space (the local space of the root canvas).

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceObjects.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Core/Utilities/UniqueIDGenerator.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Meshes/MeshTopology.h"

class SharedMeshData;
class ShaderPropertySheet;
class GfxBuffer;
class VertexDeclaration;

namespace UI
{
class Canvas;

enum { kMaxUISubMeshes = 8 };

/// One drawable thing in a canvas's instruction list (16-byte aligned storage;
/// rectMin and rectMax are read as aligned 4-float vectors).
struct UIInstruction
{
    int32_t materials[kMaxUISubMeshes];
    SubMesh subMeshes[kMaxUISubMeshes];
    int32_t subMeshCount;
    TextureID textureID;
    /// A counted reference, or null.
    SharedMeshData* meshData;
    Matrix4x4f transform;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    alignas(16) float rectMin[4];
    alignas(16) float rectMax[4];
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    bool isAlpha8Texture;
    bool clipEnabled;
    bool isNestedCanvas;
    bool isFlat;
    bool shouldCull;

    /// A new instruction: no materials, identity transform, empty boxes, white,
    /// inherited alpha 1, flat.
    UIInstruction();
};

struct CanvasData;

/// A renderer's reference to one instruction; -1 indices when detached.
struct CanvasHandle
{
    CanvasData* canvasData = nullptr;
    int32_t instructionIndex = -1;
    int32_t handleIndex = -1;
    int32_t eventIndex = -1;

    bool IsAttached() const { return canvasData != nullptr; }
    /// Back to the detached state.
    void Detach()
    {
        canvasData = nullptr;
        instructionIndex = -1;
        handleIndex = -1;
        eventIndex = -1;
    }
};

/// The instruction list of one canvas and the handles that point into it.
struct CanvasData
{
    enum DirtyFlags : uint8_t
    {
        kBatchesDirty = 2,
        kOrderDirty = 4
    };

    Matrix4x4f rootWorldToLocal;
    dynamic_array<CanvasHandle*> handles;
    dynamic_array<UIInstruction, 16> instructions;
    uint32_t potentialVertexCount = 0;
    uint32_t potentialIndexCount = 0;
    uint8_t dirtyFlags = 0;
    /// The fence of the jobs that read instructions (the canvas's batch fence),
    /// completed before any write to the list; null when the data has no canvas.
    JobFence* readFence = nullptr;

    CanvasData() : handles(kMemDynamicArray), instructions(kMemDynamicArray) {}
    /// Waits for the jobs that may still read the instructions.
    void CompleteReaders();
};

/// One drawable sub-mesh of one instruction, made by the job pipeline.
struct RenderableUIInstruction
{
    int32_t material;
    TextureID textureID;
    SharedMeshData* meshData;
    SubMesh subMesh;
    int32_t orderIndex;
    Matrix4x4f transform;
    alignas(16) float rectMin[4];
    alignas(16) float rectMax[4];
    MinMaxAABB canvasBounds;
    ColorRGBAf color;
    float inheritedAlpha;
    Rectf clipRect;
    bool isAlpha8Texture;
    bool clipEnabled;
    bool isNestedCanvas;
    bool isFlat;
    bool shouldCull;
    bool isValid;
};

/// What the geometry job needs for one renderable.
struct TransformGeometryInstruction
{
    SharedMeshData* meshData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f transform;
    float color[4];
    uint32_t subBatchBaseVertex;
    bool isValid;
};

/// One material run in draw order; all zero when new.
struct Batch
{
    bool isNestedCanvas = false;
    int32_t material = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

/// One draw call.
struct SubBatch
{
    /// A counted reference, or null.
    ShaderPropertySheet* properties;
    DrawBuffersRange range;
    uint32_t reserved;

    /// No sheet, topology -1, all counts 0.
    SubBatch();
    /// Releases the property sheet and nulls the pointer.
    void Destroy();
};

/// The drawable result of one canvas.
struct Batches
{
    dynamic_array<Batch, 4> batches;
    dynamic_array<SubBatch, 8> subBatches;
    int32_t usedSubBatchCount = 0;
    MinMaxAABB bounds;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t vertexStride = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    JobFence fence;
    UniqueSmallID geometryJobID = 0;

    Batches() : batches(kMemDynamicArray), subBatches(kMemDynamicArray) {}
    /// Waits for the jobs, releases the sheets, the geometry job and the
    /// buffers, and frees both arrays; the next run recreates everything.
    void Destroy();
};

// Maintenance of a canvas's instruction list (main thread).

/// Appends a new instruction and the handle; marks the data dirty (both bits).
/// A handle attached to another list is first removed from it (a hole there).
void AddCanvasRendererToCanvas(CanvasHandle* handle, CanvasData& data);
/// Detaches an attached handle, leaving a hole (its instruction without mesh
/// reference and a null handle entry); marks the data dirty in every case.
void RemoveCanvasRendererFromCanvas(CanvasHandle* handle, CanvasData& data);
/// Detaches the handles still pointing here, releases the mesh references and
/// empties both arrays (keeping their storage); zeroes the potential counts.
void ClearCanvasData(CanvasData& data);
/// ClearCanvasData, then frees the storage of both arrays.
void DestroyCanvasData(CanvasData& data);
/// Sets kOrderDirty on the parent canvases, stopping after the first whose
/// instruction list is not empty; nothing for a null canvas or a root.
void MarkParentCanvasDirtyAsNeeded(Canvas* canvas);

// Writers of single instructions.

void DoSyncMaterials(UIInstruction& instruction, const int32_t* materials, int materialCount, int subMeshCount,
                     TextureID textureID, bool isAlpha8Texture);
/// Releases the old mesh reference and retains the new one.
void DoSyncVertexPtr(UIInstruction& instruction, const SubMesh* subMeshes, int subMeshCount,
                     SharedMeshData* meshData, int materialCount);
void DoSyncBounds(UIInstruction& instruction, const MinMaxAABB& bounds);
void DoSyncTransform(UIInstruction& instruction, const Matrix4x4f& transform);
/// canvasBounds, rectMin, rectMax and isFlat from localBounds and transform.
void DoSyncWorldRect(UIInstruction& instruction);
void DoSyncClipping(UIInstruction& instruction, bool enabled, const Rectf& clipRect);
void DoSyncColor(UIInstruction& instruction, const ColorRGBAf& color);
void DoSyncInheritedAlpha(UIInstruction& instruction, float alpha);
void DoSyncCulling(UIInstruction& instruction, bool shouldCull);

/// The canvas-space box of the eight transformed corners of local (empty stays empty).
void CalculateCanvasBounds(const MinMaxAABB& local, const Matrix4x4f& transform, MinMaxAABB& result);
/// rectMin = (min.x, min.y, -max.x, -max.y), rectMax = (max.x, max.y, -min.x, -min.y).
void CalculateRectMinMax(float minX, float minY, float maxX, float maxY, float rectMin[4], float rectMax[4]);
/// Strict overlap in the canvas plane: every component of a's rectMin below b's rectMax.
bool RectsOverlap(const float aRectMin[4], const float bRectMax[4]);
/// max.x > min.x and max.y > min.y (a NaN gives false).
bool RectHasArea(const float rectMin[4], const float rectMax[4]);
}
