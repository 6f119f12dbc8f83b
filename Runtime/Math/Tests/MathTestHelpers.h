/*
 * Supplies tolerance comparisons that return gtest assertion results, so a failed check prints the
 * values that differ, and a seeded source of repeatable floats. The matrix overloads of Near
 * forward to NearMatrix with their dimension, while the vector and quaternion ones compare
 * component by component. Random keeps one state word that each draw advances, so the values a
 * test gets depend on the order of its calls.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace mathtest
{
inline ::testing::AssertionResult Near(const Vector3f& a, const Vector3f& b, float eps = 1e-5f)
{
    if (Abs(a.x - b.x) <= eps && Abs(a.y - b.y) <= eps && Abs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ")";
}

// Compares components, not rotations: q and −q fail here although they turn a vector alike.
inline ::testing::AssertionResult Near(const Quaternionf& a, const Quaternionf& b, float eps = 1e-5f)
{
    if (Abs(a.x - b.x) <= eps && Abs(a.y - b.y) <= eps && Abs(a.z - b.z) <= eps && Abs(a.w - b.w) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                         << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

template<int N, typename M>
::testing::AssertionResult NearMatrix(const M& a, const M& b, float eps)
{
    for (int i = 0; i < N * N; ++i)
    {
        // The negated test also rejects NaN, for which <= is false. i counts in storage order, so
        // element 12 of a 4x4 is row 0, column 3.
        if (!(Abs(a.m_Data[i] - b.m_Data[i]) <= eps))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m_Data[i] << " vs " << b.m_Data[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Matrix3x3f& a, const Matrix3x3f& b, float eps = 1e-5f)
{
    return NearMatrix<3>(a, b, eps);
}

inline ::testing::AssertionResult Near(const Matrix4x4f& a, const Matrix4x4f& b, float eps = 1e-5f)
{
    return NearMatrix<4>(a, b, eps);
}

/// A small deterministic generator of floats in [lo, hi).
class Random
{
public:
    // A zero state would stay zero under the shifts and xors of Range, so seed 0 becomes 1.
    explicit Random(uint32_t seed) : m_State(seed ? seed : 1u) {}
    float Range(float lo, float hi)
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        // The low 24 bits fit a float exactly and, over 2^24, give a fraction below 1. Seed 1
        // first yields 270369, so Range(-1, 1) returns about -0.968.
        return lo + (hi - lo) * static_cast<float>(m_State & 0xFFFFFF) / 16777216.0f;
    }
    Vector3f InBox(float extent) { return Vector3f(Range(-extent, extent), Range(-extent, extent), Range(-extent, extent)); }
    Matrix4x4f Matrix(float extent)
    {
        Matrix4x4f m;
        for (float& e : m.m_Data)
            e = Range(-extent, extent);
        return m;
    }

private:
    uint32_t m_State;
};
}
