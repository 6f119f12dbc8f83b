/*
 * Holds the process-wide element set and, for the camera on the layer's own game object, draws the
 * elements or finds the one under a point. InitializeClass creates the set and installs the hook
 * that leads to RenderGUILayer. Elements enter and leave through queued requests, which
 * RenderGUILayer applies before it walks the set. Both drawing and hit testing go by the
 * transform's local z, where a larger value is nearer the front.
 */
#include "Runtime/legacy-gui/GUILayer.h"

#include <algorithm>
#include <limits>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRender.h"

GUIElementSet* GUILayer::ms_GUIElements = nullptr;

namespace
{
/// Elements on this layer are drawn but never hit.
const int kGUIIgnoreRaycastLayer = 2;

float GUIElementLocalDepth(const GUIElement& element)
{
    const Orvel::GameObject* gameObject = element.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    // Local z ignores the parents' positions. An element without a game object or transform sits
    // at depth 0.
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

bool GUIElementInMask(const GUIElement& element, uint32_t mask)
{
    const Orvel::GameObject* gameObject = element.GetGameObjectPtr();
    // The & 31 keeps the shift within the 32 bits of the mask; layer 5 tests the bit of value 32.
    // An element without a game object is in no mask.
    return gameObject != nullptr && ((mask >> (gameObject->GetLayer() & 31)) & 1u) != 0;
}

Camera* GUILayerCamera(const GUILayer& layer)
{
    const Orvel::GameObject* gameObject = layer.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}

/// What the camera calls for its enabled GUI layer.
void RenderGUILayerOfCamera(Behaviour& layer)
{
    // The cast is unchecked, so the hook may be called with a GUILayer only.
    static_cast<GUILayer&>(layer).RenderGUILayer();
}
}

GUILayer::GUILayer(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GUILayer::~GUILayer()
{
}

void GUILayer::InitializeClass()
{
    if (ms_GUIElements == nullptr)
        ms_GUIElements = ORVEL_NEW(GUIElementSet, kMemBaseObject)();
    SetRenderGUILayerHook(&RenderGUILayerOfCamera);
}

void GUILayer::CleanupClass()
{
    // The hook goes first, so that no camera is led to a layer once the set is destroyed.
    SetRenderGUILayerHook(nullptr);
    ORVEL_DELETE(ms_GUIElements, kMemBaseObject);
    ms_GUIElements = nullptr;
}

bool SortGUIByDepth(GUIElement* a, GUIElement* b)
{
    // The comparison is strict, as std::stable_sort requires. Neither pointer is checked;
    // RenderGUILayer leaves nulls out before sorting.
    return GUIElementLocalDepth(*a) < GUIElementLocalDepth(*b);
}

void GUILayer::RenderGUILayer()
{
    if (ms_GUIElements == nullptr)
        return;
    GUIElementSet& elements = *ms_GUIElements;
    // The set is shared, so the first layer to draw applies the changes for all layers. Requests
    // queued while elements draw wait for the next call, which keeps the walk below undisturbed.
    elements.apply_delayed();
    if (elements.empty())
        return;
    Camera* camera = GUILayerCamera(*this);
    if (camera == nullptr)
        return;

    dynamic_array<GUIElement*> sorted(kMemTempAlloc);
    sorted.reserve(elements.size());
    for (const PPtr<GUIElement>& reference : elements)
    {
        // A reference that no longer resolves to an object is left out of this draw but stays in
        // the set.
        if (GUIElement* element = reference)
            sorted.push_back(element);
    }
    // Stable, so that elements of equal depth keep the set's order from frame to frame.
    std::stable_sort(sorted.begin(), sorted.end(), SortGUIByDepth);

    const uint32_t cullingMask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetCameraRect(true);
    GfxDevice& device = GetGfxDevice();
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    for (GUIElement* element : sorted)
    {
        if (GUIElementInMask(*element, cullingMask))
            element->RenderGUIElement(cameraRect);
    }
    // Puts back the setting read before the loop; a return added in between would leave sRGB
    // writing off for later drawing.
    device.SetSRGBWrite(sRGBWrite);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    Camera* camera = GUILayerCamera(*this);
    const ScreenManager* screen = GetScreenManagerPtr();
    if (camera == nullptr || screen == nullptr || ms_GUIElements == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
    // Written so that a NaN coordinate is outside too.
    if (!(viewport.x >= 0.0f && viewport.x < 1.0f && viewport.y >= 0.0f && viewport.y < 1.0f))
        return nullptr;
    const Rectf cameraRect = camera->GetCameraRect(true);
    const Vector2f point(viewport.x * (float)screen->GetWidth(), viewport.y * (float)screen->GetHeight());
    // Clears the bit of value 4, so a mask of all ones becomes 0xFFFFFFFB.
    const uint32_t hitMask = camera->GetCullingMask() & ~(1u << kGUIIgnoreRaycastLayer);

    GUIElement* best = nullptr;
    float bestDepth = -std::numeric_limits<float>::infinity();
    for (const PPtr<GUIElement>& reference : *ms_GUIElements)
    {
        GUIElement* element = reference;
        if (element == nullptr || !GUIElementInMask(*element, hitMask) || !element->HitTest(point, cameraRect))
            continue;
        const float depth = GUIElementLocalDepth(*element);
        // Strictly greater, so among hits of equal depth the first in the set's order, the lowest
        // instance ID, is kept.
        if (depth > bestDepth)
        {
            best = element;
            bestDepth = depth;
        }
    }
    return best;
}

/// Only the behaviour's fields, under the layer's own type name.
template<class TransferFunction>
void GUILayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(GUILayer, GUILayer)
IMPLEMENT_OBJECT_SERIALIZE(GUILayer)
