// Drawing canvases: overlays straight through the device, camera and world
// canvases as one intermediate renderer per batch; the manager's loops over
// its canvases; the default UI material.

#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/RenderRecords/BuiltinSlots.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"

namespace
{
// Created by the first GetDefaultUIMaterial call that succeeds and shared by later callers.
Orvel::Material* gUIMaterial = nullptr;

// Overlays use 8, the camera and world passes 4, and both go into the same shared property. Each
// pass therefore sets its value before walking the canvases, or it would draw with the one left by
// the previous pass.
void SetGUIZTestMode(float mode)
{
    static Lumora::FastPropertyName name("orvel_GUIZTestMode");
    // Written a few times a frame into the shared sheet: where it was found last time is looked at first.
    static int hint = -1;
    g_SharedPassContext->properties.SetFloatWithHint(name.index, mode, hint);
}

// Wraps the ID a batch stores without resolving it to a material here.
PPtr<Orvel::Material> MaterialPPtr(int32_t instanceID)
{
    PPtr<Orvel::Material> material;
    material.SetInstanceID(instanceID);
    return material;
}

bool IsActiveAndEnabledCamera(Camera* camera)
{
    return camera != nullptr && camera->GetEnabled() && camera->IsActive();
}
}

Orvel::Material* UI::GetDefaultUIMaterial()
{
    if (gUIMaterial == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("UI/Default") : nullptr;
        // Without a script mapper the shader passed here is null. If no material results,
        // gUIMaterial stays null and the next call tries again.
        gUIMaterial = Orvel::Material::CreateMaterial(shader, 61, false);
        if (gUIMaterial != nullptr)
            gUIMaterial->SetName("Default UI Material");
    }
    return gUIMaterial;
}

// Packs layer and order so that a plain unsigned comparison sorts by layer first. Flipping the top
// bit puts negative layers below positive ones, and adding 32768 maps the order to 0..65535, which
// fits the low half. Layer 0, order 0 gives 0x80008000; layer -1, order 5 gives 0x7FFF8005 and
// sorts before it.
uint32_t UI::CanvasBatchSortKey(int sortingLayerValue, int16_t sortingOrder)
{
    return (((uint32_t)sortingLayerValue << 16) ^ 0x80000000u) | (uint32_t)((int32_t)sortingOrder + 32768);
}

// Must run before the batches or their buffers are read, as the jobs may still be writing them.
// The job ID is zeroed once handled, so a repeated call doesn't pass it to the device again.
void UI::Canvas::CompleteBatchJobs()
{
    if (!m_Batches.fence.IsEmpty())
        CompleteFenceInternal(m_Batches.fence);
    if (m_Batches.geometryJobID != 0 && IsGfxDevice())
    {
        GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobID);
        m_Batches.geometryJobID = 0;
    }
}

// Draws the batches in order. A batch marked as a nested canvas is a placeholder for the next
// entry of m_NestedCanvases, so the batches A, nested, B draw A, then the whole nested canvas,
// then B.
void UI::Canvas::RenderOverlays()
{
    CompleteBatchJobs();
    // A canvas without batches has no placeholders either, so its nested canvases are drawn here
    // directly.
    if (m_Batches.batches.empty())
    {
        std::vector<Canvas*> nested = m_NestedCanvases;
        for (Canvas* canvas : nested)
            canvas->RenderOverlays();
        return;
    }
    size_t cursor = 0;
    for (const Batch& batch : m_Batches.batches)
    {
        if (batch.isNestedCanvas && cursor < m_NestedCanvases.size())
        {
            m_NestedCanvases[cursor++]->RenderOverlays();
            continue;
        }
        GfxDevice& device = GetGfxDevice();
        // Set for each batch and not once before the loop, because a nested canvas drawn in
        // between leaves its own projection on the device.
        device.SetProjectionMatrix(GetProjectionMatrix());
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        DrawRawMesh(batch, m_Batches.vertexBuffer, m_Batches.indexBuffer);
    }
}

// The sub-batches, stride and vertex declaration come from this canvas's m_Batches, so the buffers
// passed in must belong to the same canvas.
void UI::Canvas::DrawRawMesh(const Batch& batch, GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer)
{
    PPtr<Object> object;
    object.SetInstanceID(batch.material);
    Object* resolved = object;
    // The ID may no longer resolve, or may name another kind of object, so the class is tested
    // before the cast. Without a material the batch is skipped.
    Orvel::Material* material = resolved != nullptr && resolved->IsDerivedFrom(ClassTraits_Material::kClassID)
                                    ? static_cast<Orvel::Material*>(resolved)
                                    : nullptr;
    if (material == nullptr || vertexBuffer == nullptr || indexBuffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const int passes = material->GetShader() != nullptr ? material->GetPassCount() : 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        // A null result means the pass can't be drawn with, so the loop moves on to the next one.
        const ChannelAssigns* channels = material->SetPassSlow(pass, *g_SharedPassContext);
        if (channels == nullptr)
            continue;
        for (int i = 0; i < batch.subBatchCount; ++i)
        {
            // Sub-batches lie in one array shared by all batches: a first index of 4 and a count
            // of 3 draw entries 4, 5 and 6.
            const SubBatch& subBatch = m_Batches.subBatches[batch.firstSubBatch + i];
            if (subBatch.properties != nullptr)
                device.SetShaderPropertiesShared(*subBatch.properties);
            VertexStreamSource stream = {vertexBuffer, m_Batches.vertexStride, 0};
            device.DrawBuffers(indexBuffer, &stream, 1, &subBatch.range, 1, m_Batches.vertexDeclaration, *channels);
        }
    }
}

// index is passed by reference and runs on through nested canvases and from one canvas to the
// next, so later batches get higher numbers. force skips the test for an active, enabled camera; a
// null camera skips it as well.
void UI::Canvas::EmitWorldGeometry(Camera* camera, uint16_t& index, bool force)
{
    CompleteBatchJobs();
    if (camera != nullptr && !force && !IsActiveAndEnabledCamera(camera))
        return;
    if (m_Batches.batches.empty())
        return;
    Orvel::GameObject* go = GetGameObjectPtr();
    const int layer = go != nullptr ? go->GetLayer() : 0;
    Matrix4x4f localToWorld;
    localToWorld.SetIdentity();
    Orvel::GameObject* rootGo = GetRootCanvas()->GetGameObjectPtr();
    if (rootGo != nullptr && rootGo->QueryComponentTransform() != nullptr)
        localToWorld = rootGo->GetComponentTransform().GetLocalToWorldMatrix();
    size_t cursor = 0;
    for (const Batch& batch : m_Batches.batches)
    {
        if (batch.isNestedCanvas && cursor < m_NestedCanvases.size())
        {
            m_NestedCanvases[cursor++]->EmitWorldGeometry(camera, index, force);
            continue;
        }
        ++index;
        DrawIntermediateRenderer(batch, localToWorld, layer, camera, index);
    }
}

void UI::Canvas::DrawIntermediateRenderer(const Batch& batch, Matrix4x4f localToWorld, int layer, Camera* camera,
                                          uint16_t index)
{
    // Bounds, sorting layer and sorting order are all taken from this canvas, so a nested canvas
    // without its own ordering sorts together with the one it follows.
    Canvas* order = GetOrderOverrideCanvas();
    const MinMaxAABB bounds = order->EncapsulateChildrenMeshBounds();
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite inverted bounds are the empty state, with no mesh to enclose. Computing a centre
    // from them would give no usable number, so nothing is emitted.
    if (bounds.m_Min == Vector3f(inf, inf, inf) || bounds.m_Max == Vector3f(-inf, -inf, -inf))
        return;
    // Turns minimum and maximum into centre and half size: 2 and 10 on one axis become centre 6
    // and extent 4.
    const AABB box((bounds.m_Min + bounds.m_Max) * 0.5f, (bounds.m_Max - bounds.m_Min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = AddCanvasIntermediateRenderer(
        m_Batches.vertexBuffer, m_Batches.vertexDeclaration, m_Batches.vertexStride, m_Batches.indexBuffer,
        localToWorld, index, box, MaterialPPtr(batch.material), layer, kShadowCastingOff, false, camera);
    if (renderer == nullptr)
        return;
    TagManager* tags = static_cast<TagManager*>(GetManagerPtrFromContext(ManagerContext::kTagManager));
    const int layerValue = tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(order->m_SortingLayerID) : 0;
    renderer->m_SortingKey = CanvasBatchSortKey(layerValue, order->m_SortingOrder);
    for (int i = 0; i < batch.subBatchCount; ++i)
    {
        const SubBatch& subBatch = m_Batches.subBatches[batch.firstSubBatch + i];
        renderer->AddSubBatch(subBatch.range, subBatch.properties);
    }
}

void UI::CanvasManager::RenderOverlays(int displayIndex)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    const Rectf screenRect(0.0f, 0.0f, screen != nullptr ? (float)screen->GetWidth() : 0.0f,
                           screen != nullptr ? (float)screen->GetHeight() : 0.0f);
    RectT<int> viewport = RectfToRectInt(screenRect);
    ApplyViewportOffsetIfNeeded(device, viewport);
    device.SetViewport(viewport);
    // Taken from the viewport after the offset step, so the shader parameters match the area
    // really drawn to. A width of 1920 gives about 1.00052 as the third component.
    const float w = (float)viewport.width, h = (float)viewport.height;
    const int slot = GetBuiltinVectorSlot("_ScreenParams");
    if (slot >= 0)
        device.GetBuiltinParamValues().SetVectorParam(slot, Vector4f(w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h));
    SetGUIZTestMode(8.0f);
    // The loop walks a copy, so a change to m_Canvases while drawing can't invalidate the
    // iteration. List order is render order, so later canvases are drawn on top.
    std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetTargetDisplay() == displayIndex && canvas->GetRenderMode() == Canvas::kScreenSpaceOverlay)
            canvas->RenderOverlays();
}

// World canvases are emitted with a null camera, which ties them to no particular one. The batch
// numbering starts again at 0 for this pass.
void UI::CanvasManager::EmitWorldGeometry()
{
    SetGUIZTestMode(4.0f);
    uint16_t index = 0;
    std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == Canvas::kWorldSpace)
            canvas->EmitWorldGeometry(nullptr, index, false);
}

void UI::CanvasManager::EmitScreenSpaceCamerasGeometry()
{
    SetGUIZTestMode(4.0f);
    uint16_t index = 0;
    std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
        if (canvas->GetRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->EmitWorldGeometry((Camera*)canvas->GetCamera(), index, false);
}

// Serves a camera rendered on its own: world canvases are emitted for it, and screen-space-camera
// canvases just when it is their camera.
void UI::CanvasManager::EmitGeometryForCamera(Camera* camera)
{
    SetGUIZTestMode(4.0f);
    uint16_t index = 0;
    std::vector<Canvas*> canvases = m_Canvases;
    for (Canvas* canvas : canvases)
    {
        const Canvas::RenderMode mode = canvas->GetRenderMode();
        if (mode == Canvas::kWorldSpace ||
            (mode == Canvas::kScreenSpaceCamera && (Camera*)canvas->GetCamera() == camera))
            canvas->EmitWorldGeometry(camera, index, true);
    }
}
