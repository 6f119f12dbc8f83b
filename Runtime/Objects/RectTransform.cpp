/*
 * Lays out a rectangle in its parent from anchors, anchored position, size delta and pivot, one
 * axis at a time, in single precision with a double precision fallback. The result lands in two
 * places: the local position, which is where the pivot sits, and a cached rect measured from that
 * pivot. A changed input goes through DirtyRect, which updates the cache, passes a changed rect
 * down to child rect transforms and messages the game objects. In the other direction, a local
 * position moved from outside is turned back into an anchored position by OnTransformChanged.
 * Flags in the change mask keep these two directions from triggering each other.
 */
#include "Runtime/Objects/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectScriptHooks.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/AllowNameConversions.h"

namespace
{
/// The meta flag each of the five values carries in the type tree.
const TransferMetaFlags kRectValueMetaFlags = (TransferMetaFlags)0x200000;

// The receiver is cast to Object first and only then down to the rect transform. The int in the
// message is the change mask, matching the kInt type given at registration.
void TransformChangedHandler(void* receiver, int, MessageData& data)
{
    static_cast<UI::RectTransform*>(static_cast<Object*>(receiver))->OnTransformChanged(data.GetInt());
}

void SendToGameObject(Transform& transform, const MessageIdentifier& message)
{
    if (Orvel::GameObject* gameObject = transform.GetGameObjectPtr())
    {
        MessageData data;
        gameObject->SendMessageAny(message, data);
    }
}

/// The value held to the finite float range (NaN, which only non-finite input gives, stays).
float ToFloatRange(double value)
{
    const double limit = std::numeric_limits<float>::max();
    // Infinities are clamped as well. NaN fails both comparisons and so reaches the plain cast.
    return value < -limit ? (float)-limit : (value > limit ? (float)limit : (float)value);
}

/// Evaluates a formula of the rect values in single precision, as they are
/// stored. Finite values near the float limits can overflow there (and a sum
/// of opposite infinities gives NaN); the formula is then evaluated again in
/// double precision, where such values cannot overflow, and its result held to
/// the float range. Ordinary values give exactly the single-precision result.
template<class Formula>
float Finite(const Formula& formula)
{
    // Only the type of the argument matters: 0.0f selects float arithmetic and 0.0 selects double.
    // The formula may run twice, so it must have no side effects.
    const float single = formula(0.0f);
    return std::isfinite(single) ? single : ToFloatRange(formula(0.0));
}

/// (a + b) - c, as Finite evaluates it.
float SumMinus(float a, float b, float c)
{
    return Finite([=](auto precision) {
        using T = decltype(precision);
        // With a, b and c all 3e38, the float sum is infinite and stays so after the subtraction.
        // In double precision it is 6e38 - 3e38 = 3e38, which fits a float again.
        return (T(a) + T(b)) - T(c);
    });
}

/// a + (b - c), as Finite evaluates it.
float PlusDifference(float a, float b, float c)
{
    return Finite([=](auto precision) {
        using T = decltype(precision);
        // The subtraction comes first, so equal b and c leave a unchanged.
        return T(a) + (T(b) - T(c));
    });
}

/// One axis of the layout in the parent's space: the rect's start and size,
/// the position of its pivot, and its start relative to the pivot.
template<class T>
struct AxisLayout
{
    T min;
    T size;
    T pivotPosition;
    T minFromPivot;
};

// Worked example: a parent from -100 with size 200, anchors 0 and 1, anchored 0, size delta -20
// and pivot 0.5. The anchors lie at -100 and 100, so the size is 200 - 20 = 180, the start -100 +
// 10 = -90, the pivot position -90 + 90 = 0 and the start from the pivot -90.
template<class T>
AxisLayout<T> LayOutAxisIn(T parentMin, T parentSize, T anchorMin, T anchorMax, T anchored, T sizeDelta, T pivot)
{
    const T anchorMinPosition = parentMin + anchorMin * parentSize;
    const T anchorMaxPosition = parentMin + anchorMax * parentSize;
    AxisLayout<T> axis;
    // The size delta is added to the distance between the anchors. With equal anchors that
    // distance is 0 and the size delta is the size itself.
    axis.size = (anchorMaxPosition - anchorMinPosition) + sizeDelta;
    axis.min = anchorMinPosition + anchored - sizeDelta * pivot;
    axis.pivotPosition = axis.min + pivot * axis.size;
    axis.minFromPivot = axis.min - axis.pivotPosition;
    return axis;
}

/// One axis in single precision, or, when that overflows, in double precision
/// held to the float range (as Finite does for one formula).
AxisLayout<float> LayOutAxis(float parentMin, float parentSize, float anchorMin, float anchorMax, float anchored,
                             float sizeDelta, float pivot)
{
    const AxisLayout<float> single =
        LayOutAxisIn<float>(parentMin, parentSize, anchorMin, anchorMax, anchored, sizeDelta, pivot);
    // One overflowing member discards all four, so that the values of an axis come from the same
    // precision and fit together.
    if (std::isfinite(single.min) && std::isfinite(single.size) && std::isfinite(single.pivotPosition) &&
        std::isfinite(single.minFromPivot))
        return single;
    const AxisLayout<double> wide =
        LayOutAxisIn<double>(parentMin, parentSize, anchorMin, anchorMax, anchored, sizeDelta, pivot);
    return AxisLayout<float>{ToFloatRange(wide.min), ToFloatRange(wide.size), ToFloatRange(wide.pivotPosition),
                             ToFloatRange(wide.minFromPivot)};
}

struct Layout
{
    AxisLayout<float> x;
    AxisLayout<float> y;
};

/// The rect's layout in its parent's rect: the parent's cached rect when the
/// parent is a rect transform, else an empty one.
Layout LayOutInParent(UI::RectTransform& rect)
{
    Rectf parentRect;
    Transform* parent = rect.GetParent();
    // The class ID must match exactly. GetRect may have to lay out the parent first, which can
    // climb further up the hierarchy. With an empty parent rect the anchors have no effect: the
    // size equals the size delta and the pivot position equals the anchored position.
    if (parent != nullptr && parent->GetClassID() == ClassTraits_RectTransform::kClassID)
        parentRect = static_cast<UI::RectTransform*>(parent)->GetRect();
    Layout layout;
    layout.x = LayOutAxis(parentRect.x, parentRect.width, rect.m_AnchorMin.x, rect.m_AnchorMax.x,
                          rect.m_AnchoredPosition.x, rect.m_SizeDelta.x, rect.m_Pivot.x);
    layout.y = LayOutAxis(parentRect.y, parentRect.height, rect.m_AnchorMin.y, rect.m_AnchorMax.y,
                          rect.m_AnchoredPosition.y, rect.m_SizeDelta.y, rect.m_Pivot.y);
    return layout;
}
}

namespace
{
// While this is null, SmartReset changes nothing.
UI::SpriteFitSource gSpriteFitSource = nullptr;
}

void UI::SetSpriteFitSource(SpriteFitSource source)
{
    gSpriteFitSource = source;
}

UI::SpriteFitSource UI::GetSpriteFitSource()
{
    return gSpriteFitSource;
}

bool UI::CompareApproximately(float a, float b)
{
    // The tolerance is relative for large values and has a fixed floor for small ones; the two
    // meet at magnitude 80. At 1000 it is 0.001, at 10 it is 0.00008. NaN on either side compares
    // as different.
    const float threshold = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8e-5f);
    return std::fabs(a - b) < threshold;
}

bool UI::CompareApproximately(const Vector2f& a, const Vector2f& b)
{
    return CompareApproximately(a.x, b.x) && CompareApproximately(a.y, b.y);
}

// No layout happens here. The cached rect starts empty, which makes the first GetRect compute it.
UI::RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode), m_Rect()
{
    ResetValues();
    m_WantsTransformChanged = 1;
}

UI::RectTransform::~RectTransform()
{
}

void UI::RectTransform::InitializeClass()
{
    // Data stored under m_Position is accepted for the value that Transfer names
    // m_AnchoredPosition.
    RegisterAllowNameConversion("RectTransform", "m_Position", "m_AnchoredPosition");
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_RectTransform::kClassID, kTransformChanged,
                                              &TransformChangedHandler, MessageData::kInt);
}

void UI::RectTransform::CleanupClass()
{
}

// Gives a 100 by 100 rect centred on the middle of the parent. Only the inputs change; the cached
// rect and local position follow with the next layout.
void UI::RectTransform::ResetValues()
{
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0.0f, 0.0f);
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
}

void UI::RectTransform::Reset()
{
    Super::Reset();
    ResetValues();
}

void UI::RectTransform::CheckConsistency()
{
    Super::CheckConsistency();
    // One NaN or infinity would spread through the layout into the children. Finite values are not
    // limited: anchors outside 0 to 1 and negative size deltas stay as they are.
    for (Vector2f* value : {&m_AnchorMin, &m_AnchorMax, &m_AnchoredPosition, &m_SizeDelta, &m_Pivot})
    {
        ZeroIfNotFinite(value->x);
        ZeroIfNotFinite(value->y);
    }
}

void UI::RectTransform::SupportedMessagesDidChange(int mask)
{
    Super::SupportedMessagesDidChange(mask);
    // Set after the base call, so the flag ends up on whatever the base makes of the mask.
    m_WantsTransformChanged = 1;
}

void UI::RectTransform::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The layout comes before the scripts are asked to reapply driven properties, so that they
    // start from a current rect.
    DirtyRect();
    SendReapplyDrivenProperties();
}

void UI::RectTransform::Deactivate(Orvel::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // The removal message goes out only when this component alone is being destroyed, not for
    // other kinds of deactivation.
    if (operation == Orvel::kWillDestroySingleComponentDeactivate && GetGameObjectPtr() != nullptr)
    {
        MessageData data;
        BroadcastMessageAny(kOnRectTransformRemoved, data);
    }
    SendReapplyDrivenProperties();
}

void UI::RectTransform::SendReapplyDrivenProperties()
{
    SendReapplyDrivenPropertiesToScripts(*this);
}

// ---------------------------------------------------------------------------
// Layout

const Rectf& UI::RectTransform::GetRect()
{
    // An all-zero rect stands for "not computed yet". A rect that really is all zero is therefore
    // laid out again at each call. Through UpdateCachedRect this getter can also move the local
    // position and send a transform change.
    if (m_Rect.x == 0.0f && m_Rect.y == 0.0f && m_Rect.width == 0.0f && m_Rect.height == 0.0f)
        UpdateCachedRect();
    return m_Rect;
}

Rectf UI::RectTransform::CalculateRectInParentSpace()
{
    const Layout layout = LayOutInParent(*this);
    return Rectf(layout.x.min, layout.y.min, layout.x.size, layout.y.size);
}

// The layout decides x and y only; z is kept from the current local position.
Vector3f UI::RectTransform::CalculateLocalPosition()
{
    const Layout layout = LayOutInParent(*this);
    return Vector3f(layout.x.pivotPosition, layout.y.pivotPosition, m_LocalPosition.z);
}

// Returns bit 1 when the local position changed and bit 2 when the cached rect changed, 3 for
// both. Children are not touched; callers use bit 2 to decide whether they need a new layout.
int UI::RectTransform::UpdateCachedRect()
{
    const Layout layout = LayOutInParent(*this);
    const Vector3f position(layout.x.pivotPosition, layout.y.pivotPosition, m_LocalPosition.z);
    int result = 0;
    if (position.x != m_LocalPosition.x || position.y != m_LocalPosition.y || position.z != m_LocalPosition.z)
    {
        // The position is stored before the message, so handlers read the new one. The rect flag
        // in the mask makes OnTransformChanged ignore this move; without it, the layout's own
        // result would be taken for a move from outside.
        m_LocalPosition = position;
        m_PendingChangeMask |= kChangedPosition;
        // Without a game object there is nobody to tell.
        if (GetGameObjectPtr() != nullptr)
            SendTransformChanged(kChangedPosition | kChangedRect);
        result |= 1;
    }
    // The rect is relative to the pivot, not to the parent: size 100 with pivot 0.5 starts at -50.
    // Moving the transform alone thus leaves it unchanged.
    const Rectf rect(layout.x.minFromPivot, layout.y.minFromPivot, layout.x.size, layout.y.size);
    if (rect != m_Rect)
    {
        m_Rect = rect;
        result |= 2;
    }
    return result;
}

void UI::RectTransform::DirtyRect()
{
    // Children are laid out in this pivot-relative rect, so a change of position alone does not
    // concern them and ends here.
    if ((UpdateCachedRect() & 2) == 0)
        return;
    DirtyRectRecurse(*this);
    SendToGameObject(*this, kOnRectTransformDimensionsChange);
}

void UI::RectTransform::DirtyRectRecurse(Transform& parent)
{
    const size_t count = parent.GetChildrenCount();
    // Handlers run inside this loop and may change the hierarchy. The second test guards the index
    // when children disappear; children added beyond the initial count are not visited.
    for (size_t i = 0; i < count && i < parent.GetChildrenCount(); ++i)
    {
        Transform* child = parent.m_Children[i];
        // Nothing below a child of another class is visited: a rect transform there lays out in an
        // empty parent rect, which does not depend on this one.
        if (child == nullptr || child->GetClassID() != ClassTraits_RectTransform::kClassID)
            continue;
        RectTransform& rectChild = *static_cast<RectTransform*>(child);
        if ((rectChild.UpdateCachedRect() & 2) == 0)
            continue;
        // Descendants are updated and told before the child itself, so its handlers find the
        // subtree laid out.
        DirtyRectRecurse(rectChild);
        SendToGameObject(rectChild, kOnRectTransformDimensionsChange);
    }
}

void UI::RectTransform::OnTransformChanged(int mask)
{
    // A new parent means new anchor positions, so the anchored position is kept and the layout
    // redone, whatever other flags are set.
    if ((mask & kChangedParent) != 0)
    {
        DirtyRect();
        return;
    }
    // Only a move from outside passes. A mask with the rect flag comes from the layout itself.
    if ((mask & kChangedPosition) == 0 || (mask & (kChangedRect | kChangedSiblingOrder)) != 0)
        return;

    // The anchored position is shifted by the distance between the actual and the laid-out pivot.
    // If anchored 30 puts the pivot at -70 and the local position is set to -50, the new value is
    // -50 + 30 + 70 = 50.
    const Layout layout = LayOutInParent(*this);
    const Vector2f anchored(SumMinus(m_LocalPosition.x, m_AnchoredPosition.x, layout.x.pivotPosition),
                            SumMinus(m_LocalPosition.y, m_AnchoredPosition.y, layout.y.pivotPosition));
    // Rounding differences end here instead of altering the stored value a little with each move.
    if (CompareApproximately(anchored, m_AnchoredPosition))
        return;
    m_AnchoredPosition = anchored;
    DirtyRect();
}

// The corners run from the minimum x and y to maximum y, then maximum x, then back to minimum y,
// all in local space at z 0.
void UI::RectTransform::GetLocalCorners(Vector3f corners[4])
{
    const Rectf& rect = GetRect();
    corners[0] = Vector3f(rect.x, rect.y, 0.0f);
    corners[1] = Vector3f(rect.x, rect.y + rect.height, 0.0f);
    corners[2] = Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f);
    corners[3] = Vector3f(rect.x + rect.width, rect.y, 0.0f);
}

void UI::RectTransform::GetWorldCorners(Vector3f corners[4])
{
    GetLocalCorners(corners);
    for (int i = 0; i < 4; ++i)
        corners[i] = TransformPoint(corners[i]);
}

void UI::RectTransform::GetWorldSpace(Vector3f& position, Rectf& rect)
{
    // The rect is read first, because computing it can still move the local position. It stays in
    // local units, while the position is in world space.
    rect = GetRect();
    position = GetPosition();
}

void UI::RectTransform::SetWorldSpace(const Vector3f& position, const Rectf& rect)
{
    // The size correction below is relative to the cached size, which must therefore be current.
    UpdateCachedRect();
    // Only the width and height of the given rect are used. With size delta -20 and a current
    // width of 180, asking for 200 gives -20 + (200 - 180) = 0.
    m_SizeDelta.x = PlusDifference(m_SizeDelta.x, rect.width, m_Rect.width);
    m_SizeDelta.y = PlusDifference(m_SizeDelta.y, rect.height, m_Rect.height);
    UpdateCachedRect();

    // The move in the parent's space. World positions that overflowed to
    // infinity give no move to make (infinity minus infinity is NaN): the
    // anchored position then stays. A move whose terms overflow in single
    // precision is added in double precision and held to the float range.
    const Vector3f current = GetPosition();
    const Vector3f d = position - current;
    // Differences of finite floats cannot overflow in double precision, so these are non-finite
    // only when a position already was. The float differences in d may still overflow; the wide
    // sum below then replaces them.
    const double wideD[3] = { (double)position.x - current.x, (double)position.y - current.y,
                              (double)position.z - current.z };
    if (std::isfinite(wideD[0]) && std::isfinite(wideD[1]) && std::isfinite(wideD[2]))
    {
        Transform* parent = GetParent();
        const Matrix4x4f m = parent != nullptr ? parent->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
        float* anchored[2] = { &m_AnchoredPosition.x, &m_AnchoredPosition.y };
        for (int row = 0; row < 2; ++row)
        {
            // The move is a direction, so the matrix's translation column is left out. Only rows 0
            // and 1 are used, since the anchored position has no depth.
            const float single = *anchored[row] + (m.Get(row, 0) * d.x + m.Get(row, 1) * d.y + m.Get(row, 2) * d.z);
            if (std::isfinite(single))
            {
                *anchored[row] = single;
                continue;
            }
            const double wide = (double)*anchored[row] + ((double)m.Get(row, 0) * wideD[0] +
                                                          (double)m.Get(row, 1) * wideD[1] +
                                                          (double)m.Get(row, 2) * wideD[2]);
            // False only for NaN, in which case this axis keeps its anchored position.
            if (wide == wide)
                *anchored[row] = ToFloatRange(wide);
        }
    }
    DirtyRect();
}

void UI::RectTransform::SmartReset()
{
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    SpriteFit fit;
    if (gSpriteFitSource == nullptr || !gSpriteFitSource(*gameObject, fit))
        return;
    // Without a sprite the size delta becomes 1 by 1 and the pivot stays as it is.
    if (!fit.hasSprite)
    {
        if (!CompareApproximately(m_SizeDelta, Vector2f(1.0f, 1.0f)))
        {
            m_SizeDelta = Vector2f(1.0f, 1.0f);
            DirtyRect();
        }
        return;
    }

    const Vector2f size = fit.size;
    if (!CompareApproximately(size, m_SizeDelta))
    {
        m_SizeDelta = size;
        DirtyRect();
    }
    // The pivot is a fraction of the size, so a zero size would divide by zero.
    if (size.x == 0.0f || size.y == 0.0f)
        return;
    const AABB& bounds = fit.bounds;
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    // Places the pivot at the origin of the bounds' space, as a fraction from their minimum. With
    // centre 1, extent 4 and size 8 the minimum is -3, giving 3 / 8 = 0.375.
    const Vector2f pivot(-(c.x - e.x) / size.x, -(c.y - e.y) / size.y);
    if (!CompareApproximately(pivot, m_Pivot))
    {
        m_Pivot = pivot;
        DirtyRect();
    }
}

// ---------------------------------------------------------------------------
// Script setters

void UI::RectTransform::SetValue(Vector2f& field, const Vector2f& value)
{
    // Changes within the tolerance are dropped, not stored: setting an anchor from 0.5 to 0.50005
    // does nothing.
    if (CompareApproximately(field, value))
        return;
    field = value;
    DirtyRect();
}

void UI::RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetValue(m_AnchorMin, value);
}

void UI::RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetValue(m_AnchorMax, value);
}

void UI::RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetValue(m_AnchoredPosition, value);
}

void UI::RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetValue(m_SizeDelta, value);
}

void UI::RectTransform::SetPivot(const Vector2f& value)
{
    SetValue(m_Pivot, value);
}

// ---------------------------------------------------------------------------
// Serialization

template<class TransferFunction>
void UI::RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The five values hold no object references, so a pass that remaps references needs only the
    // base.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    // The names are the keys of the stored data. The cached rect is not transferred here;
    // AwakeFromLoad computes it again.
    transfer.Transfer(m_AnchorMin, "m_AnchorMin", kRectValueMetaFlags);
    transfer.Transfer(m_AnchorMax, "m_AnchorMax", kRectValueMetaFlags);
    transfer.Transfer(m_AnchoredPosition, "m_AnchoredPosition", kRectValueMetaFlags);
    transfer.Transfer(m_SizeDelta, "m_SizeDelta", kRectValueMetaFlags);
    transfer.Transfer(m_Pivot, "m_Pivot", kRectValueMetaFlags);
}

IMPLEMENT_OBJECT_CLASS(UI::RectTransform, RectTransform)
IMPLEMENT_OBJECT_SERIALIZE(UI::RectTransform)
