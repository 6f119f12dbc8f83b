#pragma once

// The camera component that draws every enabled GUI element over the camera's
// image and finds the element under a screen point (class 92). All elements
// of the process live in one set; each camera with an enabled layer draws
// those whose layer its culling mask accepts.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/legacy-gui/DelayedSet.h"
#include "Runtime/legacy-gui/GUIElement.h"

/// Orders element references by instance ID.
struct GUIElementByInstanceID
{
    bool operator()(const PPtr<GUIElement>& a, const PPtr<GUIElement>& b) const
    {
        return a.GetInstanceID() < b.GetInstanceID();
    }
};
typedef delayed_set<PPtr<GUIElement>, GUIElementByInstanceID> GUIElementSet;

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUILayer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUILayer() override;

    /// Creates the element set and lets cameras draw their layers.
    static void InitializeClass();
    /// Destroys the set; cameras draw no layer afterwards.
    static void CleanupClass();

    void AddToManager() override {}
    void RemoveFromManager() override {}

    /// Applies the set's pending changes and draws the elements for the layer's camera, back to front.
    void RenderGUILayer();
    /// The element under screenPoint (pixels) nearest the front, or null; pending changes are not applied.
    GUIElement* HitTest(const Vector2f& screenPoint);

    /// The elements of every layer (the set exists between class initialisation and clean-up).
    static GUIElementSet* ms_GUIElements;
};

/// Whether a's transform has a smaller local z than b's.
bool SortGUIByDepth(GUIElement* a, GUIElement* b);
