/*
 * Keeps a current matrix on top of a fixed array. Depth stays between 1 and 16, so a top always
 * exists; a push or pop that would leave that range reports an error and changes nothing.
 */
#include "Runtime/GfxDevice/MatrixStack.h"

#include "Runtime/Objects/ErrorReporting.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

void MatrixStack::Push()
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth] = m_Matrices[m_Depth - 1];
    ++m_Depth;
}

void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    // At depth 1, m lands in slot 0 and depth becomes 2. Slot 1 is not written here.
    m_Matrices[m_Depth - 1] = m;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

void MatrixStack::SetMatrix(const Matrix4x4f& m)
{
    m_Matrices[m_Depth - 1] = m;
}

void MatrixStack::SetCurrentIdentity()
{
    m_Matrices[m_Depth - 1].SetIdentity();
}

void MatrixStack::MultMatrix(const Matrix4x4f& m)
{
    // The product goes to a local first because m may refer to the top itself, through GetMatrix.
    Matrix4x4f result;
    MultiplyMatrices4x4(&m_Matrices[m_Depth - 1], &m, &result);
    m_Matrices[m_Depth - 1] = result;
}

const Matrix4x4f& MatrixStack::GetMatrix4x4f(int index) const
{
    // Slots beyond the stack are refused rather than read past its end.
    static const Matrix4x4f identity;
    if (index < 0 || index >= kStackDepth)
        return identity;
    return m_Matrices[index];
}
