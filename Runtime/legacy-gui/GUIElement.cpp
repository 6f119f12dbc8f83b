/*
 * Queues the element's reference for the GUI layer's shared set, or queues its removal, and
 * hit-tests points against the rectangle that the derived class computes.
 */
#include "Runtime/legacy-gui/GUIElement.h"

#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/legacy-gui/GUILayer.h"

GUIElement::GUIElement(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

GUIElement::~GUIElement()
{
}

void GUIElement::AddToManager()
{
    // Without a set, before InitializeClass or after CleanupClass, the request is dropped.
    if (GUILayer::ms_GUIElements != nullptr)
        GUILayer::ms_GUIElements->add_delayed(PPtr<GUIElement>(this));
}

void GUIElement::RemoveFromManager()
{
    if (GUILayer::ms_GUIElements != nullptr)
        GUILayer::ms_GUIElements->remove_delayed(PPtr<GUIElement>(this));
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    // A rectangle of zero or negative size contains no point.
    return r.x <= point.x && point.x < r.x + r.width && r.y <= point.y && point.y < r.y + r.height;
}

IMPLEMENT_OBJECT_CLASS(GUIElement, GUIElement)
