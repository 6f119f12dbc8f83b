// The Transform's spatial state (local and world pose, Euler angles, rotation
// about an axis), its cached world matrix and the space conversions.
//
// Conventions: quaternions compose by the Hamilton product, a vector is
// rotated by the matrix QuaternionToMatrix builds (nothing is normalised on
// the way), the conjugate is the inverse rotation, and matrices are column
// major with a world matrix being the father's world matrix times the local one.

#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/VectorOps.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Two scale components closer than this count as equal when classifying a scale.
const float kScaleTypeTolerance = 0.0001f;
// π/180, 2π, 2π − 0.0001 and 180/π as floats.
const float kDegreesToRadians = 0.017453294f;
const float kTwoPi = 6.2831855f;
const float kTwoPiMinusTolerance = 6.2830853f;
const float kRadiansToDegrees = 57.29578f;
// Rounding noise just below zero is left alone: −0.00005 radians becomes about −0.003 degrees, not
// 359.997.
const float kNegativeAngleTolerance = -0.0001f;
// The squared distance beyond which a deferred write is stored.
const float kDeferredSqrDistance = Vector3f::epsilon * Vector3f::epsilon;

// The bits that accumulate by OR. The odd-negative bit is left out because it follows parity
// instead.
const int kScaleBits = Transform::kUniformScaleTransform | Transform::kNonUniformScaleTransform;

/// v rotated by q through the rotation matrix of q, which assumes nothing beyond a unit quaternion.
inline Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    // The factor 2 of the rotation matrix is folded in here. For a quarter turn about z, zz and wz
    // are both 1, so (1, 0, 0) becomes (0, 1, 0).
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
    const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    return Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                    (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
                    (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z);
}

// A scale of 4 gives 0.25, but a collapsed axis gives 0, so inverse conversions flatten that axis
// instead of producing infinities.
inline float InverseScaleComponent(float s)
{
    return std::fabs(s) > Vector3f::epsilon ? 1.0f / s : 0.0f;
}

inline Vector3f InverseScale(const Vector3f& s)
{
    return Vector3f(InverseScaleComponent(s.x), InverseScaleComponent(s.y), InverseScaleComponent(s.z));
}

/// Adds a level's scale class to an accumulated one: the scale bits are ORed,
/// the odd-negative bit is XORed (its parity over the levels).
inline int CombineTransformType(int accumulated, int level)
{
    // Two mirrored levels cancel out: the odd-negative bit set in both is cleared by the XOR.
    return ((accumulated | level) & kScaleBits) | ((accumulated ^ level) & Transform::kOddNegativeScaleTransform);
}

/// A non-uniform scale anywhere makes the whole non-uniform.
inline int FinishTransformType(int type)
{
    // After the OR both scale bits may be set, for instance with a uniform father above a
    // non-uniform child. Clearing the uniform bit keeps the two exclusive.
    if ((type & Transform::kNonUniformScaleTransform) != 0)
        type &= ~Transform::kUniformScaleTransform;
    return type;
}

/// The rotation of angle radians about axis (not normalised).
inline Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    // A quaternion holds half the angle: half a turn about z is (0, 0, 1, 0). The axis length goes
    // straight into the vector part, so a non-unit axis changes the angle even if the result is
    // normalised later.
    const float halfSin = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * halfSin, axis.y * halfSin, axis.z * halfSin, std::cos(radians * 0.5f));
}

/// rotation(q)·diag(s).
Matrix3x3f RotationAndScale(const Quaternionf& q, const Vector3f& s)
{
    Matrix3x3f m;
    QuaternionToMatrix(q, m);
    m.Scale(s);
    return m;
}

/// Stops a walk up the fathers after more steps than there are Transforms.
class FatherWalkGuard
{
public:
    // With n live Transforms the guard grants n steps, which is enough for a chain without a loop
    // even when the walk counts its starting Transform. It keeps a reference, so start must
    // outlive it.
    explicit FatherWalkGuard(const Transform& start) : m_Start(start), m_StepsLeft(Transform::GetLiveTransformCount()) {}
    /// False, after reporting once, when the walk has met a loop.
    bool Step()
    {
        if (--m_StepsLeft >= 0)
            return true;
        m_Start.ReportHierarchyLoop();
        return false;
    }

private:
    const Transform& m_Start;
    int m_StepsLeft;
};

/// The father's InverseTransformPoint (withPosition) or InverseTransformVector, from the root down.
Vector3f InverseTransformRecursive(const Transform& t, const Vector3f& value, bool withPosition, int depthLeft)
{
    // Reached only on a loop; the value is handed back unconverted and the levels below still
    // apply their part.
    if (depthLeft <= 0)
    {
        t.ReportHierarchyLoop();
        return value;
    }
    // The father's part is undone first because it was applied last on the way to world space.
    Vector3f q = t.m_Father != nullptr ? InverseTransformRecursive(*t.m_Father, value, withPosition, depthLeft - 1) : value;
    // Each level is undone in reverse: move, rotation, scale. With local position 1, scale 2 and
    // no rotation, 5 becomes 4 and then 2.
    if (withPosition)
        q = q - t.m_LocalPosition;
    q = Rotate(Conjugate(t.m_LocalRotation), q);
    if (t.m_LocalTransformType != Transform::kNoScaleTransform)
        q = Scale(q, InverseScale(t.m_LocalScale));
    return q;
}
}

// Shifts by at most one turn, so the input should lie within one turn of the target range. −π/2
// becomes 270 degrees; 6.2831, a hair below a full turn, becomes about −0.005 instead of 359.995.
Vector3f WrapEulerRadiansToDegrees(const Vector3f& radians)
{
    Vector3f degrees;
    for (int i = 0; i < 3; ++i)
    {
        float angle = radians[i];
        if (angle < kNegativeAngleTolerance)
            angle += kTwoPi;
        else if (angle > kTwoPiMinusTolerance)
            angle -= kTwoPi;
        degrees[i] = angle * kRadiansToDegrees;
    }
    return degrees;
}

// ---------------------------------------------------------------------------
// Local state

void Transform::Reset()
{
    Super::Reset();
    m_LocalRotation = Quaternionf::identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    RecalculateTransformType();
    // The cache and the changed flag are set directly, since the notice below is sent only when
    // there is a game object.
    m_WorldMatrixCacheValid = false;
    m_HasChanged = true;
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kChangedScale | kChangedRotation | kChangedPosition);
}

// Derives the scale class that the matrix and inverse code use to skip scaling, so it must be
// rerun whenever m_LocalScale is stored. (1, 1, 1) is no scale and (2, 2, 2) uniform, while (−1,
// −1, −1) counts as non-uniform and odd-negative.
void Transform::RecalculateTransformType()
{
    const Vector3f& s = m_LocalScale;
    int type;
    if (std::fabs(s.x - s.y) <= kScaleTypeTolerance && std::fabs(s.y - s.z) <= kScaleTypeTolerance)
    {
        // The components are already known to be nearly equal, so x stands for all three.
        if (std::fabs(s.x - 1.0f) <= kScaleTypeTolerance)
            type = kNoScaleTransform;
        else
            type = s.x < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kUniformScaleTransform;
    }
    else
    {
        // The sign of the product gives the parity of the mirrored axes: (−1, 1, 1) is
        // odd-negative, (−1, −1, 1) is not.
        type = s.x * s.y * s.z < 0.0f ? (kNonUniformScaleTransform | kOddNegativeScaleTransform) : kNonUniformScaleTransform;
    }
    m_LocalTransformType = (uint8_t)type;
}

// A value that compares equal is neither stored nor announced.
void Transform::SetLocalPosition(const Vector3f& position)
{
    if (position == m_LocalPosition)
        return;
    m_LocalPosition = position;
    SendTransformChanged(kChangedPosition);
}

// Inlined where the rotation was just computed in registers: a call would
// store it and reload it whole, a stalled load on every Euler-angle write.
__attribute__((always_inline)) inline void Transform::StoreLocalRotation(const Quaternionf& rotation)
{
    if (rotation == m_LocalRotation)
        return;
    m_LocalRotation = rotation;
    SendTransformChanged(kChangedRotation);
}

// Stores the quaternion as given. The conversions use the conjugate as the inverse, which holds
// only for unit length, so callers with unnormalised input need SetLocalRotationSafe.
void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    StoreLocalRotation(rotation);
}

void Transform::SetLocalRotationSafe(const Quaternionf& rotation)
{
    StoreLocalRotation(NormalizeSafe(rotation));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    if (scale == m_LocalScale)
        return;
    m_LocalScale = scale;
    // The class is updated before the notice, so whoever reacts to it finds scale and class in
    // agreement.
    RecalculateTransformType();
    SendTransformChanged(kChangedScale | kChangedRotation | kChangedPosition);
}

// Unlike the single setters this compares nothing and sends a notice even for an unchanged pose.
// The rotation is not normalised.
void Transform::SetLocalPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    m_LocalPosition = position;
    m_LocalRotation = rotation;
    SendTransformChanged(kChangedRotation | kChangedPosition);
}

// Writes up to three values with a single notice. The rotation is normalised before the
// comparison, so a longer or shorter multiple of the stored rotation need not count as a change.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    const Quaternionf normalized = NormalizeSafe(rotation);
    const bool scaleDiffers = scale != m_LocalScale;
    if (!scaleDiffers && position == m_LocalPosition && normalized == m_LocalRotation)
        return;
    m_LocalRotation = normalized;
    m_LocalPosition = position;
    // An unchanged scale keeps its class, and the notice then leaves out the scale bit.
    if (scaleDiffers)
    {
        m_LocalScale = scale;
        RecalculateTransformType();
    }
    SendTransformChanged(scaleDiffers ? (kChangedScale | kChangedRotation | kChangedPosition)
                                      : (kChangedRotation | kChangedPosition));
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees, math::RotationOrder order)
{
    StoreLocalRotation(EulerToQuaternionNormalizedSafe(degrees * kDegreesToRadians, order));
}

// Normalises a copy, because the plain setters may have stored a rotation that is not of unit
// length; the stored value stays as it is.
Vector3f Transform::GetLocalEulerAngles(math::RotationOrder order) const
{
    return WrapEulerRadiansToDegrees(QuaternionToEuler(NormalizeSafe(m_LocalRotation), order));
}

// The scale class travels with the scale, so it needs no recalculation. The cached world matrix
// and the pending mask are not touched here; the notice is left to the caller.
void Transform::CopyTRSNoNotification(const Transform& source)
{
    m_LocalRotation = source.m_LocalRotation;
    m_LocalPosition = source.m_LocalPosition;
    m_LocalScale = source.m_LocalScale;
    m_LocalTransformType = source.m_LocalTransformType;
}

void Transform::MakeEditorValuesLookNice()
{
    m_LocalScale = MakeNice(m_LocalScale);
    m_LocalPosition = MakeNice(m_LocalPosition);
}

// ---------------------------------------------------------------------------
// World state

Vector3f Transform::GetPosition() const
{
    // Each father scales, rotates and then moves the point. A local x of 1 under an unrotated
    // father with scale 2 at x = 5 gives 7. On a loop the guard ends the walk and the value
    // reached so far is returned.
    Vector3f position = m_LocalPosition;
    FatherWalkGuard guard(*this);
    for (const Transform* father = m_Father; father != nullptr && guard.Step(); father = father->m_Father)
        position = Rotate(father->m_LocalRotation, Scale(father->m_LocalScale, position)) + father->m_LocalPosition;
    return position;
}

// Fathers multiply from the left, so the outermost rotation is applied last. Scale plays no part,
// so a mirrored level does not show in the result.
Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    FatherWalkGuard guard(*this);
    for (const Transform* father = m_Father; father != nullptr && guard.Step(); father = father->m_Father)
        rotation = father->m_LocalRotation * rotation;
    return rotation;
}

// Gathers position, rotation and scale class in a single walk up the fathers. The class is settled
// only after the last level, because a non-uniform scale may appear anywhere in the chain.
int Transform::GetPositionAndRotationWithTransformType(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    int type = m_LocalTransformType;
    FatherWalkGuard guard(*this);
    for (const Transform* father = m_Father; father != nullptr && guard.Step(); father = father->m_Father)
    {
        position = Rotate(father->m_LocalRotation, Scale(father->m_LocalScale, position)) + father->m_LocalPosition;
        rotation = father->m_LocalRotation * rotation;
        type = CombineTransformType(type, father->m_LocalTransformType);
    }
    return FinishTransformType(type);
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f result = RotationAndScale(m_LocalRotation, m_LocalScale);
    FatherWalkGuard guard(*this);
    for (const Transform* father = m_Father; father != nullptr && guard.Step(); father = father->m_Father)
    {
        // The father's matrix has to stand on the left, so the product is built in level and
        // copied back.
        Matrix3x3f level = RotationAndScale(father->m_LocalRotation, father->m_LocalScale);
        level *= result;
        result = level;
    }
    return result;
}

// Takes the world rotation out of the combined matrix. What remains is diagonal only if no rotated
// level sits under a non-uniform scale; otherwise it also holds skew.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    inverseRotation *= GetWorldRotationAndScale();
    return inverseRotation;
}

// Keeps the diagonal and drops the skew. A child turned 45 degrees about z under a father scaled
// (2, 1, 1) gives (1.5, 1.5, 1), and the off-diagonal −0.5 is lost.
Vector3f Transform::GetWorldScaleLossy() const
{
    const Matrix3x3f scale = GetWorldScale();
    return Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
}

// The world position is brought into the father's space first and the comparison is made there;
// for a root, world and local are the same.
void Transform::SetPosition(const Vector3f& position)
{
    const Vector3f local = m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
    if (local == m_LocalPosition)
        return;
    m_LocalPosition = local;
    SendTransformChanged(kChangedPosition);
}

void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    m_LocalPosition = m_Father != nullptr ? m_Father->InverseTransformPoint(position) : position;
}

// World rotation is the father's times the local one, so the father's inverse goes on the left.
// The conjugate serves as that inverse only while the father's rotation has unit length.
void Transform::SetRotation(const Quaternionf& rotation)
{
    const Quaternionf local = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
    if (local == m_LocalRotation)
        return;
    m_LocalRotation = local;
    SendTransformChanged(kChangedRotation);
}

// Normalises after the conversion, which also removes a length error brought in by the fathers'
// rotations.
void Transform::SetRotationSafe(const Quaternionf& rotation)
{
    const Quaternionf local = NormalizeSafe(m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation);
    if (local == m_LocalRotation)
        return;
    m_LocalRotation = local;
    SendTransformChanged(kChangedRotation);
}

void Transform::SetRotationWithoutNotification(const Quaternionf& rotation)
{
    m_LocalRotation = m_Father != nullptr ? Conjugate(m_Father->GetRotation()) * rotation : rotation;
}

// Shared body of the four public setters below, which choose normalising and notifying at compile
// time. There is no comparison with the old pose, so the notifying forms announce unchanged values
// too.
template<bool kNormalize, bool kNotify>
void Transform::SetPositionAndRotationInternal(const Vector3f& position, const Quaternionf& rotation)
{
    if (m_Father == nullptr)
    {
        m_LocalPosition = position;
        m_LocalRotation = kNormalize ? NormalizeSafe(rotation) : rotation;
    }
    else
    {
        m_LocalPosition = m_Father->InverseTransformPoint(position);
        const Quaternionf local = Conjugate(m_Father->GetRotation()) * rotation;
        m_LocalRotation = kNormalize ? NormalizeSafe(local) : local;
    }
    if (kNotify)
        SendTransformChanged(kChangedRotation | kChangedPosition);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<false, true>(position, rotation);
}

void Transform::SetPositionAndRotationSafe(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<true, true>(position, rotation);
}

void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<false, false>(position, rotation);
}

void Transform::SetPositionAndRotationSafeWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    SetPositionAndRotationInternal<true, false>(position, rotation);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& worldRotationAndScale)
{
    SetWorldRotationAndScaleWithoutNotification(worldRotationAndScale);
    SendTransformChanged(kChangedScale | kChangedRotation | kChangedPosition);
}

// Solves for the local scale alone; the local rotation stays as it is. Under an unrotated father
// of scale 2, a requested world scale of 6 gives a local scale of 3.
void Transform::SetWorldRotationAndScaleWithoutNotification(const Matrix3x3f& worldRotationAndScale)
{
    // The matrix fetched next includes this Transform's own scale. Setting it to one first leaves
    // just the fathers and the local rotation to invert; otherwise the old scale would be divided
    // out of the new one.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // A singular father (a zero scale axis) gives whatever the inversion produced.
    inverse.Invert();
    inverse *= worldRotationAndScale;
    // Only the diagonal fits into a scale vector, so any skew or rotation left in the matrix is
    // dropped.
    m_LocalScale = Vector3f(inverse.Get(0, 0), inverse.Get(1, 1), inverse.Get(2, 2));
    RecalculateTransformType();
}

// Gives the position this Transform must take for localOffset to land on worldPosition. At x = 10
// with scale 2 and offset 1, the offset now lies at 12; for a target of 20 the result is 20 − 12 +
// 10 = 18.
Vector3f Transform::TransformPointWithLocalOffset(const Vector3f& worldPosition, const Vector3f& localOffset) const
{
    return worldPosition - TransformPoint(localOffset) + GetPosition();
}

void Transform::SetPositionWithLocalOffset(const Vector3f& worldPosition, const Vector3f& localOffset)
{
    const Vector3f world = TransformPointWithLocalOffset(worldPosition, localOffset);
    const Vector3f local = m_Father != nullptr ? m_Father->InverseTransformPoint(world) : world;
    if (local == m_LocalPosition)
        return;
    m_LocalPosition = local;
    SendTransformChanged(kChangedPosition);
}

// Multiplying from the left turns about an axis given in the father's space. The axis must have
// unit length. Dividing by the magnitude keeps rounding errors from building up over repeated
// calls.
void Transform::RotateAroundLocal(const Vector3f& axis, float radians)
{
    const Quaternionf rotated = AxisAngle(axis, radians) * m_LocalRotation;
    m_LocalRotation = rotated / Magnitude(rotated);
    SendTransformChanged(kChangedRotation);
}

void Transform::RotateAroundLocalSafe(const Vector3f& axis, float radians)
{
    const float sqrLength = SqrMagnitude(axis);
    // The squared length is compared, and an axis too short to normalise leaves the rotation alone
    // without a notice.
    if (sqrLength <= Vector3f::epsilon)
        return;
    RotateAroundLocal(axis / std::sqrt(sqrLength), radians);
}

void Transform::RotateAround(const Vector3f& worldAxis, float radians)
{
    // The world axis is carried into this Transform's own space and applied from the right. That
    // equals turning the world rotation about worldAxis from the left, without having to take the
    // fathers out again.
    const Vector3f localAxis = Rotate(Conjugate(GetRotation()), worldAxis);
    const Quaternionf rotated = m_LocalRotation * AxisAngle(localAxis, radians);
    m_LocalRotation = rotated / Magnitude(rotated);
    SendTransformChanged(kChangedRotation);
}

void Transform::RotateAroundSafe(const Vector3f& worldAxis, float radians)
{
    const Vector3f localAxis = Rotate(Conjugate(GetRotation()), worldAxis);
    const float sqrLength = SqrMagnitude(localAxis);
    if (sqrLength <= Vector3f::epsilon)
        return;
    const Quaternionf rotated = m_LocalRotation * AxisAngle(localAxis / std::sqrt(sqrLength), radians);
    m_LocalRotation = rotated / Magnitude(rotated);
    SendTransformChanged(kChangedRotation);
}

// ---------------------------------------------------------------------------
// Deferred setters

void Transform::SetLocalPositionOnCompareWithoutNotification(const Vector3f& position)
{
    // The distance is measured from the stored value, so tiny steps that are dropped still add up:
    // once their sum passes the threshold, the write goes through. The bit set below records the
    // change; no notice is sent here.
    if (SqrMagnitude(position - m_LocalPosition) <= kDeferredSqrDistance)
        return;
    m_LocalPosition = position;
    m_PendingChangeMask |= kChangedPosition;
}

void Transform::SetLocalRotationOnCompareWithoutNotification(const Quaternionf& rotation)
{
    // q and −q are the same rotation.
    if (SqrMagnitude(rotation - m_LocalRotation) <= kDeferredSqrDistance ||
        SqrMagnitude(rotation + m_LocalRotation) <= kDeferredSqrDistance)
        return;
    m_LocalRotation = rotation;
    m_PendingChangeMask |= kChangedRotation;
}

void Transform::SetLocalScaleOnCompareWithoutNotification(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) <= kDeferredSqrDistance)
        return;
    m_LocalScale = scale;
    // The class is brought up to date at once, though the notice is deferred, because matrix
    // calculations may happen in between.
    RecalculateTransformType();
    m_PendingChangeMask |= kChangedScale;
}

// ---------------------------------------------------------------------------
// Matrices

int Transform::CalculateLocalTransformMatrix(Matrix4x4f& out) const
{
    // The class doubles as a shortcut: a scale within the tolerance of one is treated as exactly
    // one and left out of the matrix.
    if (m_LocalTransformType == kNoScaleTransform)
        out.SetTR(m_LocalPosition, m_LocalRotation);
    else
        out.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_LocalTransformType;
}

// Returns the cached world matrix, or fills the caches of this Transform and its stale ancestors
// first. Although const, it therefore writes to other Transforms. The result is the scale class of
// the whole chain.
int Transform::CalculateTransformMatrix(Matrix4x4f& out) const
{
    if (m_WorldMatrixCacheValid)
    {
        out = m_WorldMatrixCache;
        return m_WorldMatrixCacheType;
    }

    // This Transform and its stale ancestors, up to the first valid cache or the root.
    enum { kMaxStale = 31 };
    const Transform* stale[kMaxStale];
    int count = 0;
    const Transform* base = this;
    // Stops at a valid cache, at the root or when the array is full. In a stale chain of 40, the
    // lowest 31 are collected and base is the 32nd.
    while (base != nullptr && !base->m_WorldMatrixCacheValid && count < kMaxStale)
    {
        stale[count++] = base;
        base = base->m_Father;
    }
    // A deeper stale chain: the next ancestor is brought up to date without recursion.
    if (base != nullptr && !base->m_WorldMatrixCacheValid)
    {
        Matrix4x4f unused;
        // Only the cache this fills matters, as the loop below multiplies by it; the copy is
        // discarded.
        base->CalculateTransformMatrixIterative(unused);
    }

    // Runs from the highest stale level down, because each level needs the finished matrix of its
    // father, which base points to.
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& level = *stale[i];
        Matrix4x4f local;
        const int localType = level.CalculateLocalTransformMatrix(local);
        int type = localType;
        // base is null only when the walk above reached the root, and then only for that root,
        // whose local matrix is its world matrix.
        if (base != nullptr)
        {
            MultiplyMatrices4x4(&base->m_WorldMatrixCache, &local, &level.m_WorldMatrixCache);
            type = CombineTransformType(base->m_WorldMatrixCacheType, localType);
        }
        else
        {
            level.m_WorldMatrixCache = local;
        }
        level.m_WorldMatrixCacheType = (uint8_t)FinishTransformType(type);
        level.m_WorldMatrixCacheValid = true;
        base = &level;
    }

    out = m_WorldMatrixCache;
    return m_WorldMatrixCacheType;
}

// Multiplies upwards from this Transform in a loop, so the length of the chain costs neither
// recursion nor a larger array. Only this Transform's cache is filled; stale fathers passed on the
// way stay stale.
int Transform::CalculateTransformMatrixIterative(Matrix4x4f& out) const
{
    if (m_WorldMatrixCacheValid)
    {
        out = m_WorldMatrixCache;
        return m_WorldMatrixCacheType;
    }
    Matrix4x4f world;
    int type = CalculateLocalTransformMatrix(world);
    FatherWalkGuard guard(*this);
    for (const Transform* father = m_Father; father != nullptr && guard.Step(); father = father->m_Father)
    {
        // A valid cache already covers everything above that father, so the walk can end there.
        if (father->m_WorldMatrixCacheValid)
        {
            // The output is also an operand here, which the multiplication has to allow.
            MultiplyMatrices4x4(&father->m_WorldMatrixCache, &world, &world);
            type = CombineTransformType(type, father->m_WorldMatrixCacheType);
            break;
        }
        Matrix4x4f local;
        type = CombineTransformType(type, father->CalculateLocalTransformMatrix(local));
        MultiplyMatrices4x4(&local, &world, &world);
    }
    m_WorldMatrixCache = world;
    m_WorldMatrixCacheType = (uint8_t)FinishTransformType(type);
    m_WorldMatrixCacheValid = true;
    out = world;
    return m_WorldMatrixCacheType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f world;
    CalculateTransformMatrix(world);
    return world;
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    // This level's inverse first, then each father's on the right.
    Matrix4x4f result;
    // Computed from the local values without the cache. For world = F·L the inverse is L⁻¹·F⁻¹, so
    // each father is appended on the right.
    const Transform* level = this;
    FatherWalkGuard guard(*this);
    do
    {
        Matrix4x4f inverse;
        inverse.SetTRInverse(level->m_LocalPosition, level->m_LocalRotation);
        if (level->m_LocalTransformType != kNoScaleTransform)
        {
            Matrix4x4f scale;
            scale.SetScale(InverseScale(level->m_LocalScale));
            // Undoes the scale after position and rotation, hence on the left. A collapsed axis
            // yields a row of zeros.
            MultiplyMatrices4x4(&scale, &inverse, &inverse);
        }
        // result holds nothing usable before the first level, so that level assigns instead of
        // multiplying.
        if (level == this)
            result = inverse;
        else
            MultiplyMatrices4x4(&result, &inverse, &result);
        level = level->m_Father;
    } while (level != nullptr && guard.Step());
    return result;
}

// Fills out and returns a reference to it, so the result lives as long as the caller's matrix; the
// overload without a parameter returns a copy.
const Matrix4x4f& Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    out.SetTR(position, rotation);
    return out;
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f out;
    return GetLocalToWorldMatrixNoScale(out);
}

const Matrix4x4f& Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    out.SetTRInverse(position, rotation);
    return out;
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f out;
    return GetWorldToLocalMatrixNoScale(out);
}

// Leaves scale out of the axes, but the position still reflects the fathers' scales. The returned
// class describes the full chain and so tells the caller whether a scale was left out.
int Transform::CalculateTransformMatrixDisableScale(Matrix4x4f& out) const
{
    Vector3f position;
    Quaternionf rotation;
    const int type = GetPositionAndRotationWithTransformType(position, rotation);
    out.SetTR(position, rotation);
    return type;
}

int Transform::CalculateTransformMatrixScaleDelta(Matrix4x4f& out) const
{
    Matrix4x4f world;
    const int type = CalculateTransformMatrix(world);
    // Without a scale bit the world matrix is rigid up to the tolerance, so the costlier split is
    // skipped.
    if ((type & kScaleBits) == 0)
    {
        out.SetIdentity();
        return type;
    }
    // This also overwrites world with its rigid part, which is harmless because world is a local
    // copy.
    CalculateScaleOnlyMatrix(world, out);
    return type;
}

// Splits inout, which must hold this Transform's world matrix, into a rigid part and scaleOnly, so
// that the old inout equals the new inout times scaleOnly.
void Transform::CalculateScaleOnlyMatrix(Matrix4x4f& inout, Matrix4x4f& scaleOnly) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, rotation);
    MultiplyMatrices4x4(&inverse, &inout, &scaleOnly);
    // Both matrices share one position, so the translation cancels except for rounding, which is
    // cleared here.
    scaleOnly.Get(0, 3) = 0.0f;
    scaleOnly.Get(1, 3) = 0.0f;
    scaleOnly.Get(2, 3) = 0.0f;
    // Has to come last, since the product above still reads the full matrix.
    inout.SetTR(position, rotation);
}

// ---------------------------------------------------------------------------
// Space conversions: plain arithmetic up or down the chain, no cache.

namespace
{
/// Scaled, rotated and (withPosition) moved by every level from t up to the root.
Vector3f TransformUpTheChain(const Transform& t, const Vector3f& value, bool withPosition)
{
    Vector3f result = value;
    FatherWalkGuard guard(t);
    for (const Transform* level = &t; level != nullptr && guard.Step(); level = level->m_Father)
    {
        // Scale comes before rotation at each level, matching the order in the matrices; swapping
        // them would change the result for a non-uniform scale.
        result = Rotate(level->m_LocalRotation, Scale(level->m_LocalScale, result));
        if (withPosition)
            result += level->m_LocalPosition;
    }
    return result;
}
}

Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    return TransformUpTheChain(*this, point, true);
}

// Ignores positions but keeps scale, so the length may change; TransformDirection applies the
// rotation alone.
Vector3f Transform::TransformVector(const Vector3f& vector) const
{
    return TransformUpTheChain(*this, vector, false);
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    return Rotate(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    return Rotate(Conjugate(GetRotation()), direction);
}

// The depth limit is the number of live Transforms, so a chain without a loop reaches its root
// before the limit does.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    return InverseTransformRecursive(*this, point, true, GetLiveTransformCount());
}

// Undoes rotation and scale but no position. A vector along an axis with zero scale comes back as
// 0 there, so the round trip through TransformVector is lost for it.
Vector3f Transform::InverseTransformVector(const Vector3f& vector) const
{
    return InverseTransformRecursive(*this, vector, false, GetLiveTransformCount());
}
