#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"

namespace UI
{
/// Whether two rect-transform values are close enough not to be stored again:
/// |a - b| < max(1e-6 x max(|a|, |b|), 8e-5), in single precision.
bool CompareApproximately(float a, float b);
/// Both components approximately equal.
bool CompareApproximately(const Vector2f& a, const Vector2f& b);

/// What a smart reset fits a rect transform to: the sprite of the sprite
/// renderer on its game object.
struct SpriteFit
{
    /// Whether the renderer shows a sprite; without one the rect becomes 1 by 1.
    bool hasSprite = false;
    /// The sprite's size in world units (its rect over its pixels per unit).
    Vector2f size = Vector2f(0.0f, 0.0f);
    /// The sprite's bounds.
    AABB bounds;
};
/// Fills fit from the sprite renderer on the game object; false when it has none.
typedef bool (*SpriteFitSource)(Orvel::GameObject& gameObject, SpriteFit& fit);
/// The sprite renderer installs its source in its class initialisation and
/// takes it away in its clean-up; without one (null) a smart reset changes
/// nothing, as on a game object without a sprite renderer.
void SetSpriteFitSource(SpriteFitSource source);
SpriteFitSource GetSpriteFitSource();

/// The transform of user-interface objects (class 224, sealed): a rectangle
/// placed in its parent's rectangle by two anchors, a size delta, a pivot and
/// an anchored position. The rectangle (relative to the pivot) and the x and y
/// of the local position are kept in step with those values; a change runs
/// down to every rect-transform descendant, and each one whose rectangle
/// changed hears kOnRectTransformDimensionsChange, deepest first. Moving the
/// local position through the plain transform interface moves the anchored
/// position back. Main thread only.
class RectTransform : public Transform
{
    DECLARE_OBJECT_CLASS(RectTransform, Transform)
    DECLARE_OBJECT_SERIALIZE()
public:
    RectTransform(MemLabelIdentifier label, ObjectCreationMode mode);
    ~RectTransform() override;

    static void InitializeClass();
    static void CleanupClass();

    /// The transform's awake, then DirtyRect and the managed driven-property call.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    /// The transform's repair; infinite or NaN values read from a file become 0.
    void CheckConsistency() override;
    /// The transform's reset, then the default anchors, position, size and pivot.
    void Reset() override;
    /// Fits the size (and pivot) to the sprite of a SpriteRenderer on the game object.
    void SmartReset() override;
    /// Always keeps kTransformChanged coming.
    void SupportedMessagesDidChange(int mask) override;
    /// Operation 1 broadcasts kOnRectTransformRemoved; every operation makes the managed call.
    void Deactivate(Orvel::DeactivateOperation operation) override;

    // Driven properties keep nothing.
    void SetDrivenByObject(PPtr<Object>) {}
    void SetDrivenProperties(int) {}
    PPtr<Object> GetDrivenByObject() const { return PPtr<Object>(); }
    int GetDrivenProperties() const { return 0; }

    /// The cached rect (relative to the pivot), computed first when all four values are 0.
    const Rectf& GetRect();
    /// The rectangle in the parent's local space.
    Rectf CalculateRectInParentSpace();
    /// The local position the values imply (z stays as it is).
    Vector3f CalculateLocalPosition();
    /// Brings the local position and the cached rect in step: bit 1 when the
    /// position changed, bit 2 when the rect changed.
    int UpdateCachedRect();
    /// UpdateCachedRect; when the rect changed, the rect-transform descendants
    /// follow and then this game object hears kOnRectTransformDimensionsChange.
    void DirtyRect();
    /// UpdateCachedRect on every rect-transform child of parent, recursing
    /// below each whose rect changed; plain transforms stop the walk.
    static void DirtyRectRecurse(Transform& parent);
    /// The handler of kTransformChanged (mask: the change bits).
    void OnTransformChanged(int mask);

    /// The four corners of the rect in local space (z 0), from the lower left clockwise.
    void GetLocalCorners(Vector3f corners[4]);
    /// The local corners through TransformPoint.
    void GetWorldCorners(Vector3f corners[4]);
    /// The world position and rect, kept across a change of parent.
    void GetWorldSpace(Vector3f& position, Rectf& rect);
    /// Restores what GetWorldSpace gave: the size, then the position.
    void SetWorldSpace(const Vector3f& position, const Rectf& rect);

    /// Calls the managed RectTransform.SendReapplyDrivenProperties with this
    /// transform when the scripting manager exists.
    void SendReapplyDrivenProperties();

    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    /// The script interface's setters: both components are stored, and the
    /// rect dirtied, unless both are approximately equal to the current ones.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    void SetAnchoredPositionWithoutNotification(const Vector2f& position) { m_AnchoredPosition = position; }

    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    /// The cached rect relative to the pivot; all zero until computed.
    Rectf m_Rect;

private:
    void SetValue(Vector2f& field, const Vector2f& value);
    void ResetValues();
};
}
