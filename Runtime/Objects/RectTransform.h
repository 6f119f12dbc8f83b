#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/Transform.h"

namespace UI
{
/// A transform laid out in a rectangle of its parent (class 224, sealed). This
/// is the part game objects rely on; the layout comes with the rect-transform code.
class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform, Transform)
    DECLARE_OBJECT_SERIALIZE()
public:
    RectTransform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RectTransform() override;

    static void InitializeClass();
    static void CleanupClass();

    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    void SetAnchoredPositionWithoutNotification(const Vector2f& position) { m_AnchoredPosition = position; }
    /// Flags the rect for recalculation.
    void DirtyRect() { m_RectDirty = true; }
    bool IsRectDirty() const { return m_RectDirty; }

    /// The world position and world rect kept across a re-parenting. Until
    /// the layout exists: the world position and an empty rect.
    void GetWorldSpace(Vector3f& position, Rectf& rect) const;
    /// Restores what GetWorldSpace captured. Until the layout exists: nothing.
    void SetWorldSpace(const Vector3f& position, const Rectf& rect);

private:
    Vector2f m_AnchoredPosition;
    bool m_RectDirty;
};
}
