#pragma once

// The small value types of 2D geometry the solver computes with, and the free
// functions on them.

#include <cmath>

#include "Runtime/Physics2D/solver/b2Settings.h"

inline float b2Sqrt(float x)
{
    return std::sqrt(x);
}

inline float b2Atan2(float y, float x)
{
    return std::atan2(y, x);
}

inline float b2Abs(float a)
{
    return a > 0.0f ? a : -a;
}

/// A 2D column vector.
struct b2Vec2
{
    b2Vec2() : x(0.0f), y(0.0f) {}
    b2Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
    }
    void Set(float x_, float y_)
    {
        x = x_;
        y = y_;
    }

    b2Vec2 operator-() const { return b2Vec2(-x, -y); }
    /// Component by index: 0 is x, 1 is y.
    float operator()(int32 i) const { return (&x)[i]; }
    float& operator()(int32 i) { return (&x)[i]; }

    void operator+=(const b2Vec2& v)
    {
        x += v.x;
        y += v.y;
    }
    void operator-=(const b2Vec2& v)
    {
        x -= v.x;
        y -= v.y;
    }
    void operator*=(float a)
    {
        x *= a;
        y *= a;
    }

    float Length() const { return b2Sqrt(x * x + y * y); }
    float LengthSquared() const { return x * x + y * y; }

    /// Scales to unit length and returns the old length; a vector shorter than
    /// b2_floatEpsilon is left unchanged and 0 is returned.
    float Normalize()
    {
        float length = Length();
        if (length < b2_floatEpsilon)
            return 0.0f;
        float invLength = 1.0f / length;
        x *= invLength;
        y *= invLength;
        return length;
    }

    float x, y;
};

/// A 3D column vector.
struct b2Vec3
{
    b2Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    b2Vec3(float xIn, float yIn, float zIn) : x(xIn), y(yIn), z(zIn) {}

    void SetZero()
    {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
    }
    void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }

    b2Vec3 operator-() const { return b2Vec3(-x, -y, -z); }
    void operator+=(const b2Vec3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void operator-=(const b2Vec3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    void operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
    }

    float x, y, z;
};

/// A 2x2 matrix stored as two columns.
struct b2Mat22
{
    b2Mat22() {}
    b2Mat22(const b2Vec2& c1, const b2Vec2& c2) : ex(c1), ey(c2) {}
    b2Mat22(float a11, float a12, float a21, float a22) : ex(a11, a21), ey(a12, a22) {}

    void Set(const b2Vec2& c1, const b2Vec2& c2)
    {
        ex = c1;
        ey = c2;
    }
    void SetIdentity()
    {
        ex.Set(1.0f, 0.0f);
        ey.Set(0.0f, 1.0f);
    }
    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
    }

    /// The inverse; a singular matrix gives the zero matrix.
    b2Mat22 GetInverse() const;
    /// Solves A * x = b; a singular matrix gives (0, 0).
    b2Vec2 Solve(const b2Vec2& b) const;

    b2Vec2 ex, ey;
};

/// A 3x3 matrix stored as three columns.
struct b2Mat33
{
    b2Mat33() {}
    b2Mat33(const b2Vec3& c1, const b2Vec3& c2, const b2Vec3& c3) : ex(c1), ey(c2), ez(c3) {}

    void SetZero()
    {
        ex.SetZero();
        ey.SetZero();
        ez.SetZero();
    }

    /// Solves A * x = b; a singular matrix gives zero.
    b2Vec3 Solve33(const b2Vec3& b) const;
    /// Solves the upper-left 2x2 block; a singular block gives zero.
    b2Vec2 Solve22(const b2Vec2& b) const;
    /// The inverse of the upper-left 2x2 block, the third row and column zero.
    void GetInverse22(b2Mat33* M) const;
    /// The inverse of a symmetric matrix (only the upper triangle is read).
    void GetSymInverse33(b2Mat33* M) const;

    b2Vec3 ex, ey, ez;
};

/// A rotation as its sine and cosine.
struct b2Rotation
{
    b2Rotation() : s(0.0f), c(1.0f) {}
    explicit b2Rotation(float angle) : s(std::sin(angle)), c(std::cos(angle)) {}

    void Set(float angle)
    {
        s = std::sin(angle);
        c = std::cos(angle);
    }
    void SetIdentity()
    {
        s = 0.0f;
        c = 1.0f;
    }
    float GetAngle() const { return b2Atan2(s, c); }
    b2Vec2 GetXAxis() const { return b2Vec2(c, s); }
    b2Vec2 GetYAxis() const { return b2Vec2(-s, c); }

    float s, c;
};

/// A translation and a rotation: the frame of a body.
struct b2Transform
{
    b2Transform() {}
    b2Transform(const b2Vec2& position, const b2Rotation& rotation) : p(position), q(rotation) {}

    void SetIdentity()
    {
        p.SetZero();
        q.SetIdentity();
    }
    void Set(const b2Vec2& position, float angle)
    {
        p = position;
        q.Set(angle);
    }

    b2Vec2 p;
    b2Rotation q;
};

/// The motion of a body's centre of mass over a step.
struct b2Sweep
{
    /// The transform of the body origin at the fraction beta of the sweep.
    void GetTransform(b2Transform* xf, float beta) const;
    /// Moves the start of the sweep forward to alpha (alpha0 must stay below 1).
    void Advance(float alpha);
    /// Shifts both angles by whole turns so that a0 lies in [0, 2*pi).
    void Normalize();

    b2Vec2 localCenter;
    b2Vec2 c0, c;
    float a0 = 0.0f, a = 0.0f;
    float alpha0 = 0.0f;
};

extern const b2Vec2 b2Vec2_zero;

inline float b2Dot(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.x + a.y * b.y;
}

inline float b2Cross(const b2Vec2& a, const b2Vec2& b)
{
    return a.x * b.y - a.y * b.x;
}

inline b2Vec2 b2Cross(const b2Vec2& a, float s)
{
    return b2Vec2(s * a.y, -s * a.x);
}

inline b2Vec2 b2Cross(float s, const b2Vec2& a)
{
    return b2Vec2(-s * a.y, s * a.x);
}

inline b2Vec2 b2Mul(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}

inline b2Vec2 b2MulT(const b2Mat22& A, const b2Vec2& v)
{
    return b2Vec2(b2Dot(v, A.ex), b2Dot(v, A.ey));
}

inline b2Vec2 operator+(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(a.x + b.x, a.y + b.y);
}

inline b2Vec2 operator-(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(a.x - b.x, a.y - b.y);
}

inline b2Vec2 operator*(float s, const b2Vec2& a)
{
    return b2Vec2(s * a.x, s * a.y);
}

inline bool operator==(const b2Vec2& a, const b2Vec2& b)
{
    return a.x == b.x && a.y == b.y;
}

inline bool operator!=(const b2Vec2& a, const b2Vec2& b)
{
    return a.x != b.x || a.y != b.y;
}

inline float b2Distance(const b2Vec2& a, const b2Vec2& b)
{
    b2Vec2 c = a - b;
    return c.Length();
}

inline float b2DistanceSquared(const b2Vec2& a, const b2Vec2& b)
{
    b2Vec2 c = a - b;
    return b2Dot(c, c);
}

inline b2Vec3 operator*(float s, const b2Vec3& a)
{
    return b2Vec3(s * a.x, s * a.y, s * a.z);
}

inline b2Vec3 operator+(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}

inline b2Vec3 operator-(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}

inline float b2Dot(const b2Vec3& a, const b2Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline b2Vec3 b2Cross(const b2Vec3& a, const b2Vec3& b)
{
    return b2Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline b2Mat22 operator+(const b2Mat22& A, const b2Mat22& B)
{
    return b2Mat22(A.ex + B.ex, A.ey + B.ey);
}

/// A * B
inline b2Mat22 b2Mul(const b2Mat22& A, const b2Mat22& B)
{
    return b2Mat22(b2Mul(A, B.ex), b2Mul(A, B.ey));
}

/// A^T * B
inline b2Mat22 b2MulT(const b2Mat22& A, const b2Mat22& B)
{
    b2Vec2 c1(b2Dot(A.ex, B.ex), b2Dot(A.ey, B.ex));
    b2Vec2 c2(b2Dot(A.ex, B.ey), b2Dot(A.ey, B.ey));
    return b2Mat22(c1, c2);
}

inline b2Vec3 b2Mul(const b2Mat33& A, const b2Vec3& v)
{
    return v.x * A.ex + v.y * A.ey + v.z * A.ez;
}

/// The upper-left 2x2 block of A times v.
inline b2Vec2 b2Mul22(const b2Mat33& A, const b2Vec2& v)
{
    return b2Vec2(A.ex.x * v.x + A.ey.x * v.y, A.ex.y * v.x + A.ey.y * v.y);
}

/// q * r
inline b2Rotation b2Mul(const b2Rotation& q, const b2Rotation& r)
{
    b2Rotation qr;
    qr.s = q.s * r.c + q.c * r.s;
    qr.c = q.c * r.c - q.s * r.s;
    return qr;
}

/// q^-1 * r
inline b2Rotation b2MulT(const b2Rotation& q, const b2Rotation& r)
{
    b2Rotation qr;
    qr.s = q.c * r.s - q.s * r.c;
    qr.c = q.c * r.c + q.s * r.s;
    return qr;
}

inline b2Vec2 b2Mul(const b2Rotation& q, const b2Vec2& v)
{
    return b2Vec2(q.c * v.x - q.s * v.y, q.s * v.x + q.c * v.y);
}

inline b2Vec2 b2MulT(const b2Rotation& q, const b2Vec2& v)
{
    return b2Vec2(q.c * v.x + q.s * v.y, -q.s * v.x + q.c * v.y);
}

inline b2Vec2 b2Mul(const b2Transform& T, const b2Vec2& v)
{
    float x = (T.q.c * v.x - T.q.s * v.y) + T.p.x;
    float y = (T.q.s * v.x + T.q.c * v.y) + T.p.y;
    return b2Vec2(x, y);
}

inline b2Vec2 b2MulT(const b2Transform& T, const b2Vec2& v)
{
    float px = v.x - T.p.x;
    float py = v.y - T.p.y;
    float x = (T.q.c * px + T.q.s * py);
    float y = (-T.q.s * px + T.q.c * py);
    return b2Vec2(x, y);
}

/// A * B: B's frame expressed through A.
inline b2Transform b2Mul(const b2Transform& A, const b2Transform& B)
{
    b2Transform C;
    C.q = b2Mul(A.q, B.q);
    C.p = b2Mul(A.q, B.p) + A.p;
    return C;
}

/// A^-1 * B: B's frame relative to A.
inline b2Transform b2MulT(const b2Transform& A, const b2Transform& B)
{
    b2Transform C;
    C.q = b2MulT(A.q, B.q);
    C.p = b2MulT(A.q, B.p - A.p);
    return C;
}

template<typename T>
inline T b2Min(T a, T b)
{
    return a < b ? a : b;
}

template<typename T>
inline T b2Max(T a, T b)
{
    return a > b ? a : b;
}

template<typename T>
inline T b2Clamp(T a, T low, T high)
{
    return b2Max(low, b2Min(a, high));
}

template<typename T>
inline void b2Swap(T& a, T& b)
{
    T tmp = a;
    a = b;
    b = tmp;
}

inline b2Vec2 b2Abs(const b2Vec2& a)
{
    return b2Vec2(b2Abs(a.x), b2Abs(a.y));
}

inline b2Mat22 b2Abs(const b2Mat22& A)
{
    return b2Mat22(b2Abs(A.ex), b2Abs(A.ey));
}

inline b2Vec2 b2Min(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(b2Min(a.x, b.x), b2Min(a.y, b.y));
}

inline b2Vec2 b2Max(const b2Vec2& a, const b2Vec2& b)
{
    return b2Vec2(b2Max(a.x, b.x), b2Max(a.y, b.y));
}

inline b2Vec2 b2Clamp(const b2Vec2& a, const b2Vec2& low, const b2Vec2& high)
{
    return b2Max(low, b2Min(a, high));
}

/// Ray-cast input: the ray runs from p1 towards p2 and is the segment
/// p1 + t * (p2 - p1) with 0 <= t <= maxFraction.
struct b2RayCastInput
{
    b2Vec2 p1, p2;
    float maxFraction = 0.0f;
};

/// Ray-cast output: the surface normal at the hit and the hit's fraction.
struct b2RayCastOutput
{
    b2Vec2 normal;
    float fraction = 0.0f;
};

/// An axis-aligned box.
struct b2AABB
{
    b2Vec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }
    /// Half extents.
    b2Vec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }
    float GetPerimeter() const
    {
        float wx = upperBound.x - lowerBound.x;
        float wy = upperBound.y - lowerBound.y;
        return 2.0f * (wx + wy);
    }
    void Combine(const b2AABB& aabb)
    {
        lowerBound = b2Min(lowerBound, aabb.lowerBound);
        upperBound = b2Max(upperBound, aabb.upperBound);
    }
    void Combine(const b2AABB& aabb1, const b2AABB& aabb2)
    {
        lowerBound = b2Min(aabb1.lowerBound, aabb2.lowerBound);
        upperBound = b2Max(aabb1.upperBound, aabb2.upperBound);
    }
    /// True when aabb lies inside this box (shared bounds count as inside).
    bool Contains(const b2AABB& aabb) const
    {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
               aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
    }
    /// Slab ray cast; misses when the ray starts inside the box or the hit lies beyond maxFraction.
    bool RayCast(b2RayCastOutput* output, const b2RayCastInput& input) const;

    b2Vec2 lowerBound;
    b2Vec2 upperBound;
};

/// True when the boxes overlap; touching boxes overlap.
inline bool b2TestOverlap(const b2AABB& a, const b2AABB& b)
{
    b2Vec2 d1 = b.lowerBound - a.upperBound;
    b2Vec2 d2 = a.lowerBound - b.upperBound;
    if (d1.x > 0.0f || d1.y > 0.0f)
        return false;
    if (d2.x > 0.0f || d2.y > 0.0f)
        return false;
    return true;
}
