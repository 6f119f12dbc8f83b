#pragma once

#include <cstddef>

#include "Runtime/Math/TransformType.h"
#include "Runtime/Math/Vector3.h"

class Matrix3x3f;
class Quaternionf;

/// A 4x4 float matrix in column-major order: element (r, c) at index r + 4·c. The
/// translation of an affine matrix is column 3; its bottom row is (0, 0, 0, 1).
/// Points are column vectors (M·p) and A·B applies B first. Default construction
/// gives the identity.
class Matrix4x4f
{
public:
    float m_Data[16];

    constexpr Matrix4x4f()
        : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    /// Copies 16 floats in storage order.
    explicit Matrix4x4f(const float* data);
    /// The 3x3 in the upper-left part, translation 0, bottom row (0, 0, 0, 1).
    explicit Matrix4x4f(const Matrix3x3f& other);
    Matrix4x4f& operator=(const Matrix3x3f& other);

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    /// The first three elements of column c.
    Vector3f GetColumn3(int c) const { return Vector3f(m_Data + c * 4); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    /// Upper three rows of M·(p, 1): rotation, scale and translation, no perspective divide.
    Vector3f MultiplyPoint3(const Vector3f& p) const
    {
        return Vector3f(m_Data[0] * p.x + m_Data[4] * p.y + m_Data[8] * p.z + m_Data[12],
            m_Data[1] * p.x + m_Data[5] * p.y + m_Data[9] * p.z + m_Data[13],
            m_Data[2] * p.x + m_Data[6] * p.y + m_Data[10] * p.z + m_Data[14]);
    }
    /// Upper-left 3x3 times v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
            m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
            m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }

    static Matrix4x4f CreateIdentity() { return Matrix4x4f(); }
    Matrix4x4f& SetIdentity();
    Matrix4x4f& Copy(const Matrix4x4f& other);
    /// Every element within threshold of the identity's (a NaN element fails).
    bool IsIdentity(float threshold = Vector3f::epsilon) const;
    /// The full determinant, expanded in double and rounded to float once.
    float GetDeterminant() const;

    /// this = this·rhs (rhs may be this).
    Matrix4x4f& operator*=(const Matrix4x4f& rhs);

    /// Columns 0..2 = x, y, z, translation 0.
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    /// Rows 0..2 of the upper-left 3x3 = x, y, z, translation 0.
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    /// Columns 0..2 = x, y, z, column 3 = pos.
    Matrix4x4f& SetPositionAndOrthoNormalBasis(const Vector3f& pos, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    /// diag(s, 1).
    Matrix4x4f& SetScale(const Vector3f& s);
    /// this = this·diag(s, 1).
    Matrix4x4f& Scale(const Vector3f& s);
    /// The identity with column 3 = (t, 1).
    Matrix4x4f& SetTranslate(const Vector3f& t);
    /// this = this·T(t).
    Matrix4x4f& Translate(const Vector3f& t);
    Matrix4x4f& Transpose();
    /// The from-to rotation of two unit vectors in the upper-left 3x3.
    Matrix4x4f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    /// T(t)·R(q).
    Matrix4x4f& SetTR(const Vector3f& t, const Quaternionf& q);
    /// T(t)·R(q)·S(s).
    Matrix4x4f& SetTRS(const Vector3f& t, const Quaternionf& q, const Vector3f& s);
    /// The inverse of T(t)·R(q) for a unit quaternion.
    Matrix4x4f& SetTRInverse(const Vector3f& t, const Quaternionf& q);

    /// Perspective projection; fovy in degrees. Depth maps to [−1, 1].
    Matrix4x4f& SetPerspective(float fovy, float aspect, float zNear, float zFar);
    /// Like SetFrustum(a1, a2, ...) with the vertical terms from a3 and a4 the other way round.
    Matrix4x4f& SetPerspective(float a1, float a2, float a3, float a4, float zNear, float zFar);
    /// Perspective projection with (0,0) = (1,1) = cotangent.
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    Matrix4x4f& SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);

    static const Matrix4x4f identity;
};

/// Product of two affine matrices ignoring their bottom rows; res's bottom row is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& res);

/// res = a·b with four-float vector arithmetic; res may be a or b.
void MultiplyMatrices4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res);
/// res[i] = a[i]·b[i] with four-float vector arithmetic.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count);
/// res[i] = (base·a[i])·b[i] with four-float vector arithmetic.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count);

// Scalar reference versions of the products above; same results.
void CopyMatrixREF(const float* src, float* dst);
/// dst = transpose of src (src may be dst).
void TransposeMatrix4x4REF(const Matrix4x4f* src, Matrix4x4f* dst);
void MultiplyMatrices4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res);
void MultiplyMatrixArray4x4REF(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count);
void MultiplyMatrixArrayWithBase4x4REF(const Matrix4x4f* base, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* res, size_t count);

/// Gauss-Jordan inverse with partial pivoting (out may be in). A zero pivot makes
/// out all zeros and returns false.
bool InvertMatrix4x4_Full(const float* in, float* out);
/// Inverse of an affine matrix (bottom row (0, 0, 0, 1)). Fails with all zeros when
/// the 3x3 determinant squared is below 1e-25.
bool InvertMatrix4x4_General3D(const float* in, float* out);

/// Classifies the scale of the upper-left 3x3: none, uniform or non-uniform within epsilon.
TransformType ComputeTransformType(const Matrix4x4f& m, float epsilon);
/// The length of column 0's first three elements.
float ComputeUniformScale(const Matrix4x4f& m);

/// True when every pair of elements differs by at most epsilon (NaN never matches).
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon = Vector3f::epsilon);

/// out[i] = upper-left 3x3 of m times in[i]. out may be in. count ≤ 0 does nothing.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
/// out[i] = upper three rows of m·(in[i], 1). out may be in. count ≤ 0 does nothing.
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, int count);
/// As above with byte distances between successive points; out may be in when the strides are equal.
void TransformPoints3x3(const Matrix4x4f& m, const Vector3f* in, unsigned long inStride, Vector3f* out, unsigned long outStride, int count);
void TransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, unsigned long inStride, Vector3f* out, unsigned long outStride, int count);
