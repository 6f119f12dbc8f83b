#pragma once

// Batch preparation: the sorted renderables of one canvas run become the
// canvas's batches (one per material run or nested-canvas placeholder), their
// sub-batches (one draw call per run sharing texture, Alpha8 flag and
// clipping, within 65535 vertices) with a property sheet each, and one
// transform geometry instruction per renderable for the geometry job.

#include <cstdint>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/UI/UIInstruction.h"

namespace UI
{
/// The running state of one preparation.
struct ProcessedUIInfo
{
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t instructionCount;
    MinMaxAABB bounds;
    bool isLinear;
    ColorRGBAf canvasColor;
    TransformGeometryInstruction* geometryInstructions;
};

/// The most vertices one sub-batch (and so one renderable) may hold.
enum { kMaxUISubBatchVertices = 65535 };

extern Lumora::FastPropertyName kUIMainTex;
extern Lumora::FastPropertyName kUITextureSampleAdd;
extern Lumora::FastPropertyName kUIUseClipRect;
extern Lumora::FastPropertyName kUIClipRect;
/// Interns the four names once; the scheduling code calls it on the main thread.
void InitializeUIPropertyNames();

/// The whole preparation into the empty batches; out has room for count instructions.
void PrepareBatchess(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* out,
                     int count, ColorRGBAf canvasColor);
/// Appends one batch starting at first; returns how many renderables it took.
int PrepareBatch(const RenderableUIInstruction* first, const RenderableUIInstruction* end, Batches& batches,
                 ProcessedUIInfo& info);
/// Fills one sub-batch starting at first; returns how many renderables it took.
int PrepareSubBatch(const RenderableUIInstruction* first, const RenderableUIInstruction* end, Batches& batches,
                    ProcessedUIInfo& info);
/// Writes the next transform geometry instruction with the tint for r.
void CreateTransformGeometryInstruction(const RenderableUIInstruction& r, ProcessedUIInfo& info,
                                        uint32_t subBatchBaseVertex);
/// Writes the next instruction as invalid and counts it.
void CreateNullTransformGeometryInstruction(const RenderableUIInstruction& r, ProcessedUIInfo& info);
}
