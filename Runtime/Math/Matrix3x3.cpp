/*
 * Builds, combines and inverts 3x3 matrices and converts them to and from axis-angle, Euler and
 * look-direction rotations. Storage is column-major, but fromToRotation writes a row-major array,
 * so its result is copied element by element. EulerToMatrix and MatrixToEuler must change
 * together, because the decoding reads the exact elements that the encoding writes. The rotation
 * builders treat degenerate directions apart, before a division by a near-zero length.
 */
#include "Runtime/Math/Matrix3x3.h"

#include <emmintrin.h>
#include <utility>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/VectorOps.h"

const Matrix3x3f Matrix3x3f::identity;
const Matrix3x3f Matrix3x3f::zero(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

Matrix3x3f::Matrix3x3f(const Matrix4x4f& other)
{
    *this = other;
}

Matrix3x3f& Matrix3x3f::operator=(const Matrix4x4f& other)
{
    // Columns are four floats apart in the 4x4, so indices 3 and 7 are skipped along with the last
    // column.
    m_Data[0] = other.m_Data[0];
    m_Data[1] = other.m_Data[1];
    m_Data[2] = other.m_Data[2];
    m_Data[3] = other.m_Data[4];
    m_Data[4] = other.m_Data[5];
    m_Data[5] = other.m_Data[6];
    m_Data[6] = other.m_Data[8];
    m_Data[7] = other.m_Data[9];
    m_Data[8] = other.m_Data[10];
    return *this;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Get(0, 0) = x.x; Get(1, 0) = x.y; Get(2, 0) = x.z;
    Get(0, 1) = y.x; Get(1, 1) = y.y; Get(2, 1) = y.z;
    Get(0, 2) = z.x; Get(1, 2) = z.y; Get(2, 2) = z.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Get(0, 0) = x.x; Get(0, 1) = x.y; Get(0, 2) = x.z;
    Get(1, 0) = y.x; Get(1, 1) = y.y; Get(1, 2) = y.z;
    Get(2, 0) = z.x; Get(2, 1) = z.y; Get(2, 2) = z.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& s)
{
    SetZero();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::Scale(const Vector3f& s)
{
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

bool Matrix3x3f::IsIdentity(float threshold) const
{
    for (int i = 0; i < 9; ++i)
    {
        // Written so that a NaN element fails.
        if (!(Abs(m_Data[i] - identity.m_Data[i]) <= threshold))
            return false;
    }
    return true;
}

float Matrix3x3f::GetDeterminant() const
{
    const float m00 = Get(0, 0), m01 = Get(0, 1), m02 = Get(0, 2);
    const float m10 = Get(1, 0), m11 = Get(1, 1), m12 = Get(1, 2);
    const float m20 = Get(2, 0), m21 = Get(2, 1), m22 = Get(2, 2);
    return m01 * m12 * m20 + m00 * m11 * m22 + m02 * m10 * m21
        - m11 * m02 * m20 - m01 * m10 * m22 - m00 * m12 * m21;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m(*this);
    // The inversion works within one buffer. The copy back below runs even when ok is false, so
    // the old elements do not survive a failure.
    const bool ok = InvertMatrix4x4_Full(m.GetPtr(), m.GetPtr());
    *this = m;
    return ok;
}

void Matrix3x3f::InvertTranspose()
{
    Invert();
    Transpose();
}

Matrix3x3f& Matrix3x3f::operator*=(float s)
{
    // Two four-float vectors and one scalar.
    const __m128 factor = _mm_set1_ps(s);
    // The two loads cover elements 0 to 7; a third would read past the nine floats. m_Data has
    // only float alignment, hence the unaligned forms.
    _mm_storeu_ps(m_Data, _mm_mul_ps(_mm_loadu_ps(m_Data), factor));
    _mm_storeu_ps(m_Data + 4, _mm_mul_ps(_mm_loadu_ps(m_Data + 4), factor));
    m_Data[8] *= s;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    // The temporary keeps the operands intact until all nine sums are done, also when rhs is
    // *this.
    Matrix3x3f res;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            res.Get(r, c) = Get(r, 0) * rhs.Get(0, c) + Get(r, 1) * rhs.Get(1, c) + Get(r, 2) * rhs.Get(2, c);
    *this = res;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix4x4f& rhs)
{
    return *this *= Matrix3x3f(rhs);
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    GetRotMatrixNormVec(m_Data, axis.GetPtr(), angle);
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float mtx[3][3];
    fromToRotation(from.GetPtr(), to.GetPtr(), mtx);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = mtx[r][c];
    return *this;
}

void GetRotMatrixNormVec(float* out, const float* axis, float angle)
{
    // Computes c·I + t·a·aᵀ plus s times the cross-product matrix of a, a rotation only for a unit
    // axis. For the z axis and 90°, out[1] = 1 and out[3] = -1, so x turns onto y.
    const float x = axis[0], y = axis[1], z = axis[2];
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;

    // Column-major: out[r + 3c].
    out[0] = x * x * t + c;
    out[3] = x * y * t - z * s;
    out[6] = x * z * t + y * s;

    out[1] = x * y * t + z * s;
    out[4] = y * y * t + c;
    out[7] = y * z * t - x * s;

    out[2] = x * z * t - y * s;
    out[5] = y * z * t + x * s;
    out[8] = z * z * t + c;
}

void fromToRotation(const float from[3], const float to[3], float mtx[3][3])
{
    const Vector3f f(from);
    const Vector3f t(to);
    const float e = Dot(f, t);

    // For nearly parallel vectors v would be close to zero and h below would approach 0 / 0.
    if (static_cast<double>(e) > 0.999999)
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mtx[r][c] = r == c ? 1.0f : 0.0f;
        return;
    }

    if (static_cast<double>(e) < -0.999999)
    {
        // Half turn about an axis perpendicular to f.
        Vector3f u(0.0f, f.z, -f.y); // f × x axis
        if (u.y * u.y + u.z * u.z < 1e-6f)
            u = Vector3f(-f.z, 0.0f, f.x); // f lies along x: f × y axis
        u *= 1.0f / Sqrt(Dot(u, u));
        // The sum below negates f and u and keeps l, so the half turn is about l. For f = (1, 0,
        // 0), u is (0, 0, 1), l is (0, 1, 0) and the matrix is diag(-1, 1, -1).
        const Vector3f l = Cross(u, f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                mtx[r][c] = l[r] * l[c] - f[r] * f[c] - u[r] * u[c];
        return;
    }

    const Vector3f v = Cross(f, t);
    // For unit vectors |v|² = 1 - e², so h equals 1 / (1 + e) and no trigonometry is needed.
    // Turning x onto y gives e = 0, v = (0, 0, 1), h = 1 and mtx[1][0] = 1.
    const float h = (1.0f - e) / Dot(v, v);
    const float hvx = h * v.x;
    const float hvz = h * v.z;
    const float hvxy = hvx * v.y;
    const float hvxz = hvx * v.z;
    const float hvyz = hvz * v.y;

    mtx[0][0] = e + hvx * v.x;
    mtx[0][1] = hvxy - v.z;
    mtx[0][2] = hvxz + v.y;

    mtx[1][0] = hvxy + v.z;
    mtx[1][1] = e + h * v.y * v.y;
    mtx[1][2] = hvyz - v.x;

    mtx[2][0] = hvxz - v.y;
    mtx[2][1] = hvyz + v.x;
    mtx[2][2] = e + hvz * v.z;
}

void EulerToMatrix(const Vector3f& v, Matrix3x3f& m)
{
    const float cx = std::cos(v.x), sx = std::sin(v.x);
    const float cy = std::cos(v.y), sy = std::sin(v.y);
    const float cz = std::cos(v.z), sz = std::sin(v.z);

    m.Get(0, 0) = cy * cz + sx * sy * sz;
    m.Get(0, 1) = sx * sy * cz - cy * sz;
    m.Get(0, 2) = cx * sy;

    m.Get(1, 0) = cx * sz;
    m.Get(1, 1) = cx * cz;
    m.Get(1, 2) = -sx;

    m.Get(2, 0) = sx * cy * sz - sy * cz;
    m.Get(2, 1) = sy * sz + sx * cy * cz;
    m.Get(2, 2) = cx * cy;
}

bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v)
{
    const float a = m.Get(1, 2); // −sin x
    // Within about 2.6° of a pole cos x nearly vanishes, and y and z can't be told apart. Here the
    // elements hold only y + z: 30° and 20° come back as y = 50°, z = 0.
    if (a >= 0.999f)
    {
        v.x = 4.71238898038469f; // 3π/2
        v.y = MakeEulerAnglePositive(std::atan2(-m.Get(0, 1), m.Get(0, 0)));
        v.z = 0.0f;
        return false;
    }
    if (a <= -0.999f)
    {
        // At this pole the elements hold y - z, so 30° and 20° give y = 10°.
        v.x = kPI * 0.5f;
        v.y = MakeEulerAnglePositive(std::atan2(m.Get(0, 1), m.Get(0, 0)));
        v.z = 0.0f;
        return false;
    }
    // asin covers only -90° to 90°, so other x angles return as an equal rotation: (120°, 0, 0)
    // becomes (60°, 180°, 180°). cos x is then positive and cancels inside both atan2 calls.
    v.x = MakeEulerAnglePositive(std::asin(-a));
    v.y = MakeEulerAnglePositive(std::atan2(m.Get(0, 2), m.Get(2, 2)));
    v.z = MakeEulerAnglePositive(std::atan2(m.Get(1, 0), m.Get(1, 1)));
    return true;
}

bool LookRotationToMatrix(const Vector3f& viewVec, const Vector3f& upVec, Matrix3x3f* m)
{
    const float viewLength = Magnitude(viewVec);
    if (viewLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    const Vector3f z = viewVec / viewLength;
    // upVec need not be unit length or perpendicular to the view, as only its part across z
    // counts. The product vanishes when upVec is zero or parallel to the view, which the length
    // test below catches.
    Vector3f x = Cross(upVec, z);
    const float xLength = Magnitude(x);
    if (xLength < Vector3f::epsilon)
    {
        m->SetIdentity();
        return false;
    }
    x /= xLength;
    const Vector3f y = Cross(z, x);

    // Also refuses NaN axes (from non-finite input), which no comparison would catch.
    if (!(Abs(SqrMagnitude(y) - 1.0f) <= 1e-6f))
        return false;

    m->SetBasis(x, y, z);
    return true;
}

void OrthoNormalize(Matrix3x3f& m)
{
    Vector3f x = m.GetColumn(0);
    Vector3f y = m.GetColumn(1);
    Vector3f z = m.GetColumn(2);
    // This calls the overload taking three vectors, not itself; it works on copies, so the matrix
    // changes only in SetBasis.
    OrthoNormalize(&x, &y, &z);
    m.SetBasis(x, y, z);
}
