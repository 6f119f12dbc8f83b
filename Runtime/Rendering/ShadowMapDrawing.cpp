// Drawing a prepared shadow map: a texture from the pool, cleared, then the
// casters of each cascade tile, cube face or the spot view, sorted by a compact
// key and drawn through the batch renderer with the pass set up only where the
// key, the custom properties or the LOD fade class change.

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Rendering/BatchRenderer.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/ForwardShaderRenderLoop.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/KeptRenderArrays.h"
#include "Runtime/Rendering/QSortMT.h"
#include "Runtime/Rendering/ShadowMaps.h"
#include "Runtime/Shaders/Lumora/Pass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/TreeShading/BillboardBatchManager.h"

namespace
{
// Each target bound with these flags is cleared straight afterwards, so its earlier colour and
// depth need not be brought back.
const unsigned kShadowMapSetActiveFlags = kRTSetActiveDontRestoreColor | kRTSetActiveDontRestoreDepth;

void SetShadowBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int slot = -1;
    if (IsVectorBuiltinParam(name, &slot))
        device.GetBuiltinParamValues().SetVectorParam(slot, value);
}

// The slot starts at -1 and the lookup's own result is ignored, so the caller tests for zero or
// more before touching the parameter.
int ShadowBiasSlot()
{
    int slot = -1;
    IsVectorBuiltinParam("orvel_LightShadowBias", &slot);
    return slot;
}

void ClearShadowMap(ShaderPassContext& context)
{
    GraphicsHelper::Clear(7, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, context);
}

// Event 0 runs after the clear and before the first caster, event 1 after the last one. A header
// without a light runs nothing.
void ExecuteLightEvent(const ShadowMapJobHeader& header, int event, ShaderPassContext& context)
{
    const SharedLightData* light = header.activeLight != nullptr ? header.activeLight->lightData : nullptr;
    if (light != nullptr)
        light->m_RenderEvents.ExecuteCommandBuffers(event, context, nullptr, light->m_LightInstanceID);
}

typedef dynamic_array<CompactCasterSortData, 16> CasterSortRecords;

// The sort records of the views drawn last, for the next ones.
KeptArrayShelf<CasterSortRecords>& KeptCasterSortRecords()
{
    // Allocated on first use and never deleted, so no destructor runs at exit while a late user
    // could still reach the shelf.
    static KeptArrayShelf<CasterSortRecords>* shelf = new KeptArrayShelf<CasterSortRecords>();
    return *shelf;
}

// Draws the casters whose mask has bit cascade set; point and spot lights pass 0. It gathers one
// record per caster part, sorts them, then walks the sorted records and batches neighbours that
// can share a pass. The view and world matrices are put back at the end, but the projection is
// left as the caller set it.
void RenderCasters(int cascade, const ShadowMapJobHeader& header, ShaderPassContext& context,
                   ShadowCasterDataArray& casters, const ShadowCasterPartDataArray& parts,
                   const RenderNodeQueue& nodes)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    alignas(16) uint8_t stackBuffer[kShadowCasterSortStackBytes];
    CasterSortRecords heapRecords(kMemRenderer);
    CompactCasterSortData* records = reinterpret_cast<CompactCasterSortData*>(stackBuffer);
    // The total part count bounds the number of records as long as the casters' part ranges do not
    // overlap, so the buffer is sized once, before the mask test drops casters.
    const bool onHeap = !ShadowCasterSortBufferOnStack(parts.size());
    if (onHeap)
    {
        KeptCasterSortRecords().Take(heapRecords);
        // Leaving the elements uninitialized is fine because just the first count records are
        // sorted and read, and each of those is fully written first.
        heapRecords.resize_uninitialized(parts.size());
        if (heapRecords.size() != parts.size())
            return; // out of memory, reported by the memory manager
        records = heapRecords.data();
    }

    const Matrix4x4f& cullWorldToClip = header.shadowCullData.cullWorldToClip;
    size_t count = 0;
    for (size_t c = 0; c < casters.size(); ++c)
    {
        const ShadowCasterData& caster = casters[c];
        if ((caster.visibleCascades & (1u << cascade)) == 0)
            continue;
        const RenderNodeQueue::Node& node = nodes.GetNode(caster.nodeIndex);
        const Vector3f centre = caster.worldAABB->GetCenter();
        const float* m = cullWorldToClip.GetPtr();
        // Only clip z and w are needed, so the centre is multiplied by the third and fourth rows
        // of the column-major matrix. The matrix comes from the cull data and not from the light,
        // so a caster gets the same depth in each cascade or cube face.
        const float z = m[2] * centre.x + m[6] * centre.y + m[10] * centre.z + m[14];
        const float w = m[3] * centre.x + m[7] * centre.y + m[11] * centre.z + m[15];
        // A centre with w of zero takes depth 0 instead of dividing by zero. Depth affects just
        // the drawing order, so a rough value does no harm to the result.
        const float depth = w != 0.0f ? z / w : 0.0f;
        const bool twoSided = (node.flags & RenderNodeQueue::kNodeCastShadowsMode2) != 0;
        for (uint64_t p = caster.partsBegin; p < caster.partsEnd; ++p)
        {
            const SharedMaterialData* material = parts[p].materialData;
            CompactCasterSortData& record = records[count++];
            record.key = CalculateShadowCasterSortKey(twoSided, material->m_ShadowCasterHash, node.rendererType, depth);
            record.casterIndex = (uint32_t)c;
            record.partIndex = p;
        }
    }
    JobFence sortFence;
    qsort_internal::QSortMultiThreaded(records, records + count, CompactShadowCasterKeySorter(), sortFence);
    // The sort may still be running in jobs, and the loop below reads the records in order, so it
    // has to finish here.
    if (!sortFence.IsEmpty())
        CompleteFenceInternal(sortFence);
    device.GetFrameStats().AddShadowCasters((int)count);

    if (count != 0)
    {
        device.SetGlobalDepthBias(1.0f, 1.0f);
        SetupLODFade(device, context, 0.0f);
        RenderLoopStats stats;
        BatchRenderer batch(stats, count);
        batch.m_NodeQueue = &nodes;
        const int biasSlot = ShadowBiasSlot();
        uint32_t previousKey = 0;
        uint32_t previousHash = 0;
        float previousFade = 0.0f;
        // -1 means no forced cull mode, the state each completed call leaves behind, so one-sided
        // casters at the start need no device call.
        int previousCull = -1;
        const ChannelAssigns* channels = nullptr;
        for (size_t r = 0; r < count; ++r)
        {
            const CompactCasterSortData& record = records[r];
            const ShadowCasterData& caster = casters[record.casterIndex];
            const ShadowCasterPartData& part = parts[record.partIndex];
            const RenderNodeQueue::Node& node = nodes.GetNode(caster.nodeIndex);
            BaseRenderer* renderer = node.renderer;
            uint32_t propsHash = node.customPropertiesHash;
            if (renderer != nullptr)
            {
                // The batch is given this renderer's m_TransformInfo further down, so a pending
                // move has to be applied before the caster is added.
                if (renderer->m_TransformDirty || renderer->m_BoundsDirty)
                {
                    renderer->UpdateTransformInfo();
                    renderer->m_TransformDirty = false;
                    renderer->m_BoundsDirty = false;
                }
                // With a live renderer the hash is taken from its current properties and replaces
                // the one stored in the node; no properties count as 0.
                propsHash = renderer->m_CustomProperties != nullptr ? renderer->m_CustomProperties->ComputeHash() : 0u;
            }
            // The high half holds the two-sided bit and the pass hash. Renderer type and depth sit
            // in the low half and are left out, so casters with equal high halves at depths 0.2
            // and 0.7 can still share a pass.
            const uint32_t keyHigh = (uint32_t)(record.key >> 32);
            // The test on r forces a setup for the first record, whose key and hash could
            // otherwise equal the zeros the previous values start with.
            const bool unchanged = r != 0 && keyHigh == previousKey && propsHash == previousHash &&
                                   LODFadesEqual(caster.lodFade, previousFade);
            if (unchanged)
            {
                // The pass is already right, but such a shader must not have its items merged, so
                // whatever is queued is drawn before this one is added.
                if (ShaderDisablesBatching(part.shader, caster.lodFade))
                    batch.Flush();
            }
            else
            {
                // Queued items belong to the pass that is still set, so they must be drawn before
                // any state below changes.
                batch.Flush();
                SetupLODFade(device, context, caster.lodFade);
                // The same flag fills the top bit of the sort key, so casters that force mode 0
                // lie together after sorting and the mode seldom changes.
                const int cull = (node.flags & RenderNodeQueue::kNodeCastShadowsMode2) != 0 ? 0 : -1;
                if (cull != previousCull)
                {
                    device.SetForceCullMode((CullMode)cull);
                    previousCull = cull;
                }
                // For renderer types in this range the z term of the bias, which directional
                // lights fill with the normal offset, is zeroed while the pass is applied. The
                // depth bias in x stays. The saved vector is put back afterwards so that the next
                // caster starts from the full bias.
                const bool flatBias = node.rendererType >= kRendererParticle && node.rendererType <= kRendererParticleSystem;
                Vector4f savedBias;
                if (flatBias && biasSlot >= 0)
                {
                    savedBias = device.GetBuiltinParamValues().GetVectorParam(biasSlot);
                    Vector4f bias = savedBias;
                    bias.z = 0.0f;
                    device.GetBuiltinParamValues().SetVectorParam(biasSlot, bias);
                }
                // The material's keywords are added for this one pass; without the restore they
                // would pile up and select wrong variants for later materials.
                const ShaderKeywordSet savedKeywords = context.keywords;
                context.keywords |= part.materialData->m_ShaderKeywordSet;
                int passIndex = 0;
                Lumora::Pass* pass = part.shader->GetShadowCasterPassToUse(part.subShaderIndex, passIndex);
                channels = pass != nullptr ? pass->ApplyPass(part.materialData->m_StateKeyHash,
                                                             &part.materialData->m_Properties, context, part.shader,
                                                             part.subShaderIndex)
                                           : nullptr;
                context.keywords = savedKeywords;
                if (flatBias && biasSlot >= 0)
                    device.GetBuiltinParamValues().SetVectorParam(biasSlot, savedBias);
                previousKey = keyHigh;
                previousHash = propsHash;
                previousFade = caster.lodFade;
            }
            // A part without a usable pass is skipped. The null is kept for the following records
            // with unchanged state too, so they are skipped without another setup.
            if (channels == nullptr)
                continue;
            // A node without a live renderer is drawn from the data in the node queue, found by
            // its index.
            if (renderer == nullptr)
                batch.Add(caster.nodeIndex, part.subsetIndex, channels);
            else
                batch.Add(*renderer, renderer->m_TransformInfo, part.subsetIndex, channels);
        }
        // Draws the last batch while its pass, matrices and cull mode are still in force.
        batch.Flush();
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode((CullMode)-1);
    if (onHeap)
        KeptCasterSortRecords().Give(heapRecords);
}

// Draws the complete map from the header, which must therefore stay alive until the job has run.
// The header is also working memory: the pass context is used directly, point lights overwrite the
// caster masks, and the node queue is cleaned up at the end.
void ShadowMapJob(void* argument)
{
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(argument);
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShaderPassContext& context = header.passContext;
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    BillboardBatchManager::AutoBillboardShaderProps billboards(context.keywords, device.GetBuiltinParamValues());
    const bool savedBackface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(header.lightType == kLightPoint);
    // Spot lights use this value as well. A bias of 0.05 becomes 0.1 where the device asks for
    // doubling; directional lights scale theirs by the projection instead.
    const float pointBias = header.shadowBias * (caps.doubleShadowDepthBias ? 2.0f : 1.0f);

    if (header.lightType == kLightDirectional)
    {
        // A w of 0 marks the vector as a direction; the point and spot branches write 1 for a
        // position.
        SetShadowBuiltinVector(device, "_WorldSpaceLightPos0",
                         Vector4f(header.lightDirection.x, header.lightDirection.y, header.lightDirection.z, 0.0f));
        // All cascades are tiles of one texture, so it is bound and cleared once, before the loop.
        // A clear inside the loop could wipe tiles already drawn.
        RenderTexture::SetActive(header.shadowMap, 0, (CubemapFace)-1, kShadowMapSetActiveFlags);
        ClearShadowMap(context);
        ExecuteLightEvent(header, 0, context);
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        const bool screenSpace = settings != nullptr && settings->GetUseScreenSpaceShadows();
        // The normal bias grows 2.5 times, for example from 0.4 to 1.0, when soft shadows are
        // requested and enabled, the shader level is at least 30 and shadows are resolved in
        // screen space. If one condition fails, it stays as it is.
        const float normalScale = header.shadowType == kShadowSoft && caps.shaderCaps >= 30 && screenSpace &&
                                          GetSoftShadowsEnabled()
                                      ? header.shadowNormalBias * 2.5f
                                      : header.shadowNormalBias;
        int index = 0;
        for (int r = 0; r < header.cascadeRows; ++r)
            for (int c = 0; c < header.cascadeColumns; ++c, ++index)
            {
                // The index advances for disabled cascades too, so tile position, cascade entry
                // and caster mask bit stay matched: in a 2 by 2 layout, row 1 and column 0 is
                // always cascade 2.
                const ShadowCascadeInfo& cascade = header.cascades[index];
                if (!cascade.enabled)
                    continue;
                device.SetProjectionMatrix(cascade.projectionMatrix);
                device.SetViewMatrix(cascade.viewMatrix);
                SetClippingPlaneShaderProps(device);
                billboards.Apply(false, cascade.viewMatrix, Vector3f(0.0f, 0.0f, 0.0f));
                // Scales the bias by the depth term of the projection, which turns a distance into
                // a depth step: with a term of -0.01 a bias of 0.05 gives 0.0005. The device's
                // matrix is read back, so the cascade's projection must have been set first.
                const float depthBias = -(device.GetDeviceProjectionMatrix().Get(2, 2) * header.shadowBias);
                SetShadowBuiltinVector(device, "orvel_LightShadowBias",
                                 Vector4f(depthBias, 1.0f,
                                          std::max(cascade.texelSizeX, cascade.texelSizeY) * normalScale, 0.0f));
                RectT<int> viewport;
                // A single cascade is inset by one texel on each side, so the border keeps its
                // cleared value: a 1024 wide tile draws 1022 texels starting at 1. With several
                // cascades the tiles are filled completely.
                if (header.cascadeCount == 1)
                    viewport = RectT<int>(c * header.cascadeWidth + 1, r * header.cascadeHeight + 1,
                                          header.cascadeWidth - 2, header.cascadeHeight - 2);
                else
                    viewport = RectT<int>(c * header.cascadeWidth, r * header.cascadeHeight, header.cascadeWidth,
                                          header.cascadeHeight);
                device.SetViewport(viewport);
                RenderCasters(index, header, context, header.casters, header.casterParts, header.nodes);
            }
    }
    else if (header.lightType == kLightPoint)
    {
        const Vector3f& p = header.lightPosition;
        // The w component holds the reciprocal of the range, 0.1 for a range of 10, so a shader
        // can scale a distance with a multiplication.
        SetShadowBuiltinVector(device, "_LightPositionRange", Vector4f(p.x, p.y, p.z, 1.0f / header.lightRange));
        SetShadowBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1.0f));
        SetShadowBuiltinVector(device, "orvel_LightShadowBias", Vector4f(pointBias, 0.0f, 0.0f, 0.0f));
        // Set once for all six faces, because it is given the light's position and not a face's
        // view.
        billboards.Apply(true, Matrix4x4f::identity, header.lightPosition);
        for (int f = 0; f < 6; ++f)
        {
            // Each cube face is a target of its own, so binding and clearing are repeated per
            // face, unlike the cascade tiles.
            RenderTexture::SetActive(header.shadowMap, 0, (CubemapFace)f, kShadowMapSetActiveFlags);
            ClearShadowMap(context);
            if (f == 0)
                ExecuteLightEvent(header, 0, context);
            device.SetProjectionMatrix(header.cubeFaceProjections[f]);
            device.SetViewMatrix(header.cubeFaceViews[f]);
            SetClippingPlaneShaderProps(device);
            Matrix4x4f viewProjection;
            MultiplyMatrices4x4(&header.cubeFaceProjections[f], &header.cubeFaceViews[f], &viewProjection);
            Plane planes[6];
            ExtractProjectionPlanes(viewProjection, planes);
            // The masks are rewritten for each face, and bit 0 then means visible in this face,
            // which is why cascade 0 is passed below. Mask 0xF selects the first four planes, so
            // the last two reject nothing. A caster that straddles an edge is drawn into each face
            // it touches.
            for (ShadowCasterData& caster : header.casters)
                caster.visibleCascades = IntersectAABBFrustum(*caster.worldAABB, planes, 0xF) ? 1u : 0u;
            RenderCasters(0, header, context, header.casters, header.casterParts, header.nodes);
        }
    }
    else
    {
        const Vector3f& p = header.lightPosition;
        SetShadowBuiltinVector(device, "_WorldSpaceLightPos0", Vector4f(p.x, p.y, p.z, 1.0f));
        RenderTexture::SetActive(header.shadowMap, 0, (CubemapFace)-1, kShadowMapSetActiveFlags);
        ClearShadowMap(context);
        ExecuteLightEvent(header, 0, context);
        device.SetProjectionMatrix(header.spotProjection);
        device.SetViewMatrix(header.spotView);
        SetClippingPlaneShaderProps(device);
        billboards.Apply(false, header.spotView, Vector3f(0.0f, 0.0f, 0.0f));
        SetShadowBuiltinVector(device, "orvel_LightShadowBias", Vector4f(pointBias, 0.0f, 0.0f, 0.0f));
        // The spot view does no culling here: a caster is drawn only if bit 0 of its mask was
        // already set when the header was prepared.
        RenderCasters(0, header, context, header.casters, header.casterParts, header.nodes);
    }

    device.SetUserBackfaceMode(savedBackface);
    ExecuteLightEvent(header, 1, context);
    // Node data is read by each RenderCasters call, so the queue can be cleaned up only after the
    // last view.
    header.nodes.Cleanup();
    device.SetWireframe(wireframe);
}
}

// From the top: one two-sided bit, 31 bits of pass hash, 16 bits of renderer type, two unused bits
// and 14 bits of depth. State thus outranks depth in the order. One-sided, hash 5, type 2 and
// depth 0.5 give 0x500021FFF, since 0.5 x 16383 is cut to 8191, or 0x1FFF.
uint64_t CalculateShadowCasterSortKey(bool twoSided, uint32_t passHash, uint32_t rendererType, float depth)
{
    // Depths outside 0 to 1, such as those of casters behind the camera, are pinned to the ends;
    // converting a negative float to unsigned would be undefined.
    const float d = std::min(std::max(depth, 0.0f), 1.0f);
    return ((uint64_t)(twoSided ? 1u : 0u) << 63) | ((uint64_t)(passHash & 0x7FFFFFFFu) << 32) |
           ((uint64_t)(rendererType & 0xFFFFu) << 16) | (uint64_t)((uint32_t)(d * 16383.0f) & 0x3FFFu);
}

// Takes a texture from the pool, chooses its filter and hands the drawing to ShadowMapJob. Null
// means no texture could be had and nothing was drawn. Otherwise the caller holds the map and has
// to return it to the pool. Despite the const parameter, the header's map, context and fence are
// written.
RenderTexture* RenderShadowMaps(const ShadowMapJobHeader* constHeader, ShaderPassContext& context)
{
    ShadowMapJobHeader* header = const_cast<ShadowMapJobHeader*>(constHeader);
    RenderBufferManager& pool = GetRenderBufferManager();
    // Read before the request, so that a changed count afterwards tells a newly made texture from
    // a reused one.
    const int madeBefore = pool.GetTempBufferCounter();
    RenderTexture* rt = pool.GetTempBuffer(header->width, header->height, kDepthFormat16,
                                           (RenderTextureFormat)header->format,
                                           header->cubeMap ? (unsigned)kTempBufferCubemap : 0u, kRTReadWriteLinear, 1);
    if (rt == nullptr)
        return nullptr;
    // A texture the pool has just made was created there, and a failure was
    // reported then; creating it again would only report the same failure.
    const bool poolTriedCreate = pool.GetTempBufferCounter() != madeBefore;
    rt->SetName("Shadowmap");

    const GraphicsCaps& caps = GetGraphicsCaps();
    // Starts at 1 for the shadow map format and 0 for others. Unless the device always allows
    // filtering, it falls back to 0 for a light without soft shadows when screen-space shadows are
    // off, and whenever the device forbids it. A missing light counts as not soft.
    int filter = header->format == kRTFormatShadowMap ? 1 : 0;
    if (!caps.shadowMapFilterAlwaysAllowed)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        const bool screenSpace = settings != nullptr && settings->GetUseScreenSpaceShadows();
        const SharedLightData* light = header->activeLight != nullptr ? header->activeLight->lightData : nullptr;
        if (!screenSpace && (light == nullptr || light->m_Shadows.m_Type < kShadowSoft))
            filter = 0;
        if (caps.shadowMapFilterForbidden)
            filter = 0;
    }
    rt->GetSettings().m_FilterMode = filter;
    rt->ApplySettings();
    if (!rt->IsCreated() && (poolTriedCreate || !rt->Create()))
    {
        // The caller receives null and could not release the texture itself.
        pool.ReleaseTempBuffer(rt);
        return nullptr;
    }

    header->shadowMap = rt;
    header->passContext.CopyFrom(context);
    // Work already tracked by the fence must end before the fence is reused for this job and the
    // job reads the header.
    if (!header->jobFence.IsEmpty())
        CompleteFenceInternal(header->jobFence);
    GetGfxDevice().ExecuteAsync(ShadowMapJob, reinterpret_cast<GfxDeviceAsyncCommand::Arg*>(header),
                                header->jobFence);
    context.properties.CopyFrom(header->passContext.properties);
    return rt;
}
