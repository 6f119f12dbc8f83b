#pragma once

#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

/// A 3x3 float matrix in column-major order: element (r, c) at index r + 3·c;
/// column c is the image of basis axis c. Default construction gives the identity.
class Matrix3x3f
{
public:
    float m_Data[9];

    constexpr Matrix3x3f() : m_Data{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}
    /// Elements given row by row (m00, m01, m02, m10, ...).
    constexpr Matrix3x3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22)
        : m_Data{m00, m10, m20, m01, m11, m21, m02, m12, m22} {}
    /// The upper-left 3x3 of a 4x4 matrix.
    explicit Matrix3x3f(const Matrix4x4f& other);
    Matrix3x3f& operator=(const Matrix4x4f& other);

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetColumn(int c) const { return Vector3f(m_Data + c * 3); }
    /// M·v.
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
            m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
            m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    /// x, y, z become columns 0, 1, 2.
    Matrix3x3f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    /// x, y, z become rows 0, 1, 2.
    Matrix3x3f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    /// diag(s.x, s.y, s.z).
    Matrix3x3f& SetScale(const Vector3f& s);
    /// this = this·diag(s).
    Matrix3x3f& Scale(const Vector3f& s);
    /// Every element within threshold of the identity's (a NaN element fails).
    bool IsIdentity(float threshold = Vector3f::epsilon) const;
    float GetDeterminant() const;
    Matrix3x3f& Transpose();
    /// Inverts in place; a singular matrix becomes all zeros and false is returned.
    bool Invert();
    /// Replaces the matrix by the transpose of its inverse (the normal matrix); all zeros when singular.
    void InvertTranspose();

    Matrix3x3f& operator*=(float s);
    /// this = this·rhs.
    Matrix3x3f& operator*=(const Matrix3x3f& rhs);
    /// this = this·(upper-left 3x3 of rhs).
    Matrix3x3f& operator*=(const Matrix4x4f& rhs);

    /// Rotation by angle (radians) about the unit vector axis.
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    /// Rotation turning the unit vector from onto the unit vector to.
    Matrix3x3f& SetFromToRotation(const Vector3f& from, const Vector3f& to);

    static const Matrix3x3f identity;
    static const Matrix3x3f zero;
};

/// Writes the nine elements of the rotation by angle about the unit axis, column-major.
void GetRotMatrixNormVec(float* out, const float* axis, float angle);

/// The rotation turning unit vector from onto unit vector to, row-major (mtx[r][c] is element (r, c)).
void fromToRotation(const float from[3], const float to[3], float mtx[3][3]);

/// m = Ry(v.y)·Rx(v.x)·Rz(v.z), angles in radians.
void EulerToMatrix(const Vector3f& v, Matrix3x3f& m);

/// The inverse of EulerToMatrix, each angle in [0, 2π); false at the two poles
/// (x = ±90°), where z is 0 and the whole turn about the vertical goes to y.
bool MatrixToEuler(const Matrix3x3f& m, Vector3f& v);

/// The rotation whose z axis looks along viewVec with y towards upVec. False with the
/// identity for a degenerate view or up vector; false with m untouched when the built
/// axes are not orthonormal within 1e-6.
bool LookRotationToMatrix(const Vector3f& viewVec, const Vector3f& upVec, Matrix3x3f* m);

/// Three-vector Gram-Schmidt on the columns, column 0 first.
void OrthoNormalize(Matrix3x3f& m);
