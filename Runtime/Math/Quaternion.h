#pragma once

#include <cmath>

#include "Runtime/Math/RotationOrder.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Matrix4x4f;

/// A rotation as a unit quaternion: x, y, z (vector part), then w. Default
/// construction gives the identity (0, 0, 0, 1).
class Quaternionf
{
public:
    float x, y, z, w;

    constexpr Quaternionf() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    static Quaternionf identity() { return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f); }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& a, float s) { return Quaternionf(a.x * s, a.y * s, a.z * s, a.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& a) { return a * s; }
inline Quaternionf operator/(const Quaternionf& a, float s) { return Quaternionf(a.x / s, a.y / s, a.z / s, a.w / s); }

/// Hamilton product: a·b rotates by b first, then by a. Always inlined: out of
/// line, the compiler passes the halves of the result through the stack, and
/// the reload of the whole quaternion stalls every Euler-angle write.
__attribute__((always_inline)) inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
        a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
        a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

/// Four-component dot product.
inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return Sqrt(Dot(q, q)); }
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
/// q divided by its length; the identity when the length is below 1e-5.
/// Always inlined: out of line, the caller stores the four components one by
/// one and the callee reloads them as one vector (a stalled load), and the
/// result comes back through the stack in halves, on every Euler-angle write.
/// The rounded root of a squared length of exactly 1 (most turns about one
/// axis) or of the float just above it is 1, so q itself is what the division
/// gives, bit for bit, without the wait for the root and the division behind
/// the turn's sine and cosine. The rounded root of either of the two floats
/// below 1 is the float just below 1: the root is skipped for them.
/// NormalizeSafeOfSquared takes the squared length, Dot(q, q), from a caller
/// that has it in fewer steps.
__attribute__((always_inline)) inline Quaternionf NormalizeSafeOfSquared(const Quaternionf& q, float squared)
{
    const float kJustAboveOne = 1.00000012f;     // 1 + 2^-23
    const float kJustBelowOne = 0.99999994f;     // 1 - 2^-24
    const float kTwoFloatsBelowOne = 0.99999988f; // 1 - 2^-23
    if (squared == 1.0f || squared == kJustAboveOne)
        return q;
    if (squared == kJustBelowOne || squared == kTwoFloatsBelowOne)
        return q / kJustBelowOne;
    const float length = Sqrt(squared);
    return length < Vector3f::epsilon ? Quaternionf::identity() : q / length;
}
__attribute__((always_inline)) inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    return NormalizeSafeOfSquared(q, Dot(q, q));
}
/// x, y, z negated, w kept: the inverse of a unit quaternion.
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }

/// Spherical interpolation along the shorter arc; t not clamped.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
/// The angle in radians between two rotations.
float AngularDistance(const Quaternionf& a, const Quaternionf& b);
/// result = q1·q2·q3.
void CreateQuaternionFromAxisQuaternions(const Quaternionf& q1, const Quaternionf& q2, const Quaternionf& q3, Quaternionf& result);

/// A turn about one axis alone (the usual spin), from the half angles: every
/// term of EulerToQuaternion's products that holds one of the other axes'
/// factors (sine ±0, cosine 1) adds a zero to a non-zero value or to +0, so in
/// every order the table comes to that axis's own quaternion with +0 in the
/// other two vector components, which turn receives. Its squared length is
/// s² + c², the same float as Dot's sum (the other two squares are +0 and add
/// nothing to s², never -0), known two steps after the sine and cosine instead
/// of four. False, with neither written, for turns about none or several axes,
/// an angle that is not finite and an order outside the table.
__attribute__((always_inline)) inline bool EulerTurnAboutOneAxis(const Vector3f& half, math::RotationOrder order,
                                                                 Quaternionf& turn, float& squared)
{
    const bool turnsX = half.x != 0.0f, turnsY = half.y != 0.0f, turnsZ = half.z != 0.0f;
    if (int(turnsX) + int(turnsY) + int(turnsZ) != 1 || (unsigned)order > (unsigned)math::kOrderZYX)
        return false;
    const float angle = turnsX ? half.x : (turnsY ? half.y : half.z);
    if (!std::isfinite(angle))
        return false;
    float s, c;
    ::sincosf(angle, &s, &c);
    squared = s * s + c * c;
    if (turnsX)
        turn = Quaternionf(s, 0.0f, 0.0f, c);
    else if (turnsY)
        turn = Quaternionf(0.0f, s, 0.0f, c);
    else
        turn = Quaternionf(0.0f, 0.0f, s, c);
    return true;
}

/// Euler angles (radians) applied in the given order. An order outside 0..5 gives the identity.
/// Always inlined: the link-time optimiser would otherwise keep it out of line
/// in the Euler-angle setter, and the Release player's frame at 10,000
/// spinning objects took 18 % longer.
__attribute__((always_inline)) inline Quaternionf EulerToQuaternion(const Vector3f& euler, math::RotationOrder order)
{
    const Vector3f half = euler * 0.5f;
    // sin(±0) is ±0 and cos(±0) is 1 exactly: an axis without a turn (most
    // often two of the three) costs no call of either. Both come from one call
    // (what the compiler makes of a sin and cos pair where it sees one), named
    // here so that branches around it cannot split it into two.
    auto sinCos = [](float angle, float& s, float& c) {
        if (angle == 0.0f)
        {
            s = angle;
            c = 1.0f;
            return;
        }
        ::sincosf(angle, &s, &c);
    };
    Quaternionf turn;
    float squared = 0.0f;
    if (EulerTurnAboutOneAxis(half, order, turn, squared))
        return turn;
    float sx, cx, sy, cy, sz, cz;
    sinCos(half.x, sx, cx);
    sinCos(half.y, sy, cy);
    sinCos(half.z, sz, cz);
    const Quaternionf qX(sx, 0.0f, 0.0f, cx);
    const Quaternionf qY(0.0f, sy, 0.0f, cy);
    const Quaternionf qZ(0.0f, 0.0f, sz, cz);

    // The products of CreateQuaternionFromAxisQuaternions, inline so that a
    // setter keeps them in registers.
    switch (order)
    {
        case math::kOrderXYZ: return (qZ * qY) * qX;
        case math::kOrderXZY: return (qY * qZ) * qX;
        case math::kOrderYZX: return (qX * qZ) * qY;
        case math::kOrderYXZ: return (qZ * qX) * qY;
        case math::kOrderZXY: return (qY * qX) * qZ;
        case math::kOrderZYX: return (qX * qY) * qZ;
        default: return Quaternionf(); // not a rotation order: the identity
    }
}

/// NormalizeSafe(EulerToQuaternion(euler, order)), bit for bit; a turn about
/// one axis normalised with the squared length EulerTurnAboutOneAxis gives.
__attribute__((always_inline)) inline Quaternionf EulerToQuaternionNormalizedSafe(const Vector3f& euler,
                                                                                  math::RotationOrder order)
{
    Quaternionf turn;
    float squared = 0.0f;
    if (EulerTurnAboutOneAxis(euler * 0.5f, order, turn, squared))
        return NormalizeSafeOfSquared(turn, squared);
    return NormalizeSafe(EulerToQuaternion(euler, order));
}

/// Euler angles in [0, 2π) for the given order, with the pole handling of gimbal lock.
/// An order outside 0..5 gives (0, 0, 0).
Vector3f QuaternionToEuler(const Quaternionf& q, math::RotationOrder order);
/// Order 4 through the rotation matrix (QuaternionToMatrix, then MatrixToEuler).
Vector3f QuaternionToEulerOld(const Quaternionf& q);

void QuaternionToMatrix(const Quaternionf& q, Matrix3x3f& m);
/// Also sets column 3 and the bottom row to (0, 0, 0, 1).
void QuaternionToMatrix(const Quaternionf& q, Matrix4x4f& m);
/// The normalised quaternion of a rotation matrix.
void MatrixToQuaternion(const Matrix3x3f& m, Quaternionf& q);
/// Uses the upper-left 3x3.
void MatrixToQuaternion(const Matrix4x4f& m, Quaternionf& q);

/// The rotation looking along viewVec with up towards upVec; false with q unchanged
/// when no such rotation can be built.
bool LookRotationToQuaternion(const Vector3f& viewVec, const Vector3f& upVec, Quaternionf* q);
/// The rotation turning unit vector from onto unit vector to.
Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to);
/// As FromToQuaternion for vectors of any length; the identity when either is shorter than 1e-5.
Quaternionf FromToQuaternionSafe(const Vector3f& from, const Vector3f& to);
