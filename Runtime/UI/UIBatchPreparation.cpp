/*
 * Turns one sorted array of renderables into batches, sub-batches and transform instructions in a
 * single forward pass. PrepareBatchess walks the array, opening a batch per material run or nested
 * canvas. Each batch is cut into sub-batches, which write the instructions. Shared progress lives
 * in ProcessedUIInfo, whose running vertex and index totals become the start offsets of the next
 * sub-batch. Each renderable consumes exactly one instruction slot, even when it draws nothing, so
 * instruction i always belongs to sorted[i].
 */
#include "Runtime/UI/UIBatchPreparation.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/UI/UIBatchSorting.h"

// Interned on the main thread before the first batch job (not at static
// initialisation, which would queue them in every program linking the UI).
Lumora::FastPropertyName UI::kUIMainTex;
Lumora::FastPropertyName UI::kUITextureSampleAdd;
Lumora::FastPropertyName UI::kUIUseClipRect;
Lumora::FastPropertyName UI::kUIClipRect;

void UI::InitializeUIPropertyNames()
{
    // The clip rect name is initialised last below, so its validity implies the other three. Keep
    // it last if names are added.
    if (kUIClipRect.IsValid())
        return;
    kUIMainTex.Init("_MainTex");
    kUITextureSampleAdd.Init("_TextureSampleAdd");
    kUIUseClipRect.Init("_UseClipRect");
    kUIClipRect.Init("_ClipRect");
}

namespace
{
bool IsOversized(const UI::RenderableUIInstruction& r)
{
    // Exactly 65535 vertices still fit; 65536 do not.
    return r.subMesh.vertexCount > (uint32_t)UI::kMaxUISubBatchVertices;
}

/// Whether k may share first's draw call.
bool SharesSubBatch(const UI::RenderableUIInstruction& first, const UI::RenderableUIInstruction& k)
{
    if (k.isNestedCanvas || k.material != first.material || k.clipEnabled != first.clipEnabled ||
        k.textureID != first.textureID || k.isAlpha8Texture != first.isAlpha8Texture)
        return false;
    // Both clip flags are equal by this point, so rectangles are compared only when clipping is
    // on; a stale rectangle on an unclipped element does not split the draw call.
    return !first.clipEnabled || !UI::ClipRectsDiffer(first.clipRect, k.clipRect);
}

// Clamps to 0..1 and rounds to the nearest of 256 levels: 0.5 gives 127.5 + 0.5 = 128, so 128/255,
// about 0.502. A NaN fails the first test and fmax turns it into 0.
float QuantizeChannel(float c)
{
    if (c > 1.0f)
        return 1.0f;
    return (float)(int)(std::fmax(c, 0.0f) * 255.0f + 0.5f) / 255.0f;
}

/// An element too large for any sub-batch is left out: an invalid instruction
/// takes its place and its mesh reference is dropped here.
void SkipOversized(const UI::RenderableUIInstruction& r, UI::ProcessedUIInfo& info, bool& warned)
{
    UI::CreateNullTransformGeometryInstruction(r, info);
    if (r.meshData != nullptr)
        r.meshData->Release();
    if (!warned)
    {
        warned = true;
        DebugStringToFile(
            Format("UI element with %u vertices exceeds 65535 vertices and is not drawn.", r.subMesh.vertexCount)
                .c_str(),
            0, __FILE__, __LINE__, kLogModeWarning);
    }
}

/// One batch starting at first; oversized elements inside the material run
/// are skipped (warned tells whether this run already warned).
int PrepareBatchSkipping(const UI::RenderableUIInstruction* first, const UI::RenderableUIInstruction* end,
                         UI::Batches& batches, UI::ProcessedUIInfo& info, bool& warned)
{
    batches.batches.push_back(UI::Batch());
    // This reference stays valid because only subBatches can grow before the function returns, not
    // batches.batches.
    UI::Batch& batch = batches.batches.back();
    if (first->isNestedCanvas)
    {
        batch.isNestedCanvas = true;
        UI::CreateNullTransformGeometryInstruction(*first, info);
        return 1;
    }
    batch.material = first->material;
    // Stored as an index, since adding sub-batches may reallocate their vector.
    batch.firstSubBatch = batches.usedSubBatchCount;
    const UI::RenderableUIInstruction* j = first;
    int subBatches = 0;
    while (j < end)
    {
        if (j != first && (j->isNestedCanvas || j->material != first->material))
            break;
        // An oversized element must be caught before PrepareSubBatch, which would take zero
        // elements and leave this loop stuck. It also splits the draw call: small, oversized,
        // small with one material gives one batch, two sub-batches and three instructions, the
        // middle one invalid.
        if (IsOversized(*j))
        {
            SkipOversized(*j, info, warned);
            ++j;
            continue;
        }
        j += UI::PrepareSubBatch(j, end, batches, info);
        ++subBatches;
    }
    batch.subBatchCount = subBatches;
    return (int)(j - first);
}
}

void UI::CreateNullTransformGeometryInstruction(const RenderableUIInstruction&, ProcessedUIInfo& info)
{
    // Only the flag is written; the other fields keep their previous contents, so readers must
    // check isValid first.
    info.geometryInstructions[info.instructionCount].isValid = false;
    ++info.instructionCount;
}

void UI::CreateTransformGeometryInstruction(const RenderableUIInstruction& r, ProcessedUIInfo& info,
                                            uint32_t subBatchBaseVertex)
{
    TransformGeometryInstruction& out = info.geometryInstructions[info.instructionCount];
    // The mesh reference is passed on with the instruction and not released here, unlike for
    // skipped elements.
    out.meshData = r.meshData;
    out.firstVertex = r.subMesh.firstVertex;
    out.vertexCount = r.subMesh.vertexCount;
    out.firstIndexByte = r.subMesh.firstByte;
    out.indexCount = r.subMesh.indexCount;
    info.vertexCount += r.subMesh.vertexCount;
    info.indexCount += r.subMesh.indexCount;
    out.transform = r.transform;
    out.subBatchBaseVertex = subBatchBaseVertex;
    out.isValid = true;

    const float R = QuantizeChannel(info.canvasColor.r);
    const float G = QuantizeChannel(info.canvasColor.g);
    const float B = QuantizeChannel(info.canvasColor.b);
    const float A = QuantizeChannel(info.canvasColor.a);
    // In linear space each factor is converted before multiplying, because converting the product
    // would give another colour. Alpha is never converted.
    if (info.isLinear)
    {
        out.color[0] = GammaToLinearSpace(R) * GammaToLinearSpace(r.color.r);
        out.color[1] = GammaToLinearSpace(G) * GammaToLinearSpace(r.color.g);
        out.color[2] = GammaToLinearSpace(B) * GammaToLinearSpace(r.color.b);
    }
    else
    {
        out.color[0] = R * r.color.r;
        out.color[1] = G * r.color.g;
        out.color[2] = B * r.color.b;
    }
    out.color[3] = A * r.color.a * r.inheritedAlpha;
    ++info.instructionCount;
}

int UI::PrepareSubBatch(const RenderableUIInstruction* first, const RenderableUIInstruction* end, Batches& batches,
                        ProcessedUIInfo& info)
{
    // Entries past usedSubBatchCount are reused along with their property sheets; the vector grows
    // only when none is left. The reference below is taken after that growth, so it cannot dangle.
    if (batches.usedSubBatchCount == (int32_t)batches.subBatches.size())
    {
        batches.subBatches.push_back(SubBatch());
        batches.subBatches.back().properties = ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    }
    SubBatch& subBatch = batches.subBatches[batches.usedSubBatchCount++];
    if (subBatch.properties == nullptr)
        subBatch.properties = ORVEL_NEW(ShaderPropertySheet, kMemShader)(kMemShader);

    ShaderPropertySheet& sheet = *subBatch.properties;
    sheet.ReservePropertyCount(4);
    sheet.SetTextureWithNoAuxiliaryProperties(kUIMainTex.index, first->textureID, kTexDim2D);
    const Vector4f sampleAdd = first->isAlpha8Texture ? Vector4f(1, 1, 1, 0) : Vector4f(0, 0, 0, 0);
    sheet.SetVector(kUITextureSampleAdd.index, sampleAdd);
    sheet.SetFloat(kUIUseClipRect.index, first->clipEnabled ? 1.0f : 0.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const Rectf& clip = first->clipRect;
    // The rectangle becomes min and max edges: x 10, y 20, width 100, height 50 gives (10, 20,
    // 110, 70). Without clipping the edges are infinite, so they bound nothing.
    const Vector4f clipEdges = first->clipEnabled
                                   ? Vector4f(clip.x, clip.y, clip.x + clip.width, clip.y + clip.height)
                                   : Vector4f(-inf, -inf, inf, inf);
    sheet.SetVector(kUIClipRect.index, clipEdges);

    DrawBuffersRange& range = subBatch.range;
    range.topology = kPrimitiveTriangles;
    // Indices take two bytes each, so 300 indices already counted start this range at byte 600.
    range.firstIndexByte = 2 * info.indexCount;
    range.firstVertex = 0;
    range.baseVertex = info.vertexCount;
    range.instanceCount = 0;

    uint32_t v = 0;
    const RenderableUIInstruction* k = first;
    for (; k < end; ++k)
    {
        if (k != first && !SharesSubBatch(*first, *k))
            break;
        // With 40000 vertices taken, an element of 30000 would reach 70000, so it is left for the
        // next sub-batch.
        if (v + k->subMesh.vertexCount > (uint32_t)kMaxUISubBatchVertices)
            break;
        CreateTransformGeometryInstruction(*k, info, range.baseVertex);
        // Bounds accumulate over the whole run, not per sub-batch; nested canvases and skipped
        // elements add nothing.
        const MinMaxAABB& box = k->canvasBounds;
        info.bounds.m_Min = Vector3f(std::fmin(info.bounds.m_Min.x, box.m_Min.x), std::fmin(info.bounds.m_Min.y, box.m_Min.y),
                                     std::fmin(info.bounds.m_Min.z, box.m_Min.z));
        info.bounds.m_Max = Vector3f(std::fmax(info.bounds.m_Max.x, box.m_Max.x), std::fmax(info.bounds.m_Max.y, box.m_Max.y),
                                     std::fmax(info.bounds.m_Max.z, box.m_Max.z));
        v += k->subMesh.vertexCount;
    }
    // CreateTransformGeometryInstruction advanced the totals, so subtracting the starting values
    // leaves this sub-batch's own counts.
    range.vertexCount = info.vertexCount - range.baseVertex;
    range.indexCount = info.indexCount - range.firstIndexByte / 2;
    return (int)(k - first);
}

int UI::PrepareBatch(const RenderableUIInstruction* first, const RenderableUIInstruction* end, Batches& batches,
                     ProcessedUIInfo& info)
{
    // The flag is local, so separate calls can each log a warning, while PrepareBatchess shares
    // one flag across its whole run.
    bool warned = false;
    return PrepareBatchSkipping(first, end, batches, info, warned);
}

void UI::PrepareBatchess(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* out,
                         int count, ColorRGBAf canvasColor)
{
    InitializeUIPropertyNames();
    ProcessedUIInfo info;
    info.vertexCount = 0;
    info.indexCount = 0;
    info.instructionCount = 0;
    info.bounds.Init();
    info.isLinear = GetActiveColorSpace() == kLinearColorSpace;
    info.canvasColor = canvasColor;
    info.geometryInstructions = out;

    bool warned = false;
    int i = 0;
    while (i < count)
    {
        // Handling a leading oversized element here avoids opening a batch that might end up with
        // no sub-batches.
        if (!sorted[i].isNestedCanvas && IsOversized(sorted[i]))
        {
            SkipOversized(sorted[i], info, warned);
            ++i;
            continue;
        }
        i += PrepareBatchSkipping(sorted + i, sorted + count, batches, info, warned);
    }
    batches.bounds = info.bounds;
}
