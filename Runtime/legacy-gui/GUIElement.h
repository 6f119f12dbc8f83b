#pragma once

// The common base of the screen-space GUI elements a camera's GUI layer draws
// over its image (class 133, abstract): a behaviour that is in the layer's
// global element set while it is enabled and its game object active.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour)
public:
    GUIElement(MemLabelIdentifier label, ObjectCreationMode mode);
    ~GUIElement() override;

    /// Asks the GUI layer's set to take the element in (from its next draw).
    void AddToManager() override;
    /// Asks the set to let the element go.
    void RemoveFromManager() override;

    /// Draws the element for a camera whose pixel rectangle is cameraRect.
    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    /// The element's rectangle in pixels, relative to cameraRect's origin.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    /// Whether point lies in GetScreenRect(cameraRect), edges at the minimum included, at the maximum excluded.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};
