/*
 * Builds, multiplies, inverts and classifies column-major 4x4 float matrices and applies them to
 * arrays of points. The setters overwrite the whole matrix, while Scale, Translate and operator*=
 * multiply the current contents from the right. Products come in a vector form, whose entry points
 * share one column kernel, and in a scalar form that adds its terms in the same order. The two
 * inverses report failure by returning false with a zeroed output. The shared object is the
 * constant identity, which SetIdentity copies and IsIdentity compares against.
 */
#include "Runtime/Math/Matrix4x4.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <utility>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

// The constexpr default constructor makes this a constant-initialised object, so it already holds
// its value when dynamic initialisers in other source files run.
const Matrix4x4f Matrix4x4f::identity;

// data must point to at least 16 readable floats.
Matrix4x4f::Matrix4x4f(const float* data)
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

// Needs no member initialiser, because the assignment writes all 16 elements.
Matrix4x4f::Matrix4x4f(const Matrix3x3f& other)
{
    *this = other;
}

// Spreads nine packed floats over the first three columns, leaving a gap after each group of
// three: source index 5 lands at 6, which is element (2, 1). The gaps and the last column get
// identity values, so nothing of the old matrix survives.
Matrix4x4f& Matrix4x4f::operator=(const Matrix3x3f& other)
{
    m_Data[0] = other.m_Data[0];
    m_Data[1] = other.m_Data[1];
    m_Data[2] = other.m_Data[2];
    m_Data[3] = 0.0f;
    m_Data[4] = other.m_Data[3];
    m_Data[5] = other.m_Data[4];
    m_Data[6] = other.m_Data[5];
    m_Data[7] = 0.0f;
    m_Data[8] = other.m_Data[6];
    m_Data[9] = other.m_Data[7];
    m_Data[10] = other.m_Data[8];
    m_Data[11] = 0.0f;
    m_Data[12] = 0.0f;
    m_Data[13] = 0.0f;
    m_Data[14] = 0.0f;
    m_Data[15] = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::Copy(const Matrix4x4f& other)
{
    std::memcpy(m_Data, other.m_Data, sizeof(m_Data));
    return *this;
}

bool Matrix4x4f::IsIdentity(float threshold) const
{
    for (int i = 0; i < 16; ++i)
    {
        // Written so that a NaN element fails.
        if (!(Abs(m_Data[i] - identity.m_Data[i]) <= threshold))
            return false;
    }
    return true;
}

// Uses minors rather than elimination, so there is no pivot or division and a singular matrix
// simply gives a value at or near 0. For diag(2, 3, 4, 1), s23 is 4, c0 is 3 · 4 = 12 and det is 2
// · 12 = 24.
float Matrix4x4f::GetDeterminant() const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);

    // The 24 permutation terms, grouped by the 2x2 minors of the lower two rows.
    const double s01 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    const double s02 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    const double s03 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    const double s12 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    const double s13 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    const double s23 = m[2][2] * m[3][3] - m[2][3] * m[3][2];

    // Each of these is the 3x3 minor left after removing row 0 and one column; the alternating
    // signs are applied where det is summed.
    const double c0 = m[1][1] * s23 - m[1][2] * s13 + m[1][3] * s12;
    const double c1 = m[1][0] * s23 - m[1][2] * s03 + m[1][3] * s02;
    const double c2 = m[1][0] * s13 - m[1][1] * s03 + m[1][3] * s01;
    const double c3 = m[1][0] * s12 - m[1][1] * s02 + m[1][2] * s01;

    const double det = m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3;
    return static_cast<float>(det);
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& rhs)
{
    // The same object is left operand and result, which works because the kernel loads the whole
    // left matrix before it stores anything.
    MultiplyMatrices4x4(this, &rhs, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Get(0, 0) = x.x; Get(1, 0) = x.y; Get(2, 0) = x.z; Get(3, 0) = 0.0f;
    Get(0, 1) = y.x; Get(1, 1) = y.y; Get(2, 1) = y.z; Get(3, 1) = 0.0f;
    Get(0, 2) = z.x; Get(1, 2) = z.y; Get(2, 2) = z.z; Get(3, 2) = 0.0f;
    Get(0, 3) = 0.0f; Get(1, 3) = 0.0f; Get(2, 3) = 0.0f; Get(3, 3) = 1.0f;
    return *this;
}

// For orthonormal axes this is the inverse of SetBasis with the same arguments, since the
// transpose then equals the inverse.
Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    Get(0, 0) = x.x; Get(0, 1) = x.y; Get(0, 2) = x.z; Get(0, 3) = 0.0f;
    Get(1, 0) = y.x; Get(1, 1) = y.y; Get(1, 2) = y.z; Get(1, 3) = 0.0f;
    Get(2, 0) = z.x; Get(2, 1) = z.y; Get(2, 2) = z.z; Get(2, 3) = 0.0f;
    Get(3, 0) = 0.0f; Get(3, 1) = 0.0f; Get(3, 2) = 0.0f; Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    // Must come first: it resets column 3 to (0, 0, 0, 1), which would wipe out a position written
    // earlier. The axes are stored as given, without normalising.
    SetBasis(x, y, z);
    Get(0, 3) = pos.x;
    Get(1, 3) = pos.y;
    Get(2, 3) = pos.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetIdentity();
    Get(0, 0) = s.x;
    Get(1, 1) = s.y;
    Get(2, 2) = s.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    // Row 3 is included so that the result is the true product for a projection matrix too.
    for (int r = 0; r < 4; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    // Column 3 becomes M·(t, 1). Columns 0 to 2 are read but not changed, so no copy is needed.
    // With 2 on the first three diagonal elements and no translation, t = (1, 0, 0) gives column 3
    // = (2, 0, 0, 1).
    for (int r = 0; r < 4; ++r)
        Get(r, 3) += Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z;
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    TransposeMatrix4x4REF(this, this);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    // This array is indexed row first, whereas m_Data is column-major, so the values are moved
    // element by element rather than as one block.
    float mtx[3][3];
    fromToRotation(from.GetPtr(), to.GetPtr(), mtx);
    SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = mtx[r][c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& t, const Quaternionf& q)
{
    // Writes all 16 elements, with column 3 as (0, 0, 0, 1), so the translation has to go in
    // afterwards.
    QuaternionToMatrix(q, *this);
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    QuaternionToMatrix(q, *this);
    // Scaling the columns gives R·S, so s acts before the rotation. Three rows are enough because
    // row 3 is 0 in these columns.
    for (int r = 0; r < 3; ++r)
    {
        Get(r, 0) *= s.x;
        Get(r, 1) *= s.y;
        Get(r, 2) *= s.z;
    }
    Get(0, 3) = t.x;
    Get(1, 3) = t.y;
    Get(2, 3) = t.z;
    Get(3, 3) = 1.0f;
    return *this;
}

// The inverse is the inverse rotation times T(−t), so column 3 holds the rotated −t rather than −t
// itself. The conjugate equals the inverse just at unit length.
Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& t, const Quaternionf& q)
{
    QuaternionToMatrix(Conjugate(q), *this);
    const Vector3f n = -t;
    // Row 3 of the rotation is zero in columns 0 to 2, so the added term makes (3, 3) equal to 1.
    // With an identity q and t = (1, 2, 3), column 3 ends as (−1, −2, −3, 1).
    for (int r = 0; r < 4; ++r)
        Get(r, 3) = Get(r, 0) * n.x + Get(r, 1) * n.y + Get(r, 2) * n.z + (r == 3 ? 1.0f : 0.0f);
    return *this;
}

namespace
{
// The projections start from zeros rather than the identity because a perspective matrix needs 0
// at (3, 3), so that w comes from −z alone.
void SetZeroMatrix(Matrix4x4f& m)
{
    for (float& e : m.m_Data)
        e = 0.0f;
}
}

// fovy = 90 gives a half angle of π/4 and a cotangent of 1. With zNear = 1 and zFar = 3, deltaZ is
// −2, (2, 2) is −2 and (2, 3) is −3: z = −1 gives −1 over w = 1, and z = −3 gives 3 over w = 3, so
// the depths are −1 and 1. The planes must differ, and fovy and aspect must not be 0.
Matrix4x4f& Matrix4x4f::SetPerspective(float fovy, float aspect, float zNear, float zFar)
{
    const float halfAngle = fovy * 0.5f / 360.0f * 2.0f * kPI;
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    const float deltaZ = zNear - zFar;

    SetZeroMatrix(*this);
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

// SetFrustum fills the matrix, then its two vertical terms are replaced with a3 as the top edge
// and a4 as the bottom. For a3 = 1, a4 = −1 and zNear = 1, SetFrustum leaves −1 at (1, 1) and the
// overwrite makes it 1. The order matters, since SetFrustum zeroes everything first.
Matrix4x4f& Matrix4x4f::SetPerspective(float a1, float a2, float a3, float a4, float zNear, float zFar)
{
    SetFrustum(a1, a2, a3, a4, zNear, zFar);
    Get(1, 1) = 2.0f * zNear / (a3 - a4);
    Get(1, 2) = (a3 + a4) / (a3 - a4);
    return *this;
}

// Has the same depth terms as the fovy form of SetPerspective, but no aspect division, so both
// axes get the same opening angle.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    const float deltaZ = zNear - zFar;
    SetZeroMatrix(*this);
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / deltaZ;
    Get(2, 3) = 2.0f * zNear * zFar / deltaZ;
    Get(3, 2) = -1.0f;
    return *this;
}

// Maps a box linearly to [−1, 1] with w staying 1. For left = 0 and right = 10, (0, 0) is 0.2 and
// (0, 3) is −1, so x = 0 gives −1 and x = 10 gives 1. Opposite planes must differ, or a
// denominator is 0.
Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZeroMatrix(*this);
    Get(0, 0) = 2.0f / (right - left);
    Get(0, 3) = -(left + right) / (right - left);
    Get(1, 1) = 2.0f / (top - bottom);
    Get(1, 3) = -(bottom + top) / (top - bottom);
    // Negative because the view runs along −z: zNear = 1 and zFar = 3 give −1 here and −2 at (2,
    // 3), so z = −1 maps to −1 and z = −3 to 1.
    Get(2, 2) = -2.0f / (zFar - zNear);
    Get(2, 3) = -(zNear + zFar) / (zFar - zNear);
    Get(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZeroMatrix(*this);
    Get(0, 0) = 2.0f * zNear / (right - left);
    // Shifts an off-centre window and is 0 when left = −right. It multiplies z, so the shift
    // survives the divide by w. With left = 0, right = 2 and zNear = 1, the point x = 0, z = −1
    // gives −1 and x = 2 gives 1.
    Get(0, 2) = (left + right) / (right - left);
    Get(1, 1) = 2.0f * zNear / (top - bottom);
    Get(1, 2) = (bottom + top) / (top - bottom);
    Get(2, 2) = -(zNear + zFar) / (zFar - zNear);
    Get(2, 3) = -(2.0f * zFar * zNear) / (zFar - zNear);
    Get(3, 2) = -1.0f;
    return *this;
}

void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& res)
{
    // Built in a temporary so that res may be an operand.
    Matrix4x4f out;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = lhs.Get(r, 0) * rhs.Get(0, c) + lhs.Get(r, 1) * rhs.Get(1, c) + lhs.Get(r, 2) * rhs.Get(2, c);
        // rhs's bottom row is taken as (0, 0, 0, 1) without being read, so lhs's translation is
        // added unscaled. A product that involves a projection needs MultiplyMatrices4x4 instead.
        out.Get(r, 3) = lhs.Get(r, 0) * rhs.Get(0, 3) + lhs.Get(r, 1) * rhs.Get(1, 3) + lhs.Get(r, 2) * rhs.Get(2, 3) + lhs.Get(r, 3);
    }
    out.Get(3, 0) = 0.0f;
    out.Get(3, 1) = 0.0f;
    out.Get(3, 2) = 0.0f;
    out.Get(3, 3) = 1.0f;
    res = out;
}

// ---------------------------------------------------------------------------
// Four-float vector products: result column j = Σk (a column k)·b(k, j), summed
// in k order like the scalar versions, so both give the same floats.

namespace
{
inline void MultiplyColumnsSIMD(const float* a, const float* b, float* res)
{
    // All four columns of a are loaded before the loop stores anything, so res may also be a.
    // Unaligned loads and stores are used because a float array guarantees no more than float
    // alignment.
    const __m128 a0 = _mm_loadu_ps(a);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    for (int j = 0; j < 4; ++j)
    {
        // Column j of b is read before column j of res is written, so res may be b.
        const __m128 bj = _mm_loadu_ps(b + 4 * j);
        // Each shuffle repeats one element of bj across four lanes, so a whole column of a is
        // scaled at once. A column bj of (2, 0, 0, 1) gives 2·a0 + a3.
        __m128 r = _mm_mul_ps(a0, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(0, 0, 0, 0)));
        r = _mm_add_ps(r, _mm_mul_ps(a1, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(1, 1, 1, 1))));
        r = _mm_add_ps(r, _mm_mul_ps(a2, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(2, 2, 2, 2))));
        r = _mm_add_ps(r, _mm_mul_ps(a3, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(3, 3, 3, 3))));
        _mm_storeu_ps(res + 4 * j, r);
    }
}
}

void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res)
{
    MultiplyColumnsSIMD(a->m_Data, b->m_Data, res->m_Data);
}

// Entry i is finished before entry i + 1 is read, so res may be the same array as a or b, but an
// offset overlap such as res = a + 1 would feed results into later products.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyColumnsSIMD(a[i].m_Data, b[i].m_Data, res[i].m_Data);
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // The local keeps the intermediate product out of res, so b[i] is still intact for the
        // second product when res is b's array. base is read again for each entry, so it must not
        // lie inside res.
        float tmp[16];
        MultiplyColumnsSIMD(base->m_Data, a[i].m_Data, tmp);
        MultiplyColumnsSIMD(tmp, b[i].m_Data, res[i].m_Data);
    }
}

// ---------------------------------------------------------------------------
// Scalar reference versions.

void CopyMatrixREF(const float* src, float* dst)
{
    // memmove lets the two ranges overlap.
    std::memmove(dst, src, 16 * sizeof(float));
}

void TransposeMatrix4x4REF(const Matrix4x4f* src, Matrix4x4f* dst)
{
    // After the copy the swaps run within dst, so the same six swaps serve the in-place and the
    // two-matrix case.
    if (src != dst)
        CopyMatrixREF(src->m_Data, dst->m_Data);
    std::swap(dst->Get(0, 1), dst->Get(1, 0));
    std::swap(dst->Get(0, 2), dst->Get(2, 0));
    std::swap(dst->Get(0, 3), dst->Get(3, 0));
    std::swap(dst->Get(1, 2), dst->Get(2, 1));
    std::swap(dst->Get(1, 3), dst->Get(3, 1));
    std::swap(dst->Get(2, 3), dst->Get(3, 2));
}

void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res)
{
    // Built in a temporary so that res may be an operand.
    float out[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r + 4 * c] = a->Get(r, 0) * b->Get(0, c) + a->Get(r, 1) * b->Get(1, c)
                + a->Get(r, 2) * b->Get(2, c) + a->Get(r, 3) * b->Get(3, c);
    std::memcpy(res->m_Data, out, sizeof(out));
}

void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4REF(a + i, b + i, res + i);
}

void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        Matrix4x4f tmp;
        // base·a[i] is formed first, as in the vector version; grouping it as base·(a[i]·b[i])
        // could round differently.
        MultiplyMatrices4x4REF(base, a + i, &tmp);
        MultiplyMatrices4x4REF(&tmp, b + i, res + i);
    }
}

// ---------------------------------------------------------------------------
// Inverses.

bool InvertMatrix4x4_Full(const float* in, float* out)
{
    // Working rows: row r of the input followed by row r of the identity.
    float wtmp[4][8];
    // The whole input is read here before out is written, which is what lets out be the same
    // array.
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            wtmp[r][c] = in[r + 4 * c];
            wtmp[r][4 + c] = r == c ? 1.0f : 0.0f;
        }
    }
    // Pivoting swaps these pointers rather than the row contents, so r0 need not stay at wtmp[0].
    float* r0 = wtmp[0];
    float* r1 = wtmp[1];
    float* r2 = wtmp[2];
    float* r3 = wtmp[3];

    auto fail = [out]()
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    };

    // Column 0: pick the pivot from the bottom up; ties keep the upper row.
    if (Abs(r3[0]) > Abs(r2[0])) std::swap(r3, r2);
    // Each step passes the larger entry upwards, so the largest ends in r0: a column of 1, 2, 5, 3
    // becomes 5, 1, 2, 3.
    if (Abs(r2[0]) > Abs(r1[0])) std::swap(r2, r1);
    if (Abs(r1[0]) > Abs(r0[0])) std::swap(r1, r0);
    // If the largest magnitude is 0, the whole column is 0 and the matrix is singular. The test is
    // for exact zero, so a tiny pivot still goes through.
    if (r0[0] == 0.0f)
        return fail();

    {
        // Pivoting keeps these ratios within [−1, 1], which limits the growth of rounding errors.
        const float m1 = r1[0] / r0[0];
        const float m2 = r2[0] / r0[0];
        const float m3 = r3[0] / r0[0];
        // Starts at 1 because the entries below the pivot are not read again, so they are left as
        // they are instead of being set to 0.
        for (int c = 1; c < 4; ++c)
        {
            const float s = r0[c];
            r1[c] -= m1 * s;
            r2[c] -= m2 * s;
            r3[c] -= m3 * s;
        }
        for (int c = 4; c < 8; ++c)
        {
            const float s = r0[c];
            // The right half starts as the identity, so many entries are 0 and would subtract
            // nothing.
            if (s != 0.0f)
            {
                r1[c] -= m1 * s;
                r2[c] -= m2 * s;
                r3[c] -= m3 * s;
            }
        }
    }

    // Column 1.
    if (Abs(r3[1]) > Abs(r2[1])) std::swap(r3, r2);
    // r0 is settled by now and takes no part in this search.
    if (Abs(r2[1]) > Abs(r1[1])) std::swap(r2, r1);
    if (r1[1] == 0.0f)
        return fail();

    {
        const float m2 = r2[1] / r1[1];
        const float m3 = r3[1] / r1[1];
        for (int c = 2; c < 4; ++c)
        {
            r2[c] -= m2 * r1[c];
            r3[c] -= m3 * r1[c];
        }
        for (int c = 4; c < 8; ++c)
        {
            const float s = r1[c];
            if (s != 0.0f)
            {
                r2[c] -= m2 * s;
                r3[c] -= m3 * s;
            }
        }
    }

    // Column 2.
    if (Abs(r3[2]) > Abs(r2[2])) std::swap(r3, r2);
    if (r2[2] == 0.0f)
        return fail();

    {
        const float m3 = r3[2] / r2[2];
        for (int c = 3; c < 8; ++c)
            r3[c] -= m3 * r2[c];
    }

    if (r3[3] == 0.0f)
        return fail();

    // Back substitution.
    {
        // From here on just the right half is updated, and the left half supplies the multipliers.
        // Each row needs the finished rows below it, so the order from r3 up to r0 is fixed.
        const float s = 1.0f / r3[3];
        for (int c = 4; c < 8; ++c)
            r3[c] *= s;
    }
    {
        const float m2 = r2[3];
        const float s = 1.0f / r2[2];
        for (int c = 4; c < 8; ++c)
            r2[c] = s * (r2[c] - r3[c] * m2);
        const float m1 = r1[3];
        for (int c = 4; c < 8; ++c)
            r1[c] -= r3[c] * m1;
        const float m0 = r0[3];
        for (int c = 4; c < 8; ++c)
            r0[c] -= r3[c] * m0;
    }
    {
        const float m1 = r1[2];
        const float s = 1.0f / r1[1];
        for (int c = 4; c < 8; ++c)
            r1[c] = s * (r1[c] - r2[c] * m1);
        const float m0 = r0[2];
        for (int c = 4; c < 8; ++c)
            r0[c] -= r2[c] * m0;
    }
    {
        const float m0 = r0[1];
        const float s = 1.0f / r0[0];
        for (int c = 4; c < 8; ++c)
            r0[c] = s * (r0[c] - r1[c] * m0);
    }

    // Taken through the reordered pointers, the right half now holds the inverse in row order,
    // whatever swaps took place.
    const float* rows[4] = {r0, r1, r2, r3};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r + 4 * c] = rows[r][4 + c];
    return true;
}

bool InvertMatrix4x4_General3D(const float* inPtr, float* out)
{
    // Copied first, so that out may be in.
    float in[16];
    std::memcpy(in, inPtr, sizeof(in));
    auto M = [&in](int r, int c) { return in[r + 4 * c]; };

    // Positive and negative terms are summed apart, so that cancellation between them happens in
    // one final addition.
    float pos = 0.0f;
    float neg = 0.0f;
    auto accumulate = [&pos, &neg](float t)
    {
        if (t >= 0.0f)
            pos += t;
        else
            neg += t;
    };
    accumulate(M(0, 0) * M(1, 1) * M(2, 2));
    accumulate(M(0, 1) * M(1, 2) * M(2, 0));
    accumulate(M(0, 2) * M(1, 0) * M(2, 1));
    accumulate(-M(0, 2) * M(1, 1) * M(2, 0));
    accumulate(-M(0, 1) * M(1, 0) * M(2, 2));
    accumulate(-M(0, 0) * M(1, 2) * M(2, 1));
    const float det = pos + neg;

    // Squaring makes the test independent of sign; it corresponds to |det| below about 3.2e-13. A
    // uniform scale of 1e-4 has a determinant of 1e-12 and passes, while 1e-5 gives 1e-15 and
    // fails.
    if (static_cast<double>(det) * static_cast<double>(det) < 1e-25)
    {
        for (int i = 0; i < 16; ++i)
            out[i] = 0.0f;
        return false;
    }

    const float invDet = 1.0f / det;
    auto O = [out](int r, int c) -> float& { return out[r + 4 * c]; };

    // Adjugate over determinant: O(r, c) comes from the minor of M without row c and column r, so
    // O(1, 0) uses neither row 0 nor column 1.
    O(0, 0) = (M(1, 1) * M(2, 2) - M(1, 2) * M(2, 1)) * invDet;
    O(1, 0) = -(M(1, 0) * M(2, 2) - M(1, 2) * M(2, 0)) * invDet;
    O(2, 0) = (M(1, 0) * M(2, 1) - M(1, 1) * M(2, 0)) * invDet;
    O(0, 1) = -(M(0, 1) * M(2, 2) - M(0, 2) * M(2, 1)) * invDet;
    O(1, 1) = (M(0, 0) * M(2, 2) - M(0, 2) * M(2, 0)) * invDet;
    O(2, 1) = -(M(0, 0) * M(2, 1) - M(0, 1) * M(2, 0)) * invDet;
    O(0, 2) = (M(0, 1) * M(1, 2) - M(0, 2) * M(1, 1)) * invDet;
    O(1, 2) = -(M(0, 0) * M(1, 2) - M(0, 2) * M(1, 0)) * invDet;
    O(2, 2) = (M(0, 0) * M(1, 1) - M(0, 1) * M(1, 0)) * invDet;

    const float tx = M(0, 3), ty = M(1, 3), tz = M(2, 3);
    // The new translation is −(inverse 3x3 · t), so this must run after the nine elements above
    // are set. An inverse scale of 0.5 with tx = 4 gives −2.
    for (int r = 0; r < 3; ++r)
        O(r, 3) = -(O(r, 0) * tx + O(r, 1) * ty + O(r, 2) * tz);

    O(3, 0) = 0.0f;
    O(3, 1) = 0.0f;
    O(3, 2) = 0.0f;
    O(3, 3) = 1.0f;
    return true;
}

// ---------------------------------------------------------------------------

TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon)
{
    // The column lengths serve as scale factors. Nothing else is measured, so mirrored or sheared
    // axes are classed by length alone.
    const float s0 = Magnitude(m.GetColumn3(0));
    const float s1 = Magnitude(m.GetColumn3(1));
    const float s2 = Magnitude(m.GetColumn3(2));
    const float minS = std::min(s0, std::min(s1, s2));
    const float maxS = std::max(s0, std::max(s1, s2));
    const double eps = epsilon;

    if (static_cast<double>(minS) >= 1.0 - eps && static_cast<double>(maxS) <= 1.0 + eps)
        return kNoScaleTransform;
    // Keeps a zero divisor out of the ratio below; a matrix with a zero column thus counts as
    // non-uniform, even if the other columns are zero too.
    if (minS == 0.0f)
        return kNonUniformScaleTransform;
    // The ratio is at least 1, so an upper bound is enough. With a small epsilon, lengths 2, 2, 2
    // give 1 and are uniform, while 1, 1, 2 give 2 and are not.
    if (static_cast<double>(maxS / minS) < 1.0 + eps)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

// Speaks for the whole matrix just when the three column lengths agree, and does not show
// mirroring, since a length has no sign.
float ComputeUniformScale(const Matrix4x4f& m)
{
    return Magnitude(m.GetColumn3(0));
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated form also rejects a pair of equal infinities, whose difference is NaN.
        if (!(Abs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Point transforms. Each point is read into locals before its output is written,
// so the output may overlay the input when the strides are equal.

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, unsigned long inStride, Vector3f* out, unsigned long outStride, int count)
{
    // Held in locals, so writes through out cannot change the coefficients during the loop.
    const float m00 = m.m_Data[0], m10 = m.m_Data[1], m20 = m.m_Data[2];
    const float m01 = m.m_Data[4], m11 = m.m_Data[5], m21 = m.m_Data[6];
    const float m02 = m.m_Data[8], m12 = m.m_Data[9], m22 = m.m_Data[10];
    const char* src = reinterpret_cast<const char*>(in);
    char* dst = reinterpret_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        // Copying bytes means a stride need not keep the points float-aligned; the bytes between
        // points in the output stay as they were.
        float p[3];
        std::memcpy(p, src, sizeof(p));
        const float r[3] = {
            m00 * p[0] + m01 * p[1] + m02 * p[2],
            m10 * p[0] + m11 * p[1] + m12 * p[2],
            m20 * p[0] + m21 * p[1] + m22 * p[2]};
        std::memcpy(dst, r, sizeof(r));
    }
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, unsigned long inStride, Vector3f* out, unsigned long outStride, int count)
{
    const float m00 = m.m_Data[0], m10 = m.m_Data[1], m20 = m.m_Data[2];
    const float m01 = m.m_Data[4], m11 = m.m_Data[5], m21 = m.m_Data[6];
    const float m02 = m.m_Data[8], m12 = m.m_Data[9], m22 = m.m_Data[10];
    // The added column 3 is the one difference from TransformPoints3x3, so this form suits
    // positions and the other suits directions.
    const float m03 = m.m_Data[12], m13 = m.m_Data[13], m23 = m.m_Data[14];
    const char* src = reinterpret_cast<const char*>(in);
    char* dst = reinterpret_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        float p[3];
        std::memcpy(p, src, sizeof(p));
        const float r[3] = {
            m00 * p[0] + m01 * p[1] + m02 * p[2] + m03,
            m10 * p[0] + m11 * p[1] + m12 * p[2] + m13,
            m20 * p[0] + m21 * p[1] + m22 * p[2] + m23};
        std::memcpy(dst, r, sizeof(r));
    }
}

void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x3(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count)
{
    TransformPoints3x4(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}
