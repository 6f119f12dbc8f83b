/*
 * Implements the larger operations of the math types: small linear systems and inverses, the
 * interpolation of a body's sweep, and a ray cast against a box. The matrix routines share one
 * convention: a zero determinant is not inverted but used as the factor, which turns the whole
 * result into zero instead of dividing by zero.
 */
#include "Runtime/Physics2D/solver/b2Math.h"

const b2Vec2 b2Vec2_zero(0.0f, 0.0f);

b2Mat22 b2Mat22::GetInverse() const
{
    float a = ex.x, b = ey.x, c = ex.y, d = ey.y;
    b2Mat22 B;
    float det = a * d - b * c;
    if (det != 0.0f)
        det = 1.0f / det;
    B.ex.x = det * d;
    B.ey.x = -det * b;
    B.ex.y = -det * c;
    B.ey.y = det * a;
    return B;
}

b2Vec2 b2Mat22::Solve(const b2Vec2& b) const
{
    // Cramer's rule. For columns (2, 0) and (0, 4) and b = (2, 4), det becomes 1/8 and the result
    // is (1, 1).
    float a11 = ex.x, a12 = ey.x, a21 = ex.y, a22 = ey.y;
    float det = a11 * a22 - a12 * a21;
    if (det != 0.0f)
        det = 1.0f / det;
    return b2Vec2(det * (a22 * b.x - a12 * b.y), det * (a11 * b.y - a21 * b.x));
}

b2Vec3 b2Mat33::Solve33(const b2Vec3& b) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;
    b2Vec3 x;
    // Cramer's rule again: b takes the place of one column at a time in the triple product.
    x.x = det * b2Dot(b, b2Cross(ey, ez));
    x.y = det * b2Dot(ex, b2Cross(b, ez));
    x.z = det * b2Dot(ex, b2Cross(ey, b));
    return x;
}

b2Vec2 b2Mat33::Solve22(const b2Vec2& b) const
{
    return b2Mat22(ex.x, ey.x, ex.y, ey.y).Solve(b);
}

void b2Mat33::GetInverse22(b2Mat33* M) const
{
    // The inverse is complete before M is written, so M may be this matrix.
    b2Mat22 inverse = b2Mat22(ex.x, ey.x, ex.y, ey.y).GetInverse();
    M->ex.Set(inverse.ex.x, inverse.ex.y, 0.0f);
    M->ey.Set(inverse.ey.x, inverse.ey.y, 0.0f);
    M->ez.SetZero();
}

void b2Mat33::GetSymInverse33(b2Mat33* M) const
{
    float det = b2Dot(ex, b2Cross(ey, ez));
    if (det != 0.0f)
        det = 1.0f / det;

    float a11 = ex.x, a12 = ey.x, a13 = ez.x;
    float a22 = ey.y, a23 = ez.y;
    float a33 = ez.z;

    M->ex.x = det * (a22 * a33 - a23 * a23);
    M->ex.y = det * (a13 * a23 - a12 * a33);
    M->ex.z = det * (a12 * a23 - a13 * a22);

    // The inverse of a symmetric matrix is symmetric, so the lower entries are mirrored.
    M->ey.x = M->ex.y;
    M->ey.y = det * (a11 * a33 - a13 * a13);
    M->ey.z = det * (a13 * a12 - a11 * a23);

    M->ez.x = M->ex.z;
    M->ez.y = M->ey.z;
    M->ez.z = det * (a11 * a22 - a12 * a12);
}

void b2Sweep::GetTransform(b2Transform* xf, float beta) const
{
    xf->p = (1.0f - beta) * c0 + beta * c;
    float angle = (1.0f - beta) * a0 + beta * a;
    xf->q.Set(angle);
    // The transform places the body origin, not the centre of mass.
    xf->p -= b2Mul(xf->q, localCenter);
}

void b2Sweep::Advance(float alpha)
{
    b2Assert(alpha0 < 1.0f);
    // Rescales alpha to the part of the sweep that is left: from alpha0 = 0.5 to alpha = 0.75,
    // beta is 0.5 and c0 moves halfway to c. At alpha0 = 1 this would divide by zero.
    float beta = (alpha - alpha0) / (1.0f - alpha0);
    c0 += beta * (c - c0);
    a0 += beta * (a - a0);
    alpha0 = alpha;
}

void b2Sweep::Normalize()
{
    const float twoPi = 2.0f * b2_pi;
    // floor also handles negative angles: a0 = -1 gives d = -2 * pi and a0 becomes about 5.28.
    // Shifting a by the same d preserves the rotation between them.
    float d = twoPi * std::floor(a0 / twoPi);
    a0 -= d;
    a -= d;
}

bool b2AABB::RayCast(b2RayCastOutput* output, const b2RayCastInput& input) const
{
    // tmin is the latest entry into a slab and tmax the earliest exit. For x from 1 to 3, y from
    // -1 to 1 and a ray from (0, 0) to (4, 0), they become 0.25 and 0.75, and the normal is (-1,
    // 0).
    float tmin = -b2_floatMax;
    float tmax = b2_floatMax;

    b2Vec2 p = input.p1;
    b2Vec2 d = input.p2 - input.p1;
    b2Vec2 absD = b2Abs(d);
    b2Vec2 normal;

    for (int32 i = 0; i < 2; ++i)
    {
        if (absD(i) < b2_floatEpsilon)
        {
            // Parallel to this slab.
            if (p(i) < lowerBound(i) || upperBound(i) < p(i))
                return false;
        }
        else
        {
            float inv_d = 1.0f / d(i);
            float t1 = (lowerBound(i) - p(i)) * inv_d;
            float t2 = (upperBound(i) - p(i)) * inv_d;
            // A ray moving in the positive direction enters through the lower face, whose normal
            // is negative; the swap below marks the opposite case.
            float s = -1.0f;
            if (t1 > t2)
            {
                b2Swap(t1, t2);
                s = 1.0f;
            }
            if (t1 > tmin)
            {
                normal.SetZero();
                normal(i) = s;
                tmin = t1;
            }
            tmax = b2Min(tmax, t2);
            if (tmin > tmax)
                return false;
        }
    }

    // A ray that starts inside or behind the box, or whose hit lies beyond the
    // segment, misses.
    if (tmin < 0.0f || input.maxFraction < tmin)
        return false;

    // The output is written only on a hit.
    output->fraction = tmin;
    output->normal = normal;
    return true;
}
