#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

/// The small fixed-depth stack of matrices behind the scripts' matrix push and
/// pop. The top is the matrix at depth - 1.
class MatrixStack
{
public:
    enum { kStackDepth = 16 };
    MatrixStack() { Reset(); }

    /// Depth 1, the first matrix the identity.
    void Reset();
    /// Copies the top into the next slot and makes it the top.
    void Push();
    /// Writes m into the current top slot, then raises the depth; the next Pop
    /// makes m the top again.
    void Push(const Matrix4x4f& m);
    void Pop();
    void SetMatrix(const Matrix4x4f& m);
    void SetCurrentIdentity();
    /// top = top * m (m applies first).
    void MultMatrix(const Matrix4x4f& m);
    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    /// The matrix in slot index; the identity for an index outside the stack.
    const Matrix4x4f& GetMatrix4x4f(int index) const;
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kStackDepth];
    int32_t m_Depth;
};
